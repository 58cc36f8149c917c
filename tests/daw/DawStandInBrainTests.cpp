// The stand-in brain (tools/brain/pelvaron_daw_brain) driven over real sockets, the way
// the workstation drives it: its listening line, auth, hello, a chat turn, several
// connections at once, the record of received lines and its scripted faults.

#include "tests/support/TestPaths.h"
#include "daw/agent/BrainClient.h"
#include "tests/support/ChildRun.h"
#include "tests/support/GtestFixtures.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <optional>
#include <regex>
#include <thread>

namespace standin_brain_detail
{
    constexpr int startLimitMs = 15000;
    constexpr int replyLimitMs = 10000;

    inline std::string standInPath() { return qtest::sourceDir().getChildFile ("tools/brain/pelvaron_daw_brain").getFullPathName().toStdString(); }

    /** The stand-in as a child process, with what its listening line announced. */
    struct StandIn
    {
        qtest::ChildRun child;
        int port = 0;
        std::string token;

        // Launches the child, then polls its collected output every 20 ms until the listening line
        // shows up. Returns false if the launch fails, the child ends first or the time runs out;
        // port and token are set only on success.
        bool start (const std::string& project, const qtest::ChildRun::Environment& env)
        {
            if (! child.start (standInPath(), { project }, env))
                return false;
            // The closing newline is part of the pattern so that a line caught half-written does
            // not match; without it a token cut short would be taken as the whole one.
            const std::regex line ("PELVARON_LISTENING port=([0-9]+) token=([^ \n]+)\n");
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) startLimitMs;
            while (juce::Time::getMillisecondCounter() < deadline && child.isRunning())
            {
                std::smatch m;
                // Kept in a local because the match results point into this string and are read
                // below.
                const auto out = child.outputSoFar();
                if (std::regex_search (out, m, line))
                {
                    port = std::stoi (m[1].str());
                    token = m[2].str();
                    return true;
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
            return false;
        }
    };

    /** One line-protocol connection to the stand-in. */
    class LineClient
    {
    public:
        bool connect (int port) { return socket.connect ("127.0.0.1", port, 5000); }

        // True only when the whole line, newline included, was written.
        bool sendLine (const std::string& text)
        {
            const auto data = text + "\n";
            return socket.write (data.data(), (int) data.size()) == (int) data.size();
        }

        // The second argument puts the JSON on a single line, which a protocol with one message
        // per line depends on.
        bool send (const juce::var& message) { return sendLine (juce::JSON::toString (message, true).toStdString()); }

        /** The next line as text, or nothing when none came within the time. */
        std::optional<std::string> readRawLine (int timeoutMs = replyLimitMs)
        {
            // One deadline covers the whole call, so bytes that trickle in do not extend the wait.
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            for (;;)
            {
                // The buffer is searched before the socket is touched, because one read may bring
                // several lines. If an acknowledgement and "chat_done" arrive together, the second
                // is returned by the next call without waiting.
                if (auto end = buffer.find ('\n'); end != std::string::npos)
                {
                    auto line = buffer.substr (0, end);
                    buffer.erase (0, end + 1);
                    return line;
                }
                const auto now = juce::Time::getMillisecondCounter();
                // The deadline test has to come first: the counters are unsigned, so subtracting
                // past the deadline would wrap to a huge wait. A result of 1 means data is ready;
                // 0 is a timeout and -1 an error.
                if (now >= deadline || socket.waitUntilReady (true, (int) (deadline - now)) != 1)
                    return std::nullopt;
                char chunk[4096];
                // With false the read returns whatever has arrived; true would hold out for the
                // full 4096 bytes.
                const auto got = socket.read (chunk, sizeof (chunk), false);
                if (got <= 0)
                    return std::nullopt;
                buffer.append (chunk, (size_t) got);
            }
        }

        /** The next line parsed; a void var when none came or it was not JSON. */
        juce::var read (int timeoutMs = replyLimitMs)
        {
            // Indexing a void var yields another void var, so tests can chain lookups such as
            // ["result"]["ok"] on a missing reply and get a failed expectation, not a crash.
            auto line = readRawLine (timeoutMs);
            if (! line)
                return {};
            juce::var parsed;
            return juce::JSON::parse (juce::String (*line), parsed).wasOk() ? parsed : juce::var();
        }

        // Returns the next line whatever its id, so it fits only where the reply is the next thing
        // due. Where other lines may come first, use send and read separately. A failed send is
        // not reported here; it shows up as a void reply.
        juce::var request (int id, const juce::String& method, const juce::var& params = {})
        {
            // The var built for send takes over this reference-counted object, so nothing deletes
            // it by hand.
            auto* o = new juce::DynamicObject();
            o->setProperty ("id", id);
            o->setProperty ("method", method);
            if (! params.isVoid())
                o->setProperty ("params", params);
            send (juce::var (o));
            return read();
        }

        juce::var auth (int id, const std::string& token) { return request (id, "auth", BrainClient::object ({ { "token", juce::String (token) } })); }

    private:
        juce::StreamingSocket socket;
        // Bytes received but not yet returned. A partial line stays here when a read times out,
        // and the next call completes it.
        std::string buffer;
    };
}

using namespace standin_brain_detail;

class DawStandInBrain : public qtest::TempHomeTest
{
protected:
    juce::File project, recordFile, scriptFile;
    qtest::ChildRun::Environment env;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        project = home().getChildFile ("Song");
        // A fatal failure in SetUp makes googletest skip the test body.
        ASSERT_TRUE (project.createDirectory());
        recordFile = home().getChildFile ("received.txt");
        scriptFile = home().getChildFile ("script.json");
        env["PELVARON_STANDIN_RECORD"] = recordFile.getFullPathName().toStdString();
        // No script by default; useScript puts a path in this entry.
        env["PELVARON_STANDIN_SCRIPT"] = std::nullopt;
    }

    void useScript (const std::string& json)
    {
        ASSERT_TRUE (scriptFile.replaceWithText (json));
        env["PELVARON_STANDIN_SCRIPT"] = scriptFile.getFullPathName().toStdString();
    }
};

TEST_F (DawStandInBrain, SpeaksTheProtocolOnSeveralConnectionsAndRecordsEveryLine)
{
    StandIn brain;
    ASSERT_TRUE (brain.start (project.getFullPathName().toStdString(), env)) << brain.child.outputSoFar();
    ASSERT_GT (brain.port, 0);
    ASSERT_GE (brain.token.size(), 16u);

    LineClient first, second;
    ASSERT_TRUE (first.connect (brain.port));
    ASSERT_TRUE (second.connect (brain.port));

    // A wrong token is refused, and refused connections get no further.
    auto refused = first.auth (1, brain.token + "x");
    EXPECT_EQ (refused["id"], juce::var (1));
    EXPECT_TRUE (refused["error"].toString().isNotEmpty());
    // The refused connection stays open and still gets answers: this hello draws an error, and the
    // same socket authenticates with id 3 below.
    EXPECT_FALSE (first.request (2, "hello", BrainClient::object ({ { "role", "daw" } }))["error"].isVoid());

    // Both connections authenticate and are served with their requests interleaved.
    EXPECT_EQ (first.auth (3, brain.token)["result"]["ok"], juce::var (true));
    // Ids count per connection, so 1 is used again here.
    EXPECT_EQ (second.auth (1, brain.token)["result"]["ok"], juce::var (true));

    auto hello = second.request (2, "hello", BrainClient::object ({ { "role", "daw" },
                                                                   { "project", project.getFullPathName() } }));
    EXPECT_EQ (hello["id"], juce::var (2));
    EXPECT_TRUE (hello["result"]["notices"].isArray());
    EXPECT_TRUE (hello["result"]["api_key"].isObject());

    EXPECT_TRUE (first.request (4, "recover_inflight")["result"]["moves"].isArray());

    // A chat is a turn: acknowledged with a numeric run id, then ended by "chat_done"
    // carrying the same run id and the no-model reply.
    auto ack = second.request (3, "chat", BrainClient::object ({ { "message", "make it louder" }, { "mode", "agent" } }));
    ASSERT_EQ (ack["id"], juce::var (3));
    const auto runId = ack["result"]["run_id"];
    // The JSON parser picks int or int64 by the size of the number, so both are accepted.
    EXPECT_TRUE (runId.isInt() || runId.isInt64());
    auto done = second.read();
    EXPECT_EQ (done["event"], juce::var ("chat_done"));
    EXPECT_EQ (done["run_id"], runId);
    EXPECT_TRUE (done["reply"].toString().containsIgnoreCase ("no language model is configured here"));

    // A line that is not JSON is skipped; the connection goes on.
    ASSERT_TRUE (first.sendLine ("not json at all"));
    // An unknown method is an error, not silence.
    EXPECT_TRUE (first.request (5, "no_such_method")["error"].toString().contains ("no_such_method"));

    // Every line either connection sent is in the record, whole.
    const auto recorded = juce::StringArray::fromLines (recordFile.loadFileAsString().trim());
    // The reply to id 5 has been read by now, so no line is still on its way when the record is
    // loaded.
    EXPECT_EQ (recorded.size(), 9); // first: ids 1 to 5 and the unreadable line; second: ids 1 to 3
    EXPECT_TRUE (recorded.contains ("not json at all"));
    for (auto* method : { "auth", "hello", "recover_inflight", "chat", "no_such_method" })
    {
        // The line that is not JSON parses to void and matches no method. The rest add up: 3 auth
        // (one refused), 2 hello (one refused) and one each of the other three make 8, plus that
        // line is 9.
        int seen = 0;
        for (auto& line : recorded)
            seen += juce::JSON::parse (line)["method"] == juce::var (method) ? 1 : 0;
        EXPECT_EQ (seen, juce::String (method) == "auth" ? 3 : (juce::String (method) == "hello" ? 2 : 1)) << method;
    }
}

TEST_F (DawStandInBrain, ScriptedFaults)
{
    struct Case
    {
        const char* name;
        const char* script;
        int exitCode;                      // >= 0: exits before the handshake with it
        // Null when the reply itself is the first line due.
        const char* firstLineAfterHello;   // the raw line expected before the hello reply
    };

    // The old id is 1, which the auth request has already used. The raw lines are compared as
    // text, so their spacing counts. In the split row the reply arrives in pieces 200 ms apart,
    // and readRawLine joins them.
    const Case cases[] = {
        { "exit before handshake", R"({"startup":{"mode":"exit","exit_code":7}})", 7, nullptr },
        { "unreadable line", R"({"methods":{"hello":{"fault":"unreadable"}}})", -1, "this line is not json {" },
        { "old id first", R"({"methods":{"hello":{"fault":"old_id"}}})", -1, R"({"id":1,"result":{"stale":true}})" },
        { "split reply", R"({"methods":{"hello":{"fault":"split","pause_ms":200}}})", -1, nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        useScript (c.script);

        if (c.exitCode >= 0)
        {
            // Run to its end here, because StandIn::start would report only false and not the exit
            // code.
            auto r = qtest::ChildRun::run (standInPath(), { project.getFullPathName().toStdString() }, env, startLimitMs);
            EXPECT_FALSE (r.timedOut);
            EXPECT_EQ (r.exitCode, c.exitCode);
            EXPECT_EQ (r.out.find ("PELVARON_LISTENING"), std::string::npos);
            continue;
        }

        // Declared inside the loop so that each row gets a new process started with its own
        // script.
        StandIn brain;
        ASSERT_TRUE (brain.start (project.getFullPathName().toStdString(), env));
        LineClient client;
        ASSERT_TRUE (client.connect (brain.port));
        ASSERT_EQ (client.auth (1, brain.token)["result"]["ok"], juce::var (true));

        // Sent without request, which would take the next line as the reply; in two rows that line
        // is the scripted fault.
        client.send (BrainClient::object ({ { "id", 2 }, { "method", "hello" },
                                           { "params", BrainClient::object ({ { "role", "daw" } }) } }));
        if (c.firstLineAfterHello != nullptr)
            EXPECT_EQ (client.readRawLine().value_or ("<nothing>"), c.firstLineAfterHello);
        // The true reply, with id 2, must still follow the stray line.
        auto reply = client.read();
        EXPECT_EQ (reply["id"], juce::var (2));
        EXPECT_TRUE (reply["result"].isObject());
    }
}

TEST_F (DawStandInBrain, ScriptedTurnAsksTheWorkstationAndWaitsForItsReply)
{
    // The first step waits for an answer, as it does not set "await" to false; the last one sets
    // it and also leaves out the run id.
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"transport.play","args":{"from":2},"turn":1},
        {"event":"chat_progress","type":"chat_delta","text":"playing"},
        {"daw_request":"mixer.mute","no_run_id":true,"await":false}]}}})");

    StandIn brain;
    ASSERT_TRUE (brain.start (project.getFullPathName().toStdString(), env));
    LineClient client;
    ASSERT_TRUE (client.connect (brain.port));
    ASSERT_EQ (client.auth (1, brain.token)["result"]["ok"], juce::var (true));

    const auto runId = client.request (2, "chat", BrainClient::object ({ { "message", "play" } }))["result"]["run_id"];
    // Without this check a void run id would equal a missing one in the comparisons below, and
    // they would pass for nothing.
    ASSERT_FALSE (runId.isVoid());

    auto ask = client.read();
    EXPECT_EQ (ask["command"], juce::var ("transport.play"));
    EXPECT_EQ (ask["args"]["from"], juce::var (2));
    EXPECT_EQ (ask["turn"], juce::var (1));
    EXPECT_EQ (ask["run_id"], runId);

    // Nothing more comes until the workstation answers the request.
    EXPECT_FALSE (client.readRawLine (300).has_value());
    // The answer names its request by sending back the id that came in "daw_request".
    ASSERT_TRUE (client.send (BrainClient::object ({ { "daw_reply", ask["daw_request"] },
                                                    { "result", BrainClient::object ({ { "ok", true } }) } })));

    auto progress = client.read();
    EXPECT_EQ (progress["event"], juce::var ("chat_progress"));
    EXPECT_EQ (progress["run_id"], runId);

    auto unbound = client.read();
    EXPECT_EQ (unbound["command"], juce::var ("mixer.mute"));
    // hasProperty tells an absent run id from one that is present but null.
    EXPECT_FALSE (unbound.hasProperty ("run_id"));
    EXPECT_NE (unbound["daw_request"], ask["daw_request"]); // request ids are never reused

    // The mute request was never answered, yet the turn ends, because that step does not wait.
    auto done = client.read();
    EXPECT_EQ (done["event"], juce::var ("chat_done"));
    EXPECT_EQ (done["run_id"], runId);
}
