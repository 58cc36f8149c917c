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
            case 415: return "Unsupported Media Type";
            case 431: return "Request Header Fields Too Large";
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

    bool isLocalHost (const juce::String& host)
    {
        return host.startsWith ("127.0.0.1") || host.startsWithIgnoreCase ("localhost") || host.startsWith ("[::1]");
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

    Answer authorizeFlow (const juce::String& query, const AuthContext& auth)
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
        if (! store.startAsk (params, question, refusal))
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

HttpRequest readRequest (juce::StreamingSocket& connection, const std::atomic<bool>& stop, int idleTimeoutMs,
                         Clock::time_point deadline)
{
    HttpRequest request;
    RequestReader reader (connection, stop, idleTimeoutMs, deadline);
    auto& buffer = reader.buffer;

    size_t headEnd;
    while ((headEnd = buffer.find ("\r\n\r\n")) == std::string::npos)
    {
        if (buffer.size() > kMaxRequestHead)
        {
            request.errorStatus = 431;
            return request;
        }
        if (! reader.more())
            return request;
    }

    auto lines = juce::StringArray::fromLines (utf8Text (buffer, 0, headEnd + 4));
    lines.removeEmptyStrings (false);
    if (lines.isEmpty())
        return request;

    auto words = juce::StringArray::fromTokens (lines[0], " ", "");
    words.removeEmptyStrings (false);
    if (words.size() < 3)
        return request;

    request.method = words[0].toUpperCase();
    request.target = words[1];

    for (int i = 1; i < lines.size(); ++i)
    {
        auto colon = lines[i].indexOfChar (':');
        if (colon < 1)
            continue;
        request.headers.set (lines[i].substring (0, colon).trim().toLowerCase(), lines[i].substring (colon + 1).trim());
    }

    size_t at = headEnd + 4;

    if (request.headers["transfer-encoding"].containsIgnoreCase ("chunked"))
    {
        std::string body;
        for (;;)
        {
            size_t lineEnd;
            while ((lineEnd = buffer.find ("\r\n", at)) == std::string::npos)
            {
                if (buffer.size() - at > kMaxRequestHead)
                    return request;
                if (! reader.more())
                    return request;
            }

            auto sizeText = utf8Text (buffer, at, lineEnd - at).upToFirstOccurrenceOf (";", false, false).trim();
            auto size = sizeText.isEmpty() ? (int64_t) -1 : (int64_t) sizeText.getHexValue64();
            if (! sizeText.containsOnly ("0123456789abcdefABCDEF") || sizeText.length() > 15)
                size = -1;
            if (size < 0 || (int64_t) body.size() + size > kMaxRequestBody)
            {
                request.errorStatus = 413;
                return request;
            }

            at = lineEnd + 2;
            if (size == 0)
                break;

            while (buffer.size() < at + (size_t) size + 2)
                if (! reader.more())
                    return request;

            body.append (buffer, at, (size_t) size);
            at += (size_t) size + 2;
        }

        request.body = utf8Text (body);
        request.complete = true;
        return request;
    }

    auto length = (int64_t) request.headers["content-length"].getLargeIntValue();
    if (length > kMaxRequestBody || length < 0)
    {
        request.errorStatus = 413;
        return request;
    }

    while (buffer.size() < at + (size_t) length)
        if (! reader.more())
            return request;

    request.body = utf8Text (buffer, at, (size_t) length);
    request.complete = true;
    return request;
}

juce::String baseFor (const HttpRequest& request, const AuthContext& auth)
{
    auto host = cleanHeader (request.headers["x-forwarded-host"]);
    if (host.isEmpty() || isLocalHost (host))
        host = cleanHeader (request.headers["host"]);

    if (host.isNotEmpty() && ! isLocalHost (host))
    {
        auto scheme = request.headers["x-forwarded-proto"].upToFirstOccurrenceOf (",", false, false).trim().toLowerCase();
        if (scheme != "http" && scheme != "https")
            scheme = "https";
        return scheme + "://" + host;
    }

    // Only a request that came through a proxy gets the tunnel's address; a local client
    // keeps the address it connected to.
    bool forwarded = false;
    for (auto* name : { "x-forwarded-host", "x-forwarded-proto", "x-forwarded-for", "forwarded" })
        forwarded |= request.headers.containsKey (name);

    if (forwarded && auth.publicBase)
        if (auto tunnel = auth.publicBase(); tunnel.isNotEmpty())
            return tunnel;

    return "http://" + (host.isNotEmpty() ? host : juce::String ("127.0.0.1"));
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
    bool isGet = request.method == "GET";

    if (path == "/.well-known/oauth-protected-resource" || path == "/.well-known/oauth-protected-resource/mcp")
        return isGet ? jsonAnswer (200, mcpauth::resourceMetadata (base)) : bareAnswer (405, kAllowGetLine);

    if (path == "/.well-known/oauth-authorization-server" || path == "/.well-known/oauth-authorization-server/mcp"
        || path == "/.well-known/openid-configuration" || path == "/.well-known/openid-configuration/mcp")
        return isGet ? jsonAnswer (200, mcpauth::serverMetadata (base)) : bareAnswer (405, kAllowGetLine);

    if (path == "/oauth/authorize")
        return isGet ? authorizeFlow (query, auth) : bareAnswer (405, kAllowGetLine);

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
    return AuthContext { publicBase, onAsk };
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
    listener = std::move (socket);
    port = listener->getBoundPort();
    startThread();
    return true;
}

void Server::stop()
{
    stopping = true;
    calls.cancelAll();

    if (listener != nullptr)
        listener->close();

    if (isThreadRunning())
    {
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    pool.removeAllJobs (true, -1);

    // The pool lets go of a finished job before it deletes it, so a connection may still be
    // open here for a moment: wait until the last job is gone, so that a stopped server holds
    // no socket and no job outlives it.
    while (inHand.load() > 0)
        juce::Thread::sleep (1);

    listener.reset();
    port = -1;
}

void Server::run()
{
    while (! threadShouldExit() && ! stopping.load())
    {
        std::unique_ptr<juce::StreamingSocket> connection (listener != nullptr ? listener->waitForNextConnection() : nullptr);

        if (connection == nullptr)
        {
            if (stopping.load())
                return;
            wait (20);
            continue;
        }

        if (stopping.load())
            return;

        markCloseOnExec (*connection);

        // Four connections are served and a bounded number wait; a further one is closed
        // at once, so that a flood cannot grow the queue without end.
        if (inHand.load() >= kWorkers + limits.maxWaiting)
            continue;

        pool.addJob (new Job (*this, std::move (connection)), true);
    }
}

Server::Job::Job (Server& owner, std::unique_ptr<juce::StreamingSocket> c)
    : juce::ThreadPoolJob ("Quorvel MCP request"), server (owner), connection (std::move (c)), acceptedAt (Clock::now())
{
    ++server.inHand;
}

Server::Job::~Job()
{
    connection.reset();
    --server.inHand;
}

juce::ThreadPoolJob::JobStatus Server::Job::runJob()
{
    auto& limits = server.limits;
    auto request = readRequest (*connection, server.stopping, limits.idleTimeoutMs,
                                acceptedAt + std::chrono::milliseconds (limits.wholeRequestMs));

    if (server.stopping.load())
        return jobHasFinished;
    if (! request.complete && request.method.isEmpty() && request.errorStatus == 400)
        return jobHasFinished;

    auto answer = route (request, server.authContext(), server.handlers, &server.calls);
    if (! answer.silent && ! server.stopping.load())
        writeResponse (*connection, answer.status, answer.body, answer.contentType, answer.extraHeaders,
                       &server.stopping, limits.writeStallMs);

    connection->close();
    return jobHasFinished;
}
}
