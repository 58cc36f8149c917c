#include "McpServer.h"
#include "engine/io/OutsideText.h"
#include "engine/io/SafeParse.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

namespace mcpbridge
{
namespace
{
    constexpr size_t kRequestReadPiece = 8192;
    constexpr int kSocketWaitStepMs = 100;

    void markCloseOnExec (const juce::StreamingSocket& socket)
    {
        auto fd = socket.getRawSocketHandle();
        if (fd >= 0)
            ::fcntl (fd, F_SETFD, ::fcntl (fd, F_GETFD) | FD_CLOEXEC);
    }

    void markNonBlocking (const juce::StreamingSocket& socket)
    {
        auto fd = socket.getRawSocketHandle();
        if (fd >= 0)
            ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
    }

    const char* reasonFor (int status)
    {
        switch (status)
        {
            case 200: return "OK";
            case 201: return "Created";
            case 202: return "Accepted";
            case 204: return "No Content";
            case 302: return "Found";
            case 400: return "Bad Request";
            case 401: return "Unauthorized";
            case 403: return "Forbidden";
            case 404: return "Not Found";
            case 405: return "Method Not Allowed";
            case 413: return "Payload Too Large";
            case 408: return "Request Timeout";
            case 415: return "Unsupported Media Type";
            case 421: return "Misdirected Request";
            case 431: return "Request Header Fields Too Large";
            case 503: return "Service Unavailable";
            default:  return "Error";
        }
    }

    juce::String cleanHeader (const juce::String& value)
    {
        auto v = value.upToFirstOccurrenceOf (",", false, false).trim();
        return v.containsAnyOf (" /\\\"<>") ? juce::String() : v;
    }

    Answer bareAnswer (int code, const juce::String& extraHeaders = {})
    {
        Answer a;
        a.status = code;
        a.extraHeaders = extraHeaders;
        return a;
    }

    const char* const kAllowGetLine = "Allow: GET\r\n";
    const char* const kAllowPostLine = "Allow: POST\r\n";

    /** Whom a request is counted against: the socket's address, never a header the client
        writes itself; every request that came through the tunnel counts as the tunnel's. */
    juce::String clientAddress (const HttpRequest& request, const AuthContext& auth)
    {
        const auto tunnel = auth.publicBase ? auth.publicBase() : juce::String();

        if (tunnel.isNotEmpty() && baseFor (request, auth) == tunnel)
            return "tunnel";

        return request.peer;
    }

    Answer authorizeFlow (const HttpRequest& request, const juce::String& query, const AuthContext& auth)
    {
        juce::StringPairArray params (true);
        if (! mcphttp::parseForm (query.toRawUTF8(), query.getNumBytesAsUTF8(), params))
            return htmlAnswer (400, mcpauth::messagePage ("Quorvel can't connect this app",
                                                         "The app's request could not be read. Connect again from the chat app."));
        auto& store = mcpauth::store();

        if (params.containsKey ("ask"))
        {
            bool known = false;
            juce::String appName;
            auto address = store.pollAsk (params["ask"], known, &appName);
            if (! known)
                return htmlAnswer (400, mcpauth::messagePage ("This request has lapsed",
                    "Nobody answered in Quorvel within three minutes. Connect again from the chat app."));
            if (address.isNotEmpty())
                return bareAnswer (302, "Location: " + address + "\r\n");
            return htmlAnswer (200, mcpauth::waitingPage (params["ask"], appName.isNotEmpty() ? appName : juce::String ("The app")));
        }

        mcpauth::Ask question;
        juce::String refusal;
        if (! store.startAsk (params, question, refusal, clientAddress (request, auth)))
            return htmlAnswer (400, mcpauth::messagePage ("Quorvel can't connect this app", refusal));

        if (auth.onAsk)
            auth.onAsk (question);
        return htmlAnswer (200, mcpauth::waitingPage (question.id, question.appName));
    }

    Answer registerFlow (const HttpRequest& request)
    {
        juce::var metadata;
        if (tracktion::engine::safeParseJson (request.body, metadata).failed() || ! metadata.isObject() || metadata.isArray())
            return oauthError (400, "invalid_client_metadata", "send the client's metadata as JSON");

        juce::String refusal;
        auto answer = mcpauth::store().registerClient (metadata, refusal);
        if (! answer.isObject())
            return oauthError (400, "invalid_client_metadata", refusal);
        return jsonAnswer (201, answer);
    }

    Answer tokenFlow (const HttpRequest& request)
    {
        juce::StringPairArray params (true);
        if (request.headers["content-type"].containsIgnoreCase ("json"))
        {
            juce::var parsed;
            if (tracktion::engine::safeParseJson (request.body, parsed).failed())
                return oauthError (400, "invalid_request", "send the token request as a JSON object or a form");
            if (auto* o = parsed.getDynamicObject(); o != nullptr && ! parsed.isArray())
                for (auto& p : o->getProperties())
                    params.set (p.name.toString(), p.value.toString());
        }
        else if (! mcphttp::parseForm (request.body.toRawUTF8(), request.body.getNumBytesAsUTF8(), params))
        {
            return oauthError (400, "invalid_request", "send the token request as a JSON object or a form");
        }

        // Credentials in a Basic header that cannot be read count as none.
        juce::String basicId, basicSecret;
        auto authorization = request.headers["authorization"];
        if (authorization.startsWithIgnoreCase ("Basic "))
        {
            const auto credentials = authorization.substring (6).trim();
            mcphttp::parseBasicCredentials (credentials.toRawUTF8(), credentials.getNumBytesAsUTF8(), basicId, basicSecret);
        }

        juce::String error, description;
        auto answer = mcpauth::store().token (params, basicId, basicSecret, error, description);
        if (answer.isObject())
            return jsonAnswer (200, answer);
        return oauthError (error == "invalid_client" ? 401 : 400, error, description);
    }

    Answer mcpFlow (const HttpRequest& request, const juce::String& base, const Handlers& handlers, PendingCalls* calls)
    {
        auto authorization = request.headers["authorization"];
        auto bearer = mcpauth::store().checkBearer (authorization);
        if (bearer != 1)
        {
            juce::String challenge;
            challenge << "WWW-Authenticate: Bearer realm=\"quorvel\", resource_metadata=\""
                      << base << "/.well-known/oauth-protected-resource\", scope=\"quorvel\"";
            if (bearer < 0)
                challenge << ", error=\"invalid_token\"";
            challenge << "\r\n";
            return (bearer == 0 ? oauthError (401, "unauthorized", "sign in: connect this app to Quorvel")
                                : oauthError (401, "invalid_token", "the token is unknown or expired"))
                       .withHeaders (challenge);
        }

        if (request.method == "DELETE")
            return bareAnswer (204);
        if (request.method != "POST")
            return bareAnswer (405, "Allow: POST, DELETE\r\n");

        auto contentType = request.headers["content-type"];
        if (contentType.isNotEmpty() && ! contentType.containsIgnoreCase ("json"))
            return bareAnswer (415);

        // The version the client says it speaks: one the server does not is refused, and from
        // 2025-06-18 on a body holds one message, never a batch.
        const auto version = request.headers["mcp-protocol-version"].trim();
        if (request.headers.containsKey ("mcp-protocol-version") && ! supportedVersions().contains (version))
            return jsonAnswer (400, detail::rpcError ({}, -32600, "unsupported MCP-Protocol-Version: " + version.substring (0, 40)
                                                               + " (this server speaks " + supportedVersions().joinIntoString (", ") + ")"));

        if (version >= "2025-06-18" && request.body.trimStart().startsWithChar ('['))
            return jsonAnswer (400, detail::rpcError ({}, -32600, "batches are not supported in protocol version " + version));

        // The caller is named by its token's digest: the token itself is not kept.
        RpcCaller caller { calls, mcpauth::sha256Hex (authorization.substring (7).trim()) };
        bool cancelled = false;
        auto text = handleRpcBody (request.body, handlers, caller, cancelled);

        if (text.isNotEmpty())
        {
            Answer a;
            a.body = text;
            return a;
        }

        if (cancelled)
        {
            Answer a;
            a.silent = true;
            return a;
        }
        return bareAnswer (202);
    }
}

Answer Answer::withHeaders (const juce::String& lines) const
{
    auto copy = *this;
    copy.extraHeaders += lines;
    return copy;
}

Answer jsonAnswer (int code, const juce::var& value, const juce::String& extraHeaders)
{
    Answer a;
    a.status = code;
    a.body = detail::compact (value);
    a.extraHeaders = extraHeaders;
    a.contentType = "application/json";
    return a;
}

Answer htmlAnswer (int code, const juce::String& htmlText)
{
    Answer a;
    a.status = code;
    a.body = htmlText;
    a.contentType = "text/html; charset=utf-8";
    return a;
}

Answer oauthError (int code, const juce::String& error, const juce::String& description)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("error", error);
    if (description.isNotEmpty())
        o->setProperty ("error_description", description);
    return jsonAnswer (code, juce::var (o));
}

namespace detail
{
    int64_t maxBodyFor (const juce::String& target)
    {
        auto path = target.upToFirstOccurrenceOf ("?", false, false);
        while (path.length() > 1 && path.endsWithChar ('/'))
            path = path.dropLastCharacters (1);

        if (path == "/mcp")
            return kMaxMcpBody;
        if (path == "/oauth/register" || path == "/oauth/token")
            return kMaxOAuthBody;
        return kMaxOtherBody;
    }

    Progress RequestParse::update (const std::string& buffer)
    {
        if (progress != Progress::needMore)
            return progress;

        auto fail = [this] (int status)
        {
            request.errorStatus = status;
            chunked.reset();
            return progress = Progress::failed;
        };

        if (! headDone())
        {
            // The search goes on where it stopped (three bytes back, for an end cut apart);
            // the head is parsed once its end has arrived.
            auto headEnd = buffer.find ("\r\n\r\n", headScanned);
            if (headEnd == std::string::npos)
            {
                headScanned = buffer.size() > 3 ? buffer.size() - 3 : 0;
                return buffer.size() > mcphttp::kMaxHeadBytes ? fail (431) : Progress::needMore;
            }

            mcphttp::RequestHead head;
            if (mcphttp::parseRequestHead (buffer.data(), buffer.size(), head) != mcphttp::Outcome::complete)
            {
                request.method = head.method;   // empty when nothing usable arrived
                return fail (head.refusal == 400 || head.refusal == 431 ? head.refusal : 400);
            }

            request.method = head.method;
            request.target = head.target;
            request.headers = head.headers;
            bodyStart = head.headBytes;

            const auto maxBody = maxBodyFor (request.target);
            if (mcphttp::isChunked (head))
            {
                chunked.emplace (maxBody, maxChunks);
            }
            else
            {
                const auto length = mcphttp::bodyLengthOf (head, maxBody);
                if (length.refusal != 0)
                    return fail (length.refusal);
                bodyLength = length.bytes;
            }
        }

        if (chunked.has_value())
        {
            // Each chunk is read once: the decoder keeps its place between reads.
            const auto outcome = chunked->feed (buffer.data() + bodyStart, buffer.size() - bodyStart);
            if (outcome == mcphttp::Outcome::needMore)
                return Progress::needMore;
            if (outcome == mcphttp::Outcome::refused)
                return fail (chunked->refusal());

            request.body = tracktion::engine::textFromOutside (chunked->body());
            chunked.reset();
            request.complete = true;
            return progress = Progress::complete;
        }

        if (buffer.size() < bodyStart + (size_t) bodyLength)
            return Progress::needMore;

        request.body = tracktion::engine::textFromOutside (buffer.data() + bodyStart, (size_t) bodyLength);
        request.complete = true;
        return progress = Progress::complete;
    }
}

juce::String baseFor (const HttpRequest& request, const AuthContext& auth)
{
    const auto tunnel = auth.publicBase ? auth.publicBase() : juce::String();
    const auto tunnelHost = mcpauth::hostOf (tunnel).toLowerCase();

    // One of the server's own loopback names, with its port when one is given.
    auto ownHost = [&auth] (const juce::String& host)
    {
        for (auto* name : { "127.0.0.1", "localhost", "[::1]" })
        {
            if (host == name)
                return true;
            if (host.startsWith (juce::String (name) + ":"))
            {
                auto portText = host.fromFirstOccurrenceOf (juce::String (name) + ":", false, false);
                return portText.isNotEmpty() && portText.containsOnly ("0123456789")
                       && (auth.localPort <= 0 || portText.getIntValue() == auth.localPort);
            }
        }
        return false;
    };
    auto throughTunnel = [&] (const juce::String& host) { return tunnelHost.isNotEmpty() && host == tunnelHost; };

    const auto host = cleanHeader (request.headers["host"]).toLowerCase();
    const auto forwardedHost = cleanHeader (request.headers["x-forwarded-host"]).toLowerCase();

    // The Host headers only choose between the addresses the server has; they never make one.
    if (forwardedHost.isNotEmpty() && ! ownHost (forwardedHost))
        return throughTunnel (forwardedHost) ? tunnel : juce::String();
    if (request.headers["host"].isNotEmpty() && ! ownHost (host))
        return throughTunnel (host) ? tunnel : juce::String();

    // Only a request that came through a proxy gets the tunnel's address; a local client
    // keeps the address it connected to.
    bool forwarded = false;
    for (auto* name : { "x-forwarded-host", "x-forwarded-proto", "x-forwarded-for", "forwarded" })
        forwarded |= request.headers.containsKey (name);

    if (forwarded && tunnel.isNotEmpty())
        return tunnel;

    // A loopback name sent without its port still gets the port the server listens on.
    const auto port = auth.localPort > 0 ? ":" + juce::String (auth.localPort) : juce::String();
    if (host.isNotEmpty())
        return "http://" + host + (host.endsWithChar (']') || ! host.containsChar (':') ? port : juce::String());
    return "http://127.0.0.1" + port;
}

Answer route (const HttpRequest& request, const AuthContext& auth, const Handlers& handlers, PendingCalls* calls)
{
    if (! request.complete)
        return bareAnswer (request.errorStatus);

    auto path = request.target.upToFirstOccurrenceOf ("?", false, false);
    auto query = request.target.fromFirstOccurrenceOf ("?", false, false);
    while (path.length() > 1 && path.endsWithChar ('/'))
        path = path.dropLastCharacters (1);

    bool hasOrigin = request.headers.containsKey ("origin");
    auto base = baseFor (request, auth);
    if (base.isEmpty())
        return bareAnswer (421);
    bool isGet = request.method == "GET";

    if (path == "/.well-known/oauth-protected-resource" || path == "/.well-known/oauth-protected-resource/mcp")
        return isGet ? jsonAnswer (200, mcpauth::resourceMetadata (base)) : bareAnswer (405, kAllowGetLine);

    if (path == "/.well-known/oauth-authorization-server" || path == "/.well-known/oauth-authorization-server/mcp"
        || path == "/.well-known/openid-configuration" || path == "/.well-known/openid-configuration/mcp")
        return isGet ? jsonAnswer (200, mcpauth::serverMetadata (base)) : bareAnswer (405, kAllowGetLine);

    if (path == "/oauth/authorize")
        return isGet ? authorizeFlow (request, query, auth) : bareAnswer (405, kAllowGetLine);

    if (hasOrigin)
        return bareAnswer (403);

    if (path == "/oauth/register")
        return request.method == "POST" ? registerFlow (request) : bareAnswer (405, kAllowPostLine);

    if (path == "/oauth/token")
        return request.method == "POST" ? tokenFlow (request) : bareAnswer (405, kAllowPostLine);

    if (path == "/mcp")
        return mcpFlow (request, base, handlers, calls);

    return bareAnswer (404);
}

void writeResponse (juce::StreamingSocket& connection, int code, const juce::String& body,
                    const juce::String& contentType, const juce::String& extraHeaders,
                    const std::atomic<bool>* stop, int stallTimeoutMs)
{
    auto bodyBytes = body.getNumBytesAsUTF8();

    juce::String head;
    head << "HTTP/1.1 " << code << " " << reasonFor (code) << "\r\n";
    if (bodyBytes > 0)
        head << "Content-Type: " << contentType << "\r\n";
    head << "Content-Length: " << (juce::int64) bodyBytes << "\r\n"
         << "Cache-Control: no-store\r\n"
         << "Connection: close\r\n"
         << extraHeaders << "\r\n";

    auto fd = connection.getRawSocketHandle();

    // Waits in steps for the peer to take the bytes, so that a peer that stops reading
    // never holds the worker (or a stopping server) for long.
    auto send = [&] (const char* data, size_t size)
    {
        int stalledMs = 0;
        while (size > 0)
        {
            if (fd < 0 || (stop != nullptr && stop->load()) || stalledMs >= stallTimeoutMs)
                return false;

            auto sent = ::send (fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent > 0)
            {
                data += sent;
                size -= (size_t) sent;
                stalledMs = 0;
                continue;
            }
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;

            pollfd p { fd, POLLOUT, 0 };
            if (::poll (&p, 1, kSocketWaitStepMs) == 0)
                stalledMs += kSocketWaitStepMs;
        }
        return true;
    };

    if (send (head.toRawUTF8(), head.getNumBytesAsUTF8()) && bodyBytes > 0)
        send (body.toRawUTF8(), bodyBytes);
}

//==============================================================================
Server::Server (Handlers h)
    : juce::Thread ("Quorvel MCP accept"), handlers (std::move (h))
{
}

Server::~Server()
{
    stop();
}

void Server::setPublicBase (std::function<juce::String()> f)
{
    const juce::ScopedLock l (lock);
    publicBase = std::move (f);
}

void Server::setOnAsk (std::function<void (const mcpauth::Ask&)> f)
{
    const juce::ScopedLock l (lock);
    onAsk = std::move (f);
}

AuthContext Server::authContext() const
{
    const juce::ScopedLock l (lock);
    return AuthContext { publicBase, onAsk, port.load() };
}

bool Server::isListening() const
{
    return listener != nullptr && isThreadRunning();
}

bool Server::start (int wantedPort)
{
    stop();
    stopping = false;
    calls.reset();

    auto socket = std::make_unique<juce::StreamingSocket>();
    if (! socket->createListener (wantedPort, "127.0.0.1"))
        return false;

    markCloseOnExec (*socket);
    markNonBlocking (*socket);
    listener = std::move (socket);
    port = listener->getBoundPort();
    startThread();
    return true;
}

void Server::stop()
{
    stopping = true;
    calls.cancelAll();

    if (isThreadRunning())
    {
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    if (listener != nullptr)
        listener->close();

    pool.removeAllJobs (true, -1);

    // The pool lets go of a finished job before it deletes it, so a connection may still be
    // open here for a moment: wait until the last job is gone, so that a stopped server holds
    // no socket and no job outlives it.
    while (inHand.load() > 0)
        juce::Thread::sleep (1);

    listener.reset();
    port = -1;
}

//==============================================================================
/** A connection on the reading side: its request arriving, or, once it was refused, its
    last bytes read and dropped until the peer hangs up, so that the refusal is not lost to
    a reset. */
struct Server::Arriving
{
    std::unique_ptr<juce::StreamingSocket> socket;
    juce::String address;
    /** Whom the connection counts against: "address:" and the socket's address until its
        head is read, then "token:" and the token's digest when the token is valid. */
    juce::String client;
    std::string buffer;
    detail::RequestParse parse;
    Clock::time_point acceptedAt, lastDataAt, headDoneAt;
    bool authenticated = false;
    bool closing = false;
    Clock::time_point closeBy;

    int fd() const  { return socket->getRawSocketHandle(); }
    bool hasToken() const  { return client.startsWith ("token:"); }
};

namespace
{
    constexpr int kMaxAcceptsPerTurn = 64;
    constexpr int kClosingLingerMs = 1000;
    constexpr size_t kMaxClosing = 512;

    int msBetween (Clock::time_point from, Clock::time_point to)
    {
        return (int) std::chrono::duration_cast<std::chrono::milliseconds> (to - from).count();
    }
}

void Server::refuse (Arriving& c, int status, std::vector<std::unique_ptr<Arriving>>& closing, const juce::String& why)
{
    ++refused;
    --inHand;
    juce::String headers, body;

    if (status == 503)
    {
        headers = "Retry-After: " + juce::String (limits.retryAfterSeconds) + "\r\n";
        auto* o = new juce::DynamicObject();
        o->setProperty ("error", "busy");
        o->setProperty ("error_description", why.isNotEmpty() ? why : juce::String ("Quorvel is busy; try again in a moment"));
        body = detail::compact (juce::var (o));
    }

    // The answer is a few hundred bytes: an empty send buffer takes it at once.
    writeResponse (*c.socket, status, body, "application/json", headers, &stopping, 200);
    ::shutdown (c.fd(), SHUT_WR);
    c.closing = true;
    c.closeBy = Clock::now() + std::chrono::milliseconds (kClosingLingerMs);
    c.buffer.clear();

    if (closing.size() >= kMaxClosing)
        c.socket->close();
}

namespace
{
    const juce::String kOwnShareText = "this client has too many requests in progress; try again in a moment";
    /** How long a connection may stay silent before it counts against its address's share. */
    constexpr int kSilentGraceMs = 1000;

    /** The connections in `open` that count against each client, oldest first. */
    template <typename Connection>
    std::map<juce::String, std::vector<Connection*>> byClient (const std::vector<std::unique_ptr<Connection>>& open)
    {
        std::map<juce::String, std::vector<Connection*>> clients;
        for (auto& c : open)
            if (c != nullptr && ! c->closing)
                clients[c->client].push_back (c.get());
        return clients;
    }

    /** The connection of a client that makes room for another: its oldest one whose head is
        read, else its oldest one. */
    template <typename Connection>
    Connection* roomMaker (const std::vector<Connection*>& ofClient)
    {
        for (auto* c : ofClient)
            if (c->parse.headDone())
                return c;
        return ofClient.empty() ? nullptr : ofClient.front();
    }
}

void Server::acceptWaiting (std::vector<std::unique_ptr<Arriving>>& open, std::vector<std::unique_ptr<Arriving>>& closing)
{
    for (int n = 0; n < kMaxAcceptsPerTurn; ++n)
    {
        std::unique_ptr<juce::StreamingSocket> socket (listener->waitForNextConnection());
        if (socket == nullptr)
            return;

        markCloseOnExec (*socket);
        markNonBlocking (*socket);
        ++inHand;

        auto c = std::make_unique<Arriving>();
        c->socket = std::move (socket);
        c->address = c->socket->getHostName();
        c->client = "address:" + c->address;
        c->acceptedAt = c->lastDataAt = Clock::now();

        if ((int) open.size() >= limits.maxReading)
        {
            // A full house: the client holding the most connections makes room, so that a
            // new connection of a client within its share is never the one sent away.
            const auto clients = byClient (open);
            const std::vector<Arriving*>* biggest = nullptr;
            for (auto& [key, list] : clients)
                if (biggest == nullptr || list.size() > biggest->size())
                    biggest = &list;

            if (biggest == nullptr || biggest->size() < 2)
            {
                refuse (*c, 503, closing);
                closing.push_back (std::move (c));
                continue;
            }

            auto* leaving = roomMaker (*biggest);
            refuse (*leaving, 503, closing, kOwnShareText);
            for (auto& o : open)
                if (o.get() == leaving)
                    closing.push_back (std::move (o));
            std::erase_if (open, [] (const std::unique_ptr<Arriving>& o) { return o == nullptr; });
        }

        open.push_back (std::move (c));
        holdClientsToTheirShare (open, closing);
    }
}

void Server::holdClientsToTheirShare (std::vector<std::unique_ptr<Arriving>>& open, std::vector<std::unique_ptr<Arriving>>& closing)
{
    for (auto& [key, list] : byClient (open))
    {
        auto excess = (int) list.size() - limits.maxReadingPerClient;
        if (excess <= 0)
            continue;

        if (key.startsWith ("token:"))
        {
            // The client's newest connections past its share are answered busy.
            for (int i = (int) list.size() - 1; i >= 0 && excess > 0; --i, --excess)
                refuse (*list[(size_t) i], 503, closing, kOwnShareText);
        }
        else
        {
            // Without a token the oldest make room, so that slow ones cannot keep the newest
            // of the same address waiting: first those whose head is read without a token,
            // then those silent past a moment. A connection just accepted may be an app's
            // whose token is on its way: it is never the one sent away.
            const auto now = Clock::now();
            std::vector<Arriving*> leaving;
            for (auto* c : list)
                if (c->parse.headDone())
                    leaving.push_back (c);
            for (auto* c : list)
                if (! c->parse.headDone() && now - c->acceptedAt >= std::chrono::milliseconds (kSilentGraceMs))
                    leaving.push_back (c);

            for (size_t i = 0; i < leaving.size() && excess > 0; ++i, --excess)
                refuse (*leaving[i], 503, closing, kOwnShareText);
        }
    }

    for (auto& c : open)
        if (c != nullptr && c->closing)
            closing.push_back (std::move (c));
    std::erase_if (open, [] (const std::unique_ptr<Arriving>& c) { return c == nullptr; });
}

bool Server::settle (Arriving& c, std::vector<std::unique_ptr<Arriving>>& closing)
{
    auto was = c.parse.headDone();
    auto progress = c.parse.update (c.buffer);

    if (! was && c.parse.headDone())
    {
        c.headDoneAt = Clock::now();
        auto authorization = c.parse.request.headers["authorization"];
        c.authenticated = authorization.startsWithIgnoreCase ("Bearer ") && mcpauth::store().checkBearer (authorization) == 1;

        // Classed by its token as soon as its head is read.
        if (c.authenticated)
            c.client = "token:" + mcpauth::sha256Hex (authorization.substring (7).trim());
    }

    if (progress == detail::Progress::needMore)
        return true;

    if (progress == detail::Progress::failed)
    {
        if (c.parse.request.method.isEmpty() && c.parse.request.errorStatus == 400)
        {
            // Nothing usable arrived: the connection is closed without an answer.
            --inHand;
            c.socket->close();
        }
        else
        {
            refuse (c, c.parse.request.errorStatus, closing);
            --refused;   // a malformed request, not a busy server
        }
        return false;
    }

    {
        const juce::ScopedLock l (poolLock);
        if (inPoolByClient[c.client] >= limits.maxWaitingPerClient)
        {
            refuse (c, 503, closing, kOwnShareText);
            return false;
        }
    }

    if (inPool.load() >= kWorkers + limits.maxWaiting)
    {
        refuse (c, 503, closing);
        return false;
    }

    c.parse.request.peer = c.address;
    pool.addJob (new Job (*this, std::move (c.socket), std::move (c.parse.request), c.client), true);
    return false;
}

bool Server::readMore (Arriving& c, std::vector<std::unique_ptr<Arriving>>& closing, int64_t& clientBytes)
{
    char piece[kRequestReadPiece];

    // One turn reads a bounded amount: what is left is read on the next turn, after every
    // other socket and every clock has been seen.
    for (size_t readThisTurn = 0; readThisTurn < limits.maxReadPerTurn;)
    {
        auto got = ::recv (c.fd(), piece, sizeof (piece), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;

        if (got <= 0)
        {
            // The peer hung up or failed: what it sent is all there is.
            if (! c.closing)
            {
                if (settle (c, closing))
                {
                    // Still not whole: nothing more can come, so it cannot be answered either,
                    // but a read request line or a limit is answered with its status.
                    if (c.parse.request.method.isNotEmpty())
                    {
                        refuse (c, c.parse.request.errorStatus, closing);
                        --refused;
                    }
                    else
                    {
                        --inHand;
                        c.socket->close();
                    }
                }
                return false;
            }
            c.socket->close();
            return false;
        }

        readThisTurn += (size_t) got;

        if (c.closing)
            continue;   // dropped: the answer is already written

        // The body bytes one client has arriving at once are bounded too.
        clientBytes += got;
        if (clientBytes > limits.maxBodyBytesPerClient)
        {
            refuse (c, 503, closing, kOwnShareText);
            return false;
        }

        c.buffer.append (piece, (size_t) got);
        c.lastDataAt = Clock::now();

        if (! settle (c, closing))
            return false;
    }

    return true;
}

void Server::run()
{
    std::vector<std::unique_ptr<Arriving>> open, closing;
    std::vector<pollfd> watched;

    while (! threadShouldExit() && ! stopping.load())
    {
        watched.clear();
        watched.push_back ({ listener != nullptr ? listener->getRawSocketHandle() : -1, POLLIN, 0 });
        for (auto& c : open)
            watched.push_back ({ c->fd(), POLLIN, 0 });
        for (auto& c : closing)
            watched.push_back ({ c->fd(), POLLIN, 0 });

        auto ready = ::poll (watched.data(), (nfds_t) watched.size(), kSocketWaitStepMs);
        if (ready < 0 && errno != EINTR)
            wait (20);
        if (stopping.load())
            break;

        // Read before accepting, so that the indexes of the poll results still match.
        std::map<juce::String, int64_t> bytesByClient;
        for (auto& c : open)
            bytesByClient[c->client] += (int64_t) c->buffer.size();

        std::vector<std::unique_ptr<Arriving>> stillOpen, stillClosing;
        for (size_t i = 0; i < open.size(); ++i)
        {
            auto& c = open[i];
            if (ready > 0 && (watched[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0
                && ! readMore (*c, closing, bytesByClient[c->client]))
            {
                if (c->closing && c->socket != nullptr && c->socket->isConnected())
                    stillClosing.push_back (std::move (c));
                continue;
            }
            stillOpen.push_back (std::move (c));
        }

        for (size_t i = 0; i < closing.size(); ++i)
        {
            auto& c = closing[i];
            auto at = 1 + open.size() + i;
            int64_t dropped = 0;
            if (at < watched.size() && ready > 0 && (watched[at].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                readMore (*c, closing, dropped);
            if (c->socket->isConnected() && Clock::now() < c->closeBy)
                stillClosing.push_back (std::move (c));
        }

        open = std::move (stillOpen);
        closing = std::move (stillClosing);

        // Heads read in this turn class their connections: each client to its share.
        holdClientsToTheirShare (open, closing);

        if (listener != nullptr && ready > 0 && (watched[0].revents & POLLIN) != 0)
            acceptWaiting (open, closing);

        // The clocks of every arriving request: its head within a few seconds, its body at a
        // least pace, the whole within the request limit, and no long silence.
        auto now = Clock::now();
        for (auto& c : open)
        {
            if (c == nullptr || c->closing)
                continue;

            bool late = msBetween (c->lastDataAt, now) >= limits.idleTimeoutMs
                     || msBetween (c->acceptedAt, now) >= limits.wholeRequestMs;

            if (! c->parse.headDone())
                late |= msBetween (c->acceptedAt, now) >= limits.headTimeoutMs;
            else if (auto since = msBetween (c->headDoneAt, now); since > limits.bodyGraceMs)
                late |= (double) (c->buffer.size() - c->parse.bodyStart)
                            < (double) limits.minBodyBytesPerSecond * (since - limits.bodyGraceMs) / 1000.0;

            if (late)
                refuse (*c, 408, closing);
        }

        for (auto& c : open)
            if (c->closing)
                closing.push_back (std::move (c));
        std::erase_if (open, [] (const std::unique_ptr<Arriving>& c) { return c == nullptr; });
    }

    for (auto& c : open)
        if (! c->closing)
            --inHand;
}

Server::Job::Job (Server& owner, std::unique_ptr<juce::StreamingSocket> c, HttpRequest r, juce::String who)
    : juce::ThreadPoolJob ("Quorvel MCP request"), server (owner), connection (std::move (c)), request (std::move (r)),
      client (std::move (who))
{
    ++server.inPool;
    const juce::ScopedLock l (server.poolLock);
    ++server.inPoolByClient[client];
}

Server::Job::~Job()
{
    connection.reset();
    {
        const juce::ScopedLock l (server.poolLock);
        if (--server.inPoolByClient[client] <= 0)
            server.inPoolByClient.erase (client);
    }
    --server.inPool;
    --server.inHand;
}

juce::ThreadPoolJob::JobStatus Server::Job::runJob()
{
    if (server.stopping.load())
        return jobHasFinished;

    auto answer = route (request, server.authContext(), server.handlers, &server.calls);
    if (! answer.silent && ! server.stopping.load())
        writeResponse (*connection, answer.status, answer.body, answer.contentType, answer.extraHeaders,
                       &server.stopping, server.limits.writeStallMs);

    connection->close();
    return jobHasFinished;
}
}
