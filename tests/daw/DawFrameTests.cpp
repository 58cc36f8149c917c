/*
 * Checks how the application settles on a project folder, finds its third-party notices and fits
 * its main window on screen. The folder tests share a fixture that points the live preferences at
 * a temporary home. The window tests need no real window: they hand saved rectangles and a work
 * area to plain functions and compare the results with tables.
 */
#include "daw/app/MainWindowPlacement.h"
#include "daw/app/PelvaronDawApplication.h"
#include "daw/app/Prefs.h"
#include "tests/support/GtestFixtures.h"

class DawFolderChoice : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        saved = dawprefs::live();
        // The old preferences are copied first because live() refers to one object shared by the
        // whole process. TearDown puts the copy back; without it later tests would inherit a
        // folder under this home.
        dawprefs::live().projectFolder = home().getChildFile ("Projects").getFullPathName();
    }
    void TearDown() override
    {
        dawprefs::live() = saved;
        TempHomeTest::TearDown();
    }
    dawprefs::Prefs saved;
};

TEST_F (DawFolderChoice, CommandLineTokensNameTheFolderAndTheLastOneCounts)
{
    const juce::File cwd ("/work/here");
    struct Case { const char* commandLine; const char* expected; };
    // A relative token resolves against cwd, so rel becomes /work/here/rel. With no folder token
    // the result is an empty juce::File, whose path reads as an empty string.
    const Case cases[] = {
        { "/a /b",                     "/b" },
        { "-x rel",                    "/work/here/rel" },      // the token after an option is a folder
        { "--self-check",              "" },
        { "\"/with space/p\" --flag",  "/with space/p" },
        { "",                          "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (PelvaronDawApplication::folderFromCommandLine (c.commandLine, cwd).getFullPathName(),
                   juce::String (c.expected)) << c.commandLine;
}

TEST_F (DawFolderChoice, RecentThenUntitledFolders)
{
    auto root = home().getChildFile ("Projects");
    auto existing = home().getChildFile ("Old");
    existing.createDirectory();

    // /gone/one does not exist and is passed over, so the next recent folder is taken.
    EXPECT_EQ (PelvaronDawApplication::chooseStartupFolder ("", { "/gone/one", existing.getFullPathName() }, home()), existing);

    // With no usable recent folder, Untitled is created on disk under the preferences' project
    // folder.
    auto first = PelvaronDawApplication::chooseStartupFolder ("", { "/gone/one" }, home());
    EXPECT_EQ (first, root.getChildFile ("Untitled"));
    EXPECT_TRUE (first.isDirectory());

    // Untitled exists from the call above, 2 becomes a folder and 3 a plain file, so the first
    // free name is 4. nextUntitledDir only works out the name and creates nothing.
    root.getChildFile ("Untitled 2").createDirectory();
    root.getChildFile ("Untitled 3").replaceWithText ("a file takes the name too");
    EXPECT_EQ (PelvaronDawApplication::nextUntitledDir(), root.getChildFile ("Untitled 4"));
    EXPECT_FALSE (root.getChildFile ("Untitled 4").exists());

    EXPECT_EQ (PelvaronDawApplication::titleFor (juce::File ("/x/My Song")),
               juce::String::fromUTF8 ("Quorvel \xe2\x80\x94 My Song"));
}

TEST_F (DawFolderChoice, NoticesAreFoundInResourcesOrAboveTheProgram)
{
    auto appRoot = home().getChildFile ("src/build/Quorvel_artefacts/Release");
    appRoot.createDirectory();
    EXPECT_EQ (PelvaronDawApplication::findThirdPartyNotices (appRoot), juce::File());

    // Found by climbing from src/build/Quorvel_artefacts/Release up to src, which holds the daw
    // folder.
    auto inTree = home().getChildFile ("src/daw/THIRD_PARTY_NOTICES_PUBLIC.txt");
    ASSERT_TRUE (inTree.create().wasOk());
    EXPECT_EQ (PelvaronDawApplication::findThirdPartyNotices (appRoot), inTree);

    // Both files exist from here on, so this checks precedence: Resources beats the source tree.
    auto bundled = appRoot.getChildFile ("Resources/Third-Party Notices.txt");
    ASSERT_TRUE (bundled.create().wasOk());
    EXPECT_EQ (PelvaronDawApplication::findThirdPartyNotices (appRoot), bundled);
}

TEST (DawMainWindow, SavedBoundsAreClampedIntoTheUserArea)
{
    const juce::Rectangle<int> area (0, 30, 1920, 1050);
    struct Case { juce::Rectangle<int> saved; juce::Rectangle<int> expected; bool fill; };
    // The area ends at x 1920 and y 1080, so an 800 × 600 window is moved back to 1920 - 800 =
    // 1120 and 1080 - 600 = 480. Fill needs a width of at least 1880 and a height of at least 970:
    // 1900 × 990 passes, 1800 × 900 does not.
    const Case cases[] = {
        { { 100, 100, 300, 200 },    { 100, 100, 420, 280 },   false },  // grows to the minimum
        { { 50, 0, 5000, 5000 },     { 0, 30, 1920, 1050 },    true },   // cut to the area, then fills
        { { 3000, 2000, 800, 600 },  { 1120, 480, 800, 600 },  false },  // moved back on screen
        { { 10, 40, 1900, 990 },     { 10, 40, 1900, 990 },    true },   // within 40 × 80 of the area
        { { 10, 40, 1800, 900 },     { 10, 40, 1800, 900 },    false },
    };

    for (auto& c : cases)
    {
        auto p = windowplacement::clampToUserArea (c.saved, area);
        EXPECT_EQ (p.bounds, c.expected) << c.saved.toString();
        EXPECT_EQ (p.fill, c.fill) << c.saved.toString();
    }

    // An empty area gives nothing to clamp to, so the bounds come back as saved, even below the
    // minimum size.
    auto none = windowplacement::clampToUserArea ({ 5, 5, 100, 100 }, {});
    EXPECT_EQ (none.bounds, juce::Rectangle<int> (5, 5, 100, 100));
    EXPECT_FALSE (none.fill);
}

TEST (DawMainWindow, TheFramedWindowStaysInsideTheWorkAreaAndAFullOneReadsAsMaximised)
{
    // A work area below a 30 px panel, a window manager's frame of a 40 px title bar and
    // 2 px borders.
    const juce::Rectangle<int> area (0, 30, 1920, 1050);
    const juce::BorderSize<int> frame (40, 2, 2, 2);
    struct Case { juce::Rectangle<int> saved; juce::Rectangle<int> expected; bool fill; };
    // Expected bounds exclude the frame. The lowest top for a height of 600 is 1080 - 2 - 600 =
    // 478, and the highest is 30 + 40 = 70. A full window keeps 1920 - 4 = 1916 by 1050 - 42 =
    // 1008.
    const Case cases[] = {
        { { 100, 100, 800, 600 },    { 100, 100, 800, 600 },   false },  // inside with its frame: kept
        { { 100, 500, 800, 600 },    { 100, 478, 800, 600 },   false },  // its bottom edge back on screen
        { { 0, 30, 1920, 1050 },     { 2, 70, 1916, 1008 },    true },   // the whole area: the frame fits too
        { { -50, 10, 800, 600 },     { 2, 70, 800, 600 },      false },  // title bar below the panel
    };

    for (auto& c : cases)
    {
        const auto p = windowplacement::clampToUserArea (c.saved, area, frame);
        EXPECT_EQ (p.bounds, c.expected) << c.saved.toString();
        EXPECT_EQ (p.fill, c.fill) << c.saved.toString();
        EXPECT_TRUE (area.contains (frame.addedTo (p.bounds))) << c.saved.toString();
    }

    // Maximised by the window manager: the framed window covers the area.
    struct Max { juce::Rectangle<int> framed; bool maximised; };
    // Overshooting the area by 4 px on each side still counts as maximised; stopping 50 px short
    // of the bottom does not.
    for (auto m : { Max { { 0, 30, 1920, 1050 }, true }, Max { { -4, 26, 1928, 1058 }, true },
                    Max { { 0, 30, 1920, 1000 }, false }, Max { { 100, 100, 800, 600 }, false } })
        EXPECT_EQ (windowplacement::looksMaximised (m.framed, area), m.maximised) << m.framed.toString();

    EXPECT_FALSE (windowplacement::looksMaximised ({ 0, 0, 10, 10 }, {}));
}
