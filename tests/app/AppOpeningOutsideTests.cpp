// Opening folders in the built program, run from outside: HOME and the QUORVEL_* paths in
// a temporary folder, a virtual display of the test's own, ended with SIGTERM.
#include "tests/app/AppProjectFolders.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/X11.h"

#include <csignal>

class AppOpeningOutside : public qtest::DisplayHomeTest
{
protected:
    juce::File project (const juce::String& name)
    {
        auto f = home().getChildFile (name);
        f.createDirectory();
        return f;
    }

    /** Starts the program on the folder and waits for its window. */
    void start (qtest::ChildRun& app, const juce::File& folder)
    {
        auto env = environment();
        env["PELVARON_DAW_BRAIN"] = home().getChildFile ("no-brain-here").getFullPathName().toStdString();

        ASSERT_TRUE (app.start (qtest::appPath(), { folder.getFullPathName().toStdString() }, env));
        EXPECT_NE (qtest::x11::waitForWindow (folder.getFileName(), 30000), 0) << app.outputSoFar();
    }

    qtest::ChildResult terminate (qtest::ChildRun& app)
    {
        EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
        app.signal (SIGTERM);
        return app.wait (20000);
    }
};

TEST_F (AppOpeningOutside, AnEmptyFolderOpensAsALockedProject)
{
    auto f = project ("Empty");
    qtest::ChildRun app;
    start (app, f);

    EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString(), juce::String (app.pid()));
    EXPECT_TRUE (f.getChildFile ("library.tracktion").existsAsFile());
    auto edit = juce::parseXML (f.getChildFile ("session.tracktionedit"));
    ASSERT_NE (edit, nullptr);
    EXPECT_TRUE (edit->hasTagName ("EDIT"));

    EXPECT_EQ (terminate (app).exitCode, 0);
}

TEST_F (AppOpeningOutside, AScratchFolderIsUnchangedAfterSigterm)
{
    auto f = project ("Scratch");
    ASSERT_TRUE (qtest::audio::write (f.getChildFile ("song.wav"), qtest::audio::sine (330.0, 0.4f, 0.2, 44100.0), 44100.0, 16));
    f.getChildFile ("notes.txt").replaceWithText ("ideas");
    const auto before = app_project_folders::listing (f);

    qtest::ChildRun app;
    start (app, f);
    EXPECT_FALSE (f.getChildFile (".quorvel.lock").exists());
    EXPECT_EQ (terminate (app).exitCode, 0);

    EXPECT_EQ (app_project_folders::listing (f), before);
}

TEST_F (AppOpeningOutside, AStemNamedMasterIsLeftOutWithALine)
{
    auto f = project ("Bounce");
    ASSERT_TRUE (qtest::audio::write (f.getChildFile ("Master.wav"), qtest::audio::sine (330.0, 0.4f, 0.2, 44100.0), 44100.0, 16));

    qtest::ChildRun app;
    start (app, f);
    const std::string line = "[PelvaronDAW] left out: 'Master.wav' - a stem cannot be named 'master', which is the master bus "
                             "(rename the file to bring it in as a track)\n";
    EXPECT_TRUE (app.waitForOutput (line, 10000)) << app.outputSoFar();
    auto ended = terminate (app);
    EXPECT_EQ (ended.exitCode, 0);
    EXPECT_NE (ended.out.find (line), std::string::npos);
}

TEST_F (AppOpeningOutside, AZeroByteEditIsMovedAsideAndRebuilt)
{
    auto f = project ("Zero");
    f.getChildFile ("session.tracktionedit").create();

    qtest::ChildRun app;
    start (app, f);
    auto kept = f.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_TRUE (kept[0].getFileName().matchesWildcard ("session.corrupt-\?\?\?\?\?\?\?\?-\?\?\?\?\?\?.tracktionedit", false));
    EXPECT_EQ (kept[0].getSize(), 0);
    auto edit = juce::parseXML (f.getChildFile ("session.tracktionedit"));
    ASSERT_NE (edit, nullptr) << "the rebuilt edit took its place";
    EXPECT_TRUE (edit->hasTagName ("EDIT"));

    EXPECT_EQ (terminate (app).exitCode, 0);
}

TEST_F (AppOpeningOutside, PendingRenamesAreReadAtOpenAndParkedAtSigterm)
{
    auto f = project ("Renamed");
    f.getChildFile ("session.tracktionedit").replaceWithText ("<EDIT/>");
    auto renames = f.getChildFile ("pending-renames.json");
    renames.replaceWithText (R"([["a","b"],["x","y","z"]])");

    qtest::ChildRun app;
    start (app, f);
    EXPECT_FALSE (renames.exists()) << "taken at open";
    EXPECT_EQ (terminate (app).exitCode, 0);

    EXPECT_EQ (renames.loadFileAsString(), R"([["a", "b"]])");
}
