// Several apps on one server: none shuts out, logs out or talks over another. Through the
// real server with OAuth and PKCE: one app's 256 slow authenticated connections, its
// refreshes and a tokenless client's body of a million chunks while another app is served;
// the asks a single process can raise; and the protocol's small cases.
#include "tests/support/McpFixture.h"
#include "bench/McpBenchHttp.h"

#include <thread>

namespace
{
    using namespace mcptest;

    class DawMcpFairness : public McpServerTest
    {
    protected:
        /** A's calls every 300 ms for the time: how many were answered 200 within 2 s. */
        std::pair<int, int> callsAnsweredInTime (const juce::var& tokens, int forMs)
        {
            int calls = 0, inTime = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (forMs);

            while (std::chrono::steady_clock::now() < until)
            {
                const auto start = std::chrono::steady_clock::now();
                const auto r = [&]
                {
                    RawClient c (port);
                    c.send (request ("POST", "/mcp", R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"echo","arguments":{"n":1}}})",
                                     bearer (tokens) + "Content-Type: application/json\r\n", host()));
                    return parse (c.readAll (2500));
                }();
                const auto took = std::chrono::steady_clock::now() - start;
                ++calls;
                inTime += r.status == 200 && took <= std::chrono::seconds (2) ? 1 : 0;
                std::this_thread::sleep_until (start + std::chrono::milliseconds (300));
            }

            return { calls, inTime };
        }

        static std::string refreshBody (const juce::var& tokens)
        {
            return "grant_type=refresh_token&client_id=" + tokens["client_id"].toString().toStdString()
                   + "&refresh_token=" + tokens["refresh_token"].toString().toStdString();
        }
    };

    /** App B: 256 connections with its valid token, each sending a big body at about 5 KB/s,
        each opened again when the server answers it. */
    class SlowAuthenticatedApp
    {
    public:
        SlowAuthenticatedApp (int serverPort, std::string tokenHeader) : port (serverPort), bearerLine (std::move (tokenHeader))
        {
            worker = std::thread ([this] { run(); });
        }

        ~SlowAuthenticatedApp()
        {
            stop = true;
            worker.join();
        }

        std::atomic<int> busyWithBody { 0 }, answered { 0 }, held { 0 };

    private:
        void run()
        {
            std::vector<std::unique_ptr<juce::StreamingSocket>> sockets (256);
            const std::string piece (512, 'x');
            const auto head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n" + bearerLine
                              + "Content-Type: application/json\r\nContent-Length: 1000000\r\n\r\n";

            while (! stop.load())
            {
                int open = 0;
                for (auto& s : sockets)
                {
                    std::string said;
                    const bool stands = mcpbench::keepConnection (s, port, head, &said).stands;
                    if (said.rfind ("HTTP/1.1 503", 0) == 0 && said.find ("Retry-After: ") != std::string::npos
                        && said.find ("\"error\": \"busy\"") != std::string::npos)
                        ++busyWithBody;
                    answered += said.empty() ? 0 : 1;
                    if (! stands)
                        continue;
                    ::send (s->getRawSocketHandle(), piece.data(), piece.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                    ++open;
                }
                held = open;
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
            }
        }

        int port;
        std::string bearerLine;
        std::atomic<bool> stop { false };
        std::thread worker;
    };
}

TEST_F (DawMcpFairness, AnAppHolding256SlowConnectionsDoesNotShutAnotherAppOut)
{
    const auto a = signIn ("App A");
    const auto b = signIn ("App B");

    SlowAuthenticatedApp slow (port, bearer (b));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return slow.held.load() >= 200; }, 20000));

    const auto [calls, inTime] = callsAnsweredInTime (a, 20000);
    EXPECT_GE (calls, 40);
    EXPECT_GE (inTime * 100, calls * 95) << inTime << " of " << calls << " calls answered within 2 s";

    // B past its share is told so: 503 with a JSON body and Retry-After.
    EXPECT_GT (slow.busyWithBody.load(), 0) << slow.answered.load() << " answers to B";
}

TEST_F (DawMcpFairness, AnAppsRefreshesNeverLogAnotherAppOutAndBothStayListed)
{
    auto a = signIn ("App A");
    auto b = signIn ("App B");

    for (int i = 0; i < 45; ++i)
    {
        auto r = post ("/oauth/token", refreshBody (b), "Content-Type: application/x-www-form-urlencoded\r\n");
        ASSERT_EQ (r.status, 200) << i << " " << r.raw;
        auto next = r.json();
        next.getDynamicObject()->setProperty ("client_id", b["client_id"]);
        b = next;
    }

    const auto names = mcpauth::store().connectedNames();
    EXPECT_TRUE (names.contains ("App A")) << names.joinIntoString (", ").toStdString();
    EXPECT_TRUE (names.contains ("App B")) << names.joinIntoString (", ").toStdString();

    const auto refreshed = post ("/oauth/token", refreshBody (a), "Content-Type: application/x-www-form-urlencoded\r\n");
    EXPECT_EQ (refreshed.status, 200) << refreshed.raw;
    EXPECT_EQ (rpc (refreshed.json(), R"({"jsonrpc":"2.0","id":1,"method":"ping"})").status, 200);

    // An app whose grant went but whose access token still holds is still listed.
    {
        const std::lock_guard<std::mutex> hold (mcpauth::store().mutex);
        mcpauth::store().grants.clear();
    }
    EXPECT_TRUE (mcpauth::store().connectedNames().contains ("App A"));
}

TEST_F (DawMcpFairness, AMillionOneByteChunksNeitherStallTheServerNorGetThrough)
{
    const auto a = signIn ("App A");
    std::atomic<int> refusedStatus { 0 };
    std::atomic<bool> sent { false };

    std::thread chunker ([&]
    {
        RawClient c (port);
        c.send ("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\nContent-Type: application/json\r\n\r\n");
        std::string burst;
        for (int i = 0; i < 4096; ++i)
            burst += "1\r\nx\r\n";
        for (int i = 0; i < 1000000 / 4096 + 1; ++i)
            if (::send (c.socket.getRawSocketHandle(), burst.data(), burst.size(), MSG_NOSIGNAL) <= 0)
                break;
        sent = true;
        refusedStatus = parse (c.readAll (5000)).status;
    });

    const auto [calls, inTime] = callsAnsweredInTime (a, 4000);
    chunker.join();
    EXPECT_TRUE (sent.load());
    EXPECT_EQ (inTime, calls) << inTime << " of " << calls << " calls answered within 2 s";
    EXPECT_EQ (refusedStatus.load(), 413);

    // The walk through the chunks is linear: a million one-byte chunks parse at once when the
    // chunk limit is lifted, and the limit refuses them as it stands.
    std::string bytes = "POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 1000000; ++i)
        bytes += "1\r\nx\r\n";
    bytes += "0\r\n\r\n";

    mcpbridge::detail::RequestParse lifted;
    lifted.maxChunks = 2000000;
    std::string buffer;
    for (size_t at = 0; at < bytes.size() && lifted.progress == mcpbridge::detail::Progress::needMore; at += 8192)
    {
        buffer.append (bytes, at, std::min<size_t> (8192, bytes.size() - at));
        lifted.update (buffer);
    }
    ASSERT_EQ (lifted.progress, mcpbridge::detail::Progress::complete);
    EXPECT_EQ (lifted.request.body, juce::String::repeatedString ("x", 1000000));

    mcpbridge::detail::RequestParse capped;
    EXPECT_EQ (capped.update (bytes), mcpbridge::detail::Progress::failed);
    EXPECT_EQ (capped.request.errorStatus, 413);
}

TEST_F (DawMcpFairness, ChurnOfTokenlessConnectionsNeverEvictsAnAppsConnection)
{
    const auto a = signIn ("App A");
    std::atomic<bool> stop { false };

    // Tokenless clients open and drop connections without pause, each sending a head.
    std::vector<std::thread> churn;
    for (int t = 0; t < 3; ++t)
        churn.emplace_back ([&]
        {
            while (! stop.load())
            {
                std::vector<std::unique_ptr<RawClient>> held;
                for (int i = 0; i < 40 && ! stop.load(); ++i)
                {
                    held.push_back (std::make_unique<RawClient> (port));
                    held.back()->send ("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n");
                }
            }
        });

    const auto [calls, inTime] = callsAnsweredInTime (a, 6000);
    stop = true;
    for (auto& t : churn)
        t.join();

    EXPECT_EQ (inTime, calls) << inTime << " of " << calls << " calls answered within 2 s";
}

TEST_F (DawMcpFairness, OneProcessRaisesOnlyTheServersFewPromptsHoweverItRegisters)
{
    int opened = 0, refused = 0;

    for (int i = 0; i < 200; ++i)
    {
        const auto client = registerClient ("Pest " + std::to_string (i));
        const auto forged = "X-Forwarded-For: 198.51.100." + std::to_string (i % 250) + "\r\n";
        const auto page = get (authorizeQuery (client, verifierFor (i)), forged);

        if (page.status == 200)
        {
            ++opened;
            auto ask = nextAsk (2000);
            ASSERT_TRUE (ask.has_value());
            mcpauth::store().answerAsk (ask->id, false);
        }
        else
        {
            ++refused;
            EXPECT_EQ (page.status, 400);
        }
    }

    EXPECT_LE (opened, mcpauth::kAsksPerWindow);
    EXPECT_EQ (opened + refused, 200);

    // The window passes: a denied app is still not asked again at once, a new one is.
    clockMs += mcpauth::kAskWindowMs;
    const auto first = registerClient ("Pest 0");
    const auto again = get (authorizeQuery (first, verifierFor (1)));
    EXPECT_EQ (again.status, 400);
    EXPECT_NE (again.body.find ("said no to this app"), std::string::npos) << again.body;

    const auto fresh = registerClient ("Welcome app");
    EXPECT_EQ (get (authorizeQuery (fresh, verifierFor (2))).status, 200);
    ASSERT_TRUE (nextAsk().has_value());
}

TEST_F (DawMcpFairness, AfterRevokeTheSameAppIsNotPromptedAgainAtOnce)
{
    signIn ("Chat app");
    mcpauth::store().revokeAll();

    const auto again = registerClient ("Chat app");
    const auto page = get (authorizeQuery (again, verifierFor (3)));
    EXPECT_EQ (page.status, 400);
    EXPECT_NE (page.body.find ("was revoked in Quorvel a moment ago"), std::string::npos) << page.body;

    clockMs += mcpauth::kQuietAfterRevokeMs;
    EXPECT_EQ (get (authorizeQuery (again, verifierFor (3))).status, 200);
    EXPECT_TRUE (nextAsk().has_value());
}

TEST_F (DawMcpFairness, TheProtocolsSmallCasesGetTheirAnswers)
{
    const auto tokens = signIn();
    const std::string v2025 = "MCP-Protocol-Version: 2025-06-18\r\n";

    struct Case { const char* what; std::string body, headers; int status; const char* inBody; };
    const Case cases[] {
        { "a response of the client's own", R"({"jsonrpc":"2.0","id":4,"result":{}})", v2025, 202, "" },
        { "an error of the client's own", R"({"jsonrpc":"2.0","id":4,"error":{"code":-1,"message":"no"}})", v2025, 202, "" },
        { "a notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", v2025, 202, "" },
        { "a batch", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", v2025, 400, "batches are not supported" },
        { "an unknown protocol version", R"({"jsonrpc":"2.0","id":1,"method":"ping"})", "MCP-Protocol-Version: 1999-01-01\r\n", 400,
          "unsupported MCP-Protocol-Version: 1999-01-01" },
        { "a known protocol version", R"({"jsonrpc":"2.0","id":1,"method":"ping"})", v2025, 200, "\"result\": {}" },
        { "a batch of an older version", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", "MCP-Protocol-Version: 2025-03-26\r\n", 200,
          "[{\"jsonrpc\": \"2.0\", \"id\": 1, \"result\": {}}]" },
    };

    for (auto& c : cases)
    {
        const auto r = post ("/mcp", c.body, bearer (tokens) + "Content-Type: application/json\r\n" + c.headers);
        EXPECT_EQ (r.status, c.status) << c.what << ": " << r.raw;
        EXPECT_NE (r.body.find (c.inBody), std::string::npos) << c.what << ": " << r.body;
        if (c.status == 202)
            EXPECT_TRUE (r.body.empty()) << c.what;
    }
}
