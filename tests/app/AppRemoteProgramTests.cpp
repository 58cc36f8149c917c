// The built program against the inputs that once crashed it, on a virtual display of the
// test's own: OSC switched on in its stored settings on a free port, remote MCP switched on
// in Preferences ▸ Control Surfaces as a user does, on a free port the program is given
// (QUORVEL_MCP_PORT). The 5-byte request head goes to its MCP port and the 4-byte datagram to its OSC port; it is still running after each, and still
// answers an ordinary MCP request and an ordinary OSC message.
#include "tests/support/McpFixture.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/FreePorts.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <algorithm>
#include <csignal>
#include <optional>

namespace remote_program_tests
{
    constexpr int kWaitMs = 30000;

    struct Shown
    {
        juce::Rectangle<int> bounds;
        juce::String kind, title, state;
    };

    /** What the program shows (QUORVEL_UI_TREE_FILE): one line a component. */
    std::vector<Shown> readShown (const juce::File& file)
    {
        std::vector<Shown> out;
        for (auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        {
            const auto fields = juce::StringArray::fromTokens (line, "\t", "");
            const auto numbers = juce::StringArray::fromTokens (fields[0], " ", "");
            if (fields.size() < 5 || numbers.size() != 4)
                continue;
            out.push_back ({ { numbers[0].getIntValue(), numbers[1].getIntValue(), numbers[2].getIntValue(), numbers[3].getIntValue() },
                             fields[1], fields[3], fields[4] });
        }
        return out;
    }

    /** The session window's status line as the program shows it. */
    juce::String statusLine (const juce::File& file)
    {
        for (auto& s : readShown (file))
            if (s.kind == "DawComponent")
                return s.title;
        return {};
    }

    /** Sends one datagram to 127.0.0.1 at the port. */
    bool sendDatagram (int port, const std::string& bytes)
    {
        juce::DatagramSocket socket (false);
        return socket.write ("127.0.0.1", port, bytes.data(), (int) bytes.size()) == (int) bytes.size();
    }

    /** "/cmd/<key>" with no arguments, as OSC writes it. */
    std::string oscCommand (const std::string& key)
    {
        std::string bytes = "/cmd/" + key;
        bytes += '\0';
        while (bytes.size() % 4 != 0)
            bytes += '\0';
        bytes += std::string (",\0\0\0", 4);
        return bytes;
    }

    class AppRemoteProgram : public qtest::DisplayHomeTest
    {
    protected:
        juce::File treeFile;
        /** The port the program serves remote control on. */
        int mcpPort = -1;

        void SetUp() override
        {
            DisplayHomeTest::SetUp();
            mcpPort = qtest::freeTcpPort();
            ASSERT_GT (mcpPort, 0) << "no free port on 127.0.0.1";
            treeFile = home().getChildFile ("shown.txt");
        }

        bool waitForStatus (const juce::String& text)
        {
            return qtest::sleepUntil ([&] { return statusLine (treeFile) == text; }, kWaitMs);
        }

        bool mcpListening()
        {
            juce::StreamingSocket probe;
            return probe.connect ("127.0.0.1", mcpPort, 500);
        }
    };
}

using namespace remote_program_tests;

TEST_F (AppRemoteProgram, TheCrashingHeadAndDatagramLeaveItRunningAndAnswering)
{
    // A project whose engine stores OSC on, on a free port.
    const auto project = folderInHome ("Song");
    const int oscPort = qtest::freeUdpPort();
    ASSERT_GT (oscPort, 0);
    {
        DawComponent w (project);
        ASSERT_TRUE (qtest::pumpUntil ([&w] { return w.armed; }, 10000));
        const auto reply = w.invokeCommand (dawcmd::idForKey ("osc.set"),
                                            juce::JSON::parse (R"({"enabled":true,"port":)" + juce::String (oscPort) + "}"));
        ASSERT_TRUE ((bool) reply.getProperty ("ok", false)) << juce::JSON::toString (reply);
        ASSERT_TRUE (w.saveSession());
        w.getEngine().getPropertyStorage().getPropertiesFile().saveIfNeeded();
        qtest::pumpUntil ([&w] { return ! w.runThread.isThreadRunning(); }, 20000);
    }

    qtest::ChildRun app;
    startWithoutBrain (app, project, { { "QUORVEL_UI_TREE_FILE", treeFile.getFullPathName().toStdString() },
                                       { "QUORVEL_MCP_PORT", std::to_string (mcpPort) } });
    const auto main = qtest::x11::waitForWindow ("Song");
    ASSERT_NE (main, 0) << app.outputSoFar();

    // OSC answers an ordinary message: an unknown command is named in the status line.
    ASSERT_TRUE (sendDatagram (oscPort, oscCommand ("zz.before")));
    ASSERT_TRUE (waitForStatus ("OSC: unknown command zz.before")) << statusLine (treeFile) << app.outputSoFar();

    // Remote MCP switched on in Preferences ▸ Control Surfaces: its "Enabled" is the page's
    // second (the first is OSC's).
    qtest::x11::keyInWindow (main, "ctrl+comma");
    const auto prefs = qtest::x11::waitForWindow ("^Preferences$");
    ASSERT_NE (prefs, 0) << app.outputSoFar();
    const auto bounds = qtest::x11::windowBounds (prefs);
    qtest::x11::click (bounds.getX() + 6 + 68, bounds.getY() + 10 + 30 * 2 + 15);

    std::optional<Shown> mcpSwitch;
    ASSERT_TRUE (qtest::sleepUntil ([&]
    {
        std::vector<Shown> toggles;
        for (auto& s : readShown (treeFile))
            if (s.kind.endsWith ("ToggleButton") && s.title == "Enabled" && bounds.contains (s.bounds.getCentre()))
                toggles.push_back (s);
        std::sort (toggles.begin(), toggles.end(), [] (const Shown& a, const Shown& b) { return a.bounds.getY() < b.bounds.getY(); });
        if (toggles.size() < 2 || ! toggles[0].state.contains ("on"))
            return false;
        mcpSwitch = toggles[1];
        return true;
    }, kWaitMs)) << "the Control Surfaces page never showed OSC's and remote MCP's switches";

    // The status line says when the switch took: on, or the port taken meanwhile by another
    // program (then the test cannot go on, and says so).
    qtest::x11::click (mcpSwitch->bounds.getCentreX(), mcpSwitch->bounds.getCentreY());
    juce::String said;
    ASSERT_TRUE (qtest::sleepUntil ([&]
    {
        said = statusLine (treeFile);
        return said.startsWith ("Remote MCP is on") || said.startsWith ("Remote MCP: could not listen");
    }, kWaitMs)) << "remote MCP never said it was on; status line: " << said << app.outputSoFar();
    if (said.startsWith ("Remote MCP: could not listen"))
        GTEST_SKIP() << "another program took 127.0.0.1:" << mcpPort << " meanwhile: " << said;
    ASSERT_TRUE (mcpListening());

    // The 5-byte head: the connection is closed without an answer, and the program runs on.
    {
        mcptest::RawClient client (mcpPort);
        ASSERT_TRUE (client.connected);
        client.send (std::string ("\xa0\r\n\r\n", 5));
        EXPECT_EQ (client.readAll(), "");
        EXPECT_TRUE (client.closedByPeer);
    }
    EXPECT_TRUE (app.isRunning()) << app.outputSoFar();

    // The 4-byte datagram is dropped; the next ordinary message is taken.
    ASSERT_TRUE (sendDatagram (oscPort, std::string ("/\xaf\0\0", 4)));
    ASSERT_TRUE (sendDatagram (oscPort, oscCommand ("zz.after")));
    EXPECT_TRUE (waitForStatus ("OSC: unknown command zz.after")) << statusLine (treeFile) << app.outputSoFar();
    EXPECT_TRUE (app.isRunning()) << app.outputSoFar();

    // An ordinary MCP request is answered: the discovery document names the server.
    {
        mcptest::RawClient client (mcpPort);
        ASSERT_TRUE (client.connected);
        client.send (mcptest::request ("GET", "/.well-known/oauth-authorization-server", {}, {}, "127.0.0.1:" + std::to_string (mcpPort)));
        const auto reply = mcptest::parse (client.readAll());
        EXPECT_EQ (reply.status, 200) << reply.raw;
        EXPECT_EQ (reply.json()["issuer"].toString(), "http://127.0.0.1:" + juce::String (mcpPort));
    }
    EXPECT_TRUE (app.isRunning()) << app.outputSoFar();

    EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
    app.signal (SIGTERM);
    EXPECT_FALSE (app.wait (30000).timedOut);
}
