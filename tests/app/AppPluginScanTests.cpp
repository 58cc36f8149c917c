// The scan of the plug-in scan window: jobs from the sources, the result line, failures on
// the blacklist, cancelling with the abort hook, closing during a scan and the pedal.
#include "tests/app/AppScanWindowFixture.h"

#include "daw/app/SettingsPaths.h"
#include "tests/support/StandInRecord.h"

using scan_window_fixture::ScanWindowTest;

class AppPluginScan : public ScanWindowTest {};

TEST_F (AppPluginScan, SourcesMakeTheJobs)
{
    auto folder = folderWith ("Plugs", { "QTestGain" });
    auto gone = folderInHome ("Gone");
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
        known().addToBlacklist ("/nowhere/blacklisted.vst3");
        auto panel = makePanel();
        EXPECT_EQ (panel->scanButton.isEnabled(), ! c.folders.isEmpty()) << c.what;

        panel->startScan (true);
        EXPECT_EQ (panel->isScanning(), c.starts) << c.what;

        if (c.starts)
        {
            ASSERT_EQ (panel->scanThread->jobs.size(), 1u) << c.what;
            EXPECT_EQ (panel->scanThread->jobs[0].format->getName(), "VST3");
            EXPECT_EQ (panel->scanThread->jobs[0].paths.toString(), folder.getFullPathName()) << c.what;
            EXPECT_EQ (panel->getTimerInterval(), 100) << "polled at 10 Hz";
            ASSERT_TRUE (waitForScanEnd (*panel));
            EXPECT_FALSE (known().getBlacklistedFiles().contains ("/nowhere/blacklisted.vst3")) << "rescan all clears it";
        }
        else
        {
            EXPECT_TRUE (known().getBlacklistedFiles().contains ("/nowhere/blacklisted.vst3")) << c.what;
        }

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
        EXPECT_EQ (panel->statusText, juce::String::fromUTF8 ("Scan complete \xe2\x80\x94 2 plug-ins, 2 new"));
        EXPECT_EQ (listChanges, 1);
        EXPECT_TRUE (knows ("QTestGain"));
        EXPECT_TRUE (knows ("QTestSynth"));

        // Nothing new the second time.
        panel->startScan (false);
        ASSERT_TRUE (waitForScanEnd (*panel));
        EXPECT_EQ (panel->statusText, juce::String::fromUTF8 ("Scan complete \xe2\x80\x94 2 plug-ins"));
    }

    ASSERT_TRUE (hosted_test::testPluginFile ("QTestCrash").copyDirectoryTo (folder.getChildFile ("QTestCrash.vst3")));
    qtest::ScopedEnv env ("QTEST_CRASH_ON_LOAD", "crash");
    auto panel = makePanel();
    panel->startScan (true);
    ASSERT_TRUE (waitForScanEnd (*panel));
    EXPECT_TRUE (known().getBlacklistedFiles().contains (folder.getChildFile ("QTestCrash.vst3").getFullPathName()))
        << known().getBlacklistedFiles().joinIntoString (", ");
    EXPECT_TRUE (knows ("QTestGain")) << "the scan went on";
    EXPECT_TRUE (knows ("QTestSynth"));
    EXPECT_FALSE (knows ("QTestCrash"));
    EXPECT_TRUE (panel->clearFailedButton.isVisible());
}

TEST_F (AppPluginScan, APluginThatCrashesItsScannerAndOneThatCutsItsReplyShortAreNamedAndTheScanFinishes)
{
    auto folder = folderWith ("Plugs", { "QTestGain" });
    juce::StringArray bad;
    for (auto* name : { "QTestCrashing", "QTestCutting" })
    {
        // Copies of the crashing test plug-in under other names (the library named as the bundle).
        auto bundle = folder.getChildFile (juce::String (name) + ".vst3");
        ASSERT_TRUE (hosted_test::testPluginFile ("QTestCrash").copyDirectoryTo (bundle));
        for (auto& library : bundle.findChildFiles (juce::File::findFiles, true, "*.so"))
            ASSERT_TRUE (library.moveFileTo (library.getSiblingFile (juce::String (name) + ".so")));
        bad.add (bundle.getFullPathName());
    }
    setExtraFolders ({ folder.getFullPathName() });
    qtest::ScopedEnv env ("QTEST_CRASH_ON_LOAD", "crash@QTestCrashing,cut@QTestCutting");

    auto panel = makePanel();
    panel->startScan (true);
    ASSERT_TRUE (waitForScanEnd (*panel, 60000));
    EXPECT_TRUE (knows ("QTestGain")) << "the scan went on";
    for (auto& file : bad)
    {
        EXPECT_TRUE (panel->failedFiles.contains (file)) << file;
        EXPECT_TRUE (known().getBlacklistedFiles().contains (file)) << file;
    }
    const auto counts = juce::String::fromUTF8 ("Scan complete \xe2\x80\x94 1 plug-ins, 1 new, 2 failed");
    const auto first = juce::File (bad[0]).getFileName(), second = juce::File (bad[1]).getFileName();
    EXPECT_TRUE (panel->statusText == counts + " (failed: " + first + ", " + second + ")"
                 || panel->statusText == counts + " (failed: " + second + ", " + first + ")")
        << panel->statusText;
    EXPECT_TRUE (tracktion::engine::PluginScanner::findScannerChildren().isEmpty());

    // The next scan of the same files, with nothing new blacklisted, names nobody.
    panel->startScan (false);
    ASSERT_TRUE (waitForScanEnd (*panel, 60000));
    EXPECT_EQ (panel->statusText, juce::String::fromUTF8 ("Scan complete \xe2\x80\x94 1 plug-ins")) << panel->statusText;
}

TEST (AppPluginScanNames, TheFailedFilesAreNamedFiveAtMost)
{
    EXPECT_EQ (PluginScanPanel::failedNamesText ({}), "");
    EXPECT_EQ (PluginScanPanel::failedNamesText ({ "/a/B.vst3", "urn:lv2:c" }), " (failed: B.vst3, urn:lv2:c)");
    EXPECT_EQ (PluginScanPanel::failedNamesText ({ "/1.vst3", "/2.vst3", "/3.vst3", "/4.vst3", "/5.vst3", "/6.vst3", "/7.vst3" }),
               " (failed: 1.vst3, 2.vst3, 3.vst3, 4.vst3, 5.vst3, 2 more)");
}

TEST_F (AppPluginScan, CancelEndsAHangingFileAndForgivesIt)
{
    auto plugs = folderWith ("Plugs", { "QTestGain", "QTestSynth" });
    auto hanging = folderWith ("Hanging", { "QTestCrash" });
    const auto hangFile = hanging.getChildFile ("QTestCrash.vst3").getFullPathName();
    // The directory scanner takes the files from the last one found: the hanging folder comes first.
    setExtraFolders ({ hanging.getFullPathName(), plugs.getFullPathName() });
    qtest::ScopedEnv env ("QTEST_CRASH_ON_LOAD", "hang");

    auto panel = makePanel();
    panel->onCancelScan = [this] { manager().scanAbortHook(); };
    panel->startScan (false);

    // Once the hanging file is in hand and its child is running.
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        const juce::ScopedLock sl (panel->scanLock);
        return panel->currentFile == hangFile && ! tracktion::engine::PluginScanner::findScannerChildren().isEmpty();
    }, 60000));
    EXPECT_TRUE (knows ("QTestGain"));
    EXPECT_TRUE (knows ("QTestSynth"));

    panel->cancelScan();
    {
        const juce::ScopedLock sl (panel->scanLock);
        EXPECT_EQ (panel->cancelledFile, hangFile);
        panel->currentFile = "/elsewhere/Other.vst3";
    }
    panel->cancelScan();
    {
        const juce::ScopedLock sl (panel->scanLock);
        EXPECT_EQ (panel->cancelledFile, hangFile) << "the second press keeps the first file";
    }

    ASSERT_TRUE (waitForScanEnd (*panel, 20000)) << "the abort hook ended the wait";
    EXPECT_TRUE (panel->statusText.startsWith ("Scan cancelled ")) << panel->statusText;
    EXPECT_TRUE (knows ("QTestGain"));
    EXPECT_TRUE (knows ("QTestSynth"));
    EXPECT_FALSE (known().getBlacklistedFiles().contains (hangFile));
    EXPECT_FALSE (panel->failedFiles.contains (hangFile));
}

TEST_F (AppPluginScan, ClosingDuringAScanKeepsWhatWasFound)
{
    auto plugs = folderWith ("Plugs", { "QTestGain" });
    auto hanging = folderWith ("Hanging", { "QTestCrash" });
    setExtraFolders ({ hanging.getFullPathName(), plugs.getFullPathName() });
    qtest::ScopedEnv env ("QTEST_CRASH_ON_LOAD", "hang");

    int listChanges = 0, cancels = 0;
    auto panel = makePanel();
    panel->onListChanged = [&] { ++listChanges; };
    panel->onCancelScan = [&] { ++cancels; manager().scanAbortHook(); };
    panel->startScan (false);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return knows ("QTestGain"); }, 60000));
    EXPECT_TRUE (panel->statusText.isEmpty());

    panel.reset();
    EXPECT_EQ (cancels, 1);
    EXPECT_EQ (listChanges, 1);
    EXPECT_TRUE (knows ("QTestGain"));
    EXPECT_FALSE (known().getBlacklistedFiles().contains (hanging.getChildFile ("QTestCrash.vst3").getFullPathName()));
}

TEST_F (AppPluginScan, APedalLeftByACrashBlacklistsItsFileFirst)
{
    const auto gainFile = hosted_test::testPluginFile ("QTestGain").getFullPathName();
    ASSERT_TRUE (pedal.replaceWithText (gainFile));
    auto panel = makePanel();
    EXPECT_TRUE (known().getBlacklistedFiles().contains (gainFile));
    EXPECT_TRUE (panel->countsText().endsWith (juce::String::fromUTF8 ("  \xc2\xb7  1 FAILED"))) << panel->countsText();
}

TEST_F (AppPluginScan, TheWindowsPedalIsInTheUsersCacheFolder)
{
    w->openPluginScanDialog();
    ASSERT_NE (w->pluginScanPanel(), nullptr);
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
    ASSERT_TRUE (panel->isScanning());
    juce::Component::SafePointer<juce::Component> window (w->pluginScanWindow.getComponent());

    // The running scan is cancelled through the engine's abort hook while the engine lives.
    w.reset();
    EXPECT_EQ (window.getComponent(), nullptr);
}
