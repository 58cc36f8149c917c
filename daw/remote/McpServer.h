#pragma once

#include "McpAuthStore.h"
#include "McpHttp.h"
#include "McpJsonRpc.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/** The MCP server: a small HTTP/1.1 server on 127.0.0.1 (one request per connection,
    answered and closed) that serves the OAuth discovery documents and endpoints and the MCP
    endpoint "/mcp", whose JSON-RPC bodies go to the window's tools. */
namespace mcpbridge
{
    struct HttpRequest
    {
        juce::String method;     // upper-cased; empty when no request line was read
        juce::String target;
        juce::String body;
        juce::StringPairArray headers { true };   // names lower-cased
        juce::String peer;       // the client's address; empty when not known
        bool complete = false;
        int errorStatus = 400;
    };

    struct Answer
    {
        int status = 200;
        juce::String body;
        juce::String extraHeaders;   // whole header lines, each ending CR LF
        juce::String contentType = "application/json";
        /** The connection is closed without any answer (a request that was cancelled). */
        bool silent = false;

        Answer withHeaders (const juce::String& lines) const;
    };

    struct AuthContext
    {
        std::function<juce::String()> publicBase;
        std::function<void (const mcpauth::Ask&)> onAsk;
        /** The port the server listens on; 0 when unknown (then any port of a loopback host is its own). */
        int localPort = 0;
    };

    using Clock = std::chrono::steady_clock;

    namespace detail
    {
        enum class Progress { needMore, complete, failed };

        /** The most chunks a chunked body may have; a body of more is refused (413). */
        constexpr int kMaxBodyChunks = 16384;

        /** The largest body a request to the target may send: the MCP endpoint takes the
            most (kMaxMcpBody), the OAuth endpoints that read a body less, every other route
            (they read none) a little. A longer body is refused (413) before it is read. */
        int64_t maxBodyFor (const juce::String& target);

        constexpr int64_t kMaxMcpBody = 1048576;
        constexpr int64_t kMaxOAuthBody = 262144;
        constexpr int64_t kMaxOtherBody = 16384;

        /** What the bytes a connection has sent so far make of its request. The reader calls
            `update` with the whole buffer after every read (the buffer only grows); the head
            is parsed once (by mcphttp::parseRequestHead, once its end has arrived) and a
            chunked body is walked once, each chunk where it stopped, so the work is linear in
            the bytes. */
        struct RequestParse
        {
            HttpRequest request;
            size_t bodyStart = 0;           // 0 while the head is not whole
            Progress progress = Progress::needMore;
            int maxChunks = kMaxBodyChunks;

            bool headDone() const          { return bodyStart > 0; }
            Progress update (const std::string& buffer);

        private:
            size_t headScanned = 0;         // where the search for the head's end goes on
            int64_t bodyLength = 0;         // of a body with a Content-Length
            std::optional<mcphttp::ChunkedDecoder> chunked;
        };
    }
    Answer route (const HttpRequest& request, const AuthContext& auth, const Handlers& handlers,
                  PendingCalls* calls = nullptr);
    /** Writes the answer; gives up (the caller closes) when the stop flag is raised or the peer
        takes nothing for `stallTimeoutMs`. */
    void writeResponse (juce::StreamingSocket& connection, int status, const juce::String& body,
                        const juce::String& contentType, const juce::String& extraHeaders,
                        const std::atomic<bool>* stop = nullptr, int stallTimeoutMs = 10000);
    /** The server's own address as the request should be told it: "http://" and the loopback
        host and port it was sent to, or the tunnel's public address for a request that came
        through the tunnel. Empty when the request names a host that is neither: it is refused. */
    juce::String baseFor (const HttpRequest& request, const AuthContext& auth);

    Answer jsonAnswer (int status, const juce::var& value, const juce::String& extraHeaders = {});
    Answer htmlAnswer (int status, const juce::String& htmlText);
    Answer oauthError (int status, const juce::String& error, const juce::String& description);

    class Server : public juce::Thread
    {
    public:
        /** Limits of one connection; the defaults are the server's. */
        struct Limits
        {
            int idleTimeoutMs = 10000;       // silence while reading
            int headTimeoutMs = 5000;        // the whole head, counted from the accept
            int bodyGraceMs = 5000;          // the body may start slowly for this long ...
            int minBodyBytesPerSecond = 4096;   // ... and must keep this average pace after it
            int wholeRequestMs = 60000;      // head and body, counted from the accept
            int writeStallMs = 10000;        // a peer that takes no answer bytes
            int maxWaiting = 32;             // whole requests waiting for a worker
            int maxReading = 256;            // connections whose request is still arriving
            // Each client (a valid token; without one, the socket's address) is held to its own
            // share of what protects the server: connections reading, requests waiting or
            // running, and body bytes arriving.
            int maxReadingPerClient = 32;
            int maxWaitingPerClient = 8;
            int64_t maxBodyBytesPerClient = 8 * 1048576;
            size_t maxReadPerTurn = 65536;   // bytes one connection reads per turn of the accept loop
            int retryAfterSeconds = 1;       // told to a connection that cannot be queued
        };

        static constexpr int kWorkers = 4;

        explicit Server (Handlers handlers);
        ~Server() override;

        void setPublicBase (std::function<juce::String()> publicBase);
        void setOnAsk (std::function<void (const mcpauth::Ask&)> onAsk);
        /** For tests; set before start. */
        void setLimits (Limits newLimits)   { limits = newLimits; }

        /** Listens on 127.0.0.1 and the port (0 picks a free one); false when it cannot. */
        bool start (int port);
        /** Stops listening and waits for the accept thread and every request job. */
        void stop();

        AuthContext authContext() const;
        int getPort() const               { return port.load(); }
        bool isListening() const;
        /** Connections accepted and not yet answered: arriving, waiting for a worker or running. */
        int connectionsInHand() const     { return inHand.load(); }
        /** Connections told 503 or 408 so far (a busy server, a slow client). */
        int refusedConnections() const    { return refused.load(); }

        /** The accept loop, which also reads every request: connections are non-blocking and
            watched together, so that a slow client never holds a worker; only whole requests
            go to the pool. */
        void run() override;

        class Job : public juce::ThreadPoolJob
        {
        public:
            Job (Server& owner, std::unique_ptr<juce::StreamingSocket> connection, HttpRequest request, juce::String client);
            ~Job() override;
            JobStatus runJob() override;

        private:
            Server& server;
            std::unique_ptr<juce::StreamingSocket> connection;
            HttpRequest request;
            juce::String client;
        };

    private:
        struct Arriving;
        void acceptWaiting (std::vector<std::unique_ptr<Arriving>>& open, std::vector<std::unique_ptr<Arriving>>& closing);
        /** Holds every client to its share of the connections reading: past it, a client with
            a token has its newest connections refused, and one without has its oldest make
            room (a connection whose head is read before one still silent). */
        void holdClientsToTheirShare (std::vector<std::unique_ptr<Arriving>>& open, std::vector<std::unique_ptr<Arriving>>& closing);
        void refuse (Arriving& connection, int status, std::vector<std::unique_ptr<Arriving>>& closing,
                     const juce::String& why = {});
        /** Reads what a connection has; false when it is done with (answered, handed on or gone). */
        bool readMore (Arriving& connection, std::vector<std::unique_ptr<Arriving>>& closing, int64_t& clientBytes);
        bool settle (Arriving& connection, std::vector<std::unique_ptr<Arriving>>& closing);

        const Handlers handlers;
        Limits limits;
        juce::CriticalSection lock;
        std::function<juce::String()> publicBase;
        std::function<void (const mcpauth::Ask&)> onAsk;
        std::unique_ptr<juce::StreamingSocket> listener;
        std::atomic<bool> stopping { false };
        std::atomic<int> port { -1 };
        std::atomic<int> inHand { 0 };
        std::atomic<int> inPool { 0 };
        std::atomic<int> refused { 0 };
        PendingCalls calls;
        juce::CriticalSection poolLock;
        std::map<juce::String, int> inPoolByClient;   // under poolLock
        juce::ThreadPool pool { kWorkers };
    };
}
