// The sound factory's thread and jobs with no window: ids and order, restarts, forgetting
// and stopping, the hand-over to the message thread, its own engine and settings folder
// beside a session's, and the renders folder.
#include "daw/app/SettingsPaths.h"
#include "daw/content/ScratchRender.h"
#include "daw/content/SoundFactory.h"
#include "daw/core/Session.h"
#include "tests/support/SoundFactoryTempDir.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/Engine.h"

#include <thread>

namespace te = tracktion::engine;

namespace
{
namespace sfqueue
{
    /** A sound played by a new synth: a loop of that many beats at 120 bpm, or one C3. */
    soundfactory::Plan patchPlan (const juce::String& fileName, double loopBeats = 0.0, const juce::var& patch = {})
    {
        soundfactory::Plan plan;
        plan.name = fileName;
        plan.source = "patch";
        plan.patch = patch;
        plan.notes.push_back ({});
        plan.loopBeats = loopBeats;
        plan.file = soundfactory::rendersDir().getChildFile ("20261220-040000-1-01-" + fileName + ".wav");
        return plan;
    }

    std::vector<soundfactory::Plan> onePlan (soundfactory::Plan plan)
    {
        std::vector<soundfactory::Plan> plans;
        plans.push_back (std::move (plan));
        return plans;
    }

    /** The names of the process's threads as the system keeps them. */
    juce::StringArray threadNames()
    {
        juce::StringArray names;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            names.add (task.getChildFile ("comm").loadFileAsString().trim());

        return names;
    }
}

class CoreSoundFactoryQueue : public qtest::SoundFactoryTempDirTest
{
protected:
    std::unique_ptr<soundfactory::Factory> makeFactory (int idleMs = 40)
    {
        auto factory = std::make_unique<soundfactory::Factory>();
        factory->idleWaitMs = idleMs;
        return factory;
    }
};
}

TEST_F (CoreSoundFactoryQueue, JobsRunInOrderAndTheThreadComesBackForLateJobs)
{
    auto factory = makeFactory();
    std::vector<int> order;
    const auto note = [&order] (int n) { return [&order, n] (const juce::var&) { order.push_back (n); }; };

    EXPECT_EQ (factory->submit ({}, note (1)), 1);
    EXPECT_EQ (factory->submit ({}, note (2)), 2);
    EXPECT_EQ (factory->submit ({}, note (3)), 3);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return order.size() == 3; }, 10000));
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 3 }));

    // A job submitted while one renders is taken up by the same thread.
    std::atomic<juce::Thread::ThreadID> firstThread { nullptr }, laterThread { nullptr };
    const auto threadOf = [] (std::atomic<juce::Thread::ThreadID>& into) -> soundfactory::Factory::ReplyBuilder
    {
        return [&into] (const std::vector<soundfactory::Plan>&, const std::vector<soundfactory::Rendered>&, int, const std::atomic<bool>&)
        {
            into = juce::Thread::getCurrentThreadId();
            return juce::var (true);
        };
    };

    const auto longLoop = sfqueue::patchPlan ("first", 120.0);
    const auto exporting = longLoop.file.getSiblingFile (longLoop.file.getFileNameWithoutExtension() + ".exporting.wav");
    factory->submit (sfqueue::onePlan (longLoop), note (4), threadOf (firstThread));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return exporting.existsAsFile(); }, 60000));
    EXPECT_EQ (factory->submit ({}, note (5), threadOf (laterThread)), 5);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return order.size() == 5; }, 60000));
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 3, 4, 5 }));
    EXPECT_NE (firstThread.load(), nullptr);
    EXPECT_EQ (firstThread.load(), laterThread.load());

    // After it has ended for want of work, the next job starts it again.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! factory->isRunning(); }, 10000));
    factory->submit ({}, note (6));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return order.size() == 6; }, 10000));
    EXPECT_EQ (order.back(), 6);

    // A job submitted just after the idle thread decided to end still runs.
    juce::WaitableEvent atDeadline;
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! factory->isRunning(); }, 10000));
    factory->onIdleEnd = [&atDeadline]
    {
        atDeadline.signal();
        juce::Thread::sleep (100);   // holds the moment between the decision and the thread's end open
    };
    factory->submit ({}, {});
    ASSERT_TRUE (qtest::pumpUntil ([&] { return atDeadline.wait (0); }, 10000));
    bool caught = false;
    factory->submit ({}, [&caught] (const juce::var&) { caught = true; });
    EXPECT_TRUE (qtest::pumpUntil ([&] { return caught; }, 10000)) << "the job queued while the thread was ending was lost";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! factory->isRunning(); }, 10000));
    factory->onIdleEnd = nullptr;

    // Jobs submitted right at the idle deadline all run.
    int done = 0;
    constexpr int rounds = 60;

    for (int i = 0; i < rounds; ++i)
    {
        factory->submit ({}, [&done] (const juce::var&) { ++done; });
        ASSERT_TRUE (qtest::pumpUntil ([&] { return done == i + 1; }, 10000)) << "round " << i;
        // Land the next submit around the moment the idle thread decides to end.
        std::this_thread::sleep_for (std::chrono::milliseconds (factory->idleWaitMs - 4 + (i % 9)));
    }
}

TEST_F (CoreSoundFactoryQueue, ForgottenAndStoppedJobsLeaveNoFilesAndNoCompletion)
{
    auto factory = makeFactory();
    const auto folder = soundfactory::rendersDir();

    // forget of a queued job: it never completes, later jobs still do.
    std::vector<int> completed;
    const auto note = [&completed] (int n) { return [&completed, n] (const juce::var&) { completed.push_back (n); }; };
    const int running = factory->submit (sfqueue::onePlan (sfqueue::patchPlan ("keep", 4.0)), note (1));
    const int queued = factory->submit (sfqueue::onePlan (sfqueue::patchPlan ("dropped", 4.0)), note (2));
    factory->submit ({}, note (3));
    factory->forget (queued);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return completed.size() == 2; }, 60000));
    EXPECT_EQ (completed, (std::vector<int> { 1, 3 }));
    EXPECT_EQ (running, 1);
    EXPECT_TRUE (sfqueue::patchPlan ("keep", 4.0).file.existsAsFile()) << "a sound.render job's files stay";
    EXPECT_FALSE (sfqueue::patchPlan ("dropped", 4.0).file.existsAsFile());

    // forget of the running job: the render under way is aborted, the later plans are not
    // rendered, every file of it goes and nothing completes.
    std::vector<soundfactory::Plan> long3;
    for (const auto* name : { "long-a", "long-b", "long-c" })
        long3.push_back (sfqueue::patchPlan (name, 120.0));

    const int longJob = factory->submit (long3, note (4));
    const auto exporting = folder.getChildFile (long3[0].file.getFileNameWithoutExtension() + ".exporting.wav");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return exporting.existsAsFile(); }, 60000));
    factory->forget (longJob);
    factory->submit ({}, note (5));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return completed.size() == 3; }, 60000));
    EXPECT_EQ (completed.back(), 5);

    for (const auto& plan : long3)
        EXPECT_FALSE (plan.file.existsAsFile()) << plan.file.getFileName();

    EXPECT_FALSE (exporting.existsAsFile());

    // A reply builder that answers nothing: the files go and no completion runs.
    bool built = false;
    factory->submit (sfqueue::onePlan (sfqueue::patchPlan ("built", 2.0)), note (6),
                     [&built] (const std::vector<soundfactory::Plan>& plans, const std::vector<soundfactory::Rendered>& rendered, int,
                               const std::atomic<bool>&)
                     {
                         built = rendered.size() == 1 && rendered[0].ok && plans[0].file.existsAsFile();
                         return juce::var();
                     });
    factory->submit ({}, note (7));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return completed.size() == 4; }, 60000));
    EXPECT_EQ (completed.back(), 7);
    EXPECT_TRUE (built);
    EXPECT_FALSE (sfqueue::patchPlan ("built", 2.0).file.existsAsFile());

    // stop without a running thread answers at once and still empties the queue.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! factory->isRunning(); }, 10000));
    EXPECT_TRUE (factory->stop (0));
    ASSERT_TRUE (postedMessagesRun());
    EXPECT_EQ (completed.size(), 4u);
}

TEST_F (CoreSoundFactoryQueue, StopWhileAHandOverWaitsReturnsAndTheLateCallDoesNothing)
{
    auto factory = makeFactory();
    bool completed = false;
    factory->submit (sfqueue::onePlan (sfqueue::patchPlan ("handover")), [&] (const juce::var&) { completed = true; });

    // The factory thread now waits for the message thread, which is busy here.
    ASSERT_TRUE (qtest::sleepUntil ([&] { return factory->waitingHandOvers.load() > 0; }, 10000));
    const auto before = factory->getEngine().getActiveEdits().size();
    EXPECT_TRUE (factory->stop (10000));
    EXPECT_FALSE (factory->isRunning());

    // The posted build runs now and does nothing: no scratch edit is made.
    ASSERT_TRUE (postedMessagesRun());
    EXPECT_EQ (factory->getEngine().getActiveEdits().size(), before);
    EXPECT_FALSE (completed);
    EXPECT_FALSE (sfqueue::patchPlan ("handover").file.existsAsFile());
}

TEST_F (CoreSoundFactoryQueue, TheIdleThreadEndsAfterThirtySeconds)
{
    auto factory = makeFactory (30000);
    bool done = false;
    factory->submit ({}, [&] (const juce::var&) { done = true; });
    ASSERT_TRUE (qtest::pumpUntil ([&] { return done; }, 10000));
    EXPECT_TRUE (factory->isRunning());
    EXPECT_TRUE (sfqueue::threadNames().contains ("daw-sound-facto")) << sfqueue::threadNames().joinIntoString (", ");
    EXPECT_EQ (factory->getThreadName(), "daw-sound-factory");

    const auto idleFrom = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (qtest::sleepUntil ([&] { return ! factory->isRunning(); }, 45000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - idleFrom, 25000.0);
    EXPECT_FALSE (sfqueue::threadNames().contains ("daw-sound-facto"));
}

TEST_F (CoreSoundFactoryQueue, TheFactoryHasItsOwnEngineAndSettingsAndLeavesTheSessionsAlone)
{
    te::Engine sessionEngine ("QuorvelTests");
    dawcore::NullHost host;
    auto session = dawcore::Session::open (sessionEngine, folderInHome ("Song"), host);
    ASSERT_NE (session, nullptr);
    auto& windowSettings = session->engine().getPropertyStorage();
    windowSettings.setCustomProperty ("probe", 2);
    windowSettings.flushSettingsToDisk();
    const auto windowFile = windowSettings.getPropertiesFile().getFile();
    ASSERT_TRUE (windowFile.existsAsFile());
    juce::MemoryBlock before;
    ASSERT_TRUE (windowFile.loadFileAsData (before));

    juce::File folder;

    {
        auto factory = makeFactory();
        auto& storage = factory->getEngine().getPropertyStorage();
        folder = storage.getAppPrefsFolder();
        EXPECT_EQ (folder.getParentDirectory(), tempFolder.getChildFile ("Quorvel-sound-factory"));
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (storage.getPropertiesFile().getFile(), folder.getChildFile ("settings.xml"));
        EXPECT_EQ (storage.getAppCacheFolder(), folder);
        EXPECT_EQ (storage.getApplicationName(), "Quorvel Sound Factory");
        EXPECT_EQ (factory->getEngine().getDeviceManager().deviceManager.getCurrentAudioDevice(), nullptr);
        EXPECT_NE (&factory->getEngine(), &session->engine());
        EXPECT_NE (factory->getSpareSynth(), nullptr);
        EXPECT_TRUE (factory->getEngine().getTemporaryFileManager().getTempDirectory().isAChildOf (folder));

        // It works and writes its own settings, and then goes with everything in its folder.
        storage.setCustomProperty ("probe", 1);
        storage.flushSettingsToDisk();
        EXPECT_TRUE (folder.getChildFile ("settings.xml").existsAsFile());
        bool done = false;
        factory->submit (sfqueue::onePlan (sfqueue::patchPlan ("own-engine")), [&] (const juce::var& reply) { done = (bool) reply["ok"]; });
        ASSERT_TRUE (qtest::pumpUntil ([&] { return done; }, 60000));
    }

    EXPECT_FALSE (folder.exists());
    windowSettings.flushSettingsToDisk();
    juce::MemoryBlock after;
    ASSERT_TRUE (windowFile.loadFileAsData (after));
    EXPECT_TRUE (before == after) << "the session engine's settings file is unchanged";
}

TEST_F (CoreSoundFactoryQueue, TheRendersFolderComesFromAnAbsolutePathOnly)
{
    const auto fallback = dawpaths::cachesFolder().getChildFile ("Sounds");
    const auto saved = juce::SystemStats::getEnvironmentVariable ("QUORVEL_SOUNDS_DIR", {});

    struct Case { const char* value; bool absolute; };
    for (const auto& c : { Case { "relative/Sounds", false }, Case { "   ", false }, Case { "", false } })
    {
        ::setenv ("QUORVEL_SOUNDS_DIR", c.value, 1);
        EXPECT_EQ (soundfactory::rendersDir(), fallback) << "'" << c.value << "'";
    }

    const auto absolute = home().getChildFile ("my sounds");
    ::setenv ("QUORVEL_SOUNDS_DIR", ("  " + absolute.getFullPathName() + " ").toRawUTF8(), 1);
    EXPECT_EQ (soundfactory::rendersDir(), absolute);
    ::setenv ("QUORVEL_SOUNDS_DIR", saved.toRawUTF8(), 1);
}
