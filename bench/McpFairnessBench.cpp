// The MCP server shared by several apps: one app's tools/list while another holds 256 slow
// authenticated connections, against the same call with the server to itself; and the
// reading of a chunked body of a million one-byte chunks, against the same body sent whole.
#include "bench/Compare.h"
#include "bench/McpBenchHttp.h"
#include "daw/remote/McpServer.h"
#include "tests/support/TempHome.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
    /** A signed-in app's access token, the prompt answered yes at once. */
    std::string signedIn (int port, const std::string& name)
    {
        auto reg = juce::JSON::parse (juce::String (mcpbench::bodyOf (mcpbench::roundTrip (port, mcpbench::post ("/oauth/register",
            R"({"client_name": ")" + name + R"(", "redirect_uris": ["http://localhost:8090/callback"]})", {})))));
        const auto clientId = reg["client_id"].toString().toStdString();
        const std::string verifier (50, 'w');
        auto d = mcpauth::sha256 (juce::String (verifier));
        const auto challenge = mcpauth::base64Url (d.data(), d.size()).toStdString();
        auto page = mcpbench::roundTrip (port, "GET /oauth/authorize?response_type=code&client_id=" + clientId
                                         + "&redirect_uri=http%3A%2F%2Flocalhost%3A8090%2Fcallback&code_challenge=" + challenge
                                         + "&code_challenge_method=S256 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const auto ask = page.substr (page.find ("ask=") + 4, 32);
        auto done = mcpbench::roundTrip (port, "GET /oauth/authorize?ask=" + ask + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const auto code = done.substr (done.find ("code=") + 5, 48);
        auto tokens = juce::JSON::parse (juce::String (mcpbench::bodyOf (mcpbench::roundTrip (port, mcpbench::post ("/oauth/token",
            "grant_type=authorization_code&client_id=" + clientId + "&code=" + code + "&code_verifier=" + verifier, {})))));
        return tokens["access_token"].toString().toStdString();
    }

    /** 256 connections with a valid token, each sending a large body at about 5 KB/s and
        opened again when the server answers it; while not active it holds none. */
    class SlowApp : public juce::Thread
    {
    public:
        SlowApp() : juce::Thread ("bench slow app") {}
        ~SlowApp() override  { stopThread (5000); }

        std::atomic<bool> active { false };
        std::atomic<int> attempts { 0 }, held { 0 };
        int port = -1;
        std::string token;

        void run() override
        {
            std::vector<std::unique_ptr<juce::StreamingSocket>> sockets (256);
            const std::string piece (512, 'x');
            const auto head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
                              + "\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n";

            while (! threadShouldExit())
            {
                if (! active.load())
                {
                    for (auto& s : sockets)
                        s.reset();
                    held = 0;
                    wait (5);
                    continue;
                }

                int open = 0;
                for (auto& s : sockets)
                {
                    const auto kept = mcpbench::keepConnection (s, port, head);
                    attempts += kept.opened ? 1 : 0;
                    if (! kept.stands)
                        continue;
                    ::send (s->getRawSocketHandle(), piece.data(), piece.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                    ++open;
                }
                held = open;
                wait (100);
            }
        }
    };

    struct FairBench
    {
        qtest::ScopedTempHome home;
        std::unique_ptr<mcpbridge::Server> server;
        SlowApp slow;
        int port = -1;
        std::string tokenA, crowdedAnswer, aloneAnswer;

        FairBench()
        {
            mcpbridge::Handlers h;
            h.listTools = [] (const mcpbridge::CancelFlag&)
            {
                return juce::JSON::parse (R"([{"name": "echo", "inputSchema": {"type": "object"}}])");
            };
            server = std::make_unique<mcpbridge::Server> (h);
            server->setOnAsk ([] (const mcpauth::Ask& a) { mcpauth::store().answerAsk (a.id, true); });
            server->start (0);
            port = server->getPort();
            tokenA = signedIn (port, "App A");
            slow.token = signedIn (port, "App B");
            slow.port = port;
            slow.startThread();
        }

        std::string listRequest() const
        {
            return mcpbench::post ("/mcp", R"({"jsonrpc": "2.0", "id": 1, "method": "tools/list"})",
                             "Authorization: Bearer " + tokenA + "\r\nContent-Type: application/json\r\n");
        }

        void crowd (bool on)
        {
            if (slow.active.load() == on)
                return;
            slow.active = on;
            const auto start = slow.attempts.load();
            // Until the crowd stands (every socket tried once) or is gone.
            for (int i = 0; i < 400 && (on ? slow.attempts.load() - start < 256 : slow.held.load() > 0); ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            std::this_thread::sleep_for (std::chrono::milliseconds (on ? 500 : 100));
        }
    };

    FairBench& fairBench()
    {
        static FairBench b;
        return b;
    }

    [[maybe_unused]] const bool crowdedList = benchcmp::add ([]
    {
        benchcmp::Comparison c;
        c.name = "mcp_tools_list_with_256_slow_authenticated_clients_vs_alone";
        c.repeats = 3;
        c.quorvel = []
        {
            auto& b = fairBench();
            b.crowd (true);
            b.crowdedAnswer = mcpbench::roundTrip (b.port, b.listRequest());
        };
        c.peer = []
        {
            auto& b = fairBench();
            b.crowd (false);
            b.aloneAnswer = mcpbench::roundTrip (b.port, b.listRequest());
        };
        // The crowd stands up and goes outside the timing: each turn times twenty calls with
        // it and twenty without, and answers the median call of each.
        c.turnsInSlices = []
        {
            auto& b = fairBench();
            auto medianCall = [&b] (bool crowded)
            {
                b.crowd (crowded);
                std::vector<double> ms;
                for (int i = 0; i < 20; ++i)
                {
                    const auto start = juce::Time::getMillisecondCounterHiRes();
                    (crowded ? b.crowdedAnswer : b.aloneAnswer) = mcpbench::roundTrip (b.port, b.listRequest());
                    ms.push_back (juce::Time::getMillisecondCounterHiRes() - start);
                }
                std::sort (ms.begin(), ms.end());
                return ms[ms.size() / 2];
            };
            const auto crowded = medianCall (true);
            return std::make_pair (crowded, medianCall (false));
        };
        c.sameResult = []
        {
            auto& b = fairBench();
            if (b.crowdedAnswer.empty() || b.crowdedAnswer != b.aloneAnswer)
                return benchcmp::SameResult().differ ("the crowded call and the lone one answered different bytes: "
                                                      + b.crowdedAnswer.substr (0, 80));
            return benchcmp::SameResult::agree().figure ("answer_bytes", (double) b.crowdedAnswer.size());
        };
        c.figures = [] (double crowded, double alone)
        {
            std::printf ("mcp_tools_list_crowded_ms %.3f\nmcp_tools_list_alone_ms %.3f\nmcp_slow_app_connection_attempts %d\n",
                         crowded, alone, fairBench().slow.attempts.load());
        };
        c.tearDown = [] { fairBench().crowd (false); };
        return c;
    }());

    /** A chunked request of a million one-byte chunks, and the same body with its length. */
    struct ChunkedBodies
    {
        std::string chunked, whole, body;

        ChunkedBodies()
        {
            body.reserve (1000000);
            for (int i = 0; i < 1000000; ++i)
                body += (char) ('a' + i % 26);

            chunked = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
            chunked.reserve (chunked.size() + body.size() * 6 + 8);
            for (char ch : body)
            {
                chunked += "1\r\n";
                chunked += ch;
                chunked += "\r\n";
            }
            chunked += "0\r\n\r\n";
            whole = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string (body.size()) + "\r\n\r\n" + body;
        }
    };

    ChunkedBodies& chunkedBodies()
    {
        static ChunkedBodies b;
        return b;
    }

    /** The request read as the server reads it: the buffer growing by 8 KiB reads, the parse
        updated after each. */
    juce::String parsedInReads (const std::string& bytes, int maxChunks)
    {
        mcpbridge::detail::RequestParse parse;
        parse.maxChunks = maxChunks;
        std::string buffer;
        buffer.reserve (bytes.size());

        for (size_t at = 0; at < bytes.size() && parse.progress == mcpbridge::detail::Progress::needMore; at += 8192)
        {
            buffer.append (bytes, at, std::min<size_t> (8192, bytes.size() - at));
            parse.update (buffer);
        }

        return parse.progress == mcpbridge::detail::Progress::complete ? parse.request.body : juce::String ("(not complete)");
    }

    juce::String chunkedParsed, wholeParsed;

    [[maybe_unused]] const bool chunkedParse = benchcmp::add ([]
    {
        benchcmp::Comparison c;
        c.name = "mcp_chunked_1m_chunks_parse_ms";
        c.repeats = 5;
        c.setUp = [] { chunkedBodies(); };
        // The chunk limit lifted, so that the walk itself is measured over every chunk.
        c.quorvel = [] { chunkedParsed = parsedInReads (chunkedBodies().chunked, 2000000); };
        c.peer = [] { wholeParsed = parsedInReads (chunkedBodies().whole, 2000000); };
        c.sameResult = []
        {
            const auto expected = juce::String (chunkedBodies().body);
            if (chunkedParsed != expected || wholeParsed != expected)
                return benchcmp::SameResult().differ ("the chunked and the whole body were read differently");

            // The server's own limit refuses such a body at its chunk cap.
            mcpbridge::detail::RequestParse limited;
            limited.update (chunkedBodies().chunked);
            return benchcmp::SameResult::agree()
                .figure ("body_bytes", (double) expected.length())
                .figure ("refused_at_the_chunk_cap", limited.progress == mcpbridge::detail::Progress::failed
                                                         && limited.request.errorStatus == 413 ? 1.0 : 0.0);
        };
        c.figures = [] (double chunkedMs, double wholeMs)
        {
            std::printf ("mcp_chunked_1m_chunks_parse_ms %.3f\nmcp_content_length_1m_body_parse_ms %.3f\nmcp_chunked_goal_ms 200\n",
                         chunkedMs, wholeMs);
        };
        return c;
    }());
}
