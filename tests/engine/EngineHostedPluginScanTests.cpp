// The engine's plug-in scanner: VST3 files scanned in a child copy of the built program,
// failures blacklisted, the abort hook, the list kept in the settings, and the child's
// start when nobody serves its pipe.
#include "tests/support/TestPaths.h"
#include "HostedPluginTestSupport.h"

#include "engine/model/PluginScanChild.h"
#include "engine/model/PluginScanner.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/ChildRun.h"
#include "tests/support/MessageLoop.h"

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace hosted_test;

namespace hosted_scan_tests
{
    struct OutOfProcessBehaviour : public te::EngineBehaviour
    {
        bool canScanPluginsOutOfProcess() override   { return true; }
    };

    inline std::unique_ptr<te::Engine> makeScanningEngine (const juce::String& settingsName)
    {
        auto e = std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> (settingsName),
                                               std::make_unique<te::UIBehaviour>(),
                                               std::make_unique<OutOfProcessBehaviour>());
        e->getPluginManager().setScannerExecutable (juce::File (qtest::appPath()));
        return e;
    }

    /** The command lines of this process's live scanner children. */
    inline juce::StringArray scannerChildLines()
    {
        juce::StringArray lines;
        for (auto pid : te::PluginScanner::findScannerChildren())
            lines.add (te::PluginScanner::commandLineOfProcess (pid));
        return lines;
    }

    /** Scans a folder to its end with the engine's list and formats, as the scan panel's
        thread does, watching for the scanner's child meanwhile. */
    struct ScanRun
    {
        ScanRun (te::Engine& e, const juce::File& folder, const juce::File& pedal)
        {
            auto& pm = e.getPluginManager();
            juce::PluginDirectoryScanner scanner (pm.knownPluginList, *pm.findFormat ("VST3"),
                                                  juce::FileSearchPath (folder.getFullPathName()), true, pedal, false);
            std::atomic<bool> done { false };
            std::thread watcher ([&]
            {
                while (! done)
                {
                    // A child that is ending (or already reaped) reads as an empty line: keep
                    // what a live one showed.
                    for (auto& line : scannerChildLines())
                        if (line.isNotEmpty())
                            seenChildLine = line;
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            });

            juce::String name;
            while (scanner.scanNextFile (true, name)) {}
            failed = scanner.getFailedFiles();
            done = true;
            watcher.join();
        }

        juce::StringArray failed;
        juce::String seenChildLine;
    };

    inline const juce::PluginDescription* typeNamed (te::Engine& e, const juce::String& name)
    {
        static juce::Array<juce::PluginDescription> keep;
        keep = e.getPluginManager().knownPluginList.getTypes();
        for (auto& d : keep)
            if (d.name == name)
                return &d;
        return nullptr;
    }
}

using namespace hosted_scan_tests;

class EngineHostedPluginScan : public qtest::TempHomeTest {};

TEST_F (EngineHostedPluginScan, TheChildFindsTheTestPluginsAndTheListIsKept)
{
    auto folder = qtest::testPluginsDir();
    {
        auto engine = makeScanningEngine ("QuorvelScanKept");

        // The children's own temporary folder: whatever they leave there is litter.
        const auto childTemp = home().getChildFile ("child-temp");
        ASSERT_TRUE (childTemp.createDirectory());
        qtest::ScopedEnv tempDir ("TMPDIR", childTemp.getFullPathName());

        ScanRun run (*engine, folder, home().getChildFile ("pedal"));

        EXPECT_TRUE (run.seenChildLine.contains ("--PluginScan:")) << run.seenChildLine;
        EXPECT_TRUE (run.failed.isEmpty()) << run.failed.joinIntoString (", ");

        for (auto [name, instrument] : { std::pair { "QTestGain", false }, { "QTestCrash", false }, { "QTestSynth", true } })
        {
            auto* d = typeNamed (*engine, name);
            ASSERT_NE (d, nullptr) << name;
            EXPECT_EQ (d->isInstrument, instrument) << name;
            EXPECT_EQ (d->manufacturerName, "Quorvel Tests") << name;
            EXPECT_EQ (d->pluginFormatName, "VST3") << name;
        }

        EXPECT_TRUE (scannerChildLines().isEmpty()) << "scanFinished ends the child";
        EXPECT_EQ (childTemp.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0)
            << "the scanner child left files in the temporary folder";
        qtest::pumpFor (100);
    }

    auto again = makeScanningEngine ("QuorvelScanKept");
    EXPECT_EQ (again->getPluginManager().knownPluginList.getNumTypes(), 3);
}

TEST_F (EngineHostedPluginScan, APluginThatCrashesItsScanIsBlacklisted)
{
    auto engine = makeScanningEngine ("QuorvelScanCrash");
    {
        qtest::ScopedEnv env ("QTEST_CRASH_ON_LOAD", "crash");
        ScanRun run (*engine, qtest::testPluginsDir(), home().getChildFile ("pedal"));
    }

    auto& list = engine->getPluginManager().knownPluginList;
    auto crashFile = testPluginFile ("QTestCrash").getFullPathName();
    EXPECT_TRUE (list.getBlacklistedFiles().contains (crashFile)) << list.getBlacklistedFiles().joinIntoString (", ");
    EXPECT_EQ (typeNamed (*engine, "QTestCrash"), nullptr);
    EXPECT_NE (typeNamed (*engine, "QTestGain"), nullptr);
    EXPECT_NE (typeNamed (*engine, "QTestSynth"), nullptr);
    EXPECT_TRUE (scannerChildLines().isEmpty());

    // The list and its blacklist are in the settings for the next engine.
    qtest::pumpFor (100);
    engine.reset();
    auto next = makeScanningEngine ("QuorvelScanCrash");
    auto& nextList = next->getPluginManager().knownPluginList;
    EXPECT_EQ (nextList.getNumTypes(), 2);
    EXPECT_TRUE (nextList.getBlacklistedFiles().contains (crashFile));
}

TEST_F (EngineHostedPluginScan, TheAbortHookEndsAHangingChild)
{
    // A folder holding only the plug-in that hangs.
    auto folder = home().getChildFile ("hanging");
    ASSERT_TRUE (testPluginFile ("QTestCrash").copyDirectoryTo (folder.getChildFile ("QTestCrash.vst3")));

    auto engine = makeScanningEngine ("QuorvelScanHang");
    qtest::ScopedEnv env ("QTEST_CRASH_ON_LOAD", "hang");
    std::atomic<bool> finished { false };
    std::atomic<double> abortedAt { 0.0 }, finishedAt { 0.0 };

    std::thread aborter ([&]
    {
        // Once the child is there (a busy machine may take a while to start it), give it
        // time to reach the plug-in's constructor.
        auto until = juce::Time::getMillisecondCounterHiRes() + 60000.0;
        while (scannerChildLines().isEmpty() && juce::Time::getMillisecondCounterHiRes() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        std::this_thread::sleep_for (std::chrono::milliseconds (1500));
        abortedAt = juce::Time::getMillisecondCounterHiRes();
        engine->getPluginManager().scanAbortHook();
    });

    ScanRun run (*engine, folder, home().getChildFile ("pedal"));
    finishedAt = juce::Time::getMillisecondCounterHiRes();
    aborter.join();

    EXPECT_LT (finishedAt - abortedAt, 1000.0) << "the wait ends at once";
    EXPECT_TRUE (run.seenChildLine.contains ("--PluginScan:"));
    EXPECT_TRUE (engine->getPluginManager().knownPluginList.getBlacklistedFiles()
                     .contains (folder.getChildFile ("QTestCrash.vst3").getFullPathName()));
    EXPECT_TRUE (scannerChildLines().isEmpty());
}

TEST_F (EngineHostedPluginScan, AChildWhoseHostIsGoneEndsAtOnceTouchingNothing)
{
    // The QUORVEL_* paths of the test's home lie in a sibling folder of it.
    auto paths = home().getSiblingFile ("paths");
    auto before = home().findChildFiles (juce::File::findFilesAndDirectories, true);
    auto pathsBefore = paths.findChildFiles (juce::File::findFilesAndDirectories, true);
    auto pathsExisted = paths.exists();
    auto started = juce::Time::getMillisecondCounterHiRes();
    auto result = qtest::ChildRun::run (qtest::appPath(), { "--PluginScan:pnobodyservesthis" }, {}, 10000);
    auto took = juce::Time::getMillisecondCounterHiRes() - started;

    ASSERT_TRUE (result.started);
    EXPECT_FALSE (result.timedOut);
    EXPECT_LT (took, 10000.0);
    EXPECT_EQ (result.termSignal, 0);
    EXPECT_NE (result.exitCode, 0);
    EXPECT_EQ (home().findChildFiles (juce::File::findFilesAndDirectories, true), before);
    EXPECT_EQ (paths.exists(), pathsExisted);
    EXPECT_EQ (paths.findChildFiles (juce::File::findFilesAndDirectories, true), pathsBefore);
    EXPECT_TRUE (te::pluginscan::isChildCommandLine ("--PluginScan:pnobodyservesthis"));
}
