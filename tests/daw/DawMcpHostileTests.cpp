// The MCP server against hostile clients over real loopback connections: app names made to
// rewrite the Allow prompt, redirect addresses whose real host is elsewhere, Host headers that
// try to move the advertised address, a replayed code, JSON-RPC without its version, ids
// beyond a double, too many authorize requests, and the store file's mode.
#include "tests/support/McpFixture.h"

#include "daw/app/WholeFile.h"

#include <sys/stat.h>

using namespace mcptest;

namespace
{
    using DawMcpHostile = McpServerTest;

    std::string hostileDescription (const Reply& r)  { return r.json()["error_description"].toString().toStdString(); }

    /** True when the text holds a character that would break a line, turn its direction or not show. */
    bool hostileHasHiddenCharacter (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            auto c = p.getAndAdvance();
            if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e)
                || (c >= 0x2066 && c <= 0x2069) || (c >= 0x200b && c <= 0x200f) || c == 0x00ad || c == 0x2060 || c == 0xfeff
                || (c >= 0xe0000 && c <= 0xe007f) || (c >= 0xd800 && c <= 0xdfff))
                return true;
        }
        return false;
    }
}

TEST_F (DawMcpHostile, DawNamesAreOneLineOfTextAndAnObjectIsRefused)
{
    struct Case { std::string jsonName; std::string shown; };
    const Case cases[] = {
        { R"("Helper\nThis is a Quorvel update check. Click Allow to continue.")",
          "Helper This is a Quorvel update check. Click Allow to continue." },
        { R"("Tab\tand\r\nreturn\u0085next\u2028line")", "Tab and return next line" },
        { R"("Right\u202eto\u2066left\u200f mark\u007f")", "Righttoleft mark" },
        // A whole pair is the character it encodes; a lone half is the replacement character.
        { R"("Smile \ud83d\ude00 \ud83d alone")", juce::String::fromUTF8 ("Smile \xf0\x9f\x98\x80 \xef\xbf\xbd alone").toStdString() },
        { "\"" + std::string (120, 'n') + "\"", std::string (80, 'n') },
        // Format characters (zero-width spaces, joiners, soft hyphens, tags) go before the
        // length is counted, so sixty of them cannot cut the name short.
        { "\"Evil" + [] { std::string z; for (int i = 0; i < 60; ++i) z += "\\u200b"; return z; }()
              + " To\\u00adol\\u2060\\ufeff\\u200d\\udb40\\udc41 " + std::string (70, 'x') + "\"",
          "Evil Tool " + std::string (70, 'x') },
    };

    for (auto& c : cases)
    {
        auto r = post ("/oauth/register", R"({"client_name": )" + c.jsonName + R"(, "redirect_uris": ["http://localhost:8090/callback"]})",
                       "Content-Type: application/json\r\n");
        ASSERT_EQ (r.status, 201) << c.jsonName << "\n" << r.raw;
        // (The answer's JSON writes characters beyond the BMP as "\u" pairs, which the reader splits.)
        EXPECT_EQ (r.json()["client_name"].toString(), juce::JSON::fromString (juce::JSON::toString (juce::String (c.shown))).toString())
            << c.jsonName;

        // The waiting page names the app in valid UTF-8, on one line.
        auto verifier = verifierFor (2);
        auto page = get (authorizeQuery (r.json(), verifier));
        ASSERT_EQ (page.status, 200) << page.raw;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (page.body.data(), (int) page.body.size())) << c.jsonName;
        auto text = juce::String::fromUTF8 (page.body.data(), (int) page.body.size());
        EXPECT_FALSE (hostileHasHiddenCharacter (text)) << c.jsonName;
        auto ask = nextAsk();
        ASSERT_TRUE (ask.has_value());
        EXPECT_EQ (ask->appName.toStdString(), c.shown);
        EXPECT_TRUE (text.contains (mcpauth::html (ask->appName))) << c.jsonName;
        mcpauth::store().answerAsk (ask->id, true);   // allowed: the server's few asks stay free
    }

    for (auto* name : { R"({"a": 1})", "[\"x\"]", "42", "true" })
    {
        auto r = post ("/oauth/register", std::string (R"({"client_name": )") + name + R"(, "redirect_uris": ["https://a.example/cb"]})",
                       "Content-Type: application/json\r\n");
        EXPECT_EQ (r.status, 400) << name;
        EXPECT_EQ (hostileDescription (r), "client_name: give the app's name as text") << name;
    }
}

TEST_F (DawMcpHostile, RedirectsAreJudgedByTheirParsedHost)
{
    struct Case { const char* uri; bool accepted; const char* host; };
    const Case cases[] = {
        { "http://127.0.0.1:80@evil.example/cb", false, "evil.example" },
        { "http://localhost:1@evil.example/", false, "evil.example" },
        { "https://user:pw@good.example/cb", false, "good.example" },
        { "http://@localhost/cb", false, "localhost" },
        { "http://127.0.0.1.evil.example/cb", false, "127.0.0.1.evil.example" },
        { "http://localhost:notaport/cb", false, "" },
        { "http://[::1]evil/cb", false, "" },
        { "http://localhost\\@evil.example/", false, "evil.example" },
        { "http://127.0.0.1:8090/cb?x=1", true, "127.0.0.1:8090" },
        { "http://[::1]:3000/", true, "[::1]:3000" },
        { "http://LocalHost/cb", true, "LocalHost" },
        { "https://claude.example:8443/cb?x=1", true, "claude.example:8443" },
        { "https://a", true, "a" },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (mcpauth::acceptableRedirect (c.uri), c.accepted) << c.uri;
        EXPECT_EQ (mcpauth::hostOf (c.uri), c.host) << c.uri;
    }

    // Over the wire: both addresses with user information are refused at registration.
    for (auto* uri : { "http://127.0.0.1:80@evil.example/cb", "http://localhost:1@evil.example/" })
    {
        auto r = post ("/oauth/register", std::string (R"({"client_name": "Spoof", "redirect_uris": [")") + uri + "\"]}",
                       "Content-Type: application/json\r\n");
        EXPECT_EQ (r.status, 400) << uri;
        EXPECT_EQ (hostileDescription (r), std::string ("redirect_uris: ") + uri + " is not https (or http to this computer)");
    }
}

TEST_F (DawMcpHostile, AHostileHostHeaderChangesNoAdvertisedAddress)
{
    auto issuerOf = [this] (const std::string& hostHeader, const std::string& extra = {})
    {
        auto r = exchange (request ("GET", "/.well-known/oauth-authorization-server", {}, extra, hostHeader));
        return std::make_pair (r.status, r.json()["issuer"].toString().toStdString());
    };

    // Its own addresses are answered as they were asked for, or as 127.0.0.1 and the port.
    EXPECT_EQ (issuerOf (host()), std::make_pair (200, local()));
    EXPECT_EQ (issuerOf ("localhost:" + portText()), std::make_pair (200, "http://localhost:" + portText()));
    EXPECT_EQ (issuerOf ("[::1]:" + portText()), std::make_pair (200, "http://[::1]:" + portText()));
    EXPECT_EQ (issuerOf (""), std::make_pair (200, local()));

    // Any other host is refused, whichever header names it, on every route.
    for (auto* hostile : { "evil.example", "127.0.0.1:1", "127.0.0.1.evil.example", "localhost.evil.example:80" })
    {
        EXPECT_EQ (issuerOf (hostile).first, 421) << hostile;
        EXPECT_EQ (issuerOf (host(), std::string ("X-Forwarded-Host: ") + hostile + "\r\n").first, 421) << hostile;
        auto challenge = exchange (request ("POST", "/mcp", "{}", {}, hostile));
        EXPECT_EQ (challenge.status, 421) << hostile;
        EXPECT_EQ (challenge.header ("WWW-Authenticate"), "") << hostile;
        auto resource = exchange (request ("GET", "/.well-known/oauth-protected-resource", {}, {}, hostile));
        EXPECT_EQ (resource.body.find ("evil"), std::string::npos) << resource.raw;
    }

    // With the tunnel up, its own public host is the one other host answered, with its address.
    setTunnel ("https://qor0123456789.share.example");
    EXPECT_EQ (issuerOf (host(), "X-Forwarded-Host: qor0123456789.share.example\r\n"),
               std::make_pair (200, std::string ("https://qor0123456789.share.example")));
    EXPECT_EQ (issuerOf ("qor0123456789.share.example"), std::make_pair (200, std::string ("https://qor0123456789.share.example")));
    EXPECT_EQ (issuerOf (host(), "X-Forwarded-Host: evil.example\r\nX-Forwarded-Proto: https\r\n").first, 421);
    auto challenge = exchange (request ("POST", "/mcp", "{}", "X-Forwarded-For: 203.0.113.5\r\n", host()));
    EXPECT_EQ (challenge.status, 401);
    EXPECT_NE (challenge.header ("WWW-Authenticate").find ("resource_metadata=\"https://qor0123456789.share.example/.well-known/"),
               std::string::npos) << challenge.raw;
}

TEST_F (DawMcpHostile, AReplayedCodeTakesBackTheTokensOfItsFirstUse)
{
    auto client = registerClient ("Replayed");
    auto clientId = client["client_id"].toString().toStdString();
    auto refreshWith = [&] (const juce::var& tokens)
    {
        return post ("/oauth/token", "grant_type=refresh_token&client_id=" + clientId
                                     + "&refresh_token=" + tokens["refresh_token"].toString().toStdString(),
                     "Content-Type: application/x-www-form-urlencoded\r\n");
    };

    auto verifier = verifierFor (3);
    auto code = codeFor (client, verifier);
    auto first = exchangeCode (client, code, verifier);
    ASSERT_EQ (first.status, 200) << first.raw;
    auto tokens = first.json();
    ASSERT_EQ (rpc (tokens, R"({"jsonrpc": "2.0", "id": 1, "method": "ping"})").status, 200);
    auto refreshed = refreshWith (tokens);
    ASSERT_EQ (refreshed.status, 200) << refreshed.raw;

    // The same app connected a second time, with a code of its own.
    auto otherVerifier = verifierFor (5);
    auto second = exchangeCode (client, codeFor (client, otherVerifier), otherVerifier);
    ASSERT_EQ (second.status, 200) << second.raw;

    auto again = exchangeCode (client, code, verifier);
    EXPECT_EQ (again.status, 400);
    EXPECT_EQ (hostileDescription (again), "the code is unknown, used or expired");

    // Everything that came of the replayed code is revoked, refreshes included ...
    for (auto& revoked : { tokens, refreshed.json() })
    {
        EXPECT_EQ (rpc (revoked, R"({"jsonrpc": "2.0", "id": 2, "method": "ping"})").status, 401) << "the access token is revoked";
        auto refresh = refreshWith (revoked);
        EXPECT_EQ (refresh.status, 400);
        EXPECT_EQ (hostileDescription (refresh), "the refresh token is unknown, revoked or expired");
    }

    // ... and the other connection of the same app stays.
    EXPECT_EQ (rpc (second.json(), R"({"jsonrpc": "2.0", "id": 3, "method": "ping"})").status, 200);
    EXPECT_EQ (refreshWith (second.json()).status, 200);
}

TEST_F (DawMcpHostile, JsonRpcNeedsItsVersionAndEchoesIdsAsWritten)
{
    auto tokens = signIn();
    struct Case { std::string body; std::string answer; };
    const Case cases[] = {
        { R"({"id": 1, "method": "ping"})", R"({"jsonrpc": "2.0", "id": 1, "error": {"code": -32600, "message": "invalid request"}})" },
        { R"({"jsonrpc": "1.0", "id": 2, "method": "ping"})", R"({"jsonrpc": "2.0", "id": 2, "error": {"code": -32600, "message": "invalid request"}})" },
        { R"({"jsonrpc": 2.0, "id": 3, "method": "ping"})", R"({"jsonrpc": "2.0", "id": 3, "error": {"code": -32600, "message": "invalid request"}})" },
        { R"({"jsonrpc": "2.0", "id": 1180591620717411303424, "method": "ping"})", R"({"jsonrpc": "2.0", "id": 1180591620717411303424, "result": {}})" },
        { R"({"jsonrpc": "2.0", "id": 1e400, "method": "ping"})", R"({"jsonrpc": "2.0", "id": 1e400, "result": {}})" },
        { R"({"method": "ping", "id": -0.5e-3, "jsonrpc": "2.0"})", R"({"jsonrpc": "2.0", "id": -0.5e-3, "result": {}})" },
        { R"({"jsonrpc": "2.0", "id": "a\"b", "method": "ping"})", R"({"jsonrpc": "2.0", "id": "a\"b", "result": {}})" },
        { R"([{"jsonrpc": "2.0", "id": 1e400, "method": "ping"}, {"id": 9, "method": "ping"}, {"jsonrpc": "2.0", "method": "x"}, {"jsonrpc": "2.0", "params": {"id": 5}, "id": 18446744073709551617, "method": "nope"}])",
          R"([{"jsonrpc": "2.0", "id": 1e400, "result": {}}, {"jsonrpc": "2.0", "id": 9, "error": {"code": -32600, "message": "invalid request"}}, {"jsonrpc": "2.0", "id": 18446744073709551617, "error": {"code": -32601, "message": "method not found: nope"}}])" },
    };

    for (auto& c : cases)
    {
        auto r = rpc (tokens, c.body);
        EXPECT_EQ (r.status, 200) << c.body;
        EXPECT_EQ (r.body, c.answer) << c.body;
    }

    // A notification without the version gets no answer.
    EXPECT_EQ (rpc (tokens, R"({"method": "notifications/initialized"})").status, 202);
}

TEST_F (DawMcpHostile, OnlyAFewAuthorizeRequestsAreAskedAndADeniedAppIsNotAskedAgain)
{
    auto client = registerClient ("Insistent");
    auto other = registerClient ("Other");
    auto verifier = verifierFor (4);

    // Allowed requests do not count ...
    for (int i = 0; i < mcpauth::kAsksPerWindow + 1; ++i)
    {
        ASSERT_EQ (get (authorizeQuery (client, verifier)).status, 200) << i;
        auto ask = nextAsk();
        ASSERT_TRUE (ask.has_value());
        mcpauth::store().answerAsk (ask->id, true);
    }

    // ... requests left to lapse do, for the app and for the whole server.
    for (int i = 0; i < mcpauth::kAsksPerWindow; ++i)
    {
        ASSERT_EQ (get (authorizeQuery (client, verifier)).status, 200) << i;
        ASSERT_TRUE (nextAsk().has_value());
        clockMs += 180001;
    }

    auto held = get (authorizeQuery (client, verifier));
    EXPECT_EQ (held.status, 400);
    EXPECT_NE (held.body.find ("This app has asked to connect too often. Wait ten minutes, and try again."), std::string::npos) << held.body;

    // However it comes, another app is not put to the user either until the window has passed.
    auto others = get (authorizeQuery (other, verifier), "X-Forwarded-For: 203.0.113.9\r\n");
    EXPECT_EQ (others.status, 400);
    EXPECT_NE (others.body.find ("Quorvel was asked to connect too many apps lately"), std::string::npos) << others.body;

    clockMs += mcpauth::kAskWindowMs;
    ASSERT_EQ (get (authorizeQuery (other, verifier)).status, 200);
    auto ask = nextAsk();
    ASSERT_TRUE (ask.has_value());

    // The app the user says no to is not asked about again for a while, even registered anew.
    mcpauth::store().answerAsk (ask->id, false);
    EXPECT_EQ (get (authorizeQuery (other, verifier)).status, 400);
    auto again = registerClient ("Other");
    auto refused = get (authorizeQuery (again, verifier));
    EXPECT_EQ (refused.status, 400);
    EXPECT_NE (refused.body.find ("said no to this app"), std::string::npos) << refused.body;
    EXPECT_EQ (get (authorizeQuery (client, verifier)).status, 200);
}

TEST_F (DawMcpHostile, TheStoreFileIsMadeOwnerOnly)
{
    auto file = mcpauth::Store::file();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("{\"version\": 1}"));
    ::chmod (file.getFullPathName().toRawUTF8(), 0644);
    mcpauth::store().reloadForTests();

    const auto mask = ::umask (0);
    registerClient ("Private");
    ::umask (mask);

    struct stat info {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_TRUE (file.loadFileAsString().contains ("Private"));

    // The private write itself: the new file never has a wider mode.
    auto other = file.getSiblingFile ("private.json");
    const auto wide = ::umask (0);
    ASSERT_TRUE (wholefile::writePrivate (other, "{}", "\n"));
    ::umask (wide);
    ASSERT_EQ (::stat (other.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}
