// Errands of a session window against the real stand-in brain: the join at close and a
// stuck worker, the session timer's queued jobs. (One errand at a time, a scratch folder made a
// project by an errand and a clip job dropped when the brain cannot be reached are the
// session's: tests/core/CoreBrainErrandsTests.cpp; the dispatcher's order as the brain
// receives it, a flush that reads stale chains back and the remote tool calls:
// CoreBrainHousekeepingTests.cpp; the forced stop of a brain that does not wind down after a
// cancel: CoreBrainLinkTests.cpp; the drain of the asides' answers:
// CoreBrainHousekeepingTests.cpp; what an errand's start does first and the standing copy:
// CoreErrandStartTests.cpp.)

#include "daw/agent/SharedBrain.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "tests/support/ChildRun.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include <limits>
#include <unistd.h>

namespace brain_errands_detail
{
    using qtest::standInBrain;

    inline juce::Array<juce::var> recordedLines (const juce::File& record) { return qtest::standInReceived (record); }

    /** The "method" of every recorded line that has one, in order. */
    inline juce::StringArray recordedMethods (const juce::File& record)
    {
        juce::StringArray methods;

        for (const auto& line : recordedLines (record))
            if (line.hasProperty ("method"))
                methods.add (line["method"].toString());

        return methods;
    }

    inline juce::var recordedParams (const juce::File& record, const juce::String& method)
    {
        for (const auto& line : recordedLines (record))
            if (line["method"].toString() == method)
                return line["params"];

        return {};
    }

}

using namespace brain_errands_detail;

class AppBrainErrands : public qtest::TempHomeTest
{
protected:
    juce::File record, script;
    std::unique_ptr<qtest::ScopedEnv> brainPath, recordPath, scriptPath, noAutoBrain;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        SharedBrain::instance().discard();
        record = home().getChildFile ("received.jsonl");
        script = home().getChildFile ("script.json");
        brainPath = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", standInBrain().getFullPathName());
        recordPath = std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_RECORD", record.getFullPathName());
        scriptPath = std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_SCRIPT", juce::String());
        // No automatic readout: the tests start every errand themselves.
        noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
    }

    void TearDown() override
    {
        SharedBrain::instance().discard();
        brainPath.reset(); recordPath.reset(); scriptPath.reset(); noAutoBrain.reset();
        TempHomeTest::TearDown();
    }

    /** The next brain started follows this script. */
    void useScript (const juce::String& json)
    {
        SharedBrain::instance().discard();
        ASSERT_TRUE (script.replaceWithText (json));
        scriptPath->set (script.getFullPathName());
    }

    std::unique_ptr<DawComponent> open (const juce::String& name)
    {
        return std::make_unique<DawComponent> (folderInHome (name));
    }

    static bool finish (DawComponent& w, int limitMs = 20000)
    {
        return qtest::pumpUntil ([&] { return ! w.runThread.isThreadRunning(); }, limitMs);
    }

    /** Runs one errand to its end, with the posted interface steps delivered. */
    static void run (DawComponent& w, const juce::String& name)
    {
        ASSERT_TRUE (w.startAction (name)) << name;
        ASSERT_TRUE (finish (w)) << name;
        qtest::pumpFor (50);
    }
};

//==============================================================================
TEST_F (AppBrainErrands, ConsoleParkEndsByItselfAndTheWindowJoinsItsWorkerAtClose)
{
    const juce::ScopedValueSetter<int> shortPark (DawComponent::consoleParkMs, 400);
    auto w = open ("Song");

    auto started = juce::Time::getMillisecondCounter();
    run (*w, "console_park");
    const auto parked = juce::Time::getMillisecondCounter() - started;
    EXPECT_GE (parked, 350u);
    EXPECT_LT (parked, 3000u);

    // At close a worker that listens is asked to stop and joined well within the limit.
    DawComponent::consoleParkMs = 30000;
    ASSERT_TRUE (w->startAction ("console_park"));
    started = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (DawComponent::retire (w));
    EXPECT_EQ (w, nullptr);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) DawComponent::workerJoinMs);
    EXPECT_TRUE (DawComponent::abandoned().empty());

    // The destructor joins such a worker too, rather than ending the process.
    auto other = open ("Other");
    ASSERT_TRUE (other->startAction ("console_park"));
    started = juce::Time::getMillisecondCounter();
    other.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);
}

/** Run in a child process by the next test: a worker that will not stop. */
TEST (AppBrainErrandsStuckProbe, StuckWorker)
{
    if (juce::SystemStats::getEnvironmentVariable ("QUORVEL_TEST_STUCK_WORKER", {}).isEmpty())
        GTEST_SKIP() << "only run as a child of AppBrainErrandsStuck";

    qtest::ScopedTempHome home;
    DawComponent::workerJoinMs = 300;

    auto first = std::make_unique<DawComponent> (home.home().getChildFile ("A"));
    first->parkMs = 60000;
    ASSERT_TRUE (first->startAction ("console_park_deaf"));
    const auto started = juce::Time::getMillisecondCounter();
    const bool destroyed = DawComponent::retire (first);
    std::printf ("[stuck] destroyed=%d aside=%d waited=%u\n", destroyed ? 1 : 0, (int) DawComponent::abandoned().size(),
                 juce::Time::getMillisecondCounter() - started);
    std::fflush (stdout);

    // Destroying a window whose worker outlives the join ends the process.
    const auto folderB = home.home().getChildFile ("B");
    ASSERT_TRUE (folderB.createDirectory());
    auto second = std::make_unique<DawComponent> (folderB);
    second->parkMs = 60000;
    second->queueCoedit ("/api/set_stem?stem=Kick&muted=true", false);
    ASSERT_TRUE (second->startAction ("console_park_deaf"));
    std::printf ("[stuck] folder=%s\n", second->getProjectFolder().getFullPathName().toRawUTF8());
    std::fflush (stdout);
    second.reset();
    std::printf ("[stuck] still here\n");
    std::fflush (stdout);
}

TEST (AppBrainErrandsStuck, AStuckWorkerIsSetAsideAndAWindowFreedUnderItEndsTheProcessWith70)
{
    qtest::ScopedTempHome home;
    auto r = qtest::ChildRun::run (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
                                   { "--gtest_filter=AppBrainErrandsStuckProbe.*" },
                                   { { "QUORVEL_TEST_STUCK_WORKER", "1" } }, 90000);
    ASSERT_TRUE (r.started);
    EXPECT_EQ (r.exitCode, 70) << r.out << r.err;
    EXPECT_NE (r.out.find ("[stuck] destroyed=0 aside=1 waited="), std::string::npos) << r.out;
    EXPECT_EQ (r.out.find ("[stuck] still here"), std::string::npos);
    EXPECT_NE (r.err.find ("[daw] a project is being destroyed while its agent thread is still inside it - exiting"), std::string::npos) << r.err;

    // The join waited for its limit (300 ms), not for the 60 s park.
    const auto at = r.out.find ("waited=");
    ASSERT_NE (at, std::string::npos);
    const auto waited = std::stoi (r.out.substr (at + 7));
    EXPECT_GE (waited, 250);
    EXPECT_LT (waited, 5000);

    // Nothing after the joins ran: the lock (the child's) stays and nothing was parked.
    const auto named = r.out.find ("[stuck] folder=");
    ASSERT_NE (named, std::string::npos) << r.out;
    const auto lineEnd = r.out.find ('\n', named);
    const juce::File folder (juce::String (r.out.substr (named + 15, lineEnd - named - 15)));
    const auto lock = folder.getChildFile (".quorvel.lock");
    EXPECT_TRUE (lock.existsAsFile()) << folder.getFullPathName();
    EXPECT_GT (lock.loadFileAsString().trim().getIntValue(), 0);
    EXPECT_NE (lock.loadFileAsString().trim().getIntValue(), (int) ::getpid());
    EXPECT_FALSE (folder.getChildFile ("session.owed.coedits.json").exists());

    // The child left its temporary home behind when it ended.
    if (folder.getParentDirectory().getFullPathName().contains ("tmp"))
        folder.getParentDirectory().deleteRecursively();
}

//==============================================================================
TEST_F (AppBrainErrands, TheSessionTimerStartsQueuedJobsOneAtATime)
{
    auto w = open ("Song");
    run (*w, "flush_coedits");
    record.deleteFile();

    w->matchKeyJobs.push_back ({ 5, "/songs/bass.wav", "A", "minor" });
    w->routingJobs.push_back ({ "add_return", juce::JSON::parse (R"({"kind": "reverb"})") });
    ASSERT_TRUE (qtest::pumpUntil ([&] { return recordedMethods (record).contains ("add_return"); }, 10000));
    ASSERT_TRUE (finish (*w));

    const auto methods = recordedMethods (record);
    EXPECT_LT (methods.indexOf ("match_clip_key"), methods.indexOf ("add_return"));
    const auto match = recordedParams (record, "match_clip_key");
    EXPECT_EQ (match["path"].toString(), "/songs/bass.wav");
    EXPECT_EQ (match["target_tonic"].toString(), "A");
    EXPECT_EQ (match["target_mode"].toString(), "minor");
    EXPECT_EQ (recordedParams (record, "add_return")["kind"].toString(), "reverb");
    EXPECT_TRUE (w->matchKeyJobs.empty());
    EXPECT_TRUE (w->routingJobs.empty());
}

