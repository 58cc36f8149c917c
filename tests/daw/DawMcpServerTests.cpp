// The MCP server's HTTP layer over real loopback connections: discovery, headers, the base
// address, the bearer challenge, routes and limits, and the bounds that keep slow or
// cancelled clients from holding the workers.
#include "tests/support/McpFixture.h"

#include <fcntl.h>
#include <map>

using namespace mcptest;

namespace
{
    using DawMcpServerTest = McpServerTest;
}

TEST_F (DawMcpServerTest, DiscoveryDocumentsAnswerExactlyWithTheirHeaders)
{
    auto resource = get ("/.well-known/oauth-protected-resource");
    ASSERT_EQ (resource.status, 200) << resource.raw;
    // Compared as exact text built from the address in use, so the order of the keys and the
    // spacing are fixed too.
    EXPECT_EQ (resource.body, "{\"resource\": \"" + local() + "/mcp\", \"authorization_servers\": [\"" + local()
                                  + "\"], \"scopes_supported\": [\"quorvel\"], \"bearer_methods_supported\": [\"header\"], "
                                    "\"resource_name\": \"Quorvel\"}");
    // The full head is compared, with the length worked out from the body just received, so an
    // extra or missing header fails.
    EXPECT_EQ (resource.head, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + std::to_string (resource.body.size())
                                  + "\r\nCache-Control: no-store\r\nConnection: close\r\n");
    EXPECT_EQ (get ("/.well-known/oauth-protected-resource/mcp").body, resource.body);

    auto server = get ("/.well-known/oauth-authorization-server");
    ASSERT_EQ (server.status, 200);
    auto document = server.json();
    // The pointer refers to the object that document holds, so document has to outlive it.
    auto* doc = document.getDynamicObject();
    ASSERT_NE (doc, nullptr);
    // Joining the names in the order they are stored checks two things at once: that no key is
    // missing or added, and that their order holds.
    juce::StringArray keys;
    for (auto& p : doc->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys.joinIntoString (","), "issuer,authorization_endpoint,token_endpoint,registration_endpoint,scopes_supported,"
                                          "response_types_supported,grant_types_supported,code_challenge_methods_supported,"
                                          "token_endpoint_auth_methods_supported");
    EXPECT_EQ (doc->getProperty ("issuer").toString().toStdString(), local());
    EXPECT_EQ (doc->getProperty ("token_endpoint").toString().toStdString(), local() + "/oauth/token");
    EXPECT_EQ (juce::JSON::toString (doc->getProperty ("code_challenge_methods_supported"), true), "[\"S256\"]");
    EXPECT_EQ (juce::JSON::toString (doc->getProperty ("token_endpoint_auth_methods_supported"), true),
               "[\"none\", \"client_secret_post\", \"client_secret_basic\"]");

    // The other discovery paths must give the same bytes, so a client finds one answer whichever
    // of them it tries.
    for (auto* path : { "/.well-known/oauth-authorization-server/mcp", "/.well-known/openid-configuration",
                        "/.well-known/openid-configuration/mcp" })
        EXPECT_EQ (get (path).body, server.body) << path;

    // A wrong method on a discovery path is told which one is allowed, in an answer with no body
    // and therefore no Content-Type.
    for (auto* path : { "/.well-known/oauth-protected-resource", "/.well-known/openid-configuration" })
    {
        auto refused = post (path, "{}");
        EXPECT_EQ (refused.status, 405) << path;
        EXPECT_TRUE (refused.hasHeaderLine ("Allow: GET")) << refused.raw;
        EXPECT_EQ (refused.head.find ("Content-Type"), std::string::npos);
        EXPECT_TRUE (refused.hasHeaderLine ("Content-Length: 0"));
    }
}

// Tests baseFor directly with made-up requests first, then the same choice through the running
// server.
TEST_F (DawMcpServerTest, BaseAddressFollowsForwardingHeadersAndKeepsLocalClientsLocal)
{
    // An empty tunnel means that none is up, and an empty base means that the request is refused.
    struct Case { std::vector<std::pair<const char*, const char*>> headers; const char* tunnel; const char* base; };
    // The local port is 5000, so a host with port 5001 is refused, while "localhost" without a
    // port gains :5000 and "LOCALHOST" comes back in lower case. With the tunnel up,
    // x-forwarded-for alone marks a request as coming through it; without a tunnel the same header
    // changes nothing. A forwarded protocol of http does not turn the tunnel's https address into
    // http, and a forwarded host other than the tunnel's is refused even while a tunnel is up.
    const Case cases[] = {
        // A public host that is not the tunnel's is refused (empty): the headers never make an address.
        { { { "host", "127.0.0.1:5000" }, { "x-forwarded-host", "public.example" } }, "", "" },
        { { { "host", "other.example" }, { "x-forwarded-host", "a b" } }, "", "" },
        { { { "host", "127.0.0.1:5001" } }, "", "" },
        // A malformed forwarded host is ignored and the host decides.
        { { { "host", "127.0.0.1:5000" }, { "x-forwarded-host", "evil.example/x" } }, "", "http://127.0.0.1:5000" },
        { { { "host", "LOCALHOST:5000" } }, "", "http://localhost:5000" },
        { { { "host", "localhost" } }, "", "http://localhost:5000" },
        { { { "host", "[::1]" } }, "", "http://[::1]:5000" },
        { {}, "", "http://127.0.0.1:5000" },
        // A local client keeps its own address while the tunnel is up ...
        { { { "host", "127.0.0.1:5000" } }, "https://qor0123456789.share.example", "http://127.0.0.1:5000" },
        // ... a request that came through the tunnel's proxy gets the tunnel's.
        { { { "host", "127.0.0.1:5000" }, { "x-forwarded-for", "203.0.113.5" } }, "https://qor0123456789.share.example", "https://qor0123456789.share.example" },
        { { { "host", "127.0.0.1:5000" }, { "forwarded", "for=203.0.113.5" } }, "https://qor0123456789.share.example", "https://qor0123456789.share.example" },
        { { { "host", "127.0.0.1:5000" }, { "x-forwarded-host", "qor0123456789.share.example" }, { "x-forwarded-proto", "http" } },
          "https://qor0123456789.share.example", "https://qor0123456789.share.example" },
        { { { "host", "127.0.0.1:5000" }, { "x-forwarded-host", "other.share.example" } }, "https://qor0123456789.share.example", "" },
        { { { "host", "127.0.0.1:5000" }, { "x-forwarded-for", "203.0.113.5" } }, "", "http://127.0.0.1:5000" },
    };

    for (auto& c : cases)
    {
        // The request and the context are new for each case, so no header or tunnel carries over
        // to the next.
        mcpbridge::HttpRequest r;
        for (auto& [name, value] : c.headers)
            r.headers.set (name, value);
        mcpbridge::AuthContext auth;
        auth.localPort = 5000;
        juce::String tunnelAddress (c.tunnel);
        // The tunnel's address is handed over as a function, not as a text. The lambda holds its
        // own copy, so it does not depend on the loop's variable.
        auth.publicBase = [tunnelAddress] { return tunnelAddress; };
        EXPECT_EQ (mcpbridge::baseFor (r, auth), juce::String (c.base)) << c.base;
    }

    // Over the wire: the issuer a local client is told, with the tunnel up.
    setTunnel ("https://qor0123456789.share.example");
    auto issuer = [this] (const std::string& headers)
    { return get ("/.well-known/oauth-authorization-server", headers).json()["issuer"].toString().toStdString(); };
    // With no forwarding header the server's own address is told, though the tunnel is up. Either
    // header in the next two requests is enough to switch to the tunnel's.
    EXPECT_EQ (issuer (""), local());
    EXPECT_EQ (issuer ("X-Forwarded-For: 203.0.113.5\r\n"), "https://qor0123456789.share.example");
    EXPECT_EQ (issuer ("X-Forwarded-Host: qor0123456789.share.example\r\n"), "https://qor0123456789.share.example");
}

TEST_F (DawMcpServerTest, McpWithoutAValidTokenAnswersTheBearerChallenge)
{
    // The challenge points the client to the discovery document, from which it learns where to
    // sign in.
    auto challenge = "WWW-Authenticate: Bearer realm=\"quorvel\", resource_metadata=\"" + local()
                     + "/.well-known/oauth-protected-resource\", scope=\"quorvel\"";

    // invalidToken tells whether the challenge must also end in the invalid_token error.
    struct Case { const char* authorization; const char* body; bool invalidToken; };
    // A Bearer header with nothing but spaces and a Basic header both count as no token, and get
    // the plain invitation to sign in. Only a token that was offered but is not known is called
    // invalid.
    const Case cases[] = {
        { "", "{\"error\": \"unauthorized\", \"error_description\": \"sign in: connect this app to Quorvel\"}", false },
        { "Authorization: Bearer    \r\n", "{\"error\": \"unauthorized\", \"error_description\": \"sign in: connect this app to Quorvel\"}", false },
        { "Authorization: Basic abc\r\n", "{\"error\": \"unauthorized\", \"error_description\": \"sign in: connect this app to Quorvel\"}", false },
        { "Authorization: Bearer qa_unknown\r\n", "{\"error\": \"invalid_token\", \"error_description\": \"the token is unknown or expired\"}", true },
    };

    for (auto& c : cases)
    {
        // The body is a valid ping, so the missing or unknown token is the only reason left for
        // the refusal.
        auto r = post ("/mcp", "{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"ping\"}", c.authorization);
        EXPECT_EQ (r.status, 401) << c.authorization;
        EXPECT_EQ (r.body, c.body);
        EXPECT_TRUE (r.hasHeaderLine (challenge + (c.invalidToken ? ", error=\"invalid_token\"" : ""))) << r.raw;
    }

    // The same ping with a real token, its header name and scheme in lower case: HTTP treats both
    // without regard to case.
    auto tokens = signIn();
    auto lower = post ("/mcp", "{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"ping\"}",
                       "authorization: bearer " + tokens["access_token"].toString().toStdString() + "\r\n");
    EXPECT_EQ (lower.status, 200) << lower.raw;
    EXPECT_EQ (lower.body, "{\"jsonrpc\": \"2.0\", \"id\": 1, \"result\": {}}");
}

TEST_F (DawMcpServerTest, RoutesAndLimitsAnswerTheirStatuses)
{
    auto tokens = signIn();
    auto auth = bearer (tokens);
    // These are 45 bytes. The chunked case sends the first 5 under a size line with an extension,
    // then the other 40 under the hex size 28.
    const std::string ping = "{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"ping\"}";
    // Padded with spaces to exactly 1048576 bytes, the longest body accepted. White space after
    // the value leaves the JSON the same, so the answer is still that of a ping.
    const std::string big = ping + std::string (1048576 - ping.size(), ' ');

    // The bytes go out as written, which allows heads that no proper client would send. An empty
    // headerLine means that no particular header is looked for.
    struct Case { std::string name; std::string bytes; int status; std::string headerLine; };
    // The pairs fix the order of the checks and the edges of the limits. Plain text without a
    // token gets 401 and with one 415, so the token is judged first. A length of 1048576 passes,
    // 1048577 does not. Hex 80000 and 80001 add up to 1048577, so the chunked body is refused on
    // the second size line, before any of that chunk is sent. An Origin header is refused on
    // register, token and mcp even beside a valid token, but discovery still answers.
    const std::vector<Case> cases = {
        { "trailing slash", request ("POST", "/mcp/", ping, auth, host()), 200, "" },
        { "two trailing slashes", request ("POST", "/mcp//", ping, auth, host()), 200, "" },
        { "root", request ("GET", "/", {}, {}, host()), 404, "" },
        { "get mcp", request ("GET", "/mcp", {}, auth, host()), 405, "Allow: POST, DELETE" },
        { "put mcp", request ("PUT", "/mcp", {}, auth, host()), 405, "Allow: POST, DELETE" },
        { "delete mcp", request ("DELETE", "/mcp", {}, auth, host()), 204, "" },
        { "plain text without token", request ("POST", "/mcp", ping, "Content-Type: text/plain\r\n", host()), 401, "" },
        { "plain text with token", request ("POST", "/mcp", ping, auth + "Content-Type: text/plain\r\n", host()), 415, "" },
        { "no content type", request ("POST", "/mcp", ping, auth, host()), 200, "" },
        { "too long", "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth + "Content-Length: 1048577\r\n\r\n", 413, "" },
        { "negative length", "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth + "Content-Length: -1\r\n\r\n", 413, "" },
        { "longest body", "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth + "Content-Length: 1048576\r\n\r\n" + big, 200, "" },
        { "chunks too long", "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth + "Transfer-Encoding: chunked\r\n\r\n80000\r\n"
                                 + std::string (0x80000, ' ') + "\r\n80001\r\n", 413, "" },
        { "chunks", "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth + "Transfer-Encoding: Chunked\r\n\r\n5;x=1\r\n{\"jso\r\n"
                        + juce::String::toHexString ((int) ping.size() - 5).toStdString() + "\r\n" + ping.substr (5) + "\r\n0\r\n\r\n", 200, "" },
        { "head too long", "GET /mcp HTTP/1.1\r\nX-Long: " + std::string (16400, 'a'), 431, "" },
        { "origin on register", request ("POST", "/oauth/register", "{}", "Origin: https://a.example\r\n", host()), 403, "" },
        { "origin on token", request ("POST", "/oauth/token", "", "Origin: https://a.example\r\n", host()), 403, "" },
        { "origin on mcp", request ("POST", "/mcp", ping, auth + "Origin: null\r\n", host()), 403, "" },
        { "origin on discovery", request ("GET", "/.well-known/oauth-authorization-server", {}, "Origin: https://a.example\r\n", host()), 200, "" },
        { "get register", request ("GET", "/oauth/register", {}, {}, host()), 405, "Allow: POST" },
        { "post authorize", request ("POST", "/oauth/authorize", "", {}, host()), 405, "Allow: GET" },
        { "early close", "POST /mcp HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", 400, "" },
    };

    for (auto& c : cases)
    {
        // A new connection for each case, since the server closes after its answer and some cases
        // leave their request unfinished.
        RawClient client (port);
        ASSERT_TRUE (client.connected);
        client.send (c.bytes);
        // Ten bytes were announced and three sent. Closing only the sending side tells the server
        // that no more will come, while the client can still read the 400.
        if (c.name == "early close")
            ::shutdown (client.socket.getRawSocketHandle(), SHUT_WR);
        auto r = parse (client.readAll());
        EXPECT_EQ (r.status, c.status) << c.name << "\n" << r.raw.substr (0, 300);
        if (! c.headerLine.empty())
            EXPECT_TRUE (r.hasHeaderLine (c.headerLine)) << c.name;
        // The origin case with status 200 asked for the discovery document, so it is left out; the
        // others that give 200 all sent the ping.
        if (c.status == 200 && c.name.find ("origin") == std::string::npos)
            EXPECT_EQ (r.body, "{\"jsonrpc\": \"2.0\", \"id\": 1, \"result\": {}}") << c.name;
        // An error may come without a body, but one that has a body must name its type. The 401
        // answers are let through here unchecked.
        if (c.status != 200)
            EXPECT_TRUE (r.status == 401 || r.body.empty() || r.head.find ("Content-Type") != std::string::npos) << c.name;
    }

    // A request line of two words gets no answer at all.
    RawClient twoWords (port);
    twoWords.send ("GET /mcp\r\nHost: x\r\n\r\n");
    auto nothing = twoWords.readAll();
    // Without this check, an empty text could also mean that the reading merely ran out of time.
    EXPECT_TRUE (twoWords.closedByPeer);
    EXPECT_EQ (nothing, "");
}

TEST_F (DawMcpServerTest, ConnectionsAreCloseOnExec)
{
    // The socket descriptors of this process and whether each closes on exec. Other parts of
    // the process may open sockets or mark descriptors meanwhile, so the test looks only at
    // the descriptors a server of its own makes: its listener, then the connection it accepts.
    auto sockets = []
    {
        std::map<int, bool> found;
        // On Linux each entry here is a link named after a descriptor, and a socket's link points
        // to a name like "socket:[12345]".
        for (auto& entry : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFiles | juce::File::findDirectories, false))
            if (entry.getLinkedTarget().getFileName().startsWith ("socket:"))
            {
                const auto fd = entry.getFileName().getIntValue();
                const auto flags = ::fcntl (fd, F_GETFD);
                // A descriptor can be closed between the listing and this call; fcntl then returns
                // -1 and the entry is left out.
                if (flags >= 0)
                    found[fd] = (flags & FD_CLOEXEC) != 0;
            }
        return found;
    };
    // Gives the descriptors present after but not before. One number can be left out as well, and
    // -1 leaves out none, since no descriptor is negative.
    auto added = [] (const std::map<int, bool>& before, const std::map<int, bool>& after, int skipped)
    {
        std::map<int, bool> made;
        for (auto& [fd, closes] : after)
            if (before.count (fd) == 0 && fd != skipped)
                made[fd] = closes;
        return made;
    };

    // A second server beside the fixture's, started only after the first listing, so that its
    // listener is the one new socket. Port 0 lets the system choose a free port, which getPort
    // then gives.
    mcpbridge::Server own (stub.handlers());
    const auto beforeStart = sockets();
    ASSERT_TRUE (own.start (0));
    const auto listeners = added (beforeStart, sockets(), -1);
    ASSERT_EQ (listeners.size(), 1u);
    EXPECT_TRUE (listeners.begin()->second) << "the listener";

    // Listed anew once the listener exists, so that only sockets made from here on count as added.
    const auto beforeAccept = sockets();
    RawClient c (own.getPort());
    ASSERT_TRUE (c.connected);
    // A connect can succeed before the server has accepted, because the system queues the
    // connection. The server's descriptor exists only once the connection is in hand.
    ASSERT_TRUE (qtest::pumpUntil ([&own] { return own.connectionsInHand() == 1; }, 5000));
    // The client's end lives in this same process and would show up as new too, so it is skipped.
    const auto accepted = added (beforeAccept, sockets(), c.socket.getRawSocketHandle());
    ASSERT_EQ (accepted.size(), 1u);
    EXPECT_TRUE (accepted.begin()->second) << "the accepted connection";

    // A descriptor number freed by the stop may be taken at once by a socket another part of
    // the process opens, so the server's own sockets are told apart by their inodes.
    const auto inodeOf = [] (int fd) { return juce::File ("/proc/self/fd/" + juce::String (fd)).getLinkedTarget().getFileName(); };
    // Read before the stop, because the links disappear together with the descriptors.
    const auto listenerInode = inodeOf (listeners.begin()->first), connectionInode = inodeOf (accepted.begin()->first);
    // If a link could not be read, the checks after the stop would find nothing and pass without
    // proving anything.
    ASSERT_TRUE (listenerInode.startsWith ("socket:") && connectionInode.startsWith ("socket:"));

    own.stop();
    juce::StringArray afterStop;
    // Looks at the sockets still open under any number, so a reused number cannot be mistaken for
    // the server's own socket.
    for (auto& [fd, closes] : sockets())
        afterStop.add (inodeOf (fd));
    EXPECT_FALSE (afterStop.contains (listenerInode)) << "the listener is closed";
    EXPECT_FALSE (afterStop.contains (connectionInode)) << "the connection is closed";
}

TEST_F (DawMcpServerTest, ACancelledCallEndsWithoutAnAnswerAndFreesItsWorker)
{
    // Two sign-ins give two callers, so the same request id can be tried from the owner and from a
    // stranger.
    auto tokens = signIn();
    auto other = signIn ("Other app");

    // The rounds reuse id 5, so a cancelled call that stayed registered, or a worker that was not
    // given back, would disturb a later round.
    for (int round = 0; round < 5; ++round)
    {
        // The call needs a connection of its own that stays open and unanswered, while the cancels
        // travel over others.
        RawClient waiting (port);
        waiting.send (request ("POST", "/mcp", "{\"jsonrpc\": \"2.0\", \"id\": 5, \"method\": \"tools/call\", \"params\": {\"name\": \"wait\"}}",
                               bearer (tokens), host()));
        // The cancel may be sent only once the tool is running; sent earlier, it could find no
        // call to end.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return stub.waitsRunning.load() == 1; }, 10000));

        const std::string cancel = "{\"jsonrpc\": \"2.0\", \"method\": \"notifications/cancelled\", \"params\": {\"requestId\": 5}}";
        // Another caller cannot cancel it; its notification is still answered 202.
        auto foreign = rpc (other, cancel);
        EXPECT_EQ (foreign.status, 202);
        EXPECT_EQ (stub.waitsRunning.load(), 1);

        auto answered = rpc (tokens, cancel);
        // Taken after the reply has arrived. The tool may notice the cancel before that, which
        // makes the difference below negative and still within the 200 ms.
        auto answeredAt = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (answered.status, 202);
        EXPECT_TRUE (answered.hasHeaderLine ("Content-Length: 0"));
        EXPECT_EQ (answered.head.find ("Content-Type"), std::string::npos);
        // The wait for the tool to end comes first, so that cancelSeenAt belongs to this round
        // when it is read.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return stub.waitsRunning.load() == 0; }, 10000));
        EXPECT_LT (stub.cancelSeenAt.load() - answeredAt, 200.0);

        // The cancelled call gets no bytes at all, not even a status line; the close is the only
        // sign its client receives.
        EXPECT_EQ (waiting.readAll(), "");
        EXPECT_TRUE (waiting.closedByPeer);
    }
    EXPECT_EQ (stub.waitsCancelled.load(), 5);

    // After five cancelled calls a plain request must still be answered within a second, which it
    // could not be if the workers were held.
    auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (get ("/.well-known/oauth-authorization-server").status, 200);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
}

TEST_F (DawMcpServerTest, SlowHeadsAndBodiesAreCutOffWith408)
{
    // A head in pieces a second apart, whole within the head limit, is answered ...
    const std::string pieces[] = { "GET /.well-known/oauth-authorization-server HTTP/1.1", "\r\nHost: 127.0.0.1", "\r\n\r\n" };
    // Runs beside the slow clients below, so it also shows that they do not keep a slower but
    // proper client from its answer. It uses the port and the pieces by reference, and so has to
    // be joined before the test returns.
    std::thread paced ([&]
    {
        RawClient c (port);
        for (auto& p : pieces)
        {
            // True for all but the first piece, since the array's name stands for the address of
            // its first element. The three pieces thus take about two seconds.
            if (&p != pieces)
                std::this_thread::sleep_for (1s);   // the client's pace, not a wait for the server
            c.send (p);
        }
        EXPECT_EQ (parse (c.readAll()).status, 200);
    });

    // ... a head that takes longer, a byte a second, is cut off with 408 after a few seconds ...
    auto dribbleUntilCut = [this] (const std::string& opening)
    {
        // Sends one byte, then reads for up to a second, which sets the pace. The answer is
        // gathered over the rounds because it may arrive in parts, and 30 rounds end the loop if
        // the server never cuts the connection.
        RawClient c (port);
        c.send (opening);
        std::string answer;
        for (int i = 0; i < 30 && ! c.closedByPeer; ++i)
        {
            c.send ("X");
            answer += c.readAll (1000);
        }
        return parse (answer);
    };

    auto started = juce::Time::getMillisecondCounterHiRes();
    // The request line is complete, but the X bytes that follow never form the blank line that
    // would end the head.
    auto slowHead = dribbleUntilCut ("GET /.well-known/oauth-authorization-server HTTP/1.1\r\n");
    EXPECT_EQ (slowHead.status, 408) << slowHead.raw;
    EXPECT_TRUE (slowHead.hasHeaderLine ("Connection: close"));
    // Well below the 30 seconds the loop could last, so it is the server that ended it.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 15000.0);

    // ... and so is a body that keeps below the least pace once its grace has passed.
    started = juce::Time::getMillisecondCounterHiRes();
    // Here the head is complete and 100000 bytes are announced, of which at most 30 would arrive.
    // No token is given either, yet the expected answer is 408 and not 401.
    auto slowBody = dribbleUntilCut ("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n");
    EXPECT_EQ (slowBody.status, 408) << slowBody.raw;
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 15000.0);
    // Destroying a thread that was not joined would end the whole program.
    paced.join();
}

TEST_F (DawMcpServerTest, QueueIsBoundedAndStopDoesNotWaitForClients)
{
    // Kept in the order of connecting, so the lowest indexes are the oldest connections.
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 40; ++i)
        idle.push_back (std::make_unique<RawClient> (port));

    // Thirty-two connections of one address without a token are read at once; each one more
    // makes the oldest give way, told 503 with the time to try again, never closed unanswered.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return server->connectionsInHand() == 32 && server->refusedConnections() == 8; }, 5000));
    // 40 connections less the 32 kept leave 8, and since the oldest give way, those are the
    // indexes 0 to 7.
    for (int i = 0; i < 8; ++i)
    {
        auto refused = parse (idle[(size_t) i]->readAll (5000));
        EXPECT_EQ (refused.status, 503) << i;
        EXPECT_TRUE (refused.hasHeaderLine ("Retry-After: 1")) << refused.raw;
        EXPECT_TRUE (idle[(size_t) i]->closedByPeer);
    }
    // Still 32: turning the eight away cost none of the others its place.
    EXPECT_EQ (server->connectionsInHand(), 32);

    // Once they hang up, the server lets them go (long before any read limit) and answers again.
    idle.clear();
    // Destroying the clients closes their sockets. The count must reach 0 before the next part, or
    // the leftovers could crowd out its connections.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return server->connectionsInHand() == 0; }, 10000));
    EXPECT_EQ (get ("/.well-known/oauth-authorization-server").status, 200);

    // A client that asks for a large answer and never reads it.
    auto tokens = signIn();
    RawClient greedy (port);
    // With so small a buffer the large answer soon has no room on the client's side, and the
    // server's sending stalls.
    int receiveBuffer = 4096;
    ::setsockopt (greedy.socket.getRawSocketHandle(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof (receiveBuffer));
    greedy.send (request ("POST", "/mcp", "{\"jsonrpc\": \"2.0\", \"id\": 3, \"method\": \"tools/call\", \"params\": {\"name\": \"big\"}}",
                          bearer (tokens), host()));

    // And one that sends half a head.
    RawClient slow (port);
    // One full line without the blank line that ends a head, so the server goes on waiting for
    // more.
    slow.send ("GET /.well-known/oauth-authorization-server HTTP/1.1\r\n");

    // Waits until bytes can be read but reads none of them, so the answer is under way and stays
    // stuck when the server is stopped.
    pollfd p { greedy.socket.getRawSocketHandle(), POLLIN, 0 };
    ASSERT_EQ (::poll (&p, 1, 10000), 1);   // the answer has started

    // Stopping does not wait for either: the stall limit (10 s) and the read limit (a minute) are far off.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // At this moment one connection is stalled in sending and another in reading, the two states
    // that a stop must break off.
    server->stop();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
    EXPECT_EQ (server->getPort(), -1);
    EXPECT_FALSE (server->isListening());
    // The half-sent request is not answered on the way out. The check after it shows that the
    // server closed the connection, and that the reading did not just time out.
    EXPECT_EQ (slow.readAll (2000), "");
    EXPECT_TRUE (slow.closedByPeer);
}
