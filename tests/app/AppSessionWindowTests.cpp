/*
 * Opens session windows on folders in a temporary home and checks what they carry from one run to
 * the next: panel sizes, visible panels, folded mixer strips and the edit itself. Interface state
 * travels in a dawui::UiState: applyUiState puts it on a window, uiStateForQuit merges the open
 * windows into what the file holds, and dawui::save and load take it through the disk. Entries
 * that belong to a project are keyed by its full folder path. Clicks and picker changes arrive as
 * posted messages, so those tests pump the message loop before they read the result.
 */
#include "daw/app/PelvaronDawApplication.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

class AppSessionWindow : public qtest::TempHomeTest
{
protected:
    // The same name leads to the same folder, so a second call reopens the project with the files
    // the first window left there.
    std::unique_ptr<DawComponent> open (const juce::String& name)
    {
        auto folder = home().getChildFile (name);
        folder.createDirectory();
        return std::make_unique<DawComponent> (folder);
    }
};

TEST_F (AppSessionWindow, StoredPanelSizesAreHeldToTheirLimits)
{
    auto w = open ("P");
    EXPECT_EQ (w->getWidth(), 1480);
    EXPECT_EQ (w->getHeight(), 880);
    EXPECT_EQ (w->statusText, "idle");
    EXPECT_TRUE (w->folderWasEmpty());

    // The first five fields are stored values, with -1 for "not stored"; the last four are the
    // widths and height expected after applyUiState.
    struct Case { int engineerW, sessionRail, browserW, launcherW, pianoLaneH; int chat, browser, launcher, piano; };
    // Chat: 300 without a rail entry gives 300 + 150 = 450, 300 with the rail is raised to 330,
    // 300 without the rail stays, and 900 is cut to 640. Browser: 50 becomes 120 and 600 becomes
    // 520. The launcher differs: 150 is too small and falls back to 420, as -1 does, and is not
    // raised to a minimum. A piano lane of 30 becomes 0, while 40 is kept.
    const Case cases[] = {
        // An old file without the rail: the rail shows and the width grows by 150.
        { 300, -1,  50, 150, 30,    450, 120, 420, 0 },
        { 300,  0, 600, 900, 40,    300, 520, 720, 40 },
        { 300,  1,  -1,  -1, -1,    330, 200, 420, 0 },
        { 900,  1, 121, 200, 90,    640, 121, 200, 90 },
    };

    for (auto& c : cases)
    {
        // A new window for each case, so that no width is left over from the case before.
        auto win = open ("Q");
        dawui::UiState s;
        s.engineerW = c.engineerW; s.sessionRail = c.sessionRail; s.browserW = c.browserW;
        s.launcherW = c.launcherW; s.pianoLaneH = c.pianoLaneH;
        win->applyUiState (s);
        EXPECT_EQ (win->chatWidth, c.chat) << c.engineerW << "/" << c.sessionRail;
        EXPECT_EQ (win->browserWidth, c.browser);
        EXPECT_EQ (win->launcherWidth, c.launcher);
        EXPECT_EQ (win->pianoLaneHeight, c.piano);
        EXPECT_EQ (win->sessionRailShown, c.sessionRail != 0);
    }
}

TEST_F (AppSessionWindow, SessionRailReturnsToTheSameWidth)
{
    auto w = open ("P");
    w->sessionRailShown = true;
    w->chatWidth = 600;
    w->applySessionRail (false);
    // Hiding the rail takes its 128 from the chat width, 600 - 128 = 472, and showing it adds the
    // 128 again.
    EXPECT_EQ (w->chatWidth, 472);
    w->applySessionRail (true);
    EXPECT_EQ (w->chatWidth, 600);

    // At 640 the chat is already at its upper limit and cannot grow by 128. The missing part is
    // noted in chatWidthCarry, and hiding the rail uses that up first, so the width is 640 again
    // and not 512.
    w->sessionRailShown = false;
    w->chatWidth = 640;
    w->chatWidthCarry = 0;
    w->applySessionRail (true);
    EXPECT_EQ (w->chatWidth, 640);
    EXPECT_EQ (w->chatWidthCarry, 128);
    w->applySessionRail (false);
    EXPECT_EQ (w->chatWidth, 640);
}

TEST_F (AppSessionWindow, MixerHistoryBelongsToItsProject)
{
    auto a = open ("A");
    auto b = open ("B");

    dawui::UiState s;
    // The empty item between the commas is dropped on reading, so the list has two strips, and it
    // is written back as "s1,s2".
    s.mixerHistByProject[a->getProjectFolder().getFullPathName()] = "s1,,s2";
    a->applyUiState (s);
    b->applyUiState (s);
    EXPECT_EQ (a->ioFoldedStrips, juce::StringArray ("s1", "s2"));
    // The state has no entry under B's folder, so B takes nothing over from A.
    EXPECT_TRUE (b->ioFoldedStrips.isEmpty());

    // What the quit path stores: the file's entries, each window's list, the front's layout.
    auto file = home().getChildFile ("ui.json");
    dawui::UiState stored;
    stored.dockH = 77;
    stored.mixerHistByProject["/other"] = "x";
    dawui::save (file, stored);

    b->ioFoldedStrips = { "t9" };
    b->browserWidth = 333;
    // The last argument is the front window: its browser width of 333 goes into the result, while
    // the mixer lists come from every window passed in. The entry of "/other", which has no window
    // open, survives from the file.
    auto quit = DawComponent::uiStateForQuit (file, { a.get(), b.get() }, b.get());
    EXPECT_EQ (quit.dockH, 77);
    EXPECT_EQ (quit.browserW, 333);
    EXPECT_EQ (quit.mixerHistByProject["/other"], "x");
    EXPECT_EQ (quit.mixerHistByProject[a->getProjectFolder().getFullPathName()], "s1,s2");
    EXPECT_EQ (quit.mixerHistByProject[b->getProjectFolder().getFullPathName()], "t9");
}

TEST_F (AppSessionWindow, PickerListsEveryProjectAndOpensTheChosenOne)
{
    auto w = open ("P");
    juce::String opened;
    int chooserOpened = 0;
    w->onOpenProject = [&] (const juce::String& p) { opened = p; };
    w->onOpenFolderChooser = [&] { ++chooserOpened; };

    // The last argument is the index of the current project. Item ids are the index plus one, so
    // index 1 is selected as id 2, and id 3 below opens "/c".
    w->refreshProjectPicker ({ "A", "B", "C" }, { "/a", "/b", "/c" }, 1);
    EXPECT_EQ (w->projectPicker.getNumItems(), 4);
    EXPECT_EQ (w->projectPicker.getSelectedId(), 2);
    EXPECT_EQ (w->projectPicker.getItemText (3), juce::String::fromUTF8 ("+ Open Project\xe2\x80\xa6"));
    EXPECT_TRUE (opened.isEmpty()) << "refreshing must not switch";

    w->projectPicker.setSelectedId (3);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return opened == "/c"; }, 10000));
    // This id leads to the folder chooser's callback and not to a project path.
    w->projectPicker.setSelectedId (9998);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return chooserOpened == 1; }, 10000));
}

TEST_F (AppSessionWindow, NewProjectLayoutAndRetirement)
{
    auto w = open ("P");
    w->launcherWidth = 300;
    w->useNewProjectLayout();
    EXPECT_FALSE (w->chatShown);
    EXPECT_FALSE (w->mixerShown);
    EXPECT_FALSE (w->dockShown);
    EXPECT_TRUE (w->browserShown);
    EXPECT_FALSE (w->launcherToggle.getToggleState());
    // The new-project layout sets its own launcher width, so the 300 from before is not kept.
    EXPECT_EQ (w->launcherWidth, 411);

    // A window whose workers stop is destroyed; the slot is emptied.
    w->runThread.startThread();
    EXPECT_TRUE (DawComponent::retire (w));
    EXPECT_EQ (w, nullptr);
    EXPECT_TRUE (DawComponent::abandoned().empty());
}

TEST_F (AppSessionWindow, AProjectOpensAgainWithThePanelsItShowedWhenItWasPutAway)
{
    auto file = home().getChildFile ("ui.json");
    auto fresh = open ("Fresh");
    auto other = open ("Other");

    // A new project starts with the browser alone; the user then shows the Engineer.
    fresh->useNewProjectLayout();
    fresh->chatToggle.triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return fresh->chatShown; }, qtest::x11::kDisplayWaitMs));
    // The second window gets a different set of panels and is passed as the front one below. If
    // the front's layout were used for all projects, the first would come back with the mixer
    // showing.
    other->dockShown = false;

    dawui::save (file, DawComponent::uiStateForQuit (file, { fresh.get(), other.get() }, other.get()));
    // Both windows are destroyed before their folders are opened again, as they would be between
    // two runs.
    fresh.reset();
    other.reset();

    // Started again, as the application does: the interface state is applied to the new window.
    const auto stored = dawui::load (file);
    auto again = open ("Fresh");
    again->applyUiState (stored);
    EXPECT_TRUE (again->chatShown);
    EXPECT_TRUE (again->chatToggle.getToggleState());
    EXPECT_TRUE (again->browserShown);
    EXPECT_FALSE (again->mixerShown);
    EXPECT_FALSE (again->mixerToggle.getToggleState());
    EXPECT_FALSE (again->dockShown);
    EXPECT_FALSE (again->launcherShown);
    EXPECT_FALSE (again->launcherToggle.getToggleState());
    EXPECT_FALSE (again->folderWasEmpty()) << "the project keeps its files, so the new-project layout is not applied";

    auto otherAgain = open ("Other");
    otherAgain->applyUiState (stored);
    EXPECT_TRUE (otherAgain->chatShown);
    EXPECT_TRUE (otherAgain->mixerShown);
    EXPECT_FALSE (otherAgain->dockShown);

    // A project the file does not know keeps the window's own panels.
    auto unknown = open ("Unknown");
    unknown->applyUiState (stored);
    EXPECT_EQ (unknown->panelsShown(), dawui::UiState::PanelsShown {});
}

TEST_F (AppSessionWindow, UnreadableEditIsKeptAsideAndTheTemporaryVersionIsWritten)
{
    auto folder = home().getChildFile ("Broken");
    folder.createDirectory();
    // An empty file is enough to make the edit unreadable.
    folder.getChildFile ("session.tracktionedit").replaceWithText ("");

    DawComponent w (folder);
    ASSERT_NE (w.getEdit(), nullptr);
    auto kept = folder.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_TRUE (w.statusText.contains ("kept a copy as " + kept[0].getFileName() + " and rebuilt the tracks"));

    // The edit is marked as changed so that there is something to save; saveSession has to clear
    // the mark again at the end.
    w.getEdit()->markAsChanged();
    w.autosaveTempVersion();
    ASSERT_TRUE (w.settleTempVersion (10000, false));
    EXPECT_TRUE (folder.getChildFile (".tmp_session").existsAsFile());
    // Opening the library wrote the rebuilt edit in the place of the one kept aside.
    EXPECT_EQ (kept[0].getSize(), 0);

    EXPECT_TRUE (w.saveSession());
    EXPECT_TRUE (folder.getChildFile ("session.tracktionedit").existsAsFile());
    EXPECT_FALSE (w.getEdit()->hasChangedSinceSaved());
}

TEST (AppAbout, TextNamesVersionAndAddress)
{
    // Constructing the application object is enough for the text; it is never started. The whole
    // string is compared, so a new version has to be entered here too.
    PelvaronDawApplication app;
    EXPECT_EQ (app.aboutText(), "Quorvel Beta 0.19.7 (1963)\n\nquorvel.app");
}
