#include "McpServer.h"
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
    constexpr size_t kMaxRequestHead = 16384;
    constexpr int64_t kMaxRequestBody = 1048576;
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

    /** Reads what the socket has into the buffer, waiting in steps so that the stop flag,
        silence and the request's deadline are all noticed. */
    class RequestReader
    {
    public:
        RequestReader (juce::StreamingSocket& s, const std::atomic<bool>& stopFlag, int idleMs, Clock::time_point until)
            : fd (s.getRawSocketHandle()), stop (stopFlag), idleTimeoutMs (idleMs), deadline (until) {}

        std::string buffer;

        /** False when the request is given up. */
        bool more()
        {
            int silentMs = 0;
            for (;;)
            {
                if (stop.load() || fd < 0 || Clock::now() >= deadline)
                    return false;
                if (silentMs >= idleTimeoutMs)
                    return false;

                pollfd p { fd, POLLIN, 0 };
                auto ready = ::poll (&p, 1, kSocketWaitStepMs);
                if (ready < 0 && errno == EINTR)
                    continue;
                if (ready < 0)
                    return false;
                if (ready == 0)
                {
                    silentMs += kSocketWaitStepMs;
                    continue;
                }

                char piece[kRequestReadPiece];
                auto got = ::recv (fd, piece, sizeof (piece), 0);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return false;
                buffer.append (piece, (size_t) got);
                return true;
            }
        }

    private:
        int fd;
        const std::atomic<bool>& stop;
        int idleTimeoutMs;
        Clock::time_point deadline;
    };

    juce::String utf8Text (const std::string& bytes, size_t start = 0, size_t count = std::string::npos)
    {
        auto piece = bytes.substr (start, count);
        return juce::String::fromUTF8 (piece.data(), (int) piece.size());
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

    /** The client's address: the first one a proxy names for a request that came through it. */
    juce::String clientAddress (const HttpRequest& request)
    {
        auto forwardedFor = request.headers["x-forwarded-for"].upToFirstOccurrenceOf (",", false, false).trim();
        return forwardedFor.isNotEmpty() ? forwardedFor : request.peer;
    }

    Answer authorizeFlow (const HttpRequest& request, const juce::String& query, const AuthContext& auth)
    {
        auto params = mcpauth::parseForm (query);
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
        if (! store.startAsk (params, question, refusal, clientAddress (request)))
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
        else
        {
            params = mcpauth::parseForm (request.body);
        }

        juce::String basicId, basicSecret;
        auto authorization = request.headers["authorization"];
        if (authorization.startsWithIgnoreCase ("Basic "))
        {
            juce::MemoryOutputStream decoded;
            if (juce::Base64::convertFromBase64 (decoded, authorization.substring (6).trim()))
            {
                auto text = decoded.toUTF8();
                basicId = mcpauth::percentDecode (text.upToFirstOccurrenceOf (":", false, false));
                basicSecret = mcpauth::percentDecode (text.fromFirstOccurrenceOf (":", false, false));
            }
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
    Progress RequestParse::update (const std::string& buffer)
    {
        if (progress != Progress::needMore)
            return progress;

        auto fail = [this] (int status)
        {
            request.errorStatus = status;
            return progress = Progress::failed;
        };

        if (! headDone())
        {
            auto headEnd = buffer.find ("\r\n\r\n");
            if (headEnd == std::string::npos)
                return buffer.size() > kMaxRequestHead ? fail (431) : Progress::needMore;

            auto lines = juce::StringArray::fromLines (utf8Text (buffer, 0, headEnd + 4));
            lines.removeEmptyStrings (false);
            auto words = juce::StringArray::fromTokens (lines[0], " ", "");
            words.removeEmptyStrings (false);
            if (words.size() < 3)
                return fail (400);   // the method stays empty: nothing usable arrived

            request.method = words[0].toUpperCase();
            request.target = words[1];

            for (int i = 1; i < lines.size(); ++i)
            {
                auto colon = lines[i].indexOfChar (':');
                if (colon < 1)
                    continue;
                request.headers.set (lines[i].substring (0, colon).trim().toLowerCase(), lines[i].substring (colon + 1).trim());
            }

            bodyStart = headEnd + 4;

            if (! request.headers["transfer-encoding"].containsIgnoreCase ("chunked"))
            {
                auto length = (int64_t) request.headers["content-length"].getLargeIntValue();
                if (length > kMaxRequestBody || length < 0)
                    return fail (413);
            }
        }

        if (request.headers["transfer-encoding"].containsIgnoreCase ("chunked"))
        {
            // The chunks are walked from the start each time; their data is copied once, at the end.
            std::vector<std::pair<size_t, size_t>> pieces;
            int64_t total = 0;
            size_t at = bodyStart;

            for (;;)
            {
                auto lineEnd = buffer.find ("\r\n", at);
                if (lineEnd == std::string::npos)
                    return buffer.size() - at > kMaxRequestHead ? fail (400) : Progress::needMore;

                auto sizeText = utf8Text (buffer, at, lineEnd - at).upToFirstOccurrenceOf (";", false, false).trim();
                auto size = sizeText.isEmpty() ? (int64_t) -1 : (int64_t) sizeText.getHexValue64();
                if (! sizeText.containsOnly ("0123456789abcdefABCDEF") || sizeText.length() > 15)
                    size = -1;
                if (size < 0 || total + size > kMaxRequestBody)
                    return fail (413);

                at = lineEnd + 2;
                if (size == 0)
                    break;

                if (buffer.size() < at + (size_t) size + 2)
                    return Progress::needMore;

                pieces.emplace_back (at, (size_t) size);
                total += size;
                at += (size_t) size + 2;
            }

            std::string body;
            body.reserve ((size_t) total);
            for (auto& [from, count] : pieces)
                body.append (buffer, from, count);

            request.body = utf8Text (body);
            request.complete = true;
            return progress = Progress::complete;
        }

        auto length = (size_t) request.headers["content-length"].getLargeIntValue();
        if (buffer.size() < bodyStart + length)
            return Progress::needMore;

        request.body = utf8Text (buffer, bodyStart, length);
        request.complete = true;
        return progress = Progress::complete;
    }
}

HttpRequest readRequest (juce::StreamingSocket& connection, const std::atomic<bool>& stop, int idleTimeoutMs,
                         Clock::time_point deadline)
{
    RequestReader reader (connection, stop, idleTimeoutMs, deadline);
    detail::RequestParse parse;

    while (parse.update (reader.buffer) == detail::Progress::needMore)
        if (! reader.more())
            break;

    return parse.request;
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
    std::string buffer;
    detail::RequestParse parse;
    Clock::time_point acceptedAt, lastDataAt, headDoneAt;
    bool authenticated = false;
    bool closing = false;
    Clock::time_point closeBy;

    int fd() const  { return socket->getRawSocketHandle(); }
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

void Server::refuse (Arriving& c, int status, std::vector<std::unique_ptr<Arriving>>& closing)
{
    ++refused;
    --inHand;
    auto headers = status == 503 ? "Retry-After: " + juce::String (limits.retryAfterSeconds) + "\r\n" : juce::String();
    // The answer is a few hundred bytes: an empty send buffer takes it at once.
    writeResponse (*c.socket, status, {}, {}, headers, &stopping, 200);
    ::shutdown (c.fd(), SHUT_WR);
    c.closing = true;
    c.closeBy = Clock::now() + std::chrono::milliseconds (kClosingLingerMs);
    c.buffer.clear();

    if (closing.size() >= kMaxClosing)
        c.socket->close();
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
        c->acceptedAt = c->lastDataAt = Clock::now();

        if ((int) open.size() >= limits.maxReading)
        {
            refuse (*c, 503, closing);
            closing.push_back (std::move (c));
            continue;
        }

        // Connections without a valid token are limited per client address: when one more
        // arrives, the oldest of them makes room, so that slow ones cannot keep the newest
        // (and every authenticated one) waiting.
        std::vector<size_t> unauthenticated;
        for (size_t i = 0; i < open.size(); ++i)
            if (! open[i]->authenticated && open[i]->address == c->address)
                unauthenticated.push_back (i);

        if ((int) unauthenticated.size() >= limits.maxUnauthenticatedPerAddress)
        {
            auto oldest = std::move (open[unauthenticated.front()]);
            open.erase (open.begin() + (std::ptrdiff_t) unauthenticated.front());
            refuse (*oldest, 503, closing);
            closing.push_back (std::move (oldest));
        }

        open.push_back (std::move (c));
    }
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

    if (inPool.load() >= kWorkers + limits.maxWaiting)
    {
        refuse (c, 503, closing);
        return false;
    }

    c.parse.request.peer = c.address;
    pool.addJob (new Job (*this, std::move (c.socket), std::move (c.parse.request)), true);
    return false;
}

bool Server::readMore (Arriving& c, std::vector<std::unique_ptr<Arriving>>& closing)
{
    char piece[kRequestReadPiece];

    for (;;)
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

        if (c.closing)
            continue;   // dropped: the answer is already written

        c.buffer.append (piece, (size_t) got);
        c.lastDataAt = Clock::now();

        if (! settle (c, closing))
            return false;
    }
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
        std::vector<std::unique_ptr<Arriving>> stillOpen, stillClosing;
        for (size_t i = 0; i < open.size(); ++i)
        {
            auto& c = open[i];
            if (ready > 0 && (watched[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && ! readMore (*c, closing))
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
            if (at < watched.size() && ready > 0 && (watched[at].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                readMore (*c, closing);
            if (c->socket->isConnected() && Clock::now() < c->closeBy)
                stillClosing.push_back (std::move (c));
        }

        open = std::move (stillOpen);
        closing = std::move (stillClosing);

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

Server::Job::Job (Server& owner, std::unique_ptr<juce::StreamingSocket> c, HttpRequest r)
    : juce::ThreadPoolJob ("Quorvel MCP request"), server (owner), connection (std::move (c)), request (std::move (r))
{
    ++server.inPool;
}

Server::Job::~Job()
{
    connection.reset();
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
