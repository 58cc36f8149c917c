// A session window's end: what it writes out (owed co-edits and renames, the declined
// session), what it leaves (the temporary version, the lock, the crash log's plug-in line)
// and a worker that will not stop, which ends the process with 70 rather than freeing the
// window under it. The brain is unreachable throughout.
#include "daw/agent/SharedBrain.h"
#include "daw/app/CrashReporter.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/window/DawComponent.h"

#include "engine/model/Edit.h"
#include "tests/support/ChildRun.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include <unistd.h>

namespace app_window_teardown_tests
{
    // Used twice: queued in the window, then looked for between quotes in
    // session.owed.coedits.json. The expected text is built by plain concatenation, so a character
    // that JSON escapes, such as a quote or a backslash, would break that comparison.
    const juce::String coedit ("/api/set_stem?stem=Kick&muted=true");

    class AppWindowTeardown : public qtest::TempHomeTest
    {
    protected:
        // Held by pointer so that SetUp can set the variables once the temporary home exists and
        // TearDown can drop them before it goes.
        std::unique_ptr<qtest::ScopedEnv> brainPath, noAutoBrain;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            // The shared instance outlives a single test, so it is discarded on both sides of each
            // one: here, before the path below is put in place, and in TearDown while that path
            // still applies.
            SharedBrain::instance().discard();
            brainPath = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain-here").getFullPathName());
            noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        }

        void TearDown() override
        {
            SharedBrain::instance().discard();
            brainPath.reset();
            noAutoBrain.reset();
            TempHomeTest::TearDown();
        }

        /** A project folder that already holds a saved edit and owes the brain a rename. */
        juce::File savedProject (const juce::String& name)
        {
            // The inner scope closes the first window before the rename file is written. Opening a
            // folder takes that file and closing one writes it, so the order leaves the rename
            // waiting for the next window.
            auto f = folderInHome (name);
            {
                DawComponent w (f);
                EXPECT_TRUE (w.saveSession());
            }
            // Written without a space after the inner comma. The window writes the pair with one,
            // so the close test can tell a newly written file from this one.
            f.getChildFile ("pending-renames.json").replaceWithText (R"([["Kick","Kick 2"]])");
            return f;
        }

        /** Opens the folder, with a co-edit queued and the temporary version written. */
        std::unique_ptr<DawComponent> openWithWorkOwed (const juce::File& f)
        {
            auto w = std::make_unique<DawComponent> (f);
            // Queueing waits until the window reports itself armed, with messages pumped for up to
            // five seconds.
            EXPECT_TRUE (qtest::pumpUntil ([&w] { return w->armed; }, 5000));
            w->queueCoedit (coedit, false);
            auto& state = w->getEdit()->state;
            // Makes the edit differ from what was saved. The null undo manager keeps the change
            // out of the undo history.
            state.setProperty ("quorvelTestTouch", 1, nullptr);
            w->autosaveTempVersion();
            // The temporary version has to be settled before a test looks for .tmp_session or
            // closes the window, otherwise its presence would depend on timing.
            EXPECT_TRUE (w->settleTempVersion (10000, false));
            return w;
        }

        // The lock file holds the owner's process id as text, which is why the tests can forge one
        // by writing a number.
        static juce::File lockOf (const juce::File& f)   { return f.getChildFile (".quorvel.lock"); }
        static juce::File tempOf (const juce::File& f)   { return f.getChildFile (".tmp_session"); }
    };
}

using namespace app_window_teardown_tests;

TEST_F (AppWindowTeardown, ANormalCloseParksWhatTheBrainDidNotHearAndLeavesNoLockOrTemporaryVersion)
{
    const auto f = savedProject ("Song");
    auto w = openWithWorkOwed (f);
    // One owed rename is a single string with the old and new names on separate lines, so this
    // array has one entry, not two.
    EXPECT_EQ (w->getPendingRenames(), juce::StringArray ("Kick\nKick 2"));
    EXPECT_FALSE (f.getChildFile ("pending-renames.json").exists()) << "taken at opening";
    ASSERT_TRUE (tempOf (f).existsAsFile());
    ASSERT_EQ (lockOf (f).loadFileAsString().trim().getIntValue(), (int) ::getpid());

    // This window's plug-in entry and a stale line in the crash log.
    const auto key = w->pedalKey;
    // Both the registry and the crash line are filled first. Without that, the empty registry
    // entry and the "(none)" expected after the close could be true from the start.
    dawguard::g_livePluginRegistry.set (key, { "Test Synth" });
    dawguard::setActivePlugins ({ "Test Synth" });

    w.reset();

    EXPECT_FALSE (tempOf (f).exists());
    EXPECT_FALSE (lockOf (f).exists());
    EXPECT_EQ (f.getChildFile ("session.owed.coedits.json").loadFileAsString(), "[\"" + coedit + "\"]");
    EXPECT_EQ (f.getChildFile ("pending-renames.json").loadFileAsString(), R"([["Kick", "Kick 2"]])");
    EXPECT_FALSE (f.getChildFile ("session.discard").exists());
    EXPECT_TRUE (dawguard::g_livePluginRegistry.namesOf (key).isEmpty());
    EXPECT_STREQ (crashreport::g_activePlugins, "(none)");
}

TEST_F (AppWindowTeardown, TheCrashLogKeepsThePlugInsOfTheOtherWindows)
{
    auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
    dawguard::g_livePluginRegistry.set (w->pedalKey, { "Test Synth" });
    // A second registry key stands in for another open window. The close must rewrite the crash
    // line from the entries that remain, not blank it.
    dawguard::g_livePluginRegistry.set ("another window", { "Other Verb", "Other Comp" });

    w.reset();

    EXPECT_STREQ (crashreport::g_activePlugins, "Other Verb, Other Comp");
    // The registry is global and outlives this test, so the made-up entry is removed and the crash
    // line is rebuilt from what is left.
    dawguard::g_livePluginRegistry.remove ("another window");
    dawguard::setActivePlugins (dawguard::g_livePluginRegistry.flush (dawguard::defaultPaths()));
    EXPECT_STREQ (crashreport::g_activePlugins, "(none)");
}

TEST_F (AppWindowTeardown, DontSaveMarksTheSavedSessionDeclinedAndSendsOrParksNothing)
{
    // savedSession says whether session.saved.json exists at opening, touchedAfter whether the
    // edit changes after the decline, and declined whether the decline still holds at the close.
    struct Case { const char* what; bool savedSession; bool touchedAfter; bool declined; };
    const Case cases[] = {
        { "declined with the brain's saved session: marked", true, false, true },
        { "declined without a saved session: nothing to mark", false, false, true },
        { "a decline the edit outgrew counts for nothing", true, true, false },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The counter gives each case its own folder, "Song 1" to "Song 3", so no files carry over
        // from the case before.
        const auto f = savedProject ("Song " + juce::String (++n));
        const auto saved = f.getChildFile ("session.saved.json");

        if (c.savedSession)
            saved.replaceWithText ("{}");
        else
            saved.deleteFile();

        auto w = openWithWorkOwed (f);
        w->declineUnsavedChanges();
        EXPECT_TRUE (w->declineStillCurrent());

        if (c.touchedAfter)
        {
            // The helper already set this property to 1. Setting 1 again would change nothing in
            // the tree, so the value must differ for the decline to lapse.
            w->getEdit()->state.setProperty ("quorvelTestTouch", 2, nullptr);
            EXPECT_FALSE (w->declineStillCurrent());
        }

        w.reset();

        const auto discard = f.getChildFile ("session.discard");

        if (c.declined && c.savedSession)
        {
            ASSERT_TRUE (discard.existsAsFile());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (discard.loadFileAsData (bytes));
            // Compared as raw bytes, so the carriage return and line feed are part of what is
            // checked.
            EXPECT_EQ (bytes.toString(), "declined\r\n");
        }
        else
        {
            EXPECT_FALSE (discard.exists());
        }

        // A decline that holds leaves neither file, and the rename taken at opening is dropped
        // with it. In the third case the decline has lapsed, so both are written as in a normal
        // close.
        EXPECT_EQ (f.getChildFile ("session.owed.coedits.json").exists(), ! c.declined);
        EXPECT_EQ (f.getChildFile ("pending-renames.json").exists(), ! c.declined);
        EXPECT_FALSE (lockOf (f).exists());
        EXPECT_FALSE (tempOf (f).exists());
    }
}

TEST_F (AppWindowTeardown, AScratchFolderIsLeftAsItWas)
{
    for (bool declined : { false, true })
    {
        SCOPED_TRACE (declined ? "declined" : "not declined");
        auto f = folderInHome (declined ? "Takes 2" : "Takes");
        f.getChildFile ("idea.txt").replaceWithText ("a riff in D");
        f.getChildFile ("session.saved.json").replaceWithText ("{}");

        {
            auto w = std::make_unique<DawComponent> (f);
            ASSERT_TRUE (w->isScratch());
            EXPECT_TRUE (qtest::pumpUntil ([&w] { return w->armed; }, 5000));
            w->queueCoedit (coedit, false);

            if (declined)
                w->declineUnsavedChanges();
        }

        // The listing includes hidden entries and folders, so a leftover .quorvel.lock or
        // .tmp_session would show up. It is sorted because directory order is not fixed.
        juce::StringArray left;
        for (const auto& entry : juce::RangedDirectoryIterator (f, false, "*", juce::File::findFilesAndDirectories))
            left.add (entry.getFile().getFileName());
        left.sort (false);

        EXPECT_EQ (left, juce::StringArray ({ "idea.txt", "session.saved.json" }));
    }
}

TEST_F (AppWindowTeardown, ALockThatAnotherProcessWroteStays)
{
    const auto f = savedProject ("Shared");
    auto w = openWithWorkOwed (f);

    // Another copy opened the folder after this one and wrote its own id.
    const juce::String other (std::max (2, (int) ::getpid() + 4321));
    // The id is this process's own plus 4321, so it can't match ours: with id 1000 the file says
    // 5321. The close must compare the content before deleting the lock.
    ASSERT_TRUE (lockOf (f).replaceWithText (other));

    w.reset();

    EXPECT_EQ (lockOf (f).loadFileAsString(), other);
    EXPECT_FALSE (tempOf (f).exists()) << "no live copy held the folder when this one opened it";
}

TEST_F (AppWindowTeardown, TheWindowsOwnDialogsCloseWithIt)
{
    auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
    w->showShortcutsEditor();
    w->showPreferences (0);
    w->showExportPanel();
    // The result is not checked here, because the assertions below name the dialog that failed to
    // appear.
    qtest::pumpUntil ([&] { return w->shortcutsWindow.getComponent() != nullptr && w->preferencesWindow.getComponent() != nullptr
                                   && w->exportDialog.getComponent() != nullptr; }, 10000);

    // Separate safe pointers are needed because the window's own members die with it. These turn
    // null when a dialog is deleted, which is what the last three checks rely on.
    juce::Component::SafePointer<juce::Component> shortcuts (w->shortcutsWindow.getComponent()),
                                                  preferences (w->preferencesWindow.getComponent()),
                                                  exporting (w->exportDialog.getComponent());
    ASSERT_NE (shortcuts.getComponent(), nullptr);
    ASSERT_NE (preferences.getComponent(), nullptr);
    ASSERT_NE (exporting.getComponent(), nullptr);

    w.reset();

    EXPECT_EQ (shortcuts.getComponent(), nullptr);
    EXPECT_EQ (preferences.getComponent(), nullptr);
    EXPECT_EQ (exporting.getComponent(), nullptr);
}

TEST_F (AppWindowTeardown, AnotherLiveCopyAtOpeningKeepsTheTemporaryVersion)
{
    const auto f = savedProject ("Shared");

    // A live process of the same program (this test program, run again) holds the lock.
    qtest::ChildRun holder;
    ASSERT_TRUE (holder.start (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
                               { "--gtest_filter=AppWindowTeardownHolder.*" }, { { "QUORVEL_TEST_HOLD_LOCK", "1" } }));
    // The child's line shows that it is running before its id goes into the lock. A dead id would
    // not count as a live copy at opening.
    ASSERT_TRUE (holder.waitForOutput ("[holder] up", 20000)) << holder.outputSoFar();
    ASSERT_TRUE (lockOf (f).replaceWithText (juce::String (holder.pid())));

    auto w = openWithWorkOwed (f);
    ASSERT_TRUE (tempOf (f).existsAsFile());
    w.reset();
    // Killed only after the window has closed, so the other copy is alive through both the opening
    // and the close.
    holder.signal (SIGKILL);
    holder.wait (5000);

    EXPECT_TRUE (tempOf (f).existsAsFile()) << "the other copy may still need it";
}

/** Run as a child by the test above: a live copy of the program that only waits. */
TEST (AppWindowTeardownHolder, Wait)
{
    // In an ordinary run of the whole program the variable is unset, and the test skips instead of
    // sleeping for a minute.
    if (juce::SystemStats::getEnvironmentVariable ("QUORVEL_TEST_HOLD_LOCK", {}).isEmpty())
        GTEST_SKIP() << "only run as a child of AppWindowTeardown";

    std::printf ("[holder] up\n");
    // Output to a pipe is buffered. Without the flush the line would stay in the child during the
    // sleep and the parent's wait would time out.
    std::fflush (stdout);
    // An upper limit, so that a child whose parent died before killing it still ends by itself.
    juce::Thread::sleep (60000);
}
