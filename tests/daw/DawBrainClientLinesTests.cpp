// Lines of the brain that the framework's JSON reader refuses: a request or the awaited
// reply holding the escape "\u0000" is answered as refused and nothing of it runs; other
// unreadable lines are skipped and counted as before.

#include "daw/agent/BrainClient.h"
#include "daw/agent/BrainProcess.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/StandInRecord.h"

#include <juce_core/juce_core.h>

class DawBrainClientLines : public qtest::TempHomeTest
{
protected:
    juce::File recordFile, scriptFile;
    BrainProcess process;
    BrainClient client;

    void TearDown() override
    {
        // The client goes before the brain it talks to, and both before the temporary home, where
        // the script and the record are kept.
        client.stop();
        process.stop();
        TempHomeTest::TearDown();
    }

    void startBrain (const juce::String& script)
    {
        recordFile = home().getChildFile ("received.txt");
        scriptFile = home().getChildFile ("script.json");
        ASSERT_TRUE (scriptFile.replaceWithText (script));
        // Set before the start, because a process gets its environment when it is launched.
        process.env.set ("PELVARON_STANDIN_RECORD", recordFile.getFullPathName());
        process.env.set ("PELVARON_STANDIN_SCRIPT", scriptFile.getFullPathName());
        juce::String error;
        ASSERT_TRUE (process.startBundled (qtest::standInBrain(), folderInHome ("Song"), error)) << error;
        // Port and token belong to the process just started, so connecting has to come after the
        // start.
        ASSERT_TRUE (client.connectOnly (process.getPort(), error, process.getToken())) << error;
        client.connected = true;
    }

    /** The window's replies the stand-in recorded; the stand-in records each line as it
        reads it, and it has read them all once it answered the request that follows. */
    juce::Array<juce::var> replies()
    {
        juce::Array<juce::var> found;
        for (const auto& line : qtest::standInReceived (recordFile))
            if (line.hasProperty ("daw_reply"))
                found.add (line);
        return found;
    }
};

TEST_F (DawBrainClientLines, TheNulEscapeIsReadAsTheReplacementCharacterOnlyToRefuse)
{
    EXPECT_EQ (BrainClient::withoutNulEscapes (R"({"a":"x\u0000y","b":"\\u0000","c":"\\\u0000"})"),
               R"({"a":"x\ufffdy","b":"\\u0000","c":"\\\ufffd"})");
    // A text without the escape comes back as it was, other escapes included, and it need not be
    // JSON.
    EXPECT_EQ (BrainClient::withoutNulEscapes (R"(no escapes \n here)"), R"(no escapes \n here)");
}

TEST_F (DawBrainClientLines, ARequestHoldingNulIsRefusedAtOnceAndTheNextOneRuns)
{
    // Three lines come ahead of the reply to get_chains: a request with the escape, a line that is
    // not JSON, and a request that has to run in spite of both.
    startBrain (R"({"methods":{"get_chains":{"before":[
        {"daw_request":"track.rename","args":{"track":"Bass","name":"Ba\u0000ss"},"timeout_ms":5000},
        {"raw":"this is not json {\"daw_request\" \n"},
        {"daw_request":"track.mute","args":{"track":"Bass"},"timeout_ms":5000}]}}})");

    juce::StringArray ran;
    client.onDawRequest = [&] (const juce::String& command, const juce::var&, int, std::function<void (const juce::var&)> reply)
    {
        ran.add (command);
        reply (BrainClient::object ({ { "ok", true } }));
    };

    const int unreadableBefore = client.unreadableLines;
    EXPECT_TRUE (client.request ("get_chains", BrainClient::object ({}), 15000).isObject()) << client.lastError;
    // Asserted, because without this answer the record may still be short and the replies counted
    // below would mean nothing.
    ASSERT_TRUE (client.request ("recover_inflight", BrainClient::object ({}), 5000).isObject()) << client.lastError;

    EXPECT_EQ (ran, juce::StringArray ("track.mute")) << "nothing of the refused request runs";
    const auto r = replies();
    ASSERT_EQ (r.size(), 2) << "the line that is not JSON gets no reply";
    // The replies go to requests 1 and 2: the raw line in between took no number.
    EXPECT_EQ (r[0]["daw_reply"], juce::var (1));
    EXPECT_EQ (juce::JSON::toString (r[0]["result"], true),
               R"({"ok": false, "error": "the request holds the character U+0000, which the DAW cannot read - send the text without it"})");
    EXPECT_EQ (r[1]["daw_reply"], juce::var (2));
    EXPECT_EQ (r[1]["result"]["ok"], juce::var (true));
    EXPECT_EQ (client.unreadableLines - unreadableBefore, 1) << "only the line that is not JSON is counted";
}

TEST_F (DawBrainClientLines, TheAwaitedReplyHoldingNulEndsTheWaitAsAnError)
{
    // Here the escape is in the reply being waited for. Skipped like other unreadable lines, it
    // would leave the request waiting for its whole 30 seconds.
    startBrain (R"({"methods":{"analyze":{"result":{"name":"x\u0000"}}}})");

    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (client.request ("analyze", BrainClient::object ({}), 30000).isVoid());
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 20000u) << "the wait ends at the reply, not at its limit";
    EXPECT_EQ (client.lastError, BrainClient::nulRefusal());
    // It counts as an error reply and not as a lost connection, so the connection stays in use.
    EXPECT_TRUE (client.lastWasErrorReply);

    // The next request is answered as usual.
    EXPECT_TRUE (client.request ("recover_inflight", BrainClient::object ({}), 5000).isObject()) << client.lastError;
}

TEST_F (DawBrainClientLines, ARequestNestedPastTheLimitIsRefusedAndTheNextOneRuns)
{
    // 100 000 nested arrays in a request's arguments: read, the line would overflow the stack.
    const auto deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    // The first request is written as raw text, so its number, 99, is the script's own choice.
    startBrain (R"({"methods":{"get_chains":{"before":[
        {"raw":"{\"daw_request\": 99, \"command\": \"track.rename\", \"args\": )" + deep + R"(}\n"},
        {"daw_request":"track.mute","args":{"track":"Bass"},"timeout_ms":5000}]}}})");

    juce::StringArray ran;
    client.onDawRequest = [&] (const juce::String& command, const juce::var&, int, std::function<void (const juce::var&)> reply)
    {
        ran.add (command);
        reply (BrainClient::object ({ { "ok", true } }));
    };

    EXPECT_TRUE (client.request ("get_chains", BrainClient::object ({}), 15000).isObject()) << client.lastError;
    ASSERT_TRUE (client.request ("recover_inflight", BrainClient::object ({}), 5000).isObject()) << client.lastError;

    EXPECT_EQ (ran, juce::StringArray ("track.mute")) << "nothing of the refused request runs";
    const auto r = replies();
    ASSERT_EQ (r.size(), 2);
    // The number stands ahead of the nested arguments, and the refusal has to carry it although
    // the line as a whole is not read.
    EXPECT_EQ (r[0]["daw_reply"], juce::var (99));
    EXPECT_EQ (r[0]["result"]["error"].toString(), "the request could not be read: the text nests deeper than 256 levels");
    EXPECT_EQ (r[1]["result"]["ok"], juce::var (true));
}
