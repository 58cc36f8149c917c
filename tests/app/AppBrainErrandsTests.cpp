// Errands of a session window against the real stand-in brain: the join at close and a
// stuck worker, the dispatcher's order as the brain receives it, the forced stop of a brain
// that does not wind down after a cancel, the drain of asynchronous chats, and remote tool
// calls whose answers the window applies. (One errand at a time, a scratch folder made a
// project by an errand and a clip job dropped when the brain cannot be reached are the
// session's: tests/core/CoreBrainErrandsTests.cpp; what an errand's start does first and the
// standing copy: tests/core/CoreErrandStartTests.cpp.)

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

    /** The recorded methods up to the first line of the given method (what came after it,
        such as the session timer's later snapshot pushes, is left out). */
    inline juce::String methodsUpTo (const juce::File& record, const juce::String& last)
    {
        auto methods = recordedMethods (record);
        const auto at = methods.indexOf (last);

        if (at >= 0)
            methods.removeRange (at + 1, methods.size());

        return methods.joinIntoString (",");
    }

    inline juce::var recordedParams (const juce::File& record, const juce::String& method)
    {
        for (const auto& line : recordedLines (record))
            if (line["method"].toString() == method)
                return line["params"];

        return {};
    }

    inline juce::String toolText (const juce::var& result)  { return result["content"][0]["text"].toString(); }
    inline bool toolIsError (const juce::var& result)       { return (bool) result["isError"]; }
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

    void brainMissing()
    {
        SharedBrain::instance().discard();
        brainPath->set (home().getChildFile ("no-brain-here").getFullPathName());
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

    static juce::var snapshotOf (DawComponent& w)
    {
        const juce::ScopedLock sl (w.snapshotLock);
        return w.storedEditSnapshot;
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
TEST_F (AppBrainErrands, TheBrainHearsRenamesCoeditsAndTheSnapshotBeforeTheErrandsOwnRequest)
{
    // A project (it has an edit file) with a rename still owed to the brain.
    {
        auto w = open ("Song");
        ASSERT_TRUE (w->saveSession());
    }
    home().getChildFile ("Song/pending-renames.json").replaceWithText (R"([["Kick", "Kick 2"]])");

    auto w = open ("Song");
    ASSERT_FALSE (w->isScratch());
    // The session timer's own reports (engine facts every few ticks) would join the queue
    // on a slow machine: this test is about the errand's order alone.
    w->slowTicks = std::numeric_limits<int>::min() / 2;
    const juce::String coedit ("/api/set_stem?stem=Kick%202&muted=true");
    w->queueCoedit (coedit, false);
    w->storeEditSnapshot (juce::JSON::parse (R"({"seq": 1})"));
    w->transposeTonic = "D";
    run (*w, "transpose");

    // Connection 1 is the supervising client's; connection 2 is the window's.
    EXPECT_EQ (methodsUpTo (record, "transpose"), "auth,auth,hello,recover_inflight,rename_stem,coedit,edit_state,transpose");
    EXPECT_EQ (recordedParams (record, "rename_stem")["old"].toString(), "Kick");
    EXPECT_EQ (recordedParams (record, "rename_stem")["new"].toString(), "Kick 2");
    EXPECT_EQ (recordedParams (record, "coedit")["urls"][0].toString(), coedit);
    EXPECT_EQ (recordedParams (record, "transpose")["tonic"].toString(), "D");
    EXPECT_TRUE (w->getPendingRenames().isEmpty());

    // An owed greeting comes first; a routing job continues as the errand of its kind. The
    // session timer's own edit_state push (the edit changes below) would land among the lines
    // recorded next: it stops, and a request answered after it has every line sent before.
    w->stopSessionTimer();
    ASSERT_FALSE (w->brain.request ("recover_inflight", juce::var (new juce::DynamicObject()), 10000).isVoid());
    record.deleteFile();
    w->helloOwed = true;
    // The routed stem is a track of the edit: a queued route to a gone one never runs.
    w->getEdit()->ensureNumberOfAudioTracks (1);
    tracktion::engine::getAudioTracks (*w->getEdit())[0]->setName ("Kick 2");
    w->routingJobs.push_back ({ "route_stem", juce::JSON::parse (R"({"stem": "Kick 2", "bus": "drums"})") });
    run (*w, "routing_job");
    EXPECT_EQ (methodsUpTo (record, "route_stem"), "hello,edit_state,route_stem");
    EXPECT_EQ (recordedParams (record, "route_stem")["bus"].toString(), "drums");
    EXPECT_EQ (w->currentErrand, "route_stem");
    EXPECT_FALSE (w->helloOwed.load());
    EXPECT_TRUE (w->routingJobs.empty());

    // A name the dispatcher does not know runs as the agent turn "run".
    record.deleteFile();
    w->turnMessage = "make it louder";
    run (*w, "hello");
    EXPECT_EQ (methodsUpTo (record, "run"), "edit_state,run");
    EXPECT_EQ (recordedParams (record, "run")["brief"].toString(), "make it louder");
}

TEST_F (AppBrainErrands, FlushCoeditsPushesTheSnapshotAndRereadsStaleChains)
{
    auto w = open ("Song");
    // Only the test starts errands here: the session timer starts a flush of its own while
    // one is wanted, and on a busy machine one could run between the test's two.
    w->stopSessionTimer();
    w->storeEditSnapshot (juce::JSON::parse (R"({"seq": 3})"));
    run (*w, "flush_coedits");
    EXPECT_EQ (methodsUpTo (record, "edit_state"), "auth,auth,hello,recover_inflight,edit_state");

    record.deleteFile();
    w->chainsStale = true;
    const int applied = w->mixResultsApplied;
    run (*w, "flush_coedits");
    EXPECT_EQ (methodsUpTo (record, "boot_sync"), "edit_state,boot_sync");
    EXPECT_FALSE (w->chainsStale.load());
    EXPECT_EQ (w->mixResultsApplied, applied + 1);
}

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

//==============================================================================
TEST_F (AppBrainErrands, ACancelledRunThatDoesNotWindDownStopsTheBrainAndTheNextErrandStartsANewOne)
{
    const juce::ScopedValueSetter<int> shortWindDown (BrainClient::cancelWindDownMs, 500);
    useScript (R"({"methods": {"run": {"no_end": true}}})");
    auto w = open ("Song");

    const auto startsBefore = SharedBrain::instance().getStartCount();
    ASSERT_TRUE (w->startAction ("run"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return recordedMethods (record).contains ("run"); }, 20000));

    // The user cancels; the brain never ends the run.
    w->brain.cancelRun();
    ASSERT_TRUE (finish (*w, 10000));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->statusBarText.startsWith (juce::String::fromUTF8 ("stopped \xe2\x80\x94")); }, 10000))
        << w->statusBarText;
    EXPECT_TRUE (w->statusBarText.contains ("didn't wind down in time"));
    EXPECT_FALSE (w->brainUp.load());
    EXPECT_FALSE (SharedBrain::instance().isRunning());
    EXPECT_FALSE (w->brain.cancelExpired.load());

    bool cancelSent = false;
    for (const auto& line : recordedLines (record))
        cancelSent = cancelSent || (line["method"].toString() == "cancel" && (int) line["id"] == 0);
    EXPECT_TRUE (cancelSent);

    // The next errand brings up a new brain.
    run (*w, "flush_coedits");
    EXPECT_EQ (SharedBrain::instance().getStartCount(), startsBefore + 2);
    EXPECT_TRUE (SharedBrain::instance().isRunning());
    EXPECT_TRUE (w->brainUp.load());

    // Without an expired cancel there is nothing to stop.
    EXPECT_FALSE (w->forceStopAfterCancel());
    EXPECT_TRUE (SharedBrain::instance().isRunning());
}

//==============================================================================
TEST_F (AppBrainErrands, AfterAnErrandAnsweredChatsEndTheDrainAndUnansweredOnesWaitAtMost2000ms)
{
    auto w = open ("Song");
    run (*w, "flush_coedits");
    ASSERT_TRUE (w->brain.isConnected());
    // The session timer's own edit_state pushes would land among the lines recorded below.
    w->stopSessionTimer();
    // A push sent just before the timer stopped may not be recorded yet: the stand-in reads
    // and records its lines in order, so once it has answered a request, it has them all.
    ASSERT_FALSE (w->brain.request ("recover_inflight", juce::var (new juce::DynamicObject()), 10000).isVoid());

    // The stand-in answers "chat_async" with "chat_async_done" for the same chat id.
    {
        const juce::ScopedLock sl (w->pendingChatLock);
        w->pendingChats["c1"] = juce::Time::getMillisecondCounter();
    }
    record.deleteFile();
    ASSERT_TRUE (w->brain.notify ("chat_async", juce::JSON::parse (R"({"chat_id": "c1", "message": "hi", "session_id": "s"})"),
                                  BrainClient::Push::reliable));

    // With a long limit, the answer is what ends the drain, far short of that limit even on
    // a busy machine.
    const auto limit = dawwindow::ErrandState::drainChatsMs;
    dawwindow::ErrandState::drainChatsMs = 20000;
    auto started = juce::Time::getMillisecondCounter();
    run (*w, "drain_chat");
    dawwindow::ErrandState::drainChatsMs = limit;
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);
    EXPECT_FALSE (w->agentTurnBusy());

    // drain_chat itself sends nothing: no request and no snapshot.
    EXPECT_EQ (recordedMethods (record).joinIntoString (","), "chat_async");

    // An answer that never comes holds the worker for at most the drain's limit.
    {
        const juce::ScopedLock sl (w->pendingChatLock);
        w->pendingChats["c2"] = juce::Time::getMillisecondCounter();
    }
    EXPECT_TRUE (w->agentTurnBusy());
    started = juce::Time::getMillisecondCounter();
    run (*w, "drain_chat");
    const auto held = juce::Time::getMillisecondCounter() - started;
    EXPECT_GE (held, 1900u);
    EXPECT_LT (held, 10000u);
}

//==============================================================================
class AppBrainRemoteTool : public AppBrainErrands
{
protected:
    juce::var call (DawComponent& w, const juce::String& name, const juce::var& args = {})
    {
        auto remote = std::make_shared<DawComponent::RemoteCall>();
        remote->name = name;
        remote->args = args;
        {
            const juce::ScopedLock sl (w.remoteCallLock);
            w.pendingRemoteCall = remote;
        }
        EXPECT_TRUE (w.startAction ("mcp_tool"));
        EXPECT_TRUE (qtest::pumpUntil ([&] { return remote->done.wait (0); }, 20000)) << name;
        EXPECT_TRUE (finish (w));
        qtest::pumpFor (50);
        EXPECT_EQ (w.pendingRemoteCall, nullptr);
        return remote->result;
    }
};

TEST_F (AppBrainRemoteTool, ListsTheBrainsToolsAndRunsOneAsATurn)
{
    useScript (R"({"methods": {"mcp_tools": {"result": {"tools": [{"name": "mix_check"}]}},
                               "mcp_tool": {"end": {"text": "checked 4 stems", "error": false, "chains": {}}}}})");
    auto w = open ("Song");

    const auto tools = call (*w, "__list__");
    ASSERT_TRUE (tools.isArray());
    EXPECT_EQ (tools[0]["name"].toString(), "mix_check");

    const int applied = w->mixResultsApplied;
    const auto result = call (*w, "mix_check", juce::JSON::parse (R"({"depth": 2})"));
    EXPECT_EQ (toolText (result), "checked 4 stems");
    EXPECT_FALSE (toolIsError (result));
    EXPECT_FALSE (w->remoteToolRunning.load());
    // The end event carried chains: it is applied as a mix result.
    EXPECT_EQ (w->mixResultsApplied, applied + 1);
    EXPECT_EQ (recordedParams (record, "mcp_tool")["name"].toString(), "mix_check");
    EXPECT_EQ ((int) recordedParams (record, "mcp_tool")["args"]["depth"], 2);
}

TEST_F (AppBrainRemoteTool, FailuresComeBackAsErrorResults)
{
    // The stand-in refuses every tool: "error" true with the reason as the text.
    {
        auto w = open ("Song");
        const auto refused = call (*w, "mix_check", juce::var ("not an object"));
        EXPECT_TRUE (toolIsError (refused));
        EXPECT_TRUE (toolText (refused).contains ("no language model")) << toolText (refused);
        EXPECT_TRUE (recordedParams (record, "mcp_tool")["args"].isObject());
    }
    {
        useScript (R"({"methods": {"mcp_tool": {"error": "no tool named mix_check"}}})");
        auto w = open ("Song");
        const auto result = call (*w, "mix_check");
        EXPECT_TRUE (toolIsError (result));
        EXPECT_EQ (toolText (result), "Quorvel refused the call: no tool named mix_check");
    }
    {
        useScript (R"({"methods": {"mcp_tool": {"no_end": true, "steps": [{"event": "run_failed", "error": "the tool broke"}]}}})");
        auto w = open ("Song");
        const auto result = call (*w, "mix_check");
        EXPECT_TRUE (toolIsError (result));
        EXPECT_EQ (toolText (result), "the tool broke");
        EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("Remote \xe2\x96\xb8 mix_check - the tool broke"));
        // A failed run leaves the chains as the brain holds them.
        EXPECT_TRUE (recordedMethods (record).contains ("boot_sync"));
    }
    {
        brainMissing();
        auto w = open ("Song");
        const auto result = call (*w, "__list__");
        EXPECT_TRUE (toolIsError (result));
        EXPECT_TRUE (toolText (result).startsWith ("Quorvel's engine did not start: ")) << toolText (result);
    }
}
