// The OAuth store and endpoints through real requests: registration, the authorize question,
// the token endpoint with PKCE and refresh rotation, the file and its lifecycle rules, and
// the digest and comparison functions.
#include "tests/support/McpFixture.h"

#include <sys/stat.h>

using namespace mcptest;

namespace
{
    using DawMcpAuthTest = McpServerTest;

    // Parses the file anew on each call, so the tests see what was really saved and not what the
    // store holds in memory.
    juce::var fileJson()
    {
        return juce::JSON::parse (mcpauth::Store::file());
    }

    std::string description (const Reply& r)
    {
        return r.json()["error_description"].toString().toStdString();
    }

    std::string uriList (int count, bool withEmpty = false)
    {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += (out.empty() ? "" : ", ") + std::string ("\"https://app.example/cb") + std::to_string (i) + "\"";
        // Adds an entry of blanks only, to show that such an entry does not count towards the
        // limit. It starts with a comma, so count must be at least 1.
        if (withEmpty)
            out += ", \"  \"";
        return "{\"redirect_uris\": [" + out + "]}";
    }
}

TEST (DawMcpAuthDigest, Sha256Base64UrlAndSameText)
{
    EXPECT_EQ (mcpauth::sha256Hex (""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ (mcpauth::sha256Hex ("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // This text is 56 bytes long, so the padding and length no longer fit in its 64-byte block and
    // a second block is hashed. The shorter inputs above need only one.
    EXPECT_EQ (mcpauth::sha256Hex ("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // One accented letter given as two bytes: the digest is taken over the UTF-8 bytes of the
    // text.
    EXPECT_EQ (mcpauth::sha256Hex (juce::String::fromUTF8 ("\xc3\xa9")), "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c");

    // RFC 7636's example verifier and challenge.
    auto d = mcpauth::sha256 ("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    auto challenge = mcpauth::base64Url (d.data(), d.size());
    EXPECT_EQ (challenge, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // 32 bytes are 256 bits. At 6 bits a character that takes 43 characters, and the "=" that
    // plain Base64 would add is left off.
    EXPECT_EQ (challenge.length(), 43);
    EXPECT_FALSE (challenge.containsAnyOf ("+/="));

    // Two empty texts do not count as the same, so a missing value can never match another missing
    // value.
    EXPECT_FALSE (mcpauth::sameText ("", ""));
    EXPECT_TRUE (mcpauth::sameText ("qc_1", "qc_1"));
    EXPECT_FALSE (mcpauth::sameText ("qc_1", "qc_2"));
    // One text is the start of the other. A comparison that stopped at the shorter length would
    // accept it.
    EXPECT_FALSE (mcpauth::sameText ("qc_1", "qc_10"));
    EXPECT_FALSE (mcpauth::sameText ("a", ""));

    // The argument counts bytes, and each byte becomes two hex digits: 12 give 24.
    auto hex = mcpauth::randomHex (12);
    EXPECT_EQ (hex.length(), 24);
    EXPECT_TRUE (hex.containsOnly ("0123456789abcdef"));
    EXPECT_NE (hex, mcpauth::randomHex (12));
}

TEST (DawMcpAuthPages, EscapingAndPages)
{
    EXPECT_EQ (mcpauth::html ("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    // The app's name comes from whoever registered it, so it must reach the page escaped. The id
    // goes into the address that the page reloads every two seconds to ask whether an answer is
    // there.
    auto waiting = mcpauth::waitingPage ("0123456789abcdef0123456789abcdef", "A <b> \"name\"");
    EXPECT_TRUE (waiting.contains ("content=\"2;url=/oauth/authorize?ask=0123456789abcdef0123456789abcdef\""));
    EXPECT_TRUE (waiting.contains ("<h1>Answer in Quorvel</h1>"));
    EXPECT_TRUE (waiting.contains ("A &lt;b&gt; &quot;name&quot; is asking to operate your Quorvel project."));
    EXPECT_TRUE (waiting.contains ("color:#5fd0b0}"));
    EXPECT_TRUE (waiting.startsWith ("<!DOCTYPE html>"));
    auto message = mcpauth::messagePage ("T<", "x&y");
    EXPECT_TRUE (message.contains ("<h1>T&lt;</h1><p>x&amp;y</p>"));
    EXPECT_TRUE (message.contains ("color:#e0a040}"));

    // Of these fields four survive. "A=2" counts as the same name as "a" and the earlier value
    // stays, the empty field and the one without a name are dropped, and "c" is kept without a
    // value.
    auto form = mcpauth::parseForm ("a=1&A=2&b=x+y%20z&&=skip&c&bad=%zz%4");
    EXPECT_EQ (form["a"], "1");
    EXPECT_EQ (form["b"], "x y z");
    EXPECT_TRUE (form.containsKey ("c"));
    // Escapes that are not two hex digits stay in the text as they were, instead of being dropped
    // or failing the whole form.
    EXPECT_EQ (form["bad"], "%zz%4");
    EXPECT_EQ (form.size(), 4);
    // Encoding works on UTF-8 bytes with capital hex digits, so the accented letter becomes two
    // escapes. Parentheses, the underscore and the tilde pass through.
    EXPECT_EQ (mcpauth::percentEncode (juce::String::fromUTF8 ("a b_(~)\xc3\xa9")), "a%20b_(~)%C3%A9");
}

TEST_F (DawMcpAuthTest, RegistrationChecksItsMetadata)
{
    // An empty refusal means the registration must succeed with 201. Otherwise it is the exact
    // error_description expected with a 400.
    struct Case { std::string body; std::string refusal; };
    // Plain http is accepted only when the whole host is this computer, so localhost.example.org
    // fails although it begins with localhost. A refusal quotes just the first 80 characters of
    // the address: 18 up to the slash after the host and 62 of the 2000 x's.
    const Case cases[] = {
        { "{\"redirect_uris\": [\"https://\"]}", "redirect_uris: https:// is not https (or http to this computer)" },
        { "{\"redirect_uris\": [\"https://a\"]}", "" },
        { "{\"redirect_uris\": [\"http://localhost:8090/callback\"]}", "" },
        { "{\"redirect_uris\": [\"http://127.0.0.1/cb\", \"http://[::1]:9/x\", \"HTTPS://A\"]}", "" },
        { "{\"redirect_uris\": [\"http://localhost.example.org/cb\"]}", "redirect_uris: http://localhost.example.org/cb is not https (or http to this computer)" },
        { "{\"redirect_uris\": [\"http://192.0.2.1/cb\"]}", "redirect_uris: http://192.0.2.1/cb is not https (or http to this computer)" },
        { "{\"redirect_uris\": [\"https://a.example/#frag\"]}", "redirect_uris: https://a.example/#frag is not https (or http to this computer)" },
        { "{\"redirect_uris\": [\"https://a.example/" + std::string (2000, 'x') + "\"]}",
          "redirect_uris: https://a.example/" + std::string (62, 'x') + " is not https (or http to this computer)" },
        { uriList (11), "redirect_uris: give one to ten" },
        { uriList (10, true), "" },
        { "{\"redirect_uris\": []}", "redirect_uris: give one to ten" },
        { "{\"redirect_uris\": \"https://a\"}", "redirect_uris: give one to ten" },
        { "not json", "send the client's metadata as JSON" },
        { "[1]", "send the client's metadata as JSON" },
    };

    for (auto& c : cases)
    {
        auto r = post ("/oauth/register", c.body, "Content-Type: application/json\r\n");
        if (c.refusal.empty())
        {
            EXPECT_EQ (r.status, 201) << c.body.substr (0, 100) << "\n" << r.raw;
            continue;
        }
        EXPECT_EQ (r.status, 400) << c.body.substr (0, 100);
        EXPECT_EQ (r.json()["error"].toString(), "invalid_client_metadata");
        EXPECT_EQ (description (r), c.refusal);
    }

    auto basic = registerClient ("Basic app", "https://a.example/cb", "client_secret_basic");
    // The properties are collected in the order in which they were sent, so the check covers the
    // order as well as the names.
    juce::StringArray keys;
    for (auto& p : basic.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys.joinIntoString (","), "client_id,client_id_issued_at,client_secret,client_secret_expires_at,client_name,"
                                          "redirect_uris,token_endpoint_auth_method,grant_types,response_types,scope");
    auto id = basic["client_id"].toString();
    // "qc_" and 24 hex digits make 27 characters. The secret below has "qs_" and 48 more, which
    // makes 51.
    EXPECT_TRUE (id.startsWith ("qc_") && id.length() == 27 && id.substring (3).containsOnly ("0123456789abcdef")) << id;
    EXPECT_TRUE (basic["client_secret"].toString().startsWith ("qs_"));
    EXPECT_EQ (basic["client_secret"].toString().length(), 51);
    // In OAuth client registration an expiry of 0 says that the secret does not expire.
    EXPECT_EQ ((int) basic["client_secret_expires_at"], 0);
    EXPECT_EQ (basic["token_endpoint_auth_method"].toString(), "client_secret_basic");
    // The store's clock runs in milliseconds, and the reply gives whole seconds.
    EXPECT_EQ ((juce::int64) basic["client_id_issued_at"], clockMs.load() / 1000);

    // A method the server does not offer is not an error. The client is registered with "none" and
    // gets no secret, and the reply tells it so.
    auto other = registerClient ("Other", "https://a.example/cb", "private_key_jwt");
    EXPECT_EQ (other["token_endpoint_auth_method"].toString(), "none");
    EXPECT_FALSE (other.getDynamicObject()->hasProperty ("client_secret"));
}

TEST_F (DawMcpAuthTest, AFullListMakesRoomOnlyFromAppsThatNeverConnected)
{
    std::vector<juce::var> clients;
    for (int i = 0; i < 20; ++i)
    {
        clients.push_back (registerClient ("App " + std::to_string (i)));
        // Each registration gets its own second, so it is clear which client is the oldest when
        // one has to go.
        clockMs += 1000;
    }

    // The oldest has a question pending: the second oldest is the one dropped.
    auto verifier = verifierFor (2);
    // An authorize request opens a question for the first client. That keeps it in the list
    // although it is the oldest and has no grant.
    ASSERT_EQ (get (authorizeQuery (clients[0], verifier)).status, 200);
    auto newcomer = registerClient ("Newcomer");
    ASSERT_TRUE (newcomer.isObject());
    juce::StringArray inFile;
    auto saved = fileJson();
    for (auto& c : *saved["clients"].getArray())
        inFile.add (c["id"].toString());
    // Still 20: the newcomer took the place of the second client, and nothing else was dropped.
    EXPECT_EQ (inFile.size(), 20);
    EXPECT_TRUE (inFile.contains (clients[0]["client_id"].toString()));
    EXPECT_FALSE (inFile.contains (clients[1]["client_id"].toString()));
    EXPECT_TRUE (inFile.contains (newcomer["client_id"].toString()));
}

TEST_F (DawMcpAuthTest, AFullListOfGrantedAppsRefusesTheNext)
{
    // Each sign-in ends in a grant, so none of the 20 clients may be dropped to make room.
    for (int i = 0; i < 20; ++i)
        signIn ("App " + std::to_string (i));

    auto r = post ("/oauth/register", "{\"redirect_uris\": [\"https://a\"]}");
    EXPECT_EQ (r.status, 400);
    EXPECT_EQ (description (r), "too many apps are registered with this Quorvel - Revoke access in Preferences first");

    // Revoking removes the clients along with their grants, so the list is empty and the same
    // registration now succeeds.
    mcpauth::store().revokeAll();
    EXPECT_EQ (post ("/oauth/register", "{\"redirect_uris\": [\"https://a\"]}").status, 201);
}

TEST_F (DawMcpAuthTest, AuthorizeRefusesBadRequestsAndRedirectsWithTheAnswer)
{
    // The name holds characters that need escaping in HTML, and the return address already has a
    // query. Both matter for the page and the redirect checked below.
    auto client = registerClient ("App <one> \"x\"", "https://app.example/cb?x=1");
    auto verifier = verifierFor (3);
    auto good = authorizeQuery (client, verifier, "s%20t", "https://app.example/cb?x=1");
    // Changes the first match only. The text to replace must be in the query: std::string::replace
    // throws when find came back with npos.
    auto replace = [] (std::string s, const std::string& from, const std::string& to)
    { s.replace (s.find (from), from.size(), to); return s; };

    struct Case { std::string query; std::string text; };
    // Each case spoils one thing in an otherwise good request. The challenge of 42 characters is
    // one short of the 43 that a SHA-256 digest takes.
    const Case refusals[] = {
        { replace (good, client["client_id"].toString().toStdString(), "qc_000000000000000000000000"),
          "This app is not registered with Quorvel. Remove the connector in the chat app and add it again." },
        { replace (good, "response_type=code&client_id=" + client["client_id"].toString().toStdString(), "response_type=code"),
          "This app is not registered with Quorvel. Remove the connector in the chat app and add it again." },
        { replace (good, "cb%3Fx%3D1", "cb2"), "The app&#39;s return address does not match the one it registered." },
        { replace (good, "response_type=code", "response_type=token"), "Only response_type=code is supported." },
        { replace (good, "code_challenge=" + challengeFor (verifier), "code_challenge=" + std::string (42, 'a')), "The app must use PKCE with S256." },
        { replace (good, "code_challenge=" + challengeFor (verifier) + "&", ""), "The app must use PKCE with S256." },
        { replace (good, "method=S256", "method=plain"), "The app must use PKCE with S256." },
    };

    for (auto& c : refusals)
    {
        auto r = get (c.query);
        // The refusals are pages with status 400 and not redirects, so the browser is not sent on
        // to an address taken from a bad request.
        EXPECT_EQ (r.status, 400) << c.query;
        EXPECT_NE (r.body.find ("<h1>Quorvel can&#39;t connect this app</h1><p>" + c.text + "</p>"), std::string::npos) << r.body;
        EXPECT_EQ (r.header ("Content-Type"), "text/html; charset=utf-8");
    }

    // None of the refused requests may have left a question open, or this good one would be turned
    // away as the second below is.
    auto waiting = get (good);
    ASSERT_EQ (waiting.status, 200) << waiting.raw;
    auto ask = nextAsk();
    ASSERT_TRUE (ask.has_value());
    EXPECT_EQ (ask->appName, "App <one> \"x\"");
    // The state is kept decoded, "s t" for the "s%20t" that was sent, and is encoded again when it
    // goes into the redirect.
    EXPECT_EQ (ask->state, "s t");
    EXPECT_EQ (ask->id.length(), 32);
    EXPECT_NE (waiting.body.find ("content=\"2;url=/oauth/authorize?ask=" + ask->id.toStdString() + "\""), std::string::npos);
    EXPECT_NE (waiting.body.find ("<h1>Answer in Quorvel</h1>"), std::string::npos);
    EXPECT_NE (waiting.body.find ("App &lt;one&gt; &quot;x&quot; is asking"), std::string::npos);

    // Only one question can be open at a time. Even the same request sent again is refused while
    // the first waits for its answer.
    auto second = get (good);
    EXPECT_EQ (second.status, 400);
    EXPECT_NE (second.body.find ("Another app is already waiting for an answer in Quorvel. Answer it, or wait three minutes, and try again."),
               std::string::npos);

    auto unknown = get ("/oauth/authorize?ask=unknown");
    EXPECT_EQ (unknown.status, 400);
    EXPECT_NE (unknown.body.find ("<h1>This request has lapsed</h1>"), std::string::npos);

    // Asking before there is an answer leaves the question open, so the waiting page can reload as
    // often as it needs to.
    auto pending = get ("/oauth/authorize?ask=" + ask->id.toStdString());
    EXPECT_EQ (pending.status, 200);

    mcpauth::store().answerAsk (ask->id, true);
    auto done = get ("/oauth/authorize?ask=" + ask->id.toStdString());
    EXPECT_EQ (done.status, 302);
    EXPECT_EQ (done.body, "");
    auto location = done.header ("Location");
    // The registered address already has "?x=1", so the code is joined with "&". The prefix up to
    // "code=" is 32 characters long, the code takes the next 48, and the state starts at 80.
    ASSERT_EQ (location.rfind ("https://app.example/cb?x=1&code=", 0), 0u) << location;
    auto code = location.substr (32, 48);
    EXPECT_TRUE (juce::String (code).containsOnly ("0123456789abcdef"));
    EXPECT_EQ (location.substr (80), "&state=s%20t");
    EXPECT_EQ (get ("/oauth/authorize?ask=" + ask->id.toStdString()).status, 400);   // collected once

    // A denial, on a URI without a query.
    auto plain = registerClient ("Plain");
    ASSERT_EQ (get (authorizeQuery (plain, verifier, "z")).status, 200);
    auto denied = nextAsk();
    ASSERT_TRUE (denied.has_value());
    mcpauth::store().answerAsk (denied->id, false);
    mcpauth::store().answerAsk (denied->id, true);   // a second answer changes nothing
    // This address has no query, so the parameters start with "?". The refusal that was answered
    // first stands, although a yes followed it.
    EXPECT_EQ (get ("/oauth/authorize?ask=" + denied->id.toStdString()).header ("Location"),
               "http://localhost:8090/callback?error=access_denied&error_description=The%20user%20said%20no%20in%20Quorvel.&state=z");

    // A question lapses three minutes after it was asked (another app's: the one just denied
    // is not asked again at once).
    auto later = registerClient ("Later");
    // The clock has not moved since the denial, so this app is turned away without a new question.
    // The next line shows that another app may ask.
    EXPECT_EQ (get (authorizeQuery (plain, verifier)).status, 400);
    ASSERT_EQ (get (authorizeQuery (later, verifier)).status, 200);
    auto late = nextAsk();
    ASSERT_TRUE (late.has_value());
    // At exactly 180000 ms the question still stands. One millisecond more and it has lapsed.
    clockMs += 180000;
    EXPECT_EQ (get ("/oauth/authorize?ask=" + late->id.toStdString()).status, 200);
    clockMs += 1;
    EXPECT_EQ (get ("/oauth/authorize?ask=" + late->id.toStdString()).status, 400);
}

TEST_F (DawMcpAuthTest, TokenEndpointRefusesWhatTheClientGetsWrong)
{
    auto client = registerClient();
    auto id = client["client_id"].toString().toStdString();
    auto verifier = verifierFor (4);

    auto code = codeFor (client, verifier);
    // A wrong verifier uses the code up: the right verifier on the next try finds it unknown. A
    // code therefore allows one guess only.
    auto wrong = exchangeCode (client, code, verifierFor (5));
    EXPECT_EQ (wrong.status, 400);
    EXPECT_EQ (wrong.json()["error"].toString(), "invalid_grant");
    EXPECT_EQ (description (wrong), "the PKCE verifier does not match");
    EXPECT_EQ (description (exchangeCode (client, code, verifier)), "the code is unknown, used or expired");

    code = codeFor (client, verifier);
    // The return address may be left out of the exchange, but if it is sent it must equal the one
    // the code was issued for.
    EXPECT_EQ (description (exchangeCode (client, code, verifier, "&redirect_uri=http%3A%2F%2Flocalhost%3A8090%2Fother")),
               "redirect_uri does not match");

    code = codeFor (client, verifier);
    auto first = exchangeCode (client, code, verifier, "&redirect_uri=http%3A%2F%2Flocalhost%3A8090%2Fcallback");
    EXPECT_EQ (first.status, 200) << first.raw;
    // The code was spent by the successful exchange just before, so a second use is refused like
    // an unknown code.
    EXPECT_EQ (description (exchangeCode (client, code, verifier)), "the code is unknown, used or expired");

    code = codeFor (client, verifier);
    // Just over one minute: a code of that age is no longer taken, although it was never used.
    clockMs += 60001;
    EXPECT_EQ (description (exchangeCode (client, code, verifier)), "the code is unknown, used or expired");

    auto unknown = post ("/oauth/token", "grant_type=authorization_code&client_id=qc_nobody&code=x");
    EXPECT_EQ (unknown.status, 401);
    EXPECT_EQ (unknown.json()["error"].toString(), "invalid_client");
    EXPECT_EQ (description (unknown), "unknown client");
    // The client named itself in the form and not in an Authorization header, and the 401 carries
    // no WWW-Authenticate header.
    EXPECT_EQ (unknown.head.find ("WWW-Authenticate"), std::string::npos);

    auto password = post ("/oauth/token", "grant_type=password&client_id=" + id);
    EXPECT_EQ (password.status, 400);
    EXPECT_EQ (password.json()["error"].toString(), "unsupported_grant_type");
    EXPECT_EQ (description (password), "authorization_code or refresh_token");

    // A client with a secret, given in a Basic header with its "+" and "%" escapes.
    auto secretClient = registerClient ("Secret", "http://localhost:8090/callback", "client_secret_basic");
    auto secret = secretClient["client_secret"].toString().toStdString();
    // Only the client id is encoded here. The secret goes in as given, so a caller can put an
    // escape into it by hand.
    auto basic = [&] (const std::string& s)
    {
        auto pair = mcpauth::percentEncode (secretClient["client_id"].toString()) + ":" + juce::String (s);
        return "Authorization: Basic " + juce::Base64::toBase64 (pair).toStdString() + "\r\n";
    };
    auto secretCode = codeFor (secretClient, verifier);
    auto body = "grant_type=authorization_code&code=" + secretCode + "&code_verifier=" + verifier;
    // The wrong secret is refused before the code is looked up and spent. The next request sends
    // the same body with the same code and succeeds.
    EXPECT_EQ (description (post ("/oauth/token", body, basic ("qs_wrong"))), "wrong client secret");
    // Writes the fourth character of the secret, the first after "qs_", as an escape. An "a" there
    // would be sent as "%61", and the server has to decode it before comparing.
    EXPECT_EQ (post ("/oauth/token", body, basic (secret.substr (0, 3) + "%" + juce::String::toHexString ((int) secret[3]).toStdString() + secret.substr (4))).status, 200);

    // A JSON body is read when the content type says so.
    auto jsonCode = codeFor (client, verifier);
    // The content type is neither a form nor plain application/json: its "+json" ending alone has
    // to get the body read as JSON.
    auto json = post ("/oauth/token", "{\"grant_type\": \"authorization_code\", \"client_id\": \"" + id + "\", \"code\": \"" + jsonCode
                                          + "\", \"code_verifier\": \"" + verifier + "\"}",
                      "Content-Type: application/vnd.x+json\r\n");
    EXPECT_EQ (json.status, 200) << json.raw;
}

TEST_F (DawMcpAuthTest, RefreshTokensRotateWithAGraceTime)
{
    auto tokens = signIn();
    auto id = tokens["client_id"].toString().toStdString();
    // Sends the refresh token of whichever pair it is given, always for the same client, so old
    // and new pairs can be tried in turn.
    auto refresh = [&] (const juce::var& t)
    {
        return post ("/oauth/token", "grant_type=refresh_token&client_id=" + id + "&refresh_token=" + t["refresh_token"].toString().toStdString());
    };

    auto a = refresh (tokens);
    // The same refresh token a second time, already retired by the first use. It still works
    // within the grace time, so an app that lost the first reply is not locked out, and it gets a
    // pair of its own.
    auto b = refresh (tokens);
    ASSERT_EQ (a.status, 200);
    ASSERT_EQ (b.status, 200);
    EXPECT_NE (a.json()["access_token"].toString(), b.json()["access_token"].toString());
    juce::StringArray keys;
    auto answer = a.json();
    for (auto& p : answer.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys.joinIntoString (","), "access_token,token_type,expires_in,refresh_token,scope");
    EXPECT_EQ ((int) a.json()["expires_in"], 3600);

    // The grace time is 120000 ms from the first use: at 119999 the old token is still taken, and
    // one millisecond later it is not.
    clockMs += 119999;
    EXPECT_EQ (refresh (tokens).status, 200);
    clockMs += 1;
    EXPECT_EQ (description (refresh (tokens)), "the refresh token is unknown, revoked or expired");

    // An app keeps eight grants of its own at most: a new pair drops that app's oldest, one
    // retired within its grace before a current one.
    auto oldest = a.json();
    // Starts as the same pair as latest. The first turn of the loop retires it, which makes it the
    // oldest retired grant.
    auto firstRetired = b.json();
    auto latest = b.json();
    // Three grants are usable at this point: a, b and the one made at 119999 ms. Twelve more would
    // make fifteen, so the limit of eight has to drop some.
    for (int i = 0; i < 12; ++i)
    {
        auto next = refresh (latest);
        ASSERT_EQ (next.status, 200) << next.raw;
        latest = next.json();
    }
    EXPECT_EQ (fileJson()["grants"].getArray()->size(), 8);
    // The clock stood still during the loop, so b is well within its grace time. It is unknown
    // because the limit dropped it.
    EXPECT_EQ (description (refresh (firstRetired)), "the refresh token is unknown, revoked or expired");
    // The pair a is older than b but was never used, so it is still current and outlived the
    // retired ones. Using it adds a grant, and the total stays at eight.
    EXPECT_EQ (refresh (oldest).status, 200);
    EXPECT_EQ (fileJson()["grants"].getArray()->size(), 8);

    // An access token lasts an hour to the millisecond.
    auto fresh = refresh (refresh (latest).json()).json();
    clockMs += 3600000;
    EXPECT_EQ (rpc (fresh, "{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"ping\"}").status, 200);
    clockMs += 1;
    auto expired = rpc (fresh, "{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"ping\"}");
    EXPECT_EQ (expired.status, 401);
    EXPECT_EQ (expired.json()["error"].toString(), "invalid_token");
    // The store finds access tokens by their digest. After the refused call the expired entry is
    // no longer in the map.
    EXPECT_EQ (mcpauth::store().access.count (mcpauth::sha256Hex (fresh["access_token"].toString())), 0u);
}

TEST_F (DawMcpAuthTest, TheFileHoldsDigestsOnlyAndFollowsTheLifecycleRules)
{
    // Registered before the sign-in, so it is clients[0] in the file, and the app that signs in
    // without a secret is clients[1]. The checks on secret_sha256 rely on that order.
    auto secretClient = registerClient ("Secret", "http://localhost:8090/callback", "client_secret_post");
    auto tokens = signIn();

    auto file = mcpauth::Store::file();
    auto text = file.loadFileAsString();
    auto json = juce::JSON::parse (text);
    EXPECT_EQ ((int) json["version"], 1);
    // Both values are left out while unset, not written as empty or zero.
    EXPECT_FALSE (json.getDynamicObject()->hasProperty ("zrok_name"));
    EXPECT_FALSE (json.getDynamicObject()->hasProperty ("zrok_pid"));
    // A SHA-256 digest in hex: 64 characters, digits and small letters a to f only.
    auto digest = [] (const juce::var& v) { auto s = v.toString(); return s.length() == 64 && s.containsOnly ("0123456789abcdef"); };
    EXPECT_TRUE (digest (json["grants"][0]["refresh_sha256"]));
    EXPECT_TRUE (digest (json["clients"][0]["secret_sha256"]));
    EXPECT_FALSE (json["clients"][1].getDynamicObject()->hasProperty ("secret_sha256"));
    for (auto* secretPrefix : { "qr_", "qa_", "qs_" })
        EXPECT_FALSE (text.contains (secretPrefix)) << secretPrefix;
    // Looks for the token without its three-character prefix, in case only the random part had
    // been stored.
    EXPECT_FALSE (text.contains (tokens["refresh_token"].toString().substring (3)));

    struct stat info {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    // Only the owner may read and write the file. The mask drops the file-type bits, which st_mode
    // also holds.
    EXPECT_EQ (info.st_mode & 0777, 0600);

    // Revoke keeps the tunnel's values.
    {
        // The fields are changed directly, so the store's mutex is held and the file loaded first.
        // The block ends before revokeAll, which releases the lock ahead of the next call.
        auto& s = mcpauth::store();
        std::lock_guard<std::mutex> l (s.mutex);
        s.load();
        s.zrokName = "qor0123456789";
        s.zrokPid = 4242;
        s.save();
    }
    mcpauth::store().revokeAll();
    json = fileJson();
    EXPECT_EQ (json["zrok_name"].toString(), "qor0123456789");
    EXPECT_EQ ((int) json["zrok_pid"], 4242);
    EXPECT_EQ (json["clients"].getArray()->size(), 0);
    // Revoking ends access tokens at once. They do not live on until their hour is over.
    EXPECT_EQ (rpc (tokens, "{}").status, 401);
    (void) secretClient;
}

TEST_F (DawMcpAuthTest, LoadingAndPurgingTheFile)
{
    auto file = mcpauth::Store::file();
    // Nothing has been saved yet, so the folder may not exist when the test writes the file by
    // hand.
    file.getParentDirectory().createDirectory();
    auto& s = mcpauth::store();

    // Only a version: an empty store, saved with empty lists.
    file.replaceWithText ("{\"version\": 1}");
    // Needed after each change made behind the store's back, so that the file is read again and
    // not answered from memory.
    s.reloadForTests();
    registerClient();
    s.revokeAll();
    auto json = fileJson();
    // Empty lists are written as "[]", so a reader of the file finds an array and not a missing or
    // null value.
    EXPECT_EQ (juce::JSON::toString (json["clients"], true), "[]");
    EXPECT_EQ (juce::JSON::toString (json["grants"], true), "[]");
    EXPECT_FALSE (json.getDynamicObject()->hasProperty ("zrok_name"));

    auto now = clockMs.load();
    // Two entries sit exactly on their limit: the idle client is 3600000 ms old with no grant, and
    // the grant was retired 119999 ms ago. A client without an id and a grant without a digest are
    // there to be skipped, and the unknown key to be ignored.
    file.replaceWithText ("{\"version\": 1, \"clients\": ["
                          "{\"id\": \"qc_idle\", \"name\": \"Idle\", \"redirect_uris\": [\"https://a\"], \"created_ms\": " + juce::String (now - 3600000) + "},"
                          "{\"id\": \"qc_kept\", \"redirect_uris\": [\"https://a\"], \"created_ms\": 0, \"last_grant_ms\": 0},"
                          "{\"name\": \"no id\"}],"
                          "\"grants\": ["
                          "{\"refresh_sha256\": \"aa\", \"client_id\": \"qc_kept\", \"expires_ms\": " + juce::String (now + 100000000) + ", \"retired_ms\": " + juce::String (now - 119999) + "},"
                          "{\"client_id\": \"qc_kept\"}], \"unknown\": true}");
    s.reloadForTests();
    {
        std::lock_guard<std::mutex> l (s.mutex);
        s.load();
        EXPECT_EQ (s.clients.size(), 2u);
        EXPECT_EQ (s.grants.size(), 1u);
        // Nothing is removed yet: one hour is still allowed for the idle client, and the grace
        // time has one millisecond left.
        s.purge();
        EXPECT_EQ (s.clients.size(), 2u);
        EXPECT_EQ (s.grants.size(), 1u);
    }
    auto before = file.loadFileAsString();

    // This single millisecond takes both entries past their limits.
    clockMs += 1;
    {
        std::lock_guard<std::mutex> l (s.mutex);
        s.purge();
        EXPECT_EQ (s.grants.size(), 0u);       // retired 120000 ms ago
        // One purge clears both levels. The grant goes first, and qc_kept, which only that grant
        // still held, goes in the same call.
        ASSERT_EQ (s.clients.size(), 0u);      // the idle one, and the one its grant no longer keeps
    }
    // The test does not call save here, so purge itself must have written the change to the file.
    EXPECT_NE (file.loadFileAsString(), before);
    EXPECT_EQ (fileJson()["clients"].getArray()->size(), 0);
}

TEST_F (DawMcpAuthTest, ARelativeFileVariableIsIgnored)
{
    // Put back right after the one call that needs the relative path and before the checks, so the
    // later tests keep their own file.
    juce::String saved = juce::SystemStats::getEnvironmentVariable ("QUORVEL_REMOTE_MCP_FILE", {});
    ::setenv ("QUORVEL_REMOTE_MCP_FILE", "relative/remote_mcp.json", 1);
    auto f = mcpauth::Store::file();
    ::setenv ("QUORVEL_REMOTE_MCP_FILE", saved.toRawUTF8(), 1);
    // A relative path would depend on the working directory. The store falls back to its default
    // place under the home folder.
    EXPECT_EQ (f, home().getChildFile (".local/share/Quorvel/remote_mcp.json"));
    EXPECT_EQ (mcpauth::Store::file().getFullPathName(), saved);
}

TEST_F (DawMcpAuthTest, StoredNumbersPastTheirRangeAreNotWrapped)
{
    // A pid no int holds is no pid (wrapped, 4294967301 would be 5, another process); times
    // past the range of int64 are clamped, not converted out of range.
    auto file = mcpauth::Store::file();
    file.getParentDirectory().createDirectory();
    auto& s = mcpauth::store();

    // The others are a number far too large, a negative one, a fraction and a number given as
    // text. Each must load as 0, which stands for no pid.
    for (const char* pid : { "4294967301", "1e300", "-7", "12.5", "\"42\"" })
    {
        SCOPED_TRACE (pid);
        file.replaceWithText (juce::String ("{\"version\": 1, \"zrok_name\": \"qor0123456789\", \"zrok_pid\": ") + pid
                              + ", \"clients\": [{\"id\": \"qc_a\", \"name\": \"A\", \"redirect_uris\": [\"https://a\"], \"created_ms\": 1e300}]}");
        s.reloadForTests();
        // Declared inside the loop, so the lock is released at the end of each turn and
        // reloadForTests is called without it.
        std::lock_guard<std::mutex> l (s.mutex);
        s.load();
        EXPECT_EQ (s.zrokPid, 0);
    }

    // The counter-check: an ordinary pid in the same kind of file is loaded, so the zeros above
    // come from the bad values and not from a file that was never read.
    file.replaceWithText ("{\"version\": 1, \"zrok_name\": \"qor0123456789\", \"zrok_pid\": 4242}");
    s.reloadForTests();
    std::lock_guard<std::mutex> l (s.mutex);
    s.load();
    EXPECT_EQ (s.zrokPid, 4242);
}
