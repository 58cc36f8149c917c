// The official MCP client (tests/app/mcp, installed by tools/setup.sh) against the server:
// OAuth with dynamic registration, PKCE and the Allow answer given here, tool calls, a
// refresh after the access token lapsed, the tunnel's address, and cancelled calls.
#include "tests/support/McpFixture.h"
#include "tests/support/ChildRun.h"
#include "tests/support/StandInRecord.h"

using namespace mcptest;

namespace
{
    juce::File clientFolder()  { return qtest::sourceDir().getChildFile ("tests/app/mcp"); }

    juce::String findNode()
    {
        // PATH is walked in its own order and the first folder holding a file named node wins.
        // Empty entries are skipped.
        for (auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
            if (auto candidate = juce::File (dir).getChildFile ("node"); dir.isNotEmpty() && candidate.existsAsFile())
                return candidate.getFullPathName();
        return {};
    }

    /** Why the client cannot run here, or empty text when it can. */
    juce::String missingClient (juce::String& node)
    {
        // Filled in even when a later check fails; startClient runs whatever path is left here.
        node = findNode();
        if (node.isEmpty())
            return "node is not installed (tools/setup.sh installs it)";
        if (! clientFolder().getChildFile ("node_modules/@modelcontextprotocol/sdk/package.json").existsAsFile())
            return "the MCP client is not installed (tools/setup.sh runs npm ci in tests/app/mcp)";
        return {};
    }

    // Reads the last RESULT line, so earlier output, including earlier results, is ignored.
    // Without one it returns a void var, which finish reports as not being an object.
    juce::var resultOf (const std::string& output)
    {
        auto at = output.rfind ("RESULT ");
        if (at == std::string::npos)
            return {};
        // 7 is the length of "RESULT ". With the marker at 10 and the line's end at 40, 40 - 10 -
        // 7 = 23 characters are taken. If no newline follows, npos keeps the count huge and substr
        // stops at the end of the output.
        auto line = output.substr (at + 7, output.find ('\n', at) - at - 7);
        return juce::JSON::parse (juce::String (line));
    }

    class DawMcpSdkTest : public McpServerTest
    {
    protected:
        // A failure or skip raised here keeps the test's body from running, so the tests may rely
        // on node being set.
        void SetUp() override
        {
            McpServerTest::SetUp();
            auto why = missingClient (node);
            if (why.isNotEmpty())
            {
                // On CI a missing client is a failure, since a skip there would pass unnoticed;
                // elsewhere the test is only skipped.
                if (juce::SystemStats::getEnvironmentVariable ("CI", {}) == "true")
                    FAIL() << why;
                GTEST_SKIP() << why;
            }
        }

        // The signal to a waiting client: its path is the client's last argument, and the test
        // creates the file when the client may go on.
        juce::File goFile() const  { return home().getSiblingFile ("go"); }

        bool startClient (qtest::ChildRun& child, const std::string& mode)
        {
            return child.start (node.toStdString(),
                                { clientFolder().getChildFile ("client.mjs").getFullPathName().toStdString(), local() + "/mcp", mode,
                                  goFile().getFullPathName().toStdString() },
                                {}, clientFolder().getFullPathName().toStdString());
        }

        /** Answers the client's question with Allow, as the user would in the window. */
        void allowNextAsk()
        {
            // To be called after startClient, as the ask comes from the client's sign-in. A failed
            // ASSERT leaves only this helper, and the calling test carries on to finish.
            auto ask = nextAsk (30000);
            ASSERT_TRUE (ask.has_value()) << "the client never asked";
            // The name holds angle brackets and quotes, which must reach the ask unchanged.
            EXPECT_EQ (ask->appName, "SDK <test> \"client\"");
            mcpauth::store().answerAsk (ask->id, true);
        }

        // Uses EXPECT throughout, so that one run shows the exit code, the output and the client's
        // own failure text together.
        juce::var finish (qtest::ChildRun& child)
        {
            auto ended = child.wait (60000);
            auto result = resultOf (ended.out);
            EXPECT_EQ (ended.exitCode, 0) << ended.out << ended.err;
            EXPECT_TRUE (result.isObject()) << ended.out << ended.err;
            EXPECT_EQ (result["failure"].toString(), "");
            return result;
        }

        juce::String node;
    };
}

TEST_F (DawMcpSdkTest, ConnectsCallsAndRefreshesAfterAnHour)
{
    qtest::ChildRun child;
    ASSERT_TRUE (startClient (child, "expire"));
    allowNextAsk();

    // The clock may move only after the client reports that it is waiting; earlier, the jump could
    // fall into the sign-in.
    ASSERT_TRUE (child.waitForOutput ("WAITING expire", 60000)) << child.outputSoFar();
    // 3600000 ms are one hour, and the extra one steps past it. The file is created after the
    // jump, so the client resumes with the clock already moved.
    clockMs += 3600001;   // the access token lapses; the refresh token does not
    ASSERT_TRUE (goFile().create());

    auto result = finish (child);
    EXPECT_EQ (juce::JSON::toString (result["tools"], true), "[\"echo\", \"wait\", \"big\"]");
    EXPECT_EQ (juce::JSON::toString (result["calls"], true),
               "[\"{\\\"text\\\": \\\"first\\\"}\", \"{\\\"text\\\": \\\"after an hour\\\"}\"]");
    // The refresh must go on with the first registration instead of signing up again.
    EXPECT_EQ ((int) result["registrations"], 1);
    EXPECT_EQ ((int) result["tokensSaved"], 2);   // the code's pair, then the refreshed one
    EXPECT_EQ (result["serverVersion"]["name"].toString(), "quorvel") << juce::JSON::toString (result, true);
}

TEST_F (DawMcpSdkTest, ALocalClientConnectsWhileTheTunnelIsUp)
{
    // Set before the client starts, so its whole sign-in through the local address happens with a
    // tunnel known.
    setTunnel ("https://qor0123456789.share.example");
    qtest::ChildRun child;
    ASSERT_TRUE (startClient (child, "call"));
    allowNextAsk();
    auto result = finish (child);
    EXPECT_EQ (result["calls"].size(), 1);
}

TEST_F (DawMcpSdkTest, CancelledCallsFreeTheirWorkers)
{
    qtest::ChildRun child;
    ASSERT_TRUE (startClient (child, "cancel"));
    allowNextAsk();
    auto result = finish (child);

    EXPECT_EQ ((int) result["cancelled"], 5);
    // Polled, because the client's exit does not prove that the server's side has finished
    // counting.
    EXPECT_TRUE (qtest::pumpUntil ([this] { return stub.waitsCancelled.load() == 5; }, 5000));
    EXPECT_LT (stub.lastWaitMs.load(), 2000 + 200 + 500);
    EXPECT_EQ (stub.waitsRunning.load(), 0);

    // A plain request answered within a second shows that the cancelled calls left a worker free.
    auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (get ("/.well-known/oauth-authorization-server").status, 200);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
}
