// The MCP server under load from clients that never finish their requests, over real
// loopback connections: slow sockets without a token beside a real client, and a burst of
// connections that each get an HTTP answer.
#include "tests/support/McpFixture.h"

using namespace mcptest;

namespace
{
    using DawMcpSlowClients = McpServerTest;

    /** Forty connections without a token that each send one byte a second: half dribble a
        head, half a body after a whole head. One that the server cuts off is replaced, so the
        pressure stays; every cut-off is checked for its HTTP answer. */
    class SlowClientsCrowd
    {
    public:
        SlowClientsCrowd (int port, int count) : serverPort (port)
        {
            for (int i = 0; i < count; ++i)
                sockets.push_back (open (i));
            runner = std::thread ([this] { run(); });
        }

        ~SlowClientsCrowd()
        {
            done = true;
            runner.join();
        }

        std::atomic<int> answered { 0 }, unanswered { 0 }, connected { 0 };

    private:
        struct Slow
        {
            std::unique_ptr<RawClient> client;
            std::string received;
        };

        Slow open (int i)
        {
            Slow s;
            s.client = std::make_unique<RawClient> (serverPort);
            if (s.client->connected)
                ++connected;
            if (i % 2 == 1)
                s.client->send ("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 5000\r\n\r\n");
            return s;
        }

        void run()
        {
            while (! done.load())
            {
                for (size_t i = 0; i < sockets.size(); ++i)
                {
                    auto& s = sockets[i];
                    auto fd = s.client->socket.getRawSocketHandle();
                    bool closed = false;
                    for (;;)
                    {
                        pollfd p { fd, POLLIN, 0 };
                        if (::poll (&p, 1, 0) <= 0)
                            break;
                        char buffer[4096];
                        auto got = ::recv (fd, buffer, sizeof (buffer), 0);
                        if (got <= 0)
                        {
                            closed = true;
                            break;
                        }
                        s.received.append (buffer, (size_t) got);
                    }

                    if (closed)
                    {
                        auto status = parse (s.received).status;
                        ++(status == 408 || status == 503 ? answered : unanswered);
                        s = open ((int) i);
                        continue;
                    }

                    ::send (fd, (i % 2 == 1) ? "{" : "G", 1, MSG_NOSIGNAL);
                }

                for (int tick = 0; tick < 20 && ! done.load(); ++tick)
                    std::this_thread::sleep_for (50ms);   // the crowd's pace: one byte a second
            }
        }

        int serverPort;
        std::vector<Slow> sockets;
        std::atomic<bool> done { false };
        std::thread runner;
    };
}

TEST_F (DawMcpSlowClients, FortySlowSocketsWithoutATokenDoNotDelayARealClient)
{
    auto tokens = signIn();

    SlowClientsCrowd crowd (port, 40);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return crowd.connected.load() >= 40 && server->connectionsInHand() >= 32; }, 10000));

    const std::string list = R"({"jsonrpc": "2.0", "id": 1, "method": "tools/list"})";
    double slowest = 0.0;
    for (int call = 0; call < 20; ++call)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto r = rpc (tokens, list);
        const auto took = juce::Time::getMillisecondCounterHiRes() - started;
        slowest = std::max (slowest, took);
        ASSERT_EQ (r.status, 200) << "call " << call << "\n" << r.raw;
        EXPECT_EQ (r.json()["result"]["tools"].size(), 3) << r.body;
        EXPECT_LT (took, 1000.0) << "call " << call;
    }

    // The crowd was being cut off all along, each one with its answer.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return crowd.answered.load() >= 1; }, 15000));
    EXPECT_EQ (crowd.unanswered.load(), 0);
    RecordProperty ("slowest_call_ms", juce::String (slowest, 1).toStdString());
}

TEST_F (DawMcpSlowClients, EveryConnectionOfABurstGetsAnHttpAnswer)
{
    std::vector<std::unique_ptr<RawClient>> burst;
    for (int i = 0; i < 200; ++i)
    {
        burst.push_back (std::make_unique<RawClient> (port));
        ASSERT_TRUE (burst.back()->connected) << i;
    }
    for (auto& c : burst)
        c->send (request ("GET", "/.well-known/oauth-authorization-server", {}, {}, host()));

    int ok = 0, busy = 0;
    for (size_t i = 0; i < burst.size(); ++i)
    {
        auto r = parse (burst[i]->readAll (15000));
        EXPECT_TRUE (burst[i]->closedByPeer) << i;
        if (r.status == 200)
            ++ok;
        else if (r.status == 503 && r.hasHeaderLine ("Retry-After: 1"))
            ++busy;
        else
            ADD_FAILURE() << "connection " << i << " got no 200 or 503: " << r.raw.substr (0, 200);
    }

    EXPECT_EQ (ok + busy, 200);
    EXPECT_GT (ok, 0);
    // And the server is free again.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return server->connectionsInHand() == 0; }, 10000));
    EXPECT_EQ (get ("/.well-known/oauth-authorization-server").status, 200);
}
