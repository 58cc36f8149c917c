// The plug-in scan of a session with no window: plugin.scan runs the session's own scan, the
// failed files of a scan are named (a plug-in that crashes its scanner, one that cuts its
// reply short), cancelling ends a hanging file and forgives it, and the result line.
#include "daw/app/Prefs.h"
#include "daw/core/PluginScan.h"
#include "engine/model/PluginManager.h"
#include "engine/model/PluginScanner.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/ChildRun.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/ProgramEngine.h"
#include "tests/support/ScanTestFolders.h"
#include "tests/support/StandInRecord.h"

namespace core_plugin_scan_tests
{
    namespace te = tracktion::engine;

    /** A session whose engine scans out of process with the built program as its scanner
        child, an empty known list, both system sources off and no extra folder; the live
        preferences put back afterwards. */
    class CorePluginScan : public qtest::SessionTest
    {
    protected:
        dawprefs::Prefs savedPrefs;

        std::unique_ptr<te::Engine> makeEngine() override
        {
            auto made = qtest::programEngine();
            made->getPluginManager().setScannerExecutable (juce::File (qtest::appPath()));
            return made;
        }

        void SetUp() override
        {
            savedPrefs = dawprefs::live();
            dawprefs::live().scanAudioUnits = false;
            dawprefs::live().scanVst3System = false;
            dawprefs::live().vst3ExtraFolders = {};
            SessionTest::SetUp();
            known().clear();
            known().clearBlacklistedFiles();
        }

        void TearDown() override
        {
            SessionTest::TearDown();
            dawprefs::live() = savedPrefs;
        }

        te::PluginManager& manager()    { return engine->getPluginManager(); }
        juce::KnownPluginList& known()  { return manager().knownPluginList; }
        dawcore::PluginScan& scan()     { return dawcore::pluginscan::of (*session); }

        /** A folder in the home holding copies of the named test plug-ins. */
        juce::File folderWith (const juce::String& name, std::initializer_list<const char*> plugins)
        {
            return qtest::scanfolders::withTestPlugins (folderInHome (name), plugins);
        }

        static void setExtraFolders (const juce::StringArray& folders)   { qtest::scanfolders::setExtraFolders (folders); }

        /** Runs the loop until the session's scan has finished (its poll ended it). */
        bool waitForScanEnd (int timeoutMs = 60000)
        {
            return qtest::pumpUntil ([this] { return ! scan().isScanning(); }, timeoutMs);
        }

        bool knows (const juce::String& name)
        {
            for (auto& d : known().getTypes())
                if (d.name == name)
                    return true;
            return false;
        }
    };
}

using namespace core_plugin_scan_tests;

TEST_F (CorePluginScan, PluginScanRunsTheSessionsOwnScanAndSaysWhyNot)
{
    EXPECT_EQ (run ("plugin.scan", "{}")["error"].toString(), dawcore::PluginScan::nothingToScanText());
    EXPECT_FALSE (scan().isScanning());

    setExtraFolders ({ folderWith ("Plugs", { "QTestGain" }).getFullPathName() });
    const auto owedBefore = host.snapshotsOwed;
    const auto started = run ("plugin.scan", R"({"deep": true})");
    ASSERT_TRUE ((bool) started["ok"]) << juce::JSON::toString (started, true);
    EXPECT_TRUE ((bool) started["started"]);
    EXPECT_EQ (host.snapshotsOwed, owedBefore + 1) << "the brain is owed the scan's state";
    EXPECT_TRUE (scan().isScanning());

    EXPECT_EQ (run ("plugin.scan", "{}")["error"].toString(), dawcore::PluginScan::alreadyRunningText());
    EXPECT_EQ (host.snapshotsOwed, owedBefore + 1) << "a refused scan owes nothing";

    ASSERT_TRUE (waitForScanEnd());
    EXPECT_TRUE (knows ("QTestGain"));
    EXPECT_EQ (scan().statusText, juce::String::fromUTF8 ("Scan complete \xe2\x80\x94 1 plug-ins, 1 new"));
    const auto shown = scan().snapshotVar();
    EXPECT_FALSE ((bool) shown["scanning"]);
    EXPECT_EQ (shown["summary"].toString(), scan().statusText);
}

TEST_F (CorePluginScan, APluginThatCrashesItsScannerAndOneThatCutsItsReplyShortAreNamedAndTheScanFinishes)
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

    ASSERT_TRUE (scan().start (true));
    ASSERT_TRUE (waitForScanEnd (60000));
    EXPECT_TRUE (knows ("QTestGain")) << "the scan went on";
    for (auto& file : bad)
    {
        EXPECT_TRUE (scan().failedFiles.contains (file)) << file;
        EXPECT_TRUE (known().getBlacklistedFiles().contains (file)) << file;
    }
    const auto counts = juce::String::fromUTF8 ("Scan complete \xe2\x80\x94 1 plug-ins, 1 new, 2 failed");
    const auto first = juce::File (bad[0]).getFileName(), second = juce::File (bad[1]).getFileName();
    EXPECT_TRUE (scan().statusText == counts + " (failed: " + first + ", " + second + ")"
                 || scan().statusText == counts + " (failed: " + second + ", " + first + ")")
        << scan().statusText;
    EXPECT_TRUE (te::PluginScanner::findScannerChildren().isEmpty());

    // The next scan of the same files, with nothing new blacklisted, names nobody.
    ASSERT_TRUE (scan().start (false));
    ASSERT_TRUE (waitForScanEnd (60000));
    EXPECT_EQ (scan().statusText, juce::String::fromUTF8 ("Scan complete \xe2\x80\x94 1 plug-ins")) << scan().statusText;
}

TEST (CorePluginScanNames, TheFailedFilesAreNamedFiveAtMost)
{
    EXPECT_EQ (dawcore::PluginScan::failedNamesText ({}), "");
    EXPECT_EQ (dawcore::PluginScan::failedNamesText ({ "/a/B.vst3", "urn:lv2:c" }), " (failed: B.vst3, urn:lv2:c)");
    EXPECT_EQ (dawcore::PluginScan::failedNamesText ({ "/1.vst3", "/2.vst3", "/3.vst3", "/4.vst3", "/5.vst3", "/6.vst3", "/7.vst3" }),
               " (failed: 1.vst3, 2.vst3, 3.vst3, 4.vst3, 5.vst3, 2 more)");
}

TEST_F (CorePluginScan, CancelEndsAHangingFileAndForgivesIt)
{
    auto plugs = folderWith ("Plugs", { "QTestGain", "QTestSynth" });
    auto hanging = folderWith ("Hanging", { "QTestCrash" });
    const auto hangFile = hanging.getChildFile ("QTestCrash.vst3").getFullPathName();
    // The directory scanner takes the files from the last one found: the hanging folder comes first.
    setExtraFolders ({ hanging.getFullPathName(), plugs.getFullPathName() });
    qtest::ScopedEnv env ("QTEST_CRASH_ON_LOAD", "hang");

    // The session's scan ends a file's wait through the engine's abort hook.
    int cancels = 0;
    auto abort = scan().onCancel;
    scan().onCancel = [&cancels, abort] { ++cancels; abort(); };
    ASSERT_TRUE (scan().start (false));

    // Once the hanging file is in hand and its child is running.
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        const juce::ScopedLock sl (scan().scanLock);
        return scan().currentFile == hangFile && ! te::PluginScanner::findScannerChildren().isEmpty();
    }, 60000));
    EXPECT_TRUE (knows ("QTestGain"));
    EXPECT_TRUE (knows ("QTestSynth"));

    scan().cancel();
    EXPECT_EQ (cancels, 1);
    {
        const juce::ScopedLock sl (scan().scanLock);
        EXPECT_EQ (scan().cancelledFile, hangFile);
        scan().currentFile = "/elsewhere/Other.vst3";
    }
    scan().cancel();
    {
        const juce::ScopedLock sl (scan().scanLock);
        EXPECT_EQ (scan().cancelledFile, hangFile) << "the second press keeps the first file";
    }

    ASSERT_TRUE (waitForScanEnd (20000)) << "the abort hook ended the wait";
    EXPECT_TRUE (scan().statusText.startsWith ("Scan cancelled ")) << scan().statusText;
    EXPECT_TRUE (knows ("QTestGain"));
    EXPECT_TRUE (knows ("QTestSynth"));
    EXPECT_FALSE (known().getBlacklistedFiles().contains (hangFile));
    EXPECT_FALSE (scan().failedFiles.contains (hangFile));
}
