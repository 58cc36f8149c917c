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
    // Overrides a single answer of the base behaviour, the one that moves scanning out of this
    // process; without it no scanner child would be there for ScanRun's watcher to see.
    struct OutOfProcessBehaviour : public te::EngineBehaviour
    {
        bool canScanPluginsOutOfProcess() override   { return true; }
    };

    // Engines made with the same settings name share what is stored under it: the tests that check
    // the kept list and blacklist make two engines in turn with one name, and the others take a
    // name of their own so that no test starts with another's list.
    inline std::unique_ptr<te::Engine> makeScanningEngine (const juce::String& settingsName)
    {
        auto e = std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> (settingsName),
                                               std::make_unique<te::UIBehaviour>(),
                                               std::make_unique<OutOfProcessBehaviour>());
        // The child is started from the built program, not from this test binary, so the path has
        // to be set before the first scan.
        e->getPluginManager().setScannerExecutable (juce::File (qtest::appPath()));
        return e;
    }

    /** The command lines of this process's live scanner children. */
    inline juce::StringArray scannerChildLines()
    {
        juce::StringArray lines;
        // A child may end between being found and having its command line read. It then adds an
        // empty line, so an empty array means that no child was found at all, which is what the
        // tests ask for after a scan.
        for (auto pid : te::PluginScanner::findScannerChildren())
            lines.add (te::PluginScanner::commandLineOfProcess (pid));
        return lines;
    }

    /** Scans a folder to its end with the engine's list and formats, as the scan panel's
        thread does, watching for the scanner's child meanwhile. */
    struct ScanRun
    {
        // The whole scan happens in the constructor, on the calling thread. Once it returns, the
        // watcher is joined and both fields are final, so they need no lock.
        ScanRun (te::Engine& e, const juce::File& folder, const juce::File& pedal)
        {
            auto& pm = e.getPluginManager();
            // The flags ask for a search through subfolders and leave out plug-ins that need
            // asynchronous creation. The pedal file is where JUCE notes the files being scanned,
            // so that a later scanner can tell which one brought its process down; each test keeps
            // it in its own home.
            juce::PluginDirectoryScanner scanner (pm.knownPluginList, *pm.findFormat ("VST3"),
                                                  juce::FileSearchPath (folder.getFullPathName()), true, pedal, false);
            std::atomic<bool> done { false };
            std::thread watcher ([&]
            {
                // Only this thread writes seenChildLine while the scan runs, and it is read after
                // the join; the flag is the one thing both threads touch at the same time.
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
            // Files already listed and unchanged are skipped because of the true. The call returns
            // false once no file is left, which ends the loop; a file that fails does not end it.
            while (scanner.scanNextFile (true, name)) {}
            failed = scanner.getFailedFiles();
            // Must come before the join: the watcher leaves its loop only on this flag, and the
            // join would otherwise wait forever.
            done = true;
            watcher.join();
        }

        juce::StringArray failed;
        // The last command line read from a live child, or empty if none was seen. Tests use it as
        // proof that the scan ran in a child process.
        juce::String seenChildLine;
    };

    /** A copy of the crashing test plug-in as a bundle of another name (its library renamed
        to match, as VST3 bundles want). */
    inline juce::File copyOfCrashPlugin (const juce::File& folder, const juce::String& bundleName)
    {
        // The bundle name is what tells two copies of the same plug-in apart, both on the
        // blacklist and in the environment variable that picks how each one fails.
        auto bundle = folder.getChildFile (bundleName + ".vst3");
        // A failed copy gives a default File, which is no directory; callers check isDirectory
        // before they scan.
        if (! testPluginFile ("QTestCrash").copyDirectoryTo (bundle))
            return {};
        // The library sits in an architecture folder below Contents, hence the recursive search.
        auto libraries = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
        for (auto& library : libraries)
            library.moveFileTo (library.getSiblingFile (bundleName + ".so"));
        return bundle;
    }

    // Gives the first type of that name, or null. The pointer leads into a static array that the
    // next call replaces, so use one result before asking for another, and call it from one thread
    // only.
    inline const juce::PluginDescription* typeNamed (te::Engine& e, const juce::String& name)
    {
        static juce::Array<juce::PluginDescription> keep;
        // getTypes returns a copy, so the array has to outlive this function for the returned
        // pointer to stay valid.
        keep = e.getPluginManager().knownPluginList.getTypes();
        for (auto& d : keep)
            if (d.name == name)
                return &d;
        return nullptr;
    }
}

using namespace hosted_scan_tests;

class EngineHostedPluginScan : public qtest::TempHomeTest {};

// Feeds readReply directly, with no child and no engine. It has a suite name of its own because
// GoogleTest does not let TEST and TEST_F share one.
TEST (EngineHostedPluginScanReplies, HostileRepliesAreRefusedAndWellFormedOnesRead)
{
    // Only compared as text with the paths inside the replies; no such file has to exist.
    const juce::String file = "/plugs/Good.vst3";
    auto description = [&] (const juce::String& name, const juce::String& format, const juce::String& inFile)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = format;
        d.fileOrIdentifier = inFile;
        d.manufacturerName = "Maker";
        // Single line and without header, because the text is placed inside a FOUND element, where
        // a second XML header would make even the good reply ill-formed.
        return d.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    };
    // The byte count leaves out the terminating zero, so each reply ends exactly with its text.
    auto bytes = [] (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    const auto good = "<FOUND file=\"" + file + "\">" + description ("Good", "VST3", file) + description ("Good 2", "VST3", file) + "</FOUND>";

    auto cutShort = bytes (good);
    {
        // As the pipe delivers a message whose sender stopped early: zero bytes to its length.
        juce::MemoryBlock padded (cutShort.getSize(), true);
        // The first half is real text and the rest stays zero. The size equals that of the good
        // reply, so only the content shows that something is lost.
        padded.copyFrom (cutShort.getData(), 0, cutShort.getSize() / 2);
        cutShort = padded;
    }
    // One byte over the limit, with the complete good reply at the front: a readable beginning
    // must not get an oversized message accepted.
    juce::MemoryBlock oversized (te::pluginscan::maxReplyBytes + 1, true);
    oversized.copyFrom (good.toRawUTF8(), 0, (size_t) good.getNumBytesAsUTF8());
    juce::MemoryBlock garbage;
    // The length 7 takes in the literal's terminating zero, so zero bytes lie between the invalid
    // ones: 3000 rounds make 21000 bytes.
    for (int i = 0; i < 3000; ++i)
        garbage.append ("\xc3\x28\xff\xfe<\x80", 7);
    juce::String deep = "<FOUND file=\"" + file + "\">";
    // None of these elements is closed. A parser that recurses once per level would need 100000
    // nested calls, so the reply has to be refused before such a parser sees it.
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";

    juce::String manyTypes = "<FOUND file=\"" + file + "\">";
    // The <= makes one description more than the limit. Each is valid by itself, with its own name
    // and the right file, so it is their number that is wrong.
    for (int i = 0; i <= te::pluginscan::maxTypesPerReply; ++i)
        manyTypes << description ("P" + juce::String (i), "VST3", file);
    manyTypes << "</FOUND>";

    using V = te::pluginscan::ReplyVerdict;
    // The last field is how many descriptions readReply must leave in the result for this reply.
    struct Case { const char* what; juce::MemoryBlock reply; V verdict; int types; };
    // Three outcomes are kept apart: a file without plug-ins is still found, with 0 types; an
    // error the child reports is failed; anything that breaks the format, or speaks of another
    // file or plug-in format, is malformed. Neither of the last two may leave a description
    // behind, even if part of the reply was readable.
    const Case cases[] = {
        { "well formed", bytes (good), V::found, 2 },
        { "no plug-ins in the file", bytes ("<FOUND file=\"" + file + "\"/>"), V::found, 0 },
        { "the child's error", bytes ("<FOUND file=\"" + file + "\" error=\"unknown format: X\"/>"), V::failed, 0 },
        { "empty", {}, V::malformed, 0 },
        { "cut short, padded with zeros", cutShort, V::malformed, 0 },
        { "cut short without padding", bytes (good.substring (0, good.length() - 20)), V::malformed, 0 },
        { "oversized", oversized, V::malformed, 0 },
        { "garbage bytes", garbage, V::malformed, 0 },
        { "text that is not XML", bytes ("hello there"), V::malformed, 0 },
        { "another element", bytes ("<SCAN file=\"" + file + "\"/>"), V::malformed, 0 },
        { "about another file", bytes (good.replace ("<FOUND file=\"" + file, "<FOUND file=\"/plugs/Other.vst3")), V::malformed, 0 },
        { "a description of another file", bytes ("<FOUND file=\"" + file + "\">" + description ("X", "VST3", "/usr/lib/x.vst3") + "</FOUND>"), V::malformed, 0 },
        { "a description of another format", bytes ("<FOUND file=\"" + file + "\">" + description ("X", "LV2", file) + "</FOUND>"), V::malformed, 0 },
        { "a description without a name", bytes ("<FOUND file=\"" + file + "\">" + description ("", "VST3", file) + "</FOUND>"), V::malformed, 0 },
        { "a child that is no description", bytes ("<FOUND file=\"" + file + "\"><X/></FOUND>"), V::malformed, 0 },
        { "nested past any reader's stack", bytes (deep), V::malformed, 0 },
        { "more plug-ins than a file holds", bytes (manyTypes), V::malformed, 0 },
        { "an entity bomb", bytes ("<!DOCTYPE f [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><FOUND file=\"&b;\"/>"), V::malformed, 0 },
    };

    for (auto& c : cases)
    {
        // Fresh for each case, so that types or a reason from the case before cannot count for
        // this one.
        juce::OwnedArray<juce::PluginDescription> result;
        juce::String why;
        EXPECT_EQ (te::pluginscan::readReply (c.reply, "VST3", file, result, &why), c.verdict) << c.what;
        EXPECT_EQ (result.size(), c.types) << c.what;
        // The reason is empty exactly when the verdict is found; failed and malformed must both
        // give one.
        EXPECT_EQ (why.isEmpty(), c.verdict == V::found) << c.what << ": " << why;
    }

    juce::OwnedArray<juce::PluginDescription> result;
    // The reason argument may be left out. The two types come back in the order in which the reply
    // lists them.
    ASSERT_EQ (te::pluginscan::readReply (bytes (good), "VST3", file, result), V::found);
    EXPECT_EQ (result[1]->name, "Good 2");
    EXPECT_EQ (result[1]->manufacturerName, "Maker");
}

TEST_F (EngineHostedPluginScan, APluginThatCrashesItsScannerAndOneThatCutsItsReplyShortAreNamedAndTheScanGoesOn)
{
    auto folder = home().getChildFile ("mixed");
    ASSERT_TRUE (testPluginFile ("QTestGain").copyDirectoryTo (folder.getChildFile ("QTestGain.vst3")));
    ASSERT_TRUE (testPluginFile ("QTestSynth").copyDirectoryTo (folder.getChildFile ("QTestSynth.vst3")));
    // Two copies of one plug-in under different names let a single scan meet two kinds of failure
    // next to two good plug-ins.
    auto crashing = copyOfCrashPlugin (folder, "QTestCrashing");
    auto cutting = copyOfCrashPlugin (folder, "QTestCutting");
    ASSERT_TRUE (crashing.isDirectory() && cutting.isDirectory());

    auto engine = makeScanningEngine ("QuorvelScanMixed");
    // Long enough that only seeing the child end, not the time limit, ends the wait.
    engine->getPluginManager().scanTimeoutMs = 600000;
    // A child inherits this process's environment, so the variable must be set before the scan
    // starts one. Each entry pairs a way of failing with a bundle name, which leaves the two good
    // plug-ins alone.
    qtest::ScopedEnv env ("QTEST_CRASH_ON_LOAD", "crash@QTestCrashing,cut@QTestCutting");

    auto started = juce::Time::getMillisecondCounterHiRes();
    ScanRun run (*engine, folder, home().getChildFile ("pedal"));
    auto took = juce::Time::getMillisecondCounterHiRes() - started;

    // Both are named on the list's blacklist (the directory scanner's own failures are the
    // files that were not blacklisted).
    auto& list = engine->getPluginManager().knownPluginList;
    auto blacklisted = list.getBlacklistedFiles();
    EXPECT_TRUE (blacklisted.contains (crashing.getFullPathName())) << blacklisted.joinIntoString (", ");
    EXPECT_TRUE (blacklisted.contains (cutting.getFullPathName())) << blacklisted.joinIntoString (", ");
    // Exactly two: a good plug-in that was blacklisted along with a failing neighbour would show
    // here.
    EXPECT_EQ (blacklisted.size(), 2) << blacklisted.joinIntoString (", ");
    EXPECT_TRUE (run.failed.isEmpty()) << run.failed.joinIntoString (", ");
    EXPECT_NE (typeNamed (*engine, "QTestGain"), nullptr) << "the scan went on";
    EXPECT_NE (typeNamed (*engine, "QTestSynth"), nullptr) << "the scan went on";
    // Renaming the bundle does not change the name the plug-in gives itself, so this one check
    // covers both copies.
    EXPECT_EQ (typeNamed (*engine, "QTestCrash"), nullptr);
    // All four bundles together must take less than three quarters of one ping time limit. Had
    // even one ended child been noticed only through that limit, the scan would have taken longer
    // than this.
    EXPECT_LT (took, (double) te::pluginscan::childPingTimeoutMs * 0.75) << "a child that ended is seen at once, not after its pipe's time limit";
    EXPECT_TRUE (scannerChildLines().isEmpty());
}

TEST_F (EngineHostedPluginScan, TheSystemsOwnVst3PluginsScanWithoutTakingTheHostDown)
{
    // Debian's zam-plugins install VST3 bundles here; their replies once took the host down.
    juce::File folder ("/usr/lib/vst3");
    // VST3 bundles are directories, and only those directly in the folder count here. With none
    // the test is skipped, as the result depends on what the machine has installed.
    if (folder.findChildFiles (juce::File::findDirectories, false, "*.vst3").isEmpty())
        GTEST_SKIP() << "no VST3 plug-ins installed in " << folder.getFullPathName();

    auto engine = makeScanningEngine ("QuorvelScanSystem");
    ScanRun run (*engine, folder, home().getChildFile ("pedal"));

    auto& list = engine->getPluginManager().knownPluginList;
    // One type is enough: some installed plug-ins may fail to scan, and their files are then
    // printed with the message.
    EXPECT_GT (list.getNumTypes(), 0) << run.failed.joinIntoString (", ");
    for (auto& d : list.getTypes())
        EXPECT_TRUE (d.fileOrIdentifier.startsWith (folder.getFullPathName())) << d.fileOrIdentifier;
    EXPECT_TRUE (scannerChildLines().isEmpty());
}


TEST_F (EngineHostedPluginScan, TheChildFindsTheTestPluginsAndTheListIsKept)
{
    auto folder = qtest::testPluginsDir();
    {
        auto engine = makeScanningEngine ("QuorvelScanKept");

        // The children's own temporary folder: whatever they leave there is litter. This
        // process's plug-in formats, made on first use, keep their LV2 resources in the
        // temporary folder until the engine goes: they are made before the folder is set.
        engine->getPluginManager().formats();
        const auto childTemp = home().getChildFile ("child-temp");
        ASSERT_TRUE (childTemp.createDirectory());
        // Declared after the engine, so it is undone before the engine is destroyed, and set
        // before the scan so that the children inherit it.
        qtest::ScopedEnv tempDir ("TMPDIR", childTemp.getFullPathName());

        ScanRun run (*engine, folder, home().getChildFile ("pedal"));

        // Shows that a child did the work; the types found below could as well come from a scan
        // inside this process.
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
        // KnownPluginList sends its change message asynchronously, so the message loop has to run
        // before the engine goes for the change to be acted on.
        qtest::pumpFor (100);
    }

    // This engine scans nothing: its three types can only come from the settings the first one
    // left. The block above has ended by then, so the two engines never live at the same time.
    auto again = makeScanningEngine ("QuorvelScanKept");
    EXPECT_EQ (again->getPluginManager().knownPluginList.getNumTypes(), 3);
}

TEST_F (EngineHostedPluginScan, APluginThatCrashesItsScanIsBlacklisted)
{
    auto engine = makeScanningEngine ("QuorvelScanCrash");
    {
        // No bundle name is given this time; the folder holds one plug-in that heeds the variable.
        // The inner block restores the environment before the second engine is made.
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
    // The first engine must be gone before the next one reads the same settings.
    engine.reset();
    auto next = makeScanningEngine ("QuorvelScanCrash");
    auto& nextList = next->getPluginManager().knownPluginList;
    // Three test plug-ins less the one that crashed.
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

    // The hook has to be called from a second thread, because ScanRun keeps this one busy until
    // the scan is over.
    std::thread aborter ([&]
    {
        // Once the child is there (a busy machine may take a while to start it), give it
        // time to reach the plug-in's constructor.
        auto until = juce::Time::getMillisecondCounterHiRes() + 60000.0;
        // After 60 seconds without a child the loop gives up and the abort is called anyway, so
        // the join below cannot wait on this loop forever.
        while (scannerChildLines().isEmpty() && juce::Time::getMillisecondCounterHiRes() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        std::this_thread::sleep_for (std::chrono::milliseconds (1500));
        // Taken just before the hook, so the measured time includes the hook's own work.
        abortedAt = juce::Time::getMillisecondCounterHiRes();
        engine->getPluginManager().scanAbortHook();
    });

    ScanRun run (*engine, folder, home().getChildFile ("pedal"));
    finishedAt = juce::Time::getMillisecondCounterHiRes();
    // Has to come before abortedAt is used, and before the thread object is destroyed, which would
    // end the program if it were still joinable.
    aborter.join();

    EXPECT_LT (finishedAt - abortedAt, 1000.0) << "the wait ends at once";
    EXPECT_TRUE (run.seenChildLine.contains ("--PluginScan:"));
    // Aborting counts against the plug-in that was being scanned: it is blacklisted just like one
    // that crashed.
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
    // Kept apart from the listing, since a missing folder and an empty one both list nothing.
    auto pathsExisted = paths.exists();
    auto started = juce::Time::getMillisecondCounterHiRes();
    auto result = qtest::ChildRun::run (qtest::appPath(), { "--PluginScan:pnobodyservesthis" }, {}, 10000);
    auto took = juce::Time::getMillisecondCounterHiRes() - started;

    ASSERT_TRUE (result.started);
    EXPECT_FALSE (result.timedOut);
    EXPECT_LT (took, 10000.0);
    // No signal together with a non-zero exit code means that the child ended by itself and
    // reported an error, rather than crashing or being killed.
    EXPECT_EQ (result.termSignal, 0);
    EXPECT_NE (result.exitCode, 0);
    EXPECT_EQ (home().findChildFiles (juce::File::findFilesAndDirectories, true), before);
    EXPECT_EQ (paths.exists(), pathsExisted);
    EXPECT_EQ (paths.findChildFiles (juce::File::findFilesAndDirectories, true), pathsBefore);
    // Makes sure that the argument used above is one the program takes for a scanner child's;
    // otherwise the run would have tested an ordinary start.
    EXPECT_TRUE (te::pluginscan::isChildCommandLine ("--PluginScan:pnobodyservesthis"));
}

