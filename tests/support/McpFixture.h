/*
 * Drives an MCP server over real sockets the way a client does, from registration and sign-in to
 * tool calls. A request is put together as text, sent on a connection of its own, and its answer
 * split into status, head and body. Sign-in needs a fixed order: register a client, open the
 * authorize page, answer the question that arrives, take the code from the redirect and trade it
 * for tokens. Questions reach the test through a queue that the server's callback fills, under the
 * same lock as the tunnel address.
 */
#pragma once

// A running MCP server on a free port of 127.0.0.1 with stub tools, the OAuth store in a
// temporary file with a clock the test moves, and a small socket client that sends exact
// bytes and reads the exact answer.
#include "daw/remote/McpServer.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace mcptest
{
    using namespace std::chrono_literals;

    /** A raw connection: exact bytes in, exact bytes out. */
    class RawClient
    {
    public:
        explicit RawClient (int port)
        {
            // A connect that fails within its 2 s only leaves `connected` false, so the test
            // decides what a refusal means.
            connected = socket.connect ("127.0.0.1", port, 2000);
        }

        bool send (const std::string& bytes)
        {
            return socket.write (bytes.data(), (int) bytes.size()) == (int) bytes.size();
        }

        /** Everything until the server closes, or what came within the time. */
        std::string readAll (int timeoutMs = 10000)
        {
            std::string out;
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
            // Cleared on each call, so the flag tells how the latest read ended: true when the
            // peer ended it, false when the time ran out and the text may be only a part.
            closedByPeer = false;
            while (std::chrono::steady_clock::now() < until)
            {
                pollfd p { socket.getRawSocketHandle(), POLLIN, 0 };
                // Waits in slices of 50 ms, so that the deadline is looked at again while nothing
                // arrives; a read can overrun it by about one slice.
                if (::poll (&p, 1, 50) <= 0)
                    continue;
                char buffer[65536];
                auto got = ::recv (socket.getRawSocketHandle(), buffer, sizeof (buffer), 0);
                // 0 is an orderly close and a negative result an error such as a reset. Both count
                // as closed, and the bytes read before stay in the answer.
                if (got <= 0)
                {
                    closedByPeer = true;
                    break;
                }
                out.append (buffer, (size_t) got);
            }
            return out;
        }

        /** Waits until the server closes the connection; true when it did in time. */
        bool waitClosed (int timeoutMs)
        {
            // The bytes that arrive are read and dropped, because a close shows only behind the
            // data that came before it.
            readAll (timeoutMs);
            return closedByPeer;
        }

        juce::StreamingSocket socket;
        bool connected = false;
        bool closedByPeer = false;
    };

    /** One parsed answer. */
    struct Reply
    {
        std::string raw;
        int status = 0;
        std::string head;
        std::string body;

        juce::var json() const  { return juce::JSON::parse (juce::String::fromUTF8 (body.data(), (int) body.size())); }
        // The line breaks on both sides make this a match of the whole line: "Content-Length: 1"
        // does not match "Content-Length: 12". The status line is not found this way, as no line
        // break precedes it.
        bool hasHeaderLine (const std::string& line) const  { return head.find ("\r\n" + line + "\r\n") != std::string::npos; }
        std::string header (const std::string& name) const
        {
            auto at = head.find ("\r\n" + name + ": ");
            if (at == std::string::npos)
                return {};
            // Skips the line break, the name and ": ", which is four characters besides the name.
            // "Location" found at 20 gives the value from 20 + 8 + 4 = 32 up to the next line
            // break. The name's letter case has to match.
            at += name.size() + 4;
            return head.substr (at, head.find ("\r\n", at) - at);
        }
    };

    inline Reply parse (const std::string& raw)
    {
        Reply r;
        r.raw = raw;
        auto end = raw.find ("\r\n\r\n");
        // Text that does not begin as HTTP/1.1, or lacks the blank line, keeps status 0 and fills
        // only `raw`, which a failing check can print.
        if (raw.rfind ("HTTP/1.1 ", 0) != 0 || end == std::string::npos)
            return r;
        r.status = std::atoi (raw.c_str() + 9);
        // Keeps the line break of the last header, without which hasHeaderLine would miss that
        // one. The body is taken as it was sent, so chunk sizes would stay in it.
        r.head = raw.substr (0, end + 2);
        r.body = raw.substr (end + 4);
        return r;
    }

    inline std::string request (const std::string& method, const std::string& target, const std::string& body = {},
                                const std::string& headers = {}, const std::string& host = "127.0.0.1")
    {
        // `headers` goes in unchanged, so each of its lines has to end with its own line break. An
        // empty host leaves the Host line out.
        std::string out = method + " " + target + " HTTP/1.1\r\n" + (host.empty() ? std::string() : "Host: " + host + "\r\n") + headers;
        bool withLength = headers.find ("Content-Length") == std::string::npos && headers.find ("Transfer-Encoding") == std::string::npos;
        // A length or transfer coding in `headers` wins, which lets a test state a length that
        // does not fit the body. Otherwise a POST without a body states 0, while a GET without one
        // states nothing.
        if (withLength && (! body.empty() || method == "POST"))
            out += "Content-Length: " + std::to_string (body.size()) + "\r\n";
        return out + "\r\n" + body;
    }

    /** The stub tools: "echo" answers its arguments as JSON, "big" an 8 MB text and "wait"
        blocks until its cancel flag is raised or 30 s pass. */
    struct StubTools
    {
        std::atomic<int> waitsCancelled { 0 };
        std::atomic<int> waitsRunning { 0 };
        std::atomic<int64_t> lastWaitMs { 0 };
        std::atomic<double> cancelSeenAt { 0.0 };   // ms counter when "wait" saw its flag

        mcpbridge::Handlers handlers()
        {
            mcpbridge::Handlers h;
            h.listTools = [] (const mcpbridge::CancelFlag&)
            {
                juce::Array<juce::var> tools;
                for (auto* name : { "echo", "wait", "big" })
                {
                    auto* schema = new juce::DynamicObject();
                    schema->setProperty ("type", "object");
                    auto* t = new juce::DynamicObject();
                    t->setProperty ("name", juce::String (name));
                    t->setProperty ("description", juce::String ("stub ") + name);
                    t->setProperty ("inputSchema", juce::var (schema));
                    tools.add (juce::var (t));
                }
                return juce::var (tools);
            };
            // Captures this object, so it has to outlive each server that holds the handlers.
            h.callTool = [this] (const juce::String& name, const juce::var& arguments, const mcpbridge::CancelFlag& cancel)
            {
                if (name == "big")
                    return mcpbridge::toolResult (juce::String::repeatedString ("x", 8 * 1024 * 1024), false);
                if (name == "wait")
                {
                    ++waitsRunning;
                    auto started = juce::Time::getMillisecondCounterHiRes();
                    // Looks at the flag about every 5 ms, which is also how late `cancelSeenAt`
                    // can be.
                    while (! cancel->load() && juce::Time::getMillisecondCounterHiRes() - started < 30000)
                        std::this_thread::sleep_for (5ms);
                    lastWaitMs = (int64_t) (juce::Time::getMillisecondCounterHiRes() - started);
                    if (cancel->load())
                    {
                        // The time is stored before the count rises, so a test that has seen the
                        // count go up can read it. `waitsRunning` falls last, after `lastWaitMs`
                        // is set.
                        cancelSeenAt = juce::Time::getMillisecondCounterHiRes();
                        ++waitsCancelled;
                    }
                    --waitsRunning;
                    return mcpbridge::toolResult ("waited", false);
                }
                // Any name other than "big" and "wait" ends here, not just "echo", so an unknown
                // tool gets its arguments back too.
                return mcpbridge::toolResult (juce::JSON::toString (arguments, true), false);
            };
            return h;
        }
    };

    class McpServerTest : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            // The temporary home has to stand before the store is reloaded, and the test's clock
            // before the server takes requests.
            TempHomeTest::SetUp();
            mcpauth::store().reloadForTests();
            clockMs = 1800000000000LL;
            mcpauth::setClock ([this] { return clockMs.load(); });
            startServer();
        }

        void TearDown() override
        {
            // The server goes first: its callbacks use the lock, the queue and the tunnel, which
            // are declared after it and would otherwise be destroyed before it. The clock is taken
            // back next, as it reads a member of this fixture.
            server.reset();
            mcpauth::setClock ({});
            mcpauth::store().reloadForTests();
            TempHomeTest::TearDown();
        }

        void startServer (mcpbridge::Server::Limits limits = {})
        {
            // A test may call this again for other limits or tools: the new server is built before
            // the old one is destroyed, and the port is read anew. The callbacks are set before
            // the start, so that they are in place for the first request.
            server = std::make_unique<mcpbridge::Server> (toolsForServer ? toolsForServer() : stub.handlers());
            server->setLimits (limits);
            server->setOnAsk ([this] (const mcpauth::Ask& a)
            {
                std::lock_guard<std::mutex> l (askLock);
                asks.push_back (a);
                askArrived.notify_all();
            });
            server->setPublicBase ([this] { std::lock_guard<std::mutex> l (askLock); return tunnel; });
            // Port 0 lets the system choose a free one. When the start fails, the assertion leaves
            // only this function and `port` keeps its earlier value, -1 on the first start.
            ASSERT_TRUE (server->start (0));
            port = server->getPort();
            ASSERT_GT (port, 0);
        }

        void setTunnel (const juce::String& address)
        {
            std::lock_guard<std::mutex> l (askLock);
            tunnel = address;
        }

        /** The next question `onAsk` received. */
        std::optional<mcpauth::Ask> nextAsk (int timeoutMs = 10000)
        {
            std::unique_lock<std::mutex> l (askLock);
            // The condition also covers a question that came before the wait began, and false
            // wake-ups. Questions are handed out oldest first, each once; nullopt means the time
            // ran out.
            if (! askArrived.wait_for (l, std::chrono::milliseconds (timeoutMs), [this] { return ! asks.empty(); }))
                return std::nullopt;
            auto a = asks.front();
            asks.pop_front();
            return a;
        }

        Reply exchange (const std::string& bytes, int timeoutMs = 10000)
        {
            // Reads until the server closes, so a connection that stays open costs the whole
            // timeout before the answer is parsed. A failed connect is reported and comes back as
            // status 0.
            RawClient c (port);
            EXPECT_TRUE (c.connected);
            c.send (bytes);
            return parse (c.readAll (timeoutMs));
        }

        Reply get (const std::string& target, const std::string& headers = {})
        {
            return exchange (request ("GET", target, {}, headers, host()));
        }

        Reply post (const std::string& target, const std::string& body, const std::string& headers = {})
        {
            return exchange (request ("POST", target, body, headers, host()));
        }

        /** Registers a client; answers its registration JSON. */
        juce::var registerClient (const std::string& name = "Test app",
                                  const std::string& redirect = "http://localhost:8090/callback",
                                  const std::string& method = "none")
        {
            auto* metadata = new juce::DynamicObject();
            metadata->setProperty ("client_name", juce::String (name));
            metadata->setProperty ("redirect_uris", juce::Array<juce::var> { juce::String (redirect) });
            metadata->setProperty ("token_endpoint_auth_method", juce::String (method));
            auto body = juce::JSON::toString (juce::var (metadata), true).toStdString();
            auto r = post ("/oauth/register", body, "Content-Type: application/json\r\n");
            EXPECT_EQ (r.status, 201) << r.raw;
            return r.json();
        }

        // 43 equal letters and nine more characters make 52, within the 43 to 128 that PKCE
        // allows. An n of 1 gives b's, and 27 gives the same verifier again.
        static std::string verifierFor (int n)  { return std::string (43, (char) ('a' + n % 26)) + "-verifier"; }

        static std::string challengeFor (const std::string& verifier)
        {
            auto d = mcpauth::sha256 (juce::String (verifier));
            return mcpauth::base64Url (d.data(), d.size()).toStdString();
        }

        std::string authorizeQuery (const juce::var& client, const std::string& verifier, const std::string& state = "st1",
                                    const std::string& redirect = "http://localhost:8090/callback")
        {
            // Only the redirect address is percent-encoded; the state goes in as given, so it may
            // hold only characters a query can carry.
            return "/oauth/authorize?response_type=code&client_id=" + client["client_id"].toString().toStdString()
                   + "&redirect_uri=" + mcpauth::percentEncode (juce::String (redirect)).toStdString()
                   + "&code_challenge=" + challengeFor (verifier) + "&code_challenge_method=S256&state=" + state;
        }

        /** Runs the authorize step to its redirect; answers the code. */
        std::string codeFor (const juce::var& client, const std::string& verifier)
        {
            auto page = get (authorizeQuery (client, verifier));
            EXPECT_EQ (page.status, 200) << page.raw;
            // Takes the oldest question waiting, so one left from an earlier request has to be
            // read first, or its id would be answered here.
            auto ask = nextAsk();
            EXPECT_TRUE (ask.has_value());
            if (! ask)
                return {};
            // Approves directly in the store, in the user's place; the second GET then names the
            // question by its id and expects the redirect.
            mcpauth::store().answerAsk (ask->id, true);
            auto done = get ("/oauth/authorize?ask=" + ask->id.toStdString());
            EXPECT_EQ (done.status, 302) << done.raw;
            auto location = done.header ("Location");
            auto at = location.find ("code=");
            // 5 skips "code=", and 48 cuts off the parameters behind a code of that length. A
            // redirect without a code gives an empty text.
            return at == std::string::npos ? std::string() : location.substr (at + 5, 48);
        }

        Reply exchangeCode (const juce::var& client, const std::string& code, const std::string& verifier,
                            const std::string& extra = {})
        {
            // `extra` is appended as it is, so it has to start with "&" and be encoded already.
            return post ("/oauth/token", "grant_type=authorization_code&client_id=" + client["client_id"].toString().toStdString()
                                         + "&code=" + code + "&code_verifier=" + verifier + extra,
                         "Content-Type: application/x-www-form-urlencoded\r\n");
        }

        /** A registered and authorised client's token answer. */
        juce::var signIn (const std::string& name = "Test app")
        {
            auto client = registerClient (name);
            auto verifier = verifierFor (1);
            auto r = exchangeCode (client, codeFor (client, verifier), verifier);
            EXPECT_EQ (r.status, 200) << r.raw;
            auto tokens = r.json();
            // The client's id travels with its tokens, so a test can make later requests for the
            // same client from this one value.
            tokens.getDynamicObject()->setProperty ("client_id", client["client_id"]);
            return tokens;
        }

        static std::string bearer (const juce::var& tokens)
        {
            // Ends with the line break, so another header line can follow directly, as in rpc.
            return "Authorization: Bearer " + tokens["access_token"].toString().toStdString() + "\r\n";
        }

        Reply rpc (const juce::var& tokens, const std::string& body)
        {
            return post ("/mcp", body, bearer (tokens) + "Content-Type: application/json\r\n");
        }

        std::string portText() const  { return std::to_string (port); }
        std::string host() const      { return "127.0.0.1:" + portText(); }
        std::string local() const     { return "http://127.0.0.1:" + portText(); }

        StubTools stub;
        /** The tools the next startServer serves; the stub tools when empty. */
        std::function<mcpbridge::Handlers()> toolsForServer;
        std::unique_ptr<mcpbridge::Server> server;
        int port = -1;
        std::atomic<int64_t> clockMs { 0 };

        std::mutex askLock;
        std::condition_variable askArrived;
        std::deque<mcpauth::Ask> asks;
        juce::String tunnel;
    };
}
