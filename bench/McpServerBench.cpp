// The MCP server's cost per request over a real loopback connection, against a bare
// answering loop on a JUCE socket that reads the request head and writes the same bytes;
// and the time of a token refresh, which writes the OAuth file.
#include "bench/Compare.h"
#include "bench/McpBenchHttp.h"
#include "daw/remote/McpServer.h"
#include "tests/support/TempHome.h"

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <thread>
#include <vector>

namespace
{
    using mcpbench::bodyOf;
    using mcpbench::post;
    using mcpbench::roundTrip;

    /** The peer: accepts, reads the head (and a body of the stated length), writes the
        canned answer and closes. */
    class BareLoop : public juce::Thread
    {
    public:
        BareLoop() : juce::Thread ("bench bare loop") {}
        ~BareLoop() override
        {
            listener.close();
            stopThread (2000);
        }

        int start()
        {
            listener.createListener (0, "127.0.0.1");
            startThread();
            return listener.getBoundPort();
        }

        std::string answer;

        void run() override
        {
            while (! threadShouldExit())
            {
                std::unique_ptr<juce::StreamingSocket> c (listener.waitForNextConnection());
                if (c == nullptr || threadShouldExit())
                    return;
                std::string buffer;
                char piece[8192];
                size_t headEnd;
                while ((headEnd = buffer.find ("\r\n\r\n")) == std::string::npos)
                {
                    auto got = ::recv (c->getRawSocketHandle(), piece, sizeof (piece), 0);
                    if (got <= 0)
                        break;
                    buffer.append (piece, (size_t) got);
                }
                auto lengthAt = buffer.find ("Content-Length: ");
                size_t length = lengthAt == std::string::npos ? 0 : (size_t) std::atol (buffer.c_str() + lengthAt + 16);
                while (headEnd != std::string::npos && buffer.size() < headEnd + 4 + length)
                {
                    auto got = ::recv (c->getRawSocketHandle(), piece, sizeof (piece), 0);
                    if (got <= 0)
                        break;
                    buffer.append (piece, (size_t) got);
                }
                c->write (answer.data(), (int) answer.size());
            }
        }

    private:
        juce::StreamingSocket listener;
    };

    struct Bench
    {
        qtest::ScopedTempHome home;
        std::unique_ptr<mcpbridge::Server> server;
        BareLoop bareDiscovery, bareCall;
        int port = -1, discoveryPeer = -1, callPeer = -1;
        std::string token, refresh, clientId;
        std::string serverBytes, peerBytes;

        std::string discoveryRequest() const
        {
            return "GET /.well-known/oauth-authorization-server HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        }

        std::string callRequest() const
        {
            return post ("/mcp", R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "echo", "arguments": {"text": "hello"}}})",
                         "Authorization: Bearer " + token + "\r\nContent-Type: application/json\r\n");
        }

        Bench()
        {
            mcpbridge::Handlers h;
            h.callTool = [] (const juce::String&, const juce::var& arguments, const mcpbridge::CancelFlag&)
            { return mcpbridge::toolResult (juce::JSON::toString (arguments, true), false); };
            server = std::make_unique<mcpbridge::Server> (h);
            server->setOnAsk ([] (const mcpauth::Ask& a) { mcpauth::store().answerAsk (a.id, true); });
            server->start (0);
            port = server->getPort();

            auto reg = juce::JSON::parse (juce::String (bodyOf (roundTrip (port, post ("/oauth/register",
                R"({"client_name": "bench", "redirect_uris": ["http://localhost:8090/callback"]})", {})))));
            clientId = reg["client_id"].toString().toStdString();
            std::string verifier (50, 'v');
            auto d = mcpauth::sha256 (juce::String (verifier));
            auto challenge = mcpauth::base64Url (d.data(), d.size()).toStdString();
            auto page = roundTrip (port, "GET /oauth/authorize?response_type=code&client_id=" + clientId
                                        + "&redirect_uri=http%3A%2F%2Flocalhost%3A8090%2Fcallback&code_challenge=" + challenge
                                        + "&code_challenge_method=S256 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            auto askAt = page.find ("ask=");
            auto ask = page.substr (askAt + 4, 32);
            auto done = roundTrip (port, "GET /oauth/authorize?ask=" + ask + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            auto code = done.substr (done.find ("code=") + 5, 48);
            auto tokens = juce::JSON::parse (juce::String (bodyOf (roundTrip (port, post ("/oauth/token",
                "grant_type=authorization_code&client_id=" + clientId + "&code=" + code + "&code_verifier=" + verifier, {})))));
            token = tokens["access_token"].toString().toStdString();
            refresh = tokens["refresh_token"].toString().toStdString();

            bareDiscovery.answer = roundTrip (port, discoveryRequest());
            bareCall.answer = roundTrip (port, callRequest());
            discoveryPeer = bareDiscovery.start();
            callPeer = bareCall.start();
        }

        double refreshMs()
        {
            return benchcmp::medianMs ([this]
            {
                auto answer = juce::JSON::parse (juce::String (bodyOf (roundTrip (port, post ("/oauth/token",
                    "grant_type=refresh_token&client_id=" + clientId + "&refresh_token=" + refresh, {})))));
                refresh = answer["refresh_token"].toString().toStdString();
            }, 20);
        }
    };

    Bench& bench()
    {
        static Bench b;
        return b;
    }

    benchcmp::Comparison requestComparison (const char* name, bool call)
    {
        benchcmp::Comparison c;
        c.name = name;
        c.repeats = 200;
        c.quorvel = [call]
        {
            auto& b = bench();
            b.serverBytes = roundTrip (b.port, call ? b.callRequest() : b.discoveryRequest());
        };
        c.peer = [call]
        {
            auto& b = bench();
            b.peerBytes = roundTrip (call ? b.callPeer : b.discoveryPeer, call ? b.callRequest() : b.discoveryRequest());
        };
        c.sameResult = []
        {
            auto& b = bench();
            if (b.serverBytes.empty() || b.serverBytes != b.peerBytes)
                return benchcmp::SameResult().differ ("the server and the bare loop answered different bytes");
            return benchcmp::SameResult::agree().figure ("answer_bytes", (double) b.serverBytes.size());
        };
        if (call)
            c.figures = [] (double, double) { std::printf ("mcp_token_refresh_ms %.3f\n", bench().refreshMs()); };
        return c;
    }

    /** Forty connections without a token, each sending one byte a second (half a head, half
        a body after a whole head) and opened again when the server cuts them off; while it is
        not active it holds none. */
    class SlowCrowd : public juce::Thread
    {
    public:
        SlowCrowd() : juce::Thread ("bench slow crowd") {}
        ~SlowCrowd() override  { stopThread (5000); }

        std::atomic<bool> active { false };
        std::atomic<int> open { 0 };
        int port = -1;

        void run() override
        {
            std::vector<std::unique_ptr<juce::StreamingSocket>> sockets;
            auto lastByte = juce::Time::getMillisecondCounterHiRes();

            while (! threadShouldExit())
            {
                if (! active.load())
                {
                    sockets.clear();
                    open = 0;
                    wait (5);
                    continue;
                }

                for (size_t i = 0; i < 40; ++i)
                {
                    if (sockets.size() <= i)
                        sockets.emplace_back();
                    // Every other one sends a head, the rest nothing at all.
                    static const std::string head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5000\r\n\r\n";
                    mcpbench::keepConnection (sockets[i], port, i % 2 == 1 ? head : std::string());
                }

                if (juce::Time::getMillisecondCounterHiRes() - lastByte >= 1000.0)
                {
                    lastByte = juce::Time::getMillisecondCounterHiRes();
                    for (auto& s : sockets)
                        if (s != nullptr)
                            ::send (s->getRawSocketHandle(), "x", 1, MSG_NOSIGNAL);
                }

                int count = 0;
                for (auto& s : sockets)
                    count += s != nullptr ? 1 : 0;
                open = count;
                wait (20);
            }
        }
    };

    std::string listRequest()
    {
        return post ("/mcp", R"({"jsonrpc": "2.0", "id": 1, "method": "tools/list"})",
                     "Authorization: Bearer " + bench().token + "\r\nContent-Type: application/json\r\n");
    }

    SlowCrowd& slowCrowd()
    {
        static SlowCrowd crowd;
        return crowd;
    }

    bool waitFor (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 2000 && ! condition(); ++i)
            juce::Thread::sleep (5);
        return condition();
    }

    benchcmp::Comparison slowCrowdComparison()
    {
        benchcmp::Comparison c;
        c.name = "mcp_tools_list_with_40_slow_clients_vs_alone";
        c.repeats = 9;
        c.setUp = []
        {
            auto& crowd = slowCrowd();
            crowd.port = bench().port;
            crowd.startThread();
        };
        c.tearDown = [] { slowCrowd().stopThread (5000); };
        // The untimed runs: one call among the crowd, one alone.
        c.quorvel = []
        {
            auto& crowd = slowCrowd();
            crowd.active = true;
            waitFor ([&crowd] { return crowd.open.load() == 40 && bench().server->connectionsInHand() >= 32; });
            bench().serverBytes = roundTrip (bench().port, listRequest());
        };
        c.peer = []
        {
            slowCrowd().active = false;
            waitFor ([] { return slowCrowd().open.load() == 0 && bench().server->connectionsInHand() == 0; });
            bench().peerBytes = roundTrip (bench().port, listRequest());
        };
        c.sameResult = []
        {
            auto& b = bench();
            if (b.serverBytes.empty() || bodyOf (b.serverBytes) != bodyOf (b.peerBytes)
                || b.serverBytes.rfind ("HTTP/1.1 200", 0) != 0)
                return benchcmp::SameResult().differ ("tools/list answered differently with the slow clients");
            return benchcmp::SameResult::agree().figure ("answer_bytes", (double) b.serverBytes.size());
        };
        // Each turn: five calls while forty slow clients press on the server, then five alone.
        c.turnsInSlices = []
        {
            auto& crowd = slowCrowd();
            auto timedCalls = []
            {
                std::vector<double> times;
                for (int i = 0; i < 5; ++i)
                {
                    const auto started = juce::Time::getMillisecondCounterHiRes();
                    roundTrip (bench().port, listRequest());
                    times.push_back (juce::Time::getMillisecondCounterHiRes() - started);
                }
                std::sort (times.begin(), times.end());
                return times[times.size() / 2];
            };

            crowd.active = true;
            waitFor ([&crowd] { return crowd.open.load() == 40 && bench().server->connectionsInHand() >= 32; });
            const auto crowded = timedCalls();

            crowd.active = false;
            waitFor ([&crowd] { return crowd.open.load() == 0 && bench().server->connectionsInHand() == 0; });
            const auto alone = timedCalls();
            return std::make_pair (crowded, alone);
        };
        c.figures = [] (double, double) { std::printf ("mcp_slow_clients_refused %d\n", bench().server->refusedConnections()); };
        return c;
    }

    const bool registeredSlowCrowd = benchcmp::add (slowCrowdComparison());
    const bool registeredDiscovery = benchcmp::add (requestComparison ("mcp_discovery_vs_bare_socket_loop", false));
    const bool registeredCall = benchcmp::add (requestComparison ("mcp_tools_call_vs_bare_socket_loop", true));
}
