// The brain connection's line protocol against the real stand-in brain over real sockets:
// auth and id numbering across reconnects, replies (late ids, split lines, unreadable
// lines, error replies, silence), turns and their withdrawal, event waits with idle
// clocks, command requests from the brain, cancel wind-down, state pushes that are
// skipped when the brain stops reading, and the shared brain's start failures.

#include "daw/agent/BrainClient.h"
#include "daw/agent/BrainProcess.h"
#include "daw/agent/SharedBrain.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace brain_client_tests
{
    inline juce::File standIn() { return qtest::standInBrain(); }
    using ScopedEnvVar = qtest::ScopedEnv;

    /** Sets a shortenable limit for one test and puts it back afterwards. */
    struct ScopedLimit
    {
        // The old value is copied before the body overwrites it. The limits are shared by the
        // whole test program, so the destructor has to put them back even when an ASSERT leaves
        // the test early.
        ScopedLimit (int& v, int shortened) : value (v), saved (v) { value = shortened; }
        ~ScopedLimit() { value = saved; }
        int& value;
        int saved;
    };

    // Unsigned 32-bit milliseconds, so the difference of two readings is right even if the counter
    // wraps between them.
    inline juce::uint32 now() { return juce::Time::getMillisecondCounter(); }
}

namespace bct = brain_client_tests;

// Gives each test its own home, brain process and client. Nothing is started until startBrain is
// called, so tests of pure functions and of the log can use the client without a connection.
class DawBrainClient : public qtest::TempHomeTest
{
protected:
    juce::File project, recordFile, scriptFile;
    BrainProcess process;
    BrainClient client;

    void SetUp() override
    {
        // Comes first, since the paths below lie in the temporary home it sets up.
        TempHomeTest::SetUp();
        project = folderInHome ("Song");
        recordFile = home().getChildFile ("received.txt");
        scriptFile = home().getChildFile ("script.json");
    }

    void TearDown() override
    {
        // The client lets go of the socket before its brain is stopped, and the home, to which the
        // brain writes its record, goes last.
        client.stop();
        process.stop();
        TempHomeTest::TearDown();
    }

    /** Starts the stand-in with the script and connects the client to it. */
    void startBrain (const juce::String& script = "{}")
    {
        ASSERT_TRUE (scriptFile.replaceWithText (script));
        process.env.set ("PELVARON_STANDIN_RECORD", recordFile.getFullPathName());
        process.env.set ("PELVARON_STANDIN_SCRIPT", scriptFile.getFullPathName());
        juce::String error;
        ASSERT_TRUE (process.startBundled (bct::standIn(), project, error)) << error;
        ASSERT_TRUE (client.connectOnly (process.getPort(), error, process.getToken())) << error;
        client.connected = true;
    }

    /** Every line the stand-in received, parsed, once at least `atLeast` arrived (5 s at most). */
    juce::Array<juce::var> received (int atLeast = 0)
    {
        auto lines = qtest::standInReceived (recordFile);
        // With atLeast at 0 the loop is never entered and the lines so far come back at once. When
        // the time runs out the caller gets whatever arrived, so callers check the size
        // themselves.
        for (const auto until = bct::now() + 5000; lines.size() < atLeast && bct::now() < until;)
        {
            juce::Thread::sleep (20);
            lines = qtest::standInReceived (recordFile);
        }
        return lines;
    }

    /** The received lines of which the key holds the value (or that have the key, for a void value). */
    juce::Array<juce::var> receivedWith (const char* key, const juce::var& value, int atLeast = 1)
    {
        juce::Array<juce::var> found;
        const auto until = bct::now() + 5000;
        do
        {
            // Each pass reads the whole record from its start; without clearing, a line found
            // before would be counted again.
            found.clear();
            for (auto& m : received())
                if (m.hasProperty (key) && (value.isVoid() || m[key] == value))
                    found.add (m);
            // With atLeast at 0 the first pass is enough, which suits a check that something did
            // not arrive. More than atLeast may come back, so an unexpected extra line shows in
            // the size.
            if (found.size() >= atLeast)
                break;
            juce::Thread::sleep (20);
        } while (bct::now() < until);
        return found;
    }
};

TEST_F (DawBrainClient, FirstLineIsAuthAndIdsGoOnCountingAfterAReconnect)
{
    startBrain();
    EXPECT_TRUE (client.request ("hello", BrainClient::object ({ { "role", "daw" } }), 5000).isObject());

    // Only the connection ends here; the brain process goes on running and takes the second
    // connection on the same port.
    client.stop();
    EXPECT_FALSE (client.isConnected());
    juce::String error;
    ASSERT_TRUE (client.connectOnly (process.getPort(), error, process.getToken())) << error;
    EXPECT_TRUE (client.request ("recover_inflight", {}, 5000).isObject());

    // auth (1), hello (2); the new connection: auth (3), recover_inflight (4).
    auto lines = received (4);
    ASSERT_EQ (lines.size(), 4);
    const char* methods[] = { "auth", "hello", "auth", "recover_inflight" };
    // The ids run 1, 2, 3, 4 over both connections, so the counter belongs to the client and stop
    // does not reset it. A reply to an old id can therefore not match a new request.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (lines[i]["id"], juce::var (i + 1)) << i;
        EXPECT_EQ (lines[i]["method"].toString(), methods[i]) << i;
    }
    // The second connection has to authenticate again with the same process's token.
    EXPECT_EQ (lines[2]["params"]["token"].toString(), process.getToken());
    EXPECT_FALSE (lines[3].hasProperty ("params")) << "a request without parameters leaves them out";
}

TEST_F (DawBrainClient, RepliesAreFoundPastStaleIdsSplitLinesAndUnreadableLines)
{
    // One way of disturbing the reply for each method: an older id first, a reply in two parts 300
    // ms apart, a line that is not JSON, and a raw line of 200 characters.
    startBrain (R"({"methods":{
        "get_chains":{"fault":"old_id"},
        "get_strip":{"fault":"split","pause_ms":300},
        "analyze":{"fault":"unreadable"},
        "observations":{"before":[{"raw":")" + juce::String::repeatedString ("x", 200) + R"(\n"}]}}})");

    const char* methods[] = { "get_chains", "get_strip", "analyze", "observations" };
    for (auto* m : methods)
    {
        // The counter runs on for the life of the client, so each method is judged by the
        // difference.
        const int unreadableBefore = client.unreadableLines;
        const auto result = client.request (m, BrainClient::object ({}), 5000);
        EXPECT_TRUE (result.isObject()) << m << ": " << client.lastError;
        EXPECT_FALSE (result.hasProperty ("stale")) << m << ": the reply of the older id is skipped";
        // A line skipped on the way to the reply leaves no error behind once the reply is found.
        EXPECT_TRUE (client.lastError.isEmpty()) << m;
        const bool garbled = juce::String (m) == "analyze" || juce::String (m) == "observations";
        EXPECT_EQ (client.unreadableLines - unreadableBefore, garbled ? 1 : 0) << m;
    }
}

TEST_F (DawBrainClient, UnreadableLinesAreReportedWithTheirFirst120Characters)
{
    const auto longLine = juce::String::repeatedString ("ab", 100);   // 200 characters
    startBrain (R"({"methods":{"analyze":{"fault":"unreadable"},
                   "observations":{"before":[{"raw":")" + longLine + R"(\n"}]}}})");

    struct Case { const char* method; juce::String expected; };
    // The number in brackets is the length of the whole line, without its newline. In the second
    // case the newline right after 120 characters shows that the other 80 are not printed.
    const Case cases[] = {
        { "analyze", "[brain] unreadable line (23 chars): this line is not json {" },
        { "observations", "[brain] unreadable line (200 chars): " + longLine.substring (0, 120) + "\n" },
    };
    for (auto& c : cases)
    {
        // Captured around one request at a time, so that a message cannot be credited to the wrong
        // method.
        testing::internal::CaptureStderr();
        client.request (c.method, BrainClient::object ({}), 5000);
        const auto err = juce::String (testing::internal::GetCapturedStderr());
        EXPECT_TRUE (err.contains (c.expected)) << c.method << ": " << err;
    }
}

TEST_F (DawBrainClient, ErrorRepliesCarryTheirRetryability)
{
    startBrain (R"({"methods":{"get_chains":{"error":"busy"},
                   "get_strip":{"error":"no such stem","retryable":false}}})");

    struct Case { const char* method; const char* text; bool retryable; };
    // The first reply does not say whether it may be retried, and that counts as yes; only an
    // explicit false makes it final.
    const Case cases[] = { { "get_chains", "busy", true }, { "get_strip", "no such stem", false } };
    for (auto& c : cases)
    {
        EXPECT_TRUE (client.request (c.method, BrainClient::object ({}), 5000).isVoid());
        EXPECT_EQ (client.lastError, c.text);
        EXPECT_EQ (client.lastErrorRetryable, c.retryable) << c.method;
        // An error reply and a lost wait both return void; these two flags are how a caller tells
        // them apart.
        EXPECT_TRUE (client.lastWasErrorReply);
        EXPECT_FALSE (client.lastWasLost);
    }
}

TEST_F (DawBrainClient, SilencePastTheLimitLosesTheWaitAndItsLateReplyIsIgnored)
{
    // The reply comes after 2500 ms against a limit of 300 ms, so a wait that ends below 2000 ms
    // cannot have ended because of the reply.
    startBrain (R"({"methods":{"analyze":{"delay_ms":2500}}})");

    const auto began = bct::now();
    EXPECT_TRUE (client.request ("analyze", BrainClient::object ({}), 300).isVoid());
    const auto took = bct::now() - began;
    EXPECT_GE (took, 300u);
    EXPECT_LT (took, 2000u) << "the wait gave up at its limit, not when the reply came";
    EXPECT_EQ (client.lastError, "brain disconnected or timed out");
    EXPECT_TRUE (client.lastWasLost);

    // The late "analyze" reply arrives first; the wait skips it and takes its own.
    const auto chains = client.request ("get_chains", BrainClient::object ({}), 5000);
    EXPECT_TRUE (chains.isObject()) << client.lastError;
    // This key would show that the reply to "analyze" had been taken for the one to "get_chains".
    EXPECT_FALSE (chains.hasProperty ("readout")) << juce::JSON::toString (chains);
}

TEST_F (DawBrainClient, AnUnacknowledgedTurnIsWithdrawnWithAPlainCancel)
{
    // Has to stand before requestTurn, which is handed the shortened value.
    const bct::ScopedLimit shortAck (BrainClient::turnAckMs, 300);
    startBrain (R"({"methods":{"chat":{"silent":true}}})");

    EXPECT_TRUE (client.requestTurn ("chat", BrainClient::object ({ { "message", "hi" } }), BrainClient::turnAckMs).isVoid());
    EXPECT_EQ (client.lastError, "the engineer did not answer in time - the request was withdrawn");

    auto cancels = receivedWith ("method", "cancel");
    ASSERT_EQ (cancels.size(), 1);
    EXPECT_EQ (cancels[0]["id"], juce::var (0));
    // No acknowledgement came, so there is no run id the cancel could name.
    EXPECT_FALSE (cancels[0].hasProperty ("params"));
}

TEST_F (DawBrainClient, RunEventsRestartTheIdleClockOtherRunsDoNot)
{
    // Five progress events 200 ms apart, then the end: about a second in all.
    juce::String steps;
    for (int i = 0; i < 5; ++i)
        steps << R"({"sleep_ms":200},{"event":"chat_progress","type":"chat_delta"},)";
    // The replace puts run_id 999 into each progress event of "run", so the same five events
    // arrive there under a run that is not awaited. The command request at the end comes after
    // about a second.
    startBrain (R"({"methods":{"chat":{"run_id":41,"steps":[)" + steps + R"({"sleep_ms":1}]},
                   "run":{"run_id":42,"steps":[)" + steps.replace ("\"type\"", "\"run_id\":999,\"type\"")
                + R"({"daw_request":"transport.play","args":{},"timeout_ms":3000}]}}})");

    int events = 0;
    // Counts what reaches the handler, whichever run it belongs to.
    client.onEvent = [&] (const juce::var&) { ++events; };
    int handled = 0;
    client.onDawRequest = [&] (const juce::String&, const juce::var&, int, std::function<void (const juce::var&)> reply)
    {
        ++handled;
        reply (BrainClient::object ({ { "ok", true } }));
    };

    auto ack = client.requestTurn ("chat", BrainClient::object ({}), 5000);
    ASSERT_EQ (ack["run_id"], juce::var (41));
    // The limit of 450 ms is longer than the 200 ms between events but shorter than the whole
    // second, so the wait succeeds only if each event starts the clock again.
    auto done = client.waitForEvent ({ "chat_done", "run_failed" }, 450, 41);
    EXPECT_EQ (done["event"].toString(), "chat_done") << client.lastError;
    // Five progress events and chat_done: the event that ends the wait goes to the handler as
    // well.
    EXPECT_EQ (events, 6);

    // Another run's events keep arriving, but they do not keep this wait alive.
    ack = client.requestTurn ("run", BrainClient::object ({}), 5000);
    ASSERT_EQ (ack["run_id"], juce::var (42));
    // The foreign events come every 200 ms and are still coming when 450 ms have passed without
    // one for run 42.
    EXPECT_TRUE (client.waitForEvent ({ "run_done", "run_failed" }, 450, 42).isVoid());
    EXPECT_EQ (client.lastError, "timed out waiting for run_done/run_failed");
    EXPECT_FALSE (client.lastErrorRetryable);

    auto withdrawn = receivedWith ("method", "cancel");
    // Giving up on a run withdraws it, and since its id is known from the acknowledgement, the
    // cancel names it.
    ASSERT_EQ (withdrawn.size(), 1);
    EXPECT_EQ (withdrawn[0]["params"]["run_id"], juce::var (42));

    // Waiting again for the given-up run: its command request is refused, the end still ends the wait.
    auto end = client.waitForEvent ({ "run_done", "run_failed" }, 5000, 42);
    EXPECT_TRUE (end.isObject()) << client.lastError;
    // The handler was set all along, so the refusal came from the client before the command could
    // reach it.
    EXPECT_EQ (handled, 0);
    auto replies = receivedWith ("daw_reply", {});
    ASSERT_EQ (replies.size(), 1);
    EXPECT_EQ (replies[0]["result"]["ok"], juce::var (false));
    EXPECT_EQ (replies[0]["result"]["error"].toString(), "the DAW stopped waiting for that run; the command was not run");
    // No handler ran, so there is no time to report.
    EXPECT_FALSE (replies[0].hasProperty ("app_ms"));
}

TEST_F (DawBrainClient, CommandRequestsRunOnlyForTheAwaitedRun)
{
    // Before the turn's acknowledgement (a plain request's wait): one request tied to the
    // run, one without a run id. During the event wait: one tied to the run, answered late
    // from another thread.
    startBrain (R"({"methods":{"chat":{"run_id":7,
        "before":[{"daw_request":"track.mute","args":{"track":"a"},"timeout_ms":3000},
                  {"daw_request":"track.solo","args":{"track":"b"},"turn":3,"no_run_id":true,"timeout_ms":3000}],
        "steps":[{"daw_request":"track.arm","args":{"track":"c"},"turn":3,"timeout_ms":3000}]}}})");

    juce::StringArray commands;
    juce::Array<int> turns;
    std::vector<std::thread> late;
    client.onDawRequest = [&] (const juce::String& command, const juce::var& args, int turn, std::function<void (const juce::var&)> reply)
    {
        commands.add (command + ":" + args["track"].toString());
        turns.add (turn);
        // The thread holds its own copy of reply, because the handler has returned by the time it
        // answers. The 40 ms give app_ms something to measure, and the second call must not write
        // a second reply.
        late.emplace_back ([reply] { juce::Thread::sleep (40); reply (BrainClient::object ({ { "ok", true } })); reply (BrainClient::object ({ { "twice", true } })); });
    };

    // The request tied to run 7 arrives before the acknowledgement has told the client that
    // number, so it is refused. The one without a run id is not bound to a run and is handed on.
    ASSERT_EQ (client.requestTurn ("chat", BrainClient::object ({}), 5000)["run_id"], juce::var (7)) << client.lastError;
    EXPECT_EQ (client.waitForEvent ({ "chat_done" }, 5000, 7)["event"].toString(), "chat_done") << client.lastError;
    // Joined before the checks, so both late answers have been given; a std::thread destroyed
    // while still joinable would also end the program.
    for (auto& t : late)
        t.join();

    // track.mute is missing because it was refused; the other two ran in the order they arrived.
    EXPECT_EQ (commands, juce::StringArray ("track.solo:b", "track.arm:c"));
    EXPECT_EQ (turns, juce::Array<int> ({ 3, 3 }));
    EXPECT_EQ (client.currentDawRequest.load(), 3);

    auto replies = receivedWith ("daw_reply", {}, 3);
    ASSERT_EQ (replies.size(), 3) << "each reply function writes once";
    EXPECT_EQ (replies[0]["daw_reply"], juce::var (1));
    EXPECT_EQ (replies[0]["result"]["error"].toString(), "the DAW stopped waiting for that run; the command was not run");
    // Requests 2 and 3 are the two that ran, so their position in the record is one less than
    // their number.
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_EQ (replies[i]["daw_reply"], juce::var (i + 1));
        EXPECT_EQ (replies[i]["result"]["ok"], juce::var (true));
        // Only a lower bound: the sleep is at least 40 ms, and a busy machine may add to it.
        EXPECT_GE ((double) replies[i]["app_ms"], 40.0) << "time from receiving to replying";
    }
}

TEST_F (DawBrainClient, WithoutAHandlerCommandRequestsGetANullReplyAndAbandonsReachTheirHandler)
{
    startBrain (R"({"methods":{"get_chains":{"before":[
        {"daw_request":"transport.play","args":{},"timeout_ms":3000},
        {"daw_request":"transport.stop","args":{},"abandon":true}]}}})");

    juce::Array<int> abandoned;
    client.onDawAbandon = [&] (int id) { abandoned.add (id); };
    EXPECT_TRUE (client.request ("get_chains", BrainClient::object ({}), 5000).isObject()) << client.lastError;

    auto replies = receivedWith ("daw_reply", {});
    // At least one: only the first reply is judged, and whether the abandoned request also gets
    // one is left open.
    ASSERT_GE (replies.size(), 1);
    EXPECT_EQ (replies[0]["daw_reply"], juce::var (1));
    // Checked apart from the value, because a missing key would also read as void.
    EXPECT_TRUE (replies[0].hasProperty ("result"));
    EXPECT_TRUE (replies[0]["result"].isVoid()) << "null";
    EXPECT_FALSE (replies[0].hasProperty ("app_ms"));
    EXPECT_EQ (abandoned, juce::Array<int> ({ 2 }));
}

TEST_F (DawBrainClient, RepliesAndAcknowledgementsAreWrittenInTheirShape)
{
    startBrain();

    // An empty appMs means the key has to be missing from the line, not that it holds null or -1.
    struct Case { double ms; std::optional<double> appMs; };
    // 12.34 ms rounds to 12.3, 0.05 to 0.1 (half away from zero on the tenth); -1 is "not measured".
    const Case cases[] = { { 12.34, 12.3 }, { 0.05, 0.1 }, { 250.0, 250.0 }, { -1.0, std::nullopt } };
    for (int i = 0; i < (int) std::size (cases); ++i)
        client.writeReply (100 + i, BrainClient::object ({ { "ok", true } }), cases[i].ms);
    client.writeAck (7);
    // A negative number means there is nothing to acknowledge, so no line may go out for it.
    client.writeAck (-1);
    client.request ("get_chains", BrainClient::object ({}), 5000); // the brain has read everything before its reply

    auto replies = receivedWith ("daw_reply", {}, (int) std::size (cases));
    ASSERT_EQ (replies.size(), (int) std::size (cases));
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        EXPECT_EQ (replies[i]["daw_reply"], juce::var (100 + i));
        if (cases[i].appMs)
            EXPECT_DOUBLE_EQ ((double) replies[i]["app_ms"], *cases[i].appMs) << cases[i].ms;
        else
            EXPECT_FALSE (replies[i].hasProperty ("app_ms"));
    }
    auto acks = receivedWith ("daw_ack", {});
    // The request above was answered after both calls, so the brain had read everything by then
    // and one line proves that -1 wrote none.
    ASSERT_EQ (acks.size(), 1);
    EXPECT_EQ (acks[0]["daw_ack"], juce::var (7));
}

TEST_F (DawBrainClient, ACancelledRunThatDoesNotWindDownEndsTheWaitWithCancelExpired)
{
    // The script's run sleeps for 2000 ms after its start, so it cannot wind down within 400 ms of
    // the cancel.
    const bct::ScopedLimit shortWindDown (BrainClient::cancelWindDownMs, 400);
    startBrain (R"({"methods":{"chat":{"run_id":5,"steps":[{"sleep_ms":2000}]}}})");

    ASSERT_EQ (client.requestTurn ("chat", BrainClient::object ({}), 5000)["run_id"], juce::var (5));
    // Cancels from a second thread, because this one is held in the wait below.
    std::thread canceller ([this] { juce::Thread::sleep (100); client.cancelRun(); });
    const auto began = bct::now();
    EXPECT_TRUE (client.waitForEvent ({ "chat_done", "run_failed" }, 60000, 5).isVoid());
    canceller.join();

    // The cancel goes out after about 100 ms and the wind-down allows 400 more, so the wait should
    // end near 500 ms, long before the run's 2000 or the wait's own limit of 60000.
    EXPECT_LT (bct::now() - began, 2000u);
    EXPECT_TRUE (client.cancelExpired.load());
    // Back to zero, so the expired cancel does not count against the next wait.
    EXPECT_EQ (client.cancelSentAt.load(), 0u);
    // The cancel went out; a wind-down failure is not a given-up run, so no run cancel follows.
    auto cancels = receivedWith ("method", "cancel");
    ASSERT_EQ (cancels.size(), 1);
    EXPECT_FALSE (cancels[0].hasProperty ("params"));
}

TEST_F (DawBrainClient, TheEndOfTheStreamEndsTheWaitAndMarksTheConnectionClosed)
{
    startBrain (R"({"methods":{"analyze":{"silent":true}}})");
    // The brain ends while the request is waiting, so the wait has to notice the closed stream.
    // With "silent" no reply can come to end it instead.
    std::thread killer ([this] { juce::Thread::sleep (300); process.stop(); });
    const auto began = bct::now();
    EXPECT_TRUE (client.request ("analyze", BrainClient::object ({}), 20000).isVoid());
    killer.join();

    // Far below the limit of 20 seconds, so it was the end of the stream that ended the wait.
    EXPECT_LT (bct::now() - began, 5000u);
    EXPECT_EQ (client.lastError, "brain disconnected or timed out");
    EXPECT_TRUE (client.hasDied());
    // Once the connection is gone, a further request fails and returns void.
    EXPECT_TRUE (client.request ("get_chains", BrainClient::object ({}), 1000).isVoid());
}

TEST_F (DawBrainClient, StatePushesAreSkippedNotQueuedWhileTheBrainDoesNotRead)
{
    // While the stand-in sleeps before answering "analyze" it reads nothing, so the
    // socket's buffers fill with 1 MB snapshots.
    startBrain (R"({"methods":{"analyze":{"delay_ms":3000}}})");
    // Written by the reader thread and read by this one.
    std::atomic<bool> answered { false };
    std::thread reader ([&] { answered = client.request ("analyze", BrainClient::object ({}), 10000).isObject(); });

    auto* snapshot = new juce::DynamicObject();
    snapshot->setProperty ("blob", juce::String::repeatedString ("s", 1 << 20));
    // The var takes hold of the object made above and frees it at the end of the test; the same
    // snapshot serves for every push.
    const juce::var state (snapshot);

    int sent = 0, skipped = 0;
    juce::uint32 longest = 0;
    testing::internal::CaptureStderr();
    // Three skipped pushes are enough. The limit of 60 ends the loop if the socket goes on taking
    // them.
    for (int i = 0; i < 60 && skipped < 3; ++i)
    {
        // Timed one push at a time: the promise is about how long a single call holds its caller,
        // not about the sum.
        const auto began = bct::now();
        (client.notify ("edit_state", state, BrainClient::Push::droppable) ? sent : skipped)++;
        longest = juce::jmax (longest, bct::now() - began);
    }
    const auto err = juce::String (testing::internal::GetCapturedStderr());
    // The reader still uses the client, so it has to finish before the checks and before the next
    // request waits for a reply.
    reader.join();

    EXPECT_GE (skipped, 1);
    EXPECT_EQ (client.droppedPushes.load(), skipped);
    // A push that waited for the brain would take the whole 3 s it sleeps; the slack
    // covers writing 1 MB of JSON on a busy machine.
    EXPECT_LE (longest, (juce::uint32) BrainClient::pushBudgetMs + 1000) << "a push never holds its caller long";
    // The first skipped push is logged at once, so the message names 1 however many follow.
    EXPECT_TRUE (err.contains ("[BrainClient] skipped 1 state pushes - the socket's send buffer is full")) << err;
    EXPECT_TRUE (answered.load()) << client.lastError;

    // A request written after the pushes lands whole behind them: every line is JSON.
    EXPECT_TRUE (client.request ("get_chains", BrainClient::object ({}), 20000).isObject()) << client.lastError;
    // Two lines before the pushes, auth and analyze, then the pushes that were sent, then
    // get_chains.
    auto lines = received (2 + sent + 1);
    int pushes = 0;
    for (auto& l : lines)
    {
        EXPECT_TRUE (l.isObject());
        pushes += l["method"] == juce::var ("edit_state") ? 1 : 0;
    }
    // Exactly the pushes reported as sent arrived, so a skipped one left nothing in the stream,
    // and one the socket took in part was completed.
    EXPECT_EQ (pushes, sent);
}

TEST_F (DawBrainClient, ARequestIsNeverWrittenBehindHalfAPushTheBrainWillNotTake)
{
    // The 6 seconds without reading are longer than the stall limit of 2000 ms, so the rest of the
    // push cannot be taken in time.
    startBrain (R"({"methods":{"analyze":{"delay_ms":6000}}})");
    std::thread reader ([&] { client.request ("analyze", BrainClient::object ({}), 20000); });

    auto* snapshot = new juce::DynamicObject();
    snapshot->setProperty ("blob", juce::String::repeatedString ("s", 1 << 20));
    const juce::var state (snapshot);
    // Goes on until the socket has taken only part of a push. From then on the stream stands in
    // the middle of a line, and anything written next would become part of it.
    for (int i = 0; i < 60 && ! client.pushTailPending.load(); ++i)
        client.notify ("edit_state", state, BrainClient::Push::droppable);
    ASSERT_TRUE (client.pushTailPending.load()) << "a push the socket took only in part";

    testing::internal::CaptureStderr();
    const auto began = bct::now();
    // A reliable push may not be skipped, so it waits for the unfinished rest to go first. When
    // that does not happen, the client closes the connection and this call returns false.
    EXPECT_FALSE (client.notify ("open_edit", BrainClient::object ({ { "dir", "x" } }), BrainClient::Push::reliable));
    const auto took = bct::now() - began;
    const auto err = juce::String (testing::internal::GetCapturedStderr());
    // The closed connection ends the reader's wait too; otherwise the join would take until the
    // brain answers.
    reader.join();

    // The 50 ms allow for clocks and waits that are a little coarse.
    EXPECT_GE (took, (juce::uint32) BrainClient::reliableStallMs - 50);
    EXPECT_TRUE (err.contains ("[BrainClient] the brain did not take the rest of a state push in 2000 ms; "
                               "closing rather than writing behind it")) << err;
    EXPECT_TRUE (client.hasDied());
    // The unfinished rest belonged to the closed connection; left pending, it would hold up the
    // writes of the next one.
    EXPECT_FALSE (client.pushTailPending.load());
    EXPECT_EQ (client.lastError, "brain disconnected or timed out") << "the waiting reader sees the loss";
}

TEST_F (DawBrainClient, DroppedPushesAreLoggedOnTheFirstAndEveryHundredthOne)
{
    testing::internal::CaptureStderr();
    // Called directly, since the rule for logging needs no brain or socket.
    for (int i = 0; i < 201; ++i)
        client.noteDroppedPush();
    const auto err = juce::String (testing::internal::GetCapturedStderr());

    // Of 201 calls, numbers 1, 101 and 201 are logged: the first one and then each one a hundred
    // later.
    EXPECT_EQ (juce::StringArray::fromLines (err.trim()).size(), 3);
    for (auto* n : { "skipped 1 state", "skipped 101 state", "skipped 201 state" })
        EXPECT_TRUE (err.contains (n)) << n;
    EXPECT_FALSE (err.contains ("skipped 2 state"));
}

TEST_F (DawBrainClient, LinesHoldingARawNewlineAreNeverWritten)
{
    startBrain();
    testing::internal::CaptureStderr();
    // Each object is 14 bytes long, so the first newline is at index 14 and the whole is 14 + 1 +
    // 14 + 1 = 30. The newline at the end is the line's own and is allowed; the one inside would
    // make the brain read two messages.
    EXPECT_FALSE (client.writeLine ("{\"method\":\"x\"}\n{\"method\":\"y\"}\n", false));
    const auto err = juce::String (testing::internal::GetCapturedStderr());
    EXPECT_TRUE (err.contains ("[BrainClient] REFUSING a 30-byte line with a raw newline at 14")) << err;
    // The line is refused before any of it is written, so the connection is still good for the
    // next request.
    EXPECT_FALSE (client.hasDied());
    EXPECT_TRUE (client.request ("get_chains", BrainClient::object ({}), 5000).isObject());
    // The answer above came after the refused write, so one look at the record is enough.
    EXPECT_EQ (receivedWith ("method", "x", 0).size(), 0);
}

TEST_F (DawBrainClient, Utf8SplitAcrossReadsIsDecodedWhole)
{
    const juce::String text = juce::String::fromUTF8 ("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z");
    const std::string bytes = text.toStdString();   // 1 + 2 + 3 + 4 + 1 bytes
    ASSERT_EQ (bytes.size(), 11u);

    // Both ends are included, so one of the two reads is empty at cut 0 and at cut 11. At cut 4
    // the first read ends after one byte of the three-byte character; that byte waits in pending
    // until the second read brings the other two.
    for (size_t cut = 0; cut <= bytes.size(); ++cut)
    {
        juce::String decoded;
        juce::MemoryBlock pending;
        BrainClient::appendUtf8 (decoded, pending, bytes.data(), cut);
        BrainClient::appendUtf8 (decoded, pending, bytes.data() + cut, bytes.size() - cut);
        EXPECT_EQ (decoded, text) << "cut at " << cut;
        // A complete text leaves nothing waiting, wherever it was cut.
        EXPECT_EQ (pending.getSize(), 0u);
    }
}

TEST_F (DawBrainClient, MalformedBytesAcrossReadsBecomeReplacementCharactersWhereverTheyAreCut)
{
    // A stray continuation byte, an encoded surrogate, then U+FEFF, which is a character of
    // the line wherever a read starts, never a byte order mark.
    const std::string bytes ("a\xBC" "b\xED\xA0\x80" "c\xEF\xBB\xBF" "d");
    const auto fffd = juce::String::charToString ((juce::juce_wchar) 0xFFFD);
    // The stray byte gives one replacement character and the surrogate gives three, one for each
    // byte. The three bytes after "c" are valid and stay one character.
    const auto expected = "a" + fffd + "b" + fffd + fffd + fffd + "c" + juce::String::charToString ((juce::juce_wchar) 0xFEFF) + "d";

    for (size_t cut = 0; cut <= bytes.size(); ++cut)
    {
        juce::String decoded;
        juce::MemoryBlock pending;
        BrainClient::appendUtf8 (decoded, pending, bytes.data(), cut);
        BrainClient::appendUtf8 (decoded, pending, bytes.data() + cut, bytes.size() - cut);
        EXPECT_EQ (decoded, expected) << "cut at " << cut;
        // Malformed bytes must not be kept back as the start of a character, or they would stay
        // here and be missing from the text.
        EXPECT_EQ (pending.getSize(), 0u);
    }
}

TEST_F (DawBrainClient, UnreadableNoteCountsTheLines)
{
    // Empty for zero, so the note can be added to a message without asking first whether there is
    // anything to tell.
    EXPECT_EQ (BrainClient::unreadableNote (0), "");
    EXPECT_EQ (BrainClient::unreadableNote (1), " (it has sent 1 line this app could not read - the reply may have been one of them)");
    EXPECT_EQ (BrainClient::unreadableNote (3), " (it has sent 3 lines this app could not read - the reply may have been one of them)");
}

//==============================================================================
class DawBrainShared : public qtest::TempHomeTest
{
protected:
    juce::File project;
    void SetUp() override { TempHomeTest::SetUp(); project = folderInHome ("Song"); }
};

TEST_F (DawBrainShared, ARefusedAuthFailsTheStartAndBacksOff)
{
    const bct::ScopedEnvVar brain ("PELVARON_DAW_BRAIN", bct::standIn().getFullPathName());
    auto script = home().getChildFile ("script.json");
    ASSERT_TRUE (script.replaceWithText (R"({"auth_errors":["bad"]})"));
    juce::StringPairArray env (true);
    // Handed to the brain through ensure, so this program's own environment stays without the
    // script.
    env.set ("PELVARON_STANDIN_SCRIPT", script.getFullPathName());

    SharedBrain shared;
    juce::String error, token;
    // ensure returns the port, and 0 means failure with the reason in error.
    EXPECT_EQ (shared.ensure (project, env, error, token, nullptr), 0);
    EXPECT_EQ (error, "the brain refused this connection's auth (bad)");
    EXPECT_FALSE (shared.isRunning());

    // Within the back-off the same failure is answered without a second start.
    juce::String again;
    EXPECT_EQ (shared.ensure (project, env, again, token, nullptr), 0);
    EXPECT_EQ (again, error);
    // The count shows that the second answer came from the remembered failure: a new start would
    // have made it 2.
    EXPECT_EQ (shared.getStartCount(), 1);
}

TEST_F (DawBrainShared, OneBrainServesEveryCallerUntilDiscarded)
{
    const bct::ScopedEnvVar brain ("PELVARON_DAW_BRAIN", bct::standIn().getFullPathName());
    SharedBrain shared;
    juce::String error, token, token2;
    const int port = shared.ensure (project, {}, error, token, nullptr);
    ASSERT_GT (port, 0) << error;
    // Same port, same token and no second start: the caller is given the brain that already runs.
    EXPECT_EQ (shared.ensure (project, {}, error, token2, nullptr), port);
    EXPECT_EQ (token2, token);
    EXPECT_EQ (shared.getStartCount(), 1);

    shared.discard();
    EXPECT_FALSE (shared.isRunning());
    EXPECT_GT (shared.ensure (project, {}, error, token2, nullptr), 0) << error;
    // Each start has its own token, so one kept from before the discard is of no use with the new
    // brain.
    EXPECT_NE (token2, token);
    EXPECT_EQ (shared.getStartCount(), 2);
}

TEST_F (DawBrainShared, ACancelledStartRecordsNoFailure)
{
    const bct::ScopedEnvVar brain ("PELVARON_DAW_BRAIN", bct::standIn().getFullPathName());
    auto script = home().getChildFile ("script.json");
    // The brain never reports that it is ready, so only the cancel function can end this start
    // early.
    ASSERT_TRUE (script.replaceWithText (R"({"startup":{"mode":"no_handshake"}})"));
    juce::StringPairArray env (true);
    env.set ("PELVARON_STANDIN_SCRIPT", script.getFullPathName());

    SharedBrain shared;
    juce::String error, token;
    const auto began = bct::now();
    // The function is asked again and again during the start and says yes once 300 ms have passed.
    EXPECT_EQ (shared.ensure (project, env, error, token, [began] { return bct::now() - began > 300; }), 0);
    EXPECT_LT (bct::now() - began, 3000u);
    EXPECT_EQ (error, "brain start cancelled (quitting)");

    // Nothing recorded: the next try starts again at once (and is cancelled at once).
    EXPECT_EQ (shared.ensure (project, env, error, token, [] { return true; }), 0);
    // Two starts prove that the first left no back-off behind; a recorded failure would have been
    // answered without starting, leaving the count at 1.
    EXPECT_EQ (shared.getStartCount(), 2);
}

TEST_F (DawBrainShared, ABrainThatDiesIsStartedAgainButOnlyAFewTimesAMinute)
{
    const bct::ScopedEnvVar brain ("PELVARON_DAW_BRAIN", bct::standIn().getFullPathName());
    SharedBrain shared;
    juce::String error, token;

    // One first start and restartsPerWindow restarts are allowed, so each pass still gets a brain;
    // the call after the loop is the first one too many.
    for (int death = 1; death <= SharedBrain::restartsPerWindow + 1; ++death)
    {
        SCOPED_TRACE (death);
        ASSERT_GT (shared.ensure (project, {}, error, token, nullptr), 0) << error;
        auto* process = shared.getProcess();
        ASSERT_NE (process, nullptr);
        // Has to hold before the kill: for 0 or a negative number, kill signals whole groups of
        // processes, this test among them.
        ASSERT_GT (process->getPid(), 0);
        ASSERT_EQ (::kill (process->getPid(), SIGKILL), 0);
        // The next ensure has to find the brain dead; called before the end is noticed, it could
        // hand out the old one.
        ASSERT_TRUE (qtest::pumpUntil ([process] { return ! process->isRunning(); }, 10000));
    }

    EXPECT_EQ (shared.getStartCount(), SharedBrain::restartsPerWindow + 1);
    EXPECT_EQ (shared.ensure (project, {}, error, token, nullptr), 0);
    EXPECT_TRUE (error.contains ("times within a minute")) << error;
    // The refusal itself starts nothing, so the count stays where the loop left it.
    EXPECT_EQ (shared.getStartCount(), SharedBrain::restartsPerWindow + 1);

    // A deliberate fresh start is no death: it forgets them.
    shared.discard();
    EXPECT_GT (shared.ensure (project, {}, error, token, nullptr), 0) << error;
}

TEST_F (DawBrainShared, StoppingTheBrainEndsItsProcessAndRemovesItsHeartbeatFile)
{
    const bct::ScopedEnvVar brain ("PELVARON_DAW_BRAIN", bct::standIn().getFullPathName());
    SharedBrain shared;
    juce::String error, token;
    ASSERT_GT (shared.ensure (project, {}, error, token, nullptr), 0) << error;
    // Number and file are noted before discard, because the process object should not be asked
    // once it has been given up.
    const int pid = shared.getProcess()->getPid();
    const auto heartbeat = shared.getProcess()->getHeartbeatFile();
    ASSERT_GT (pid, 0);
    ASSERT_TRUE (heartbeat.existsAsFile());

    const auto began = bct::now();
    shared.discard();
    // A brain that ignored the request to end would use up the whole grace period before being
    // killed.
    EXPECT_LT (bct::now() - began, (juce::uint32) BrainProcess::terminateGraceMs) << "it ended on SIGTERM, without the kill";
    // Signal 0 sends nothing and only asks whether the process can be signalled, so a result other
    // than 0 means it is gone.
    EXPECT_NE (::kill (pid, 0), 0);
    EXPECT_FALSE (heartbeat.exists());
}
