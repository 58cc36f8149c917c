// The engine the program builds, without a window: its settings file shared between engines
// and kept apart from a background window's device set-up, its interface hooks (warnings, a
// long job on its own thread while the message loop runs, a cancel), and the read-ahead switch
// read once per process. The session window's own engine is AppEngineSetupTests.cpp.
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/session/EngineSettings.h"

#include "engine/model/Engine.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/PluginManager.h"

#include "tests/support/ChildRun.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <cstdlib>

namespace te = tracktion::engine;

namespace core_engine_setup_detail
{
    // The engine takes ownership of the three objects, so its EngineSettings goes when the engine
    // does. Tests that choose a settings folder set the variable before calling this.
    inline std::unique_ptr<te::Engine> makeEngine()
    {
        return std::make_unique<te::Engine> (std::make_unique<dawsession::EngineSettings> ("Quorvel"),
                                             std::make_unique<dawsession::DawUIBehaviour>(),
                                             std::make_unique<dawsession::DawEngineBehaviour>());
    }

    /** Reads a settings file with its own properties-file object, apart from the shared one. */
    inline bool fileHolds (const juce::File& settingsFile, const juce::String& key)
    {
        // The object loads the file when it is built, so it sees what is on disk and not values
        // another object still holds in memory. A missing file gives no keys, and the answer is
        // then false.
        juce::PropertiesFile::Options o;
        o.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile reader (settingsFile, o);
        return reader.containsKey (key);
    }

    /** A job of a number of short slices; it notes the thread it ran on. */
    class SliceJob : public te::ThreadPoolJobWithProgress
    {
    public:
        explicit SliceJob (int slicesToRun) : ThreadPoolJobWithProgress ("slices"), total (slicesToRun) {}

        // One call does one slice and then asks to be run again, so a request to stop is noticed
        // between slices. The check comes first, and a stopped job counts no further slice.
        JobStatus runJob() override
        {
            if (shouldExit())
            {
                sawExitRequest = true;
                return jobHasFinished;
            }

            // getCurrentThread gives null on a thread JUCE did not start, such as the main thread,
            // and threadName then stays empty.
            if (auto* t = juce::Thread::getCurrentThread())
                threadName = t->getThreadName();

            juce::Thread::sleep (3);
            ++done;
            // With a total of 40, the call that raises done to 40 finishes the job. With a total
            // of 0 the first test fails, so the job ends only through the exit request above.
            return total > 0 && done.load() >= total ? jobHasFinished : jobNeedsRunningAgain;
        }

        // 10 slices of 40 give 0.25. A job without an end reports 0, which also avoids dividing by
        // zero.
        float getCurrentTaskProgress() override     { return total > 0 ? (float) done.load() / (float) total : 0.0f; }

        const int total;    // 0 runs until told to stop
        // The counter and the exit flag are atomic because the progress callbacks and posted work
        // read them while the job may be running on another thread.
        std::atomic<int> done { 0 };
        std::atomic<bool> sawExitRequest { false };
        // A plain string written by the job's thread: read it only after the job has ended.
        juce::String threadName;
    };

    class CapturingLogger : public juce::Logger
    {
    public:
        void logMessage (const juce::String& m) override    { lines.add (m); }
        juce::StringArray lines;
    };
}

//==============================================================================
class CoreEngineSetupSettings : public qtest::TempHomeTest
{
protected:
    // Where the settings land when the folder variable is not used, and the file that must not
    // appear when it is.
    juce::File defaultSettingsFile() const     { return home().getChildFile (".config/Quorvel/Settings.xml"); }

    void setSettingsDir (const juce::String& value)
    {
        ::setenv ("QUORVEL_ENGINE_SETTINGS_DIR", value.toRawUTF8(), 1);
    }
};

TEST_F (CoreEngineSetupSettings, TwoEnginesShareOneFileObjectUntilBothAreGone)
{
    using namespace core_engine_setup_detail;
    auto folder = home().getChildFile ("engine-settings");
    setSettingsDir (folder.getFullPathName());
    auto file = folder.getChildFile ("Settings.xml");

    auto a = makeEngine();
    auto b = makeEngine();
    auto& fileA = a->getPropertyStorage().getPropertiesFile();
    EXPECT_EQ (&fileA, &b->getPropertyStorage().getPropertiesFile());
    EXPECT_EQ (fileA.getFile(), file);

    // Nothing is flushed between this write and the read through b, so the value passes through
    // the shared object in memory.
    a->getPropertyStorage().setProperty (te::SettingID::mmc, "on");
    EXPECT_EQ (b->getPropertyStorage().getProperty (te::SettingID::mmc).toString(), "on");

    // A weak pointer watches the object without holding it. A shared one kept here would keep the
    // file object alive after both engines are gone, and the last check would fail.
    std::weak_ptr<juce::PropertiesFile> watch = dawsession::EngineSettings::sharedFile (file);
    EXPECT_EQ (watch.lock().get(), &fileA);

    a.reset();
    EXPECT_FALSE (watch.expired()) << "the second engine still holds the file";
    b.reset();
    EXPECT_TRUE (watch.expired());

    auto c = makeEngine();
    EXPECT_EQ (c->getPropertyStorage().getProperty (te::SettingID::mmc).toString(), "on")
        << "the value reached the disk when the last holder went, and a new object reads it";
}

TEST_F (CoreEngineSetupSettings, SettingsFolderVariableCountsOnlyWhenAbsolute)
{
    // The folder and its parents do not exist yet, so the settings object has to create them.
    auto missing = home().getChildFile ("not/yet/there");

    struct Case { juce::String value; juce::File expected; };
    const Case cases[] = {
        { missing.getFullPathName(),                 missing.getChildFile ("Settings.xml") },
        { "  " + missing.getFullPathName() + "  ",   missing.getChildFile ("Settings.xml") },
        { "relative/settings",                       defaultSettingsFile() },
        { "",                                        defaultSettingsFile() },
    };

    // Relative paths resolve against the working folder: make it one the test owns.
    auto cwdBefore = juce::File::getCurrentWorkingDirectory();
    // If the relative value were used, it would create a folder named "relative" in here, which
    // the last check looks for.
    home().setAsCurrentWorkingDirectory();

    for (const auto& c : cases)
    {
        // The row before may have created this folder. Deleting it shows that the settings object
        // built below makes it anew.
        missing.deleteRecursively();
        setSettingsDir (c.value);
        dawsession::EngineSettings settings ("Quorvel");
        EXPECT_EQ (settings.settingsFile(), c.expected) << "value '" << c.value << "'";
        EXPECT_TRUE (c.expected.getParentDirectory().isDirectory()) << "value '" << c.value << "'";
    }

    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    cwdBefore.setAsCurrentWorkingDirectory();
    EXPECT_FALSE (home().getChildFile ("relative").exists()) << "a relative value is not used at all";
}

TEST_F (CoreEngineSetupSettings, EngineWritesItsSettingsFileInTheChosenFolder)
{
    auto folder = home().getChildFile ("deep/engine");
    setSettingsDir (folder.getFullPathName());

    {
        // The scope ends the engine before the file is read, because the settings are written at
        // the latest when the last holder goes.
        auto engine = core_engine_setup_detail::makeEngine();
        engine->getPropertyStorage().setProperty (te::SettingID::externOscInputPort, 9001);
    }

    auto file = folder.getChildFile ("Settings.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (core_engine_setup_detail::fileHolds (file, "externOscInputPort"));
    EXPECT_FALSE (defaultSettingsFile().exists());
}

TEST_F (CoreEngineSetupSettings, BackgroundDropsOnlyTheDeviceSetUpWrites)
{
    auto folder = home().getChildFile ("bg");
    setSettingsDir (folder.getFullPathName());
    auto file = folder.getChildFile ("Settings.xml");

    // The kind of write matters as well as the setting: audio_device_setup is dropped in the
    // background when written as XML but kept when written as a plain value.
    enum class Write { xml, item, xmlItem, plain };
    struct Case { te::SettingID setting; Write write; bool storedInBackground; };
    const Case cases[] = {
        { te::SettingID::audio_device_setup,  Write::xml,     false },
        { te::SettingID::audiosettings,       Write::xmlItem, false },
        { te::SettingID::defaultWaveDevice,   Write::item,    false },
        { te::SettingID::defaultWaveInDevice, Write::item,    false },
        { te::SettingID::audio_device_setup,  Write::plain,   true },   // plain writes are not filtered
        { te::SettingID::midiin,              Write::item,    true },
        { te::SettingID::controllerMappings,  Write::xml,     true },
        { te::SettingID::wavein,              Write::xmlItem, true },
    };

    for (const auto& c : cases)
    {
        for (bool background : { false, true })
        {
            // The file is deleted before the settings object is built, since that object loads it.
            // With the values in memory cleared too, a key found later can only come from this
            // round's write.
            file.deleteFile();
            dawsession::EngineSettings settings ("Quorvel");
            settings.getPropertiesFile().clear();
            settings.inBackground = background;

            juce::XmlElement xml ("DEVICESETUP");
            xml.setAttribute ("rate", 48000);
            // XML and plain writes are stored under the setting's own name. The two item writes
            // replace this with the key made from the setting and "dev".
            juce::String key = te::toString (c.setting);

            switch (c.write)
            {
                case Write::xml:     settings.setXmlProperty (c.setting, xml); break;
                case Write::item:    settings.setPropertyItem (c.setting, "dev", 1); key = te::PropertyStorage::itemKey (c.setting, "dev"); break;
                case Write::xmlItem: settings.setXmlPropertyItem (c.setting, "dev", xml); key = te::PropertyStorage::itemKey (c.setting, "dev"); break;
                case Write::plain:   settings.setProperty (c.setting, 1); break;
            }

            // fileHolds reads the disk through another object, so a value still waiting in memory
            // would look as if it had been dropped.
            settings.flushSettingsToDisk();
            // In the foreground the key is expected for every row. In the background the row
            // decides: midiin is stored, defaultWaveDevice is not.
            EXPECT_EQ (core_engine_setup_detail::fileHolds (file, key), ! background || c.storedInBackground)
                << key << (background ? " in the background" : " in the foreground");
        }
    }
}

TEST_F (CoreEngineSetupSettings, BackgroundWindowLeavesTheFrontWindowsDeviceSetUpOnDisk)
{
    setSettingsDir (home().getChildFile ("two").getFullPathName());
    auto front = core_engine_setup_detail::makeEngine();
    auto back = core_engine_setup_detail::makeEngine();
    // The flag belongs to EngineSettings and not to the base storage type. A cast of a reference
    // throws if the engine holds another kind of storage.
    dynamic_cast<dawsession::EngineSettings&> (back->getPropertyStorage()).inBackground = true;

    juce::XmlElement frontSetup ("DEVICESETUP"), backSetup ("DEVICESETUP");
    frontSetup.setAttribute ("audioOutputDeviceName", "front card");
    backSetup.setAttribute ("audioOutputDeviceName", "nothing");

    front->getPropertyStorage().setXmlProperty (te::SettingID::audio_device_setup, frontSetup);
    // Both engines share one file object and this write comes second, so without the filter
    // "nothing" would replace "front card".
    back->getPropertyStorage().setXmlProperty (te::SettingID::audio_device_setup, backSetup);
    // An ordinary setting from the background engine must still arrive, which shows that the
    // filter does not shut out its other writes.
    back->getPropertyStorage().setProperty (te::SettingID::mmc, "kept");
    back.reset();
    // With the last holder gone the shared values are on disk, so the reader must not be built
    // before this.
    front.reset();

    juce::PropertiesFile::Options o;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile reader (home().getChildFile ("two/Settings.xml"), o);
    auto stored = reader.getXmlValue ("audio_device_setup");
    // getXmlValue gives null when the key is absent, so the test stops here instead of reading
    // through it.
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "front card");
    EXPECT_EQ (reader.getValue ("mmc"), "kept");
}

//==============================================================================
class CoreEngineSetupInterface : public qtest::TempHomeTest {};

TEST_F (CoreEngineSetupInterface, WarningsGoToTheReceiverElseToTheEngineDefault)
{
    core_engine_setup_detail::CapturingLogger log;
    // The logger is global and JUCE does not own it, so it has to be unset before log goes out of
    // scope.
    juce::Logger::setCurrentLogger (&log);

    dawsession::DawUIBehaviour ui;
    ui.showWarningMessage ("disk is slow");
    juce::StringArray received;
    ui.onWarning = [&] (const juce::String& text) { received.add (text); };
    ui.showWarningMessage ("plug-in missing");

    juce::Logger::setCurrentLogger (nullptr);
    // The default route adds "Warning: " and the receiver gets the bare text. The single line here
    // also shows that the second message was not logged as well.
    EXPECT_EQ (log.lines, juce::StringArray ("Warning: disk is slow"));
    EXPECT_EQ (received, juce::StringArray ("plug-in missing"));
}

TEST_F (CoreEngineSetupInterface, LongJobRunsOnItsOwnThreadWhileTheMessageLoopRuns)
{
    // 40 slices of at least 3 ms keep the job going for 120 ms or more, which leaves time for
    // posted work to run in the meantime.
    core_engine_setup_detail::SliceJob job (40);
    dawsession::DawUIBehaviour ui;
    std::vector<float> seen;
    // Answering false lets the job go on; true cancels it.
    ui.onTaskProgress = [&] (float p) { seen.push_back (p); return false; };

    bool postedRan = false;
    int doneWhenPostedRan = -1;
    // The call is queued before the job starts and can run only once the message loop turns, which
    // here happens inside runTaskWithProgressBar.
    juce::MessageManager::callAsync ([&] { postedRan = true; doneWhenPostedRan = job.done.load(); });

    ui.runTaskWithProgressBar (job);

    EXPECT_EQ (job.done.load(), 40);
    EXPECT_EQ (job.threadName, "daw-task");
    // This has to be checked on its own: had the posted call never run, doneWhenPostedRan would
    // still be -1 and pass the test for less than 40.
    EXPECT_TRUE (postedRan);
    EXPECT_LT (doneWhenPostedRan, 40) << "posted work ran while the job was still running";
    ASSERT_FALSE (seen.empty());
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
    EXPECT_GE (seen.front(), 0.0f);
    EXPECT_LE (seen.back(), 1.0f);
}

TEST_F (CoreEngineSetupInterface, CancelledJobIsStoppedAndTheReceiverIsNotAskedAgain)
{
    core_engine_setup_detail::SliceJob job (0);   // would run for ever
    dawsession::DawUIBehaviour ui;
    int calls = 0;
    // The answer turns true once three slices are done. The count can be higher by the time it is
    // asked, so the test does not expect an exact number.
    ui.onTaskProgress = [&] (float) { ++calls; return job.done.load() >= 3; };

    auto start = juce::Time::getMillisecondCounter();
    ui.runTaskWithProgressBar (job);

    EXPECT_TRUE (job.sawExitRequest.load());
    // Unsigned subtraction gives the right span even if the millisecond counter wraps in between.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 5000u);
    const int callsAtReturn = calls;
    EXPECT_GE (callsAtReturn, 1);
    bool posted = false;
    // This message is queued after the return, so once it has run, a progress call left in the
    // queue before it would have run too and raised the count.
    juce::MessageManager::callAsync ([&posted] { posted = true; });
    ASSERT_TRUE (qtest::pumpUntil ([&posted] { return posted; }, 5000)) << "the message loop ran after the return";
    EXPECT_EQ (calls, callsAtReturn);

    // The last call was the one that cancelled: every earlier one answered false.
    core_engine_setup_detail::SliceJob second (0);
    int secondCalls = 0;
    ui.onTaskProgress = [&] (float) { ++secondCalls; return true; };
    ui.runTaskWithProgressBar (second);
    // True on the first call must stop the asking at once, so here the count is exact.
    EXPECT_EQ (secondCalls, 1);
    EXPECT_TRUE (second.sawExitRequest.load());
}

//==============================================================================
/** Run in a child process: prints the read-ahead answer before and after the variable
    changes, which must not change it (it is read once per process). */
TEST (CoreEngineSetupReadAheadProbe, PrintsTheAnswer)
{
    // A normal run of the whole suite skips this, because the probe changes the environment and
    // needs a process that has not read the variable yet.
    if (juce::SystemStats::getEnvironmentVariable ("QUORVEL_TEST_READAHEAD_PROBE", {}).isEmpty())
        GTEST_SKIP() << "only run as a child of CoreEngineSetupReadAhead";

    dawsession::DawEngineBehaviour behaviour;
    // The first answer fixes the value. The variable is then set to the opposite, so a second
    // reading would print two different numbers.
    auto first = behaviour.enableReadAheadForTimeStretchNodes();
    ::setenv ("QUORVEL_STRETCH_READAHEAD", first ? "0" : "1", 1);
    // A new object is asked, which shows that the answer belongs to the process and not to one
    // behaviour object.
    auto second = dawsession::DawEngineBehaviour().enableReadAheadForTimeStretchNodes();
    std::printf ("[readahead] %d %d\n", first ? 1 : 0, second ? 1 : 0);
    // Output to a pipe is buffered, so the line is pushed out at once for the parent to read.
    std::fflush (stdout);
}

TEST (CoreEngineSetupReadAhead, OnlyTheValueOneTurnsItOnForTheWholeProcess)
{
    qtest::ScopedTempHome home;
    struct Case { std::optional<std::string> value; const char* expected; };
    // Only the exact text "1" counts, so "true" and "yes" give 0. In the last row the variable has
    // no value at all.
    const Case cases[] = {
        { "1",          "[readahead] 1 1" },
        { "true",       "[readahead] 0 0" },
        { "yes",        "[readahead] 0 0" },
        { "0",          "[readahead] 0 0" },
        { std::nullopt, "[readahead] 0 0" },
    };

    for (const auto& c : cases)
    {
        qtest::ChildRun::Environment env { { "QUORVEL_TEST_READAHEAD_PROBE", "1" }, { "QUORVEL_STRETCH_READAHEAD", c.value } };
        // The test program starts itself again with a filter that picks just the probe. A fresh
        // process for each row is needed because the answer is kept for the life of a process.
        auto r = qtest::ChildRun::run (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
                                       { "--gtest_filter=CoreEngineSetupReadAheadProbe.*" }, env, 60000);
        ASSERT_TRUE (r.started);
        // The child also prints the test framework's own lines, so the expected text is searched
        // for within the output.
        EXPECT_NE (r.out.find (c.expected), std::string::npos) << c.value.value_or ("(unset)") << ": " << r.out;
    }
}

