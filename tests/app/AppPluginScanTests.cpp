// The scan of the plug-in scan window: jobs from the sources and the buttons, the result line,
// failures on the blacklist, closing during a scan and the pedal. (The scan's failed files,
// its cancel and plugin.scan without a window are the core's tests: CorePluginScan.)
#include "tests/app/AppScanWindowFixture.h"

#include "daw/app/SettingsPaths.h"
#include "tests/support/StandInRecord.h"

using scan_window_fixture::ScanWindowTest;

// Drives the scan panel over folders of test plug-ins, mostly on its own and in two tests through
// the session window. The order is fixed: extra folders and environment are set, the panel is
// made, the scan starts, and messages are pumped until it ends or a plug-in turns up. Results are
// read from the list of known plug-ins and its blacklist, which outlast a panel, so cases sharing
// a test must clear them. QTEST_CRASH_ON_LOAD makes QTestCrash crash or hang when the scan loads
// it.
class AppPluginScan : public ScanWindowTest {};

TEST_F (AppPluginScan, SourcesMakeTheJobs)
{
    auto folder = folderWith ("Plugs", { "QTestGain" });
    auto gone = folderInHome ("Gone");
    // The path stays in the settings while the folder is gone from disk, which is the state two of
    // the cases need.
    ASSERT_TRUE (gone.deleteRecursively());

    struct Case { const char* what; juce::StringArray folders; bool starts; };
    const Case cases[] = {
        { "no source", {}, false },
        { "one existing extra folder", { folder.getFullPathName() }, true },
        { "only a deleted folder", { gone.getFullPathName() }, false },
        { "a deleted and an existing folder", { gone.getFullPathName(), folder.getFullPathName() }, true },
    };

    for (auto& c : cases)
    {
        setExtraFolders (c.folders);
        // This entry shows whether the blacklist was cleared: a full rescan clears it, but only if
        // a scan really starts. A refused start must leave it alone.
        known().addToBlacklist ("/nowhere/blacklisted.vst3");
        auto panel = makePanel();
        // The button goes by the folders listed, not by what is on disk. With only a deleted
        // folder it is enabled, yet startScan finds no job and nothing runs.
        EXPECT_EQ (panel->scanButton.isEnabled(), ! c.folders.isEmpty()) << c.what;

        panel->startScan (true);
        EXPECT_EQ (panel->isScanning(), c.starts) << c.what;

        if (c.starts)
        {
            // A deleted folder is dropped from the job's paths and makes no job of its own, so two
            // listed folders with one deleted still give one job holding one path.
            ASSERT_EQ (panel->scan.worker->jobs.size(), 1u) << c.what;
            EXPECT_EQ (panel->scan.worker->jobs[0].format->getName(), "VST3");
            EXPECT_EQ (panel->scan.worker->jobs[0].paths.toString(), folder.getFullPathName()) << c.what;
            EXPECT_EQ (panel->getTimerInterval(), 100) << "polled at 10 Hz";
            ASSERT_TRUE (waitForScanEnd (*panel));
            EXPECT_FALSE (known().getBlacklistedFiles().contains ("/nowhere/blacklisted.vst3")) << "rescan all clears it";
        }
        else
        {
            EXPECT_TRUE (known().getBlacklistedFiles().contains ("/nowhere/blacklisted.vst3")) << c.what;
        }

        // Without this, QTestGain and the blacklist entry would carry over into the next case.
        known().clearBlacklistedFiles();
        known().clear();
    }
}

TEST_F (AppPluginScan, AFirstScanCountsEverythingNewAndACrashIsBlacklisted)
{
    auto folder = folderWith ("Plugs", { "QTestGain", "QTestSynth" });
    setExtraFolders ({ folder.getFullPathName() });
    {
        auto panel = makePanel();
        int listChanges = 0;
        panel->onListChanged = [&] { ++listChanges; };
        panel->startScan (false);
        ASSERT_TRUE (waitForScanEnd (*panel));
        EXPECT_EQ (panel->scan.statusText, juce::String::fromUTF8 ("Scan complete \xe2\x80\x94 2 plug-ins, 2 new"));
        // The list is reported once for the whole scan, not once for each of the two plug-ins
        // found.
        EXPECT_EQ (listChanges, 1);
        EXPECT_TRUE (knows ("QTestGain"));
        EXPECT_TRUE (knows ("QTestSynth"));

        // Nothing new the second time.
        panel->startScan (false);
        ASSERT_TRUE (waitForScanEnd (*panel));
        // The part about new plug-ins is left out when there are none.
        EXPECT_EQ (panel->scan.statusText, juce::String::fromUTF8 ("Scan complete \xe2\x80\x94 2 plug-ins"));
    }

    // The crashing plug-in joins the folder only now, so the two scans above count just the
    // working ones.
    ASSERT_TRUE (hosted_test::testPluginFile ("QTestCrash").copyDirectoryTo (folder.getChildFile ("QTestCrash.vst3")));
    qtest::ScopedEnv env ("QTEST_CRASH_ON_LOAD", "crash");
    auto panel = makePanel();
    panel->startScan (true);
    ASSERT_TRUE (waitForScanEnd (*panel));
    // The entry is the path of the copy in the scanned folder, and it comes from this scan, since
    // a full rescan empties the blacklist first.
    EXPECT_TRUE (known().getBlacklistedFiles().contains (folder.getChildFile ("QTestCrash.vst3").getFullPathName()))
        << known().getBlacklistedFiles().joinIntoString (", ");
    EXPECT_TRUE (knows ("QTestGain")) << "the scan went on";
    EXPECT_TRUE (knows ("QTestSynth"));
    EXPECT_FALSE (knows ("QTestCrash"));
    EXPECT_TRUE (panel->clearFailedButton.isVisible());
}

TEST_F (AppPluginScan, ClosingDuringAScanKeepsWhatWasFound)
{
    auto plugs = folderWith ("Plugs", { "QTestGain" });
    auto hanging = folderWith ("Hanging", { "QTestCrash" });
    // The scanner takes files from the last one found, so the hanging folder is listed first and
    // QTestGain is reached before the hang.
    setExtraFolders ({ hanging.getFullPathName(), plugs.getFullPathName() });
    qtest::ScopedEnv env ("QTEST_CRASH_ON_LOAD", "hang");

    int listChanges = 0, cancels = 0;
    auto panel = makePanel();
    panel->onListChanged = [&] { ++listChanges; };
    // The panel only asks for the cancel; its owner has to carry it out. Here the test is the
    // owner and calls the abort hook, which ends the wait for the hanging plug-in.
    panel->onCancelScan = [&] { ++cancels; manager().scanAbortHook(); };
    panel->startScan (false);
    // Once QTestGain is known, only the hanging file is left, and the empty status text shows that
    // the scan has not ended.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return knows ("QTestGain"); }, 60000));
    EXPECT_TRUE (panel->scan.statusText.isEmpty());

    // Destroying the panel in the middle of a scan cancels once and still reports the list once,
    // so the plug-in already found is kept. The file interrupted by the cancel is not counted as
    // failed.
    panel.reset();
    EXPECT_EQ (cancels, 1);
    EXPECT_EQ (listChanges, 1);
    EXPECT_TRUE (knows ("QTestGain"));
    EXPECT_FALSE (known().getBlacklistedFiles().contains (hanging.getChildFile ("QTestCrash.vst3").getFullPathName()));
}

TEST_F (AppPluginScan, APedalLeftByACrashBlacklistsItsFileFirst)
{
    const auto gainFile = hosted_test::testPluginFile ("QTestGain").getFullPathName();
    // The pedal names the file being loaded. Found when a panel is made, it means that load never
    // returned, so it must be written before makePanel; no scan is needed for the blacklisting.
    ASSERT_TRUE (pedal.replaceWithText (gainFile));
    auto panel = makePanel();
    EXPECT_TRUE (known().getBlacklistedFiles().contains (gainFile));
    EXPECT_TRUE (panel->countsText().endsWith (juce::String::fromUTF8 ("  \xc2\xb7  1 FAILED"))) << panel->countsText();
}

TEST_F (AppPluginScan, TheWindowsPedalIsInTheUsersCacheFolder)
{
    w->openPluginScanDialog();
    ASSERT_NE (w->pluginScanPanel(), nullptr);
    // A panel opened by the session window gets this path, not the fixture's own pedal file.
    EXPECT_EQ (w->pluginScanPanel()->pedalFile, dawpaths::cachesFolder().getChildFile ("pelvaron_pluginscan.txt"));
    EXPECT_TRUE (dawpaths::cachesFolder().isDirectory());
}

TEST_F (AppPluginScan, TheSessionWindowsTeardownClosesItsScanWindowFirst)
{
    auto hanging = folderWith ("Hanging", { "QTestCrash" });
    setExtraFolders ({ hanging.getFullPathName() });
    qtest::ScopedEnv env ("QTEST_CRASH_ON_LOAD", "hang");

    w->openPluginScanDialog();
    auto* panel = w->pluginScanPanel();
    ASSERT_NE (panel, nullptr);
    panel->startScan (false);
    // The only plug-in here hangs, so the scan cannot finish by itself before the window is torn
    // down.
    ASSERT_TRUE (panel->isScanning());
    // A SafePointer turns null when its component is deleted, so it can still be asked after the
    // teardown, when the plain panel pointer dangles.
    juce::Component::SafePointer<juce::Component> window (w->pluginScanWindow.getComponent());

    // The running scan is cancelled through the engine's abort hook while the engine lives.
    w.reset();
    EXPECT_EQ (window.getComponent(), nullptr);
}
