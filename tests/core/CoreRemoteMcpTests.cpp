// Remote control over MCP on a headless session: the switch serves the session on a loopback
// port and stops it, a host that holds the session off keeps the switch on but serves nothing,
// a taken port leaves the switch off with a warning (and, back in front, is said while the
// switch stays on), the port is the program's own unless
// QUORVEL_MCP_PORT names another, a connecting chat application is asked
// through the host's yes or no and the answer reaches its own question, and revoke signs every
// application out.
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FreePorts.h"
#include "tests/support/McpFixture.h"
#include "tests/support/StandInRecord.h"

#include "daw/core/RemoteMcp.h"
#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpServer.h"
#include "daw/remote/McpTunnel.h"

namespace core_remote_mcp_tests
{
    /** A host that says when it holds the remote off and keeps the questions' ids. */
    struct RemoteHost : qtest::KeepingHost
    {
        // Tests change this between calls. The remote notices it at its next start or resume, not
        // at the moment it changes.
        bool heldOff = false;
        juce::StringArray askIds;

        bool remoteHeldOff() const override                       { return heldOff; }
        // Noting the id and returning false leaves the question to the host's ordinary yes or no,
        // so each connecting app adds one entry to askIds and one to questions.
        bool remoteAccessAsk (const mcpauth::Ask& question) override { askIds.add (question.id); return false; }
    };

    // The switch and the store of allowed apps are shared by the whole process, not owned by a
    // session. Both are therefore reset before and after each test, or one test's state would
    // reach the next.
    class CoreRemoteMcp : public qtest::SessionTestWith<RemoteHost>
    {
    protected:
        void SetUp() override
        {
            // The session has to exist first, because remote() reaches into it.
            qtest::SessionTestWith<RemoteHost>::SetUp();
            mcpauth::store().reloadForTests();
            dawcore::RemoteMcp::wanted = false;
            // A free port: the program's own may be held by another program.
            remote().port = 0;
        }

        void TearDown() override
        {
            // The server is stopped while its session still exists; the base class takes the
            // session down last.
            remote().set (false);
            dawcore::RemoteMcp::wanted = false;
            mcpauth::store().reloadForTests();
            qtest::SessionTestWith<RemoteHost>::TearDown();
        }

        dawcore::RemoteMcp& remote()  { return session->remoteMcp(); }
        // The port actually bound, which differs from the requested one when that is 0. Without a
        // server the answer is 0.
        int port()                     { return remote().server != nullptr ? remote().server->getPort() : 0; }

        // Each call opens its own connection, sends one request and reads the whole reply. A
        // failed connection is recorded, but the helper goes on.
        mcptest::Reply exchange (const std::string& bytes)
        {
            mcptest::RawClient client (port());
            EXPECT_TRUE (client.connected);
            client.send (bytes);
            return mcptest::parse (client.readAll (10000));
        }

        // Carries the port being served, so it is only meaningful once the server runs.
        std::string hostHeader()  { return "127.0.0.1:" + std::to_string (port()); }

        /** Registers a chat application over HTTP; answers its registration. */
        juce::var registerApp (const std::string& name)
        {
            // The name goes into the JSON unescaped, so it must hold no quotes or backslashes. The
            // redirect address has to match the one sent later by authorize.
            const std::string body = R"({"client_name": ")" + name
                                     + R"(", "redirect_uris": ["http://localhost:8090/callback"], "token_endpoint_auth_method": "none"})";
            const auto reply = exchange (mcptest::request ("POST", "/oauth/register", body, "Content-Type: application/json\r\n", hostHeader()));
            EXPECT_EQ (reply.status, 201) << reply.raw;
            return reply.json();
        }

        /** The app's authorize step: the page comes at once, the question reaches the host. */
        void authorize (const juce::var& app)
        {
            // The verifier has 43 characters, the shortest length PKCE accepts. Only its SHA-256
            // digest is sent, and the verifier is then dropped because no test trades a code for a
            // token.
            const std::string verifier (43, 'v');
            const auto digest = mcpauth::sha256 (juce::String (verifier));
            const auto target = "/oauth/authorize?response_type=code&client_id=" + app["client_id"].toString().toStdString()
                                + "&redirect_uri=" + mcpauth::percentEncode ("http://localhost:8090/callback").toStdString()
                                + "&code_challenge=" + mcpauth::base64Url (digest.data(), digest.size()).toStdString()
                                + "&code_challenge_method=S256&state=st1";
            // This call blocks the test's own thread, and the host is asked only when the test
            // later pumps the message loop. The page therefore has to arrive without waiting for
            // the user's answer.
            const auto page = exchange (mcptest::request ("GET", target, {}, {}, hostHeader()));
            EXPECT_EQ (page.status, 200) << page.raw;
        }
    };
}

using namespace core_remote_mcp_tests;

TEST_F (CoreRemoteMcp, TheSwitchServesTheSessionOnALoopbackPortAndOffStopsIt)
{
    EXPECT_FALSE (remote().serving());
    EXPECT_EQ (remote().localUrl(), "");

    ASSERT_TRUE (remote().set (true));
    EXPECT_TRUE (dawcore::RemoteMcp::wanted.load());
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("Remote MCP is on \xe2\x80\x94 its address is in Preferences \xe2\x96\xb8 Control Surfaces. "
                                                   "A chat app that connects must be allowed here, in Quorvel")))
        << host.statusText();
    ASSERT_TRUE (remote().serving());
    ASSERT_GT (port(), 0);
    EXPECT_EQ (remote().localUrl(), "http://127.0.0.1:" + juce::String (port()) + "/mcp");
    // A completed registration shows that the server handles requests, not just that a port is
    // open.
    registerApp ("Test Chat");

    // Keeps hold of this run's stop flag, so it can still be read after the server is gone.
    const auto run = remote().off;
    ASSERT_NE (run, nullptr);
    EXPECT_FALSE (run->load());

    ASSERT_TRUE (remote().set (false));
    EXPECT_EQ (host.lines[host.lines.size() - 1], "Remote MCP is off");
    EXPECT_FALSE (dawcore::RemoteMcp::wanted.load());
    EXPECT_FALSE (remote().serving());
    EXPECT_EQ (remote().localUrl(), "");
    EXPECT_EQ (remote().publicUrl(), "");
    EXPECT_TRUE (run->load()) << "calls still waiting on the run give up";
}

TEST_F (CoreRemoteMcp, AHostThatHoldsTheSessionOffKeepsTheSwitchOnButServesNothingUntilItLetsGo)
{
    host.heldOff = true;
    // Being held off is not a failure: set still answers true and the switch is remembered as on.
    ASSERT_TRUE (remote().set (true));
    EXPECT_TRUE (dawcore::RemoteMcp::wanted.load());
    EXPECT_FALSE (remote().serving());

    host.heldOff = false;
    // Clearing the host's flag starts nothing by itself; the remote has to be started again.
    ASSERT_TRUE (remote().start());
    EXPECT_TRUE (remote().serving());

    // Held off again: the next start lets the port go.
    host.heldOff = true;
    ASSERT_TRUE (remote().start());
    EXPECT_FALSE (remote().serving());
    EXPECT_TRUE (dawcore::RemoteMcp::wanted.load());
}

TEST_F (CoreRemoteMcp, ATakenPortLeavesTheSwitchOffAndIsSaidAsAWarning)
{
    // Listens on a port picked by the system and keeps it until the test ends, so the remote's
    // attempt on the same port must fail.
    juce::StreamingSocket holder;
    ASSERT_TRUE (holder.createListener (0, "127.0.0.1"));
    const int taken = holder.getBoundPort();
    ASSERT_GT (taken, 0);
    remote().port = taken;

    // When turning on fails, the switch goes back to off. A failed resume, tested next, leaves it
    // on.
    remote().flip (true);
    EXPECT_TRUE (host.saw ("Remote MCP: could not listen on port " + juce::String (taken) + " (in use)")) << host.statusText();
    EXPECT_FALSE (dawcore::RemoteMcp::wanted.load());
    EXPECT_FALSE (remote().serving());
}

TEST_F (CoreRemoteMcp, BackInFrontItServesAgainOrSaysThePortWasTakenMeanwhile)
{
    // Off: nothing to serve, nothing said.
    EXPECT_TRUE (remote().resume());
    EXPECT_FALSE (remote().serving());
    EXPECT_EQ (host.lines.size(), 0) << host.statusText();

    // On, then held off (a window behind) while another program takes the port.
    juce::StreamingSocket holder;
    ASSERT_TRUE (holder.createListener (0, "127.0.0.1"));
    const int taken = holder.getBoundPort();
    ASSERT_GT (taken, 0);
    // The switch is set directly, not through set, so no server is started and no line is shown
    // before the port is taken.
    dawcore::RemoteMcp::wanted = true;
    host.heldOff = true;
    ASSERT_TRUE (remote().start());
    // Only now does the remote point at the taken port. The start above was held off and did not
    // try to listen.
    remote().port = taken;
    host.heldOff = false;

    EXPECT_FALSE (remote().resume());
    EXPECT_TRUE (host.saw ("Remote MCP: could not listen on port " + juce::String (taken) + " (in use) - it is off for now"))
        << host.statusText();
    EXPECT_TRUE (dawcore::RemoteMcp::wanted.load()) << "the switch stays on";
    EXPECT_FALSE (remote().serving());

    // The port free again: the next time in front it serves.
    holder.close();
    // The switch stayed on and the port number was kept, so resume alone brings the server back on
    // the same port.
    EXPECT_TRUE (remote().resume());
    EXPECT_TRUE (remote().serving());
    EXPECT_EQ (remote().server->getPort(), taken);
}

TEST_F (CoreRemoteMcp, AConnectingAppIsAskedThroughTheHostAndTheAnswerGoesToItsOwnQuestion)
{
    ASSERT_TRUE (remote().set (true));

    struct Case { bool yes; const char* address; };
    // Each answer is paired with the start of the query the app gets back. A refusal is returned
    // to the app as well, as an error instead of a code.
    const Case cases[] = { { true, "code=" }, { false, "error=access_denied" } };
    int asked = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        // The answer is queued before the app connects, so it is ready when the question reaches
        // the host.
        host.answers.push_back (c.yes);
        authorize (registerApp ("Test Chat"));
        ++asked;
        // The question arrives through the message loop, so the loop has to turn. Waiting for
        // exactly this count also shows that each authorize step asks once.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return host.questions.size() == asked; }, 10000));
        // The checks below index with asked - 1, so a missing id must end the test here.
        ASSERT_EQ (host.askIds.size(), asked);
        EXPECT_TRUE (host.questions[asked - 1].startsWith (juce::String::fromUTF8 ("Allow \xe2\x80\x9cTest Chat\xe2\x80\x9d to operate Quorvel?\n\n"
                                                                                   "It will return to: ")))
            << host.questions[asked - 1];

        const auto id = host.askIds[asked - 1];
        EXPECT_FALSE (dawcore::RemoteMcp::stillAsks (id)) << "the host's answer reached the question";
        // Starts as false, so a true afterwards can only come from the store recognising the id.
        bool known = false;
        const auto address = mcpauth::store().pollAsk (id, known);
        EXPECT_TRUE (known);
        EXPECT_TRUE (address.startsWith ("http://localhost:8090/callback?" + juce::String (c.address))) << address;
    }
}

TEST_F (CoreRemoteMcp, RevokeSignsEveryAppOutAndSaysSo)
{
    ASSERT_TRUE (remote().set (true));
    registerApp ("Test Chat");
    // Reads the store's file from disk, which shows that the registration was saved and not only
    // held in memory.
    ASSERT_EQ (juce::JSON::parse (mcpauth::Store::file())["clients"].size(), 1);

    remote().revoke();
    EXPECT_EQ (host.lines[host.lines.size() - 1], "Remote MCP: every chat app's access is revoked - each one must be allowed again");
    // The app was registered but never allowed, and it is removed too: revoking clears
    // registrations as well as granted access.
    EXPECT_EQ (juce::JSON::parse (mcpauth::Store::file())["clients"].size(), 0);
    EXPECT_TRUE (remote().serving()) << "the server keeps listening";
}

TEST_F (CoreRemoteMcp, TheAddressesAndTheTunnelsNoteFollowTheServerAndTheTunnelsState)
{
    struct Url { bool serving; int state; const char* address; const char* url; };
    // An address is given only when the server runs, the tunnel is online and its address is not
    // empty. Each of the last three rows breaks one of these conditions.
    const Url urls[] = {
        { true, mcptunnel::online, "https://abc.share.zrok.io", "https://abc.share.zrok.io/mcp" },
        { false, mcptunnel::online, "https://abc.share.zrok.io", "" },
        { true, mcptunnel::starting, "https://abc.share.zrok.io", "" },
        { true, mcptunnel::online, "", "" },
    };

    // The state is passed in as arguments, so no tunnel has to run for these checks.
    for (const auto& u : urls)
        EXPECT_EQ (dawcore::RemoteMcp::publicUrlFor (u.serving, u.state, u.address), u.url) << u.serving << " " << u.state;

    EXPECT_EQ (dawcore::RemoteMcp::tunnelNoteFor (mcptunnel::failed, "no route"), "zrok could not put it online: no route");
    EXPECT_EQ (dawcore::RemoteMcp::tunnelNoteFor (mcptunnel::online, {}), "");
    EXPECT_EQ (dawcore::RemoteMcp::tunnelNoteFor (mcptunnel::starting, {}), "Putting it online with zrok...");
}

TEST_F (CoreRemoteMcp, ThePortIsTheProgramsOwnUnlessTheEnvironmentNamesAnother)
{
    struct Case { const char* value; int port; };
    // Ports from 1024 to 65535 are taken, with surrounding spaces ignored; everything else falls
    // back to 47615. "-5000" and "5000x" must not be read as 5000, which would be in range.
    const Case cases[] = {
        { "", 47615 },
        { "50123", 50123 },
        { " 50124 ", 50124 },
        { "1024", 1024 },
        { "65535", 65535 },
        { "1023", 47615 },
        { "65536", 47615 },
        { "0", 47615 },
        { "-5000", 47615 },
        { "5000x", 47615 },
        { "4294967297", 47615 },
        { "port", 47615 },
    };

    for (const auto& c : cases)
    {
        qtest::ScopedEnv named ("QUORVEL_MCP_PORT", c.value);
        EXPECT_EQ (dawcore::RemoteMcp::configuredPort(), c.port) << "\"" << c.value << "\"";
        // The port is read from the environment when the object is made. The fixture's own remote
        // existed before this variable was set, so a new one is needed.
        const dawcore::RemoteMcp made (*session);
        EXPECT_EQ (made.port, c.port) << "a session's remote control made under \"" << c.value << "\"";
    }

    // The port served is the one named, said in the address.
    const int free = qtest::freeTcpPort();
    ASSERT_GT (free, 0);
    qtest::ScopedEnv named ("QUORVEL_MCP_PORT", juce::String (free));
    // A second remote control on the same session. The session's own one is not serving in this
    // test, so the two do not compete.
    dawcore::RemoteMcp made (*session);
    dawcore::RemoteMcp::wanted = true;
    ASSERT_TRUE (made.start());
    EXPECT_EQ (made.server->getPort(), free);
    EXPECT_EQ (made.localUrl(), "http://127.0.0.1:" + juce::String (free) + "/mcp");
    // TearDown stops only the session's own remote, so this one has to be stopped here.
    made.stop (true);
}
