// The OAuth 2.1 operations behind the MCP server's routes: the discovery documents, form
// parsing, redirect rules, registration, the authorize question, the token endpoint with
// PKCE S256 and refresh rotation, and the bearer check.
#include "McpAuthStore.h"

namespace mcpauth
{
namespace
{
    constexpr int64_t kCodeLifetimeMs = 60000;
    constexpr int64_t kAccessLifetimeMs = 3600000;
    constexpr int64_t kRefreshLifetimeMs = 2592000000LL;
    constexpr size_t kMaxClients = 20;
    constexpr size_t kMaxGrants = 40;

    juce::var textList (std::initializer_list<const char*> items)
    {
        juce::Array<juce::var> out;
        for (auto* s : items)
            out.add (juce::String (s));
        return out;
    }

    bool startsWithLoopback (const juce::String& uri)
    {
        for (auto* prefix : { "http://127.0.0.1", "http://localhost", "http://[::1]" })
            if (uri.startsWithIgnoreCase (prefix))
            {
                auto rest = uri.substring ((int) strlen (prefix));
                if (rest.isEmpty() || rest.startsWithChar (':') || rest.startsWithChar ('/'))
                    return true;
            }
        return false;
    }
}

juce::var resourceMetadata (const juce::String& base)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("resource", base + "/mcp");
    o->setProperty ("authorization_servers", juce::Array<juce::var> { base });
    o->setProperty ("scopes_supported", textList ({ "quorvel" }));
    o->setProperty ("bearer_methods_supported", textList ({ "header" }));
    o->setProperty ("resource_name", "Quorvel");
    return juce::var (o);
}

juce::var serverMetadata (const juce::String& base)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("issuer", base);
    o->setProperty ("authorization_endpoint", base + "/oauth/authorize");
    o->setProperty ("token_endpoint", base + "/oauth/token");
    o->setProperty ("registration_endpoint", base + "/oauth/register");
    o->setProperty ("scopes_supported", textList ({ "quorvel" }));
    o->setProperty ("response_types_supported", textList ({ "code" }));
    o->setProperty ("grant_types_supported", textList ({ "authorization_code", "refresh_token" }));
    o->setProperty ("code_challenge_methods_supported", textList ({ "S256" }));
    o->setProperty ("token_endpoint_auth_methods_supported",
                    textList ({ "none", "client_secret_post", "client_secret_basic" }));
    return juce::var (o);
}

juce::String percentDecode (const juce::String& text)
{
    juce::MemoryOutputStream out;
    auto* raw = text.toRawUTF8();
    auto length = text.getNumBytesAsUTF8();

    for (size_t i = 0; i < length; ++i)
    {
        auto c = raw[i];
        if (c == '+')
            out.writeByte (' ');
        else if (c == '%' && i + 2 < length
                 && juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (uint8_t) raw[i + 1]) >= 0
                 && juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (uint8_t) raw[i + 2]) >= 0)
        {
            out.writeByte ((char) (juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (uint8_t) raw[i + 1]) * 16
                                   + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (uint8_t) raw[i + 2])));
            i += 2;
        }
        else
            out.writeByte (c);
    }
    return out.toUTF8();
}

juce::String percentEncode (const juce::String& text)
{
    juce::String out;
    auto* raw = text.toRawUTF8();
    for (size_t i = 0, n = text.getNumBytesAsUTF8(); i < n; ++i)
    {
        auto c = (uint8_t) raw[i];
        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 0x80)
            out += (char) c;
        else if (c == '_' || c == '-' || c == '.' || c == '~' || c == '(' || c == ')')
            out += (char) c;
        else
            out += "%" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return out;
}

juce::StringPairArray parseForm (const juce::String& text)
{
    juce::StringPairArray out (true);
    for (auto& piece : juce::StringArray::fromTokens (text, "&", ""))
    {
        if (piece.isEmpty())
            continue;
        auto eq = piece.indexOfChar ('=');
        auto name = percentDecode (eq < 0 ? piece : piece.substring (0, eq));
        auto value = eq < 0 ? juce::String() : percentDecode (piece.substring (eq + 1));
        if (name.isEmpty() || out.containsKey (name))
            continue;
        out.set (name, value);
    }
    return out;
}

bool acceptableRedirect (const juce::String& uri)
{
    if (uri.length() > 2000)
        return false;
    if (uri.containsAnyOf ("\r\n \"<>#"))
        return false;
    if (uri.startsWithIgnoreCase ("https://"))
        return uri.length() > 8;
    return startsWithLoopback (uri);
}

juce::var Store::registerClient (const juce::var& metadata, juce::String& refusal)
{
    std::lock_guard<std::mutex> l (mutex);
    load();
    purge();

    juce::StringArray uris;
    if (auto* list = metadata.getProperty ("redirect_uris", {}).getArray())
        for (auto& item : *list)
        {
            auto u = item.toString().trim();
            if (u.isNotEmpty())
                uris.add (u);
        }

    if (uris.size() < 1 || uris.size() > 10)
    {
        refusal = "redirect_uris: give one to ten";
        return {};
    }

    for (auto& u : uris)
        if (! acceptableRedirect (u))
        {
            refusal = "redirect_uris: " + u.substring (0, 80) + " is not https (or http to this Mac)";
            return {};
        }

    // A full list makes room by forgetting the oldest app that never finished connecting, so
    // that unfinished registrations cannot lock out the apps the user actually uses.
    if (clients.size() >= kMaxClients && ! dropOneUnusedClient())
    {
        refusal = "too many apps are registered with this Quorvel - Revoke access in Preferences first";
        return {};
    }

    auto method = metadata.getProperty ("token_endpoint_auth_method", "none").toString();

    Client c;
    c.id = "qc_" + randomHex (12);
    c.name = metadata.getProperty ("client_name", {}).toString().trim().substring (0, 80);
    c.redirectUris = uris;
    c.createdMs = nowMs();

    juce::String secret;
    if (method == "client_secret_post" || method == "client_secret_basic")
    {
        secret = "qs_" + randomHex (24);
        c.secretSha256 = sha256Hex (secret);
    }

    clients.push_back (c);
    save();

    auto* o = new juce::DynamicObject();
    o->setProperty ("client_id", c.id);
    o->setProperty ("client_id_issued_at", (juce::int64) (c.createdMs / 1000));
    if (secret.isNotEmpty())
    {
        o->setProperty ("client_secret", secret);
        o->setProperty ("client_secret_expires_at", 0);
    }
    o->setProperty ("client_name", c.name);
    juce::Array<juce::var> uriList;
    for (auto& u : uris)
        uriList.add (u);
    o->setProperty ("redirect_uris", uriList);
    o->setProperty ("token_endpoint_auth_method", secret.isNotEmpty() ? method : juce::String ("none"));
    o->setProperty ("grant_types", textList ({ "authorization_code", "refresh_token" }));
    o->setProperty ("response_types", textList ({ "code" }));
    o->setProperty ("scope", "quorvel");
    return juce::var (o);
}

bool Store::startAsk (const juce::StringPairArray& params, Ask& question, juce::String& refusal)
{
    std::lock_guard<std::mutex> l (mutex);
    load();
    purge();

    const Client* client = nullptr;
    auto clientId = params["client_id"];
    for (auto& c : clients)
        if (sameText (c.id, clientId))
        {
            client = &c;
            break;
        }

    if (client == nullptr)
    {
        refusal = "This app is not registered with Quorvel. Remove the connector in the chat app and add it again.";
        return false;
    }

    auto redirect = params["redirect_uri"];
    if (! client->redirectUris.contains (redirect, false))
    {
        refusal = "The app's return address does not match the one it registered.";
        return false;
    }

    if (params["response_type"] != "code")
    {
        refusal = "Only response_type=code is supported.";
        return false;
    }

    auto challenge = params["code_challenge"];
    if (challenge.length() < 43 || params["code_challenge_method"] != "S256")
    {
        refusal = "The app must use PKCE with S256.";
        return false;
    }

    for (auto& a : asks)
        if (a.answer == 0)
        {
            refusal = "Another app is already waiting for an answer in Quorvel. Answer it, or wait three minutes, and try again.";
            return false;
        }

    Ask a;
    a.id = randomHex (16);
    a.clientId = client->id;
    a.appName = client->name.isNotEmpty() ? client->name : juce::String ("A chat app");
    a.redirectUri = redirect;
    a.state = params["state"];
    a.codeChallenge = challenge;
    a.createdMs = nowMs();
    asks.push_back (a);
    question = a;
    return true;
}

juce::String Store::pollAsk (const juce::String& id, bool& known, juce::String* appName)
{
    known = false;
    std::lock_guard<std::mutex> l (mutex);
    load();
    purge();

    auto it = std::find_if (asks.begin(), asks.end(), [&] (const Ask& a) { return sameText (a.id, id); });
    if (it == asks.end())
        return {};

    known = true;
    if (appName != nullptr)
        *appName = it->appName;
    if (it->answer == 0)
        return {};

    auto address = it->redirectUri + (it->redirectUri.containsChar ('?') ? "&" : "?");
    if (it->answer < 1)
    {
        address << "error=access_denied&error_description=" << percentEncode ("The user said no in Quorvel.");
    }
    else
    {
        auto code = randomHex (24);
        codes[sha256Hex (code)] = Code { it->clientId, it->redirectUri, it->codeChallenge, nowMs() + kCodeLifetimeMs };
        address << "code=" << percentEncode (code);
    }

    if (it->state.isNotEmpty())
        address << "&state=" << percentEncode (it->state);

    asks.erase (it);
    return address;
}

juce::var Store::token (const juce::StringPairArray& params, const juce::String& basicId,
                        const juce::String& basicSecret, juce::String& error, juce::String& description)
{
    std::lock_guard<std::mutex> l (mutex);
    load();
    purge();

    auto refuse = [&] (const char* code, const char* text)
    {
        error = code;
        description = text;
        return juce::var();
    };

    auto clientId = params["client_id"].isNotEmpty() ? params["client_id"] : basicId;
    auto secret = params["client_secret"].isNotEmpty() ? params["client_secret"] : basicSecret;

    Client* client = nullptr;
    for (auto& c : clients)
        if (sameText (c.id, clientId))
        {
            client = &c;
            break;
        }
    if (client == nullptr)
        return refuse ("invalid_client", "unknown client");

    if (client->secretSha256.isNotEmpty() && ! sameText (sha256Hex (secret), client->secretSha256))
        return refuse ("invalid_client", "wrong client secret");

    auto now = nowMs();
    auto grantType = params["grant_type"];

    if (grantType == "authorization_code")
    {
        auto found = codes.find (sha256Hex (params["code"]));
        if (found == codes.end())
            return refuse ("invalid_grant", "the code is unknown, used or expired");

        auto code = found->second;
        codes.erase (found);   // single use, whatever follows

        if (code.expiresMs < now || code.clientId != client->id)
            return refuse ("invalid_grant", "the code is unknown, used or expired");

        if (params.containsKey ("redirect_uri") && params["redirect_uri"] != code.redirectUri)
            return refuse ("invalid_grant", "redirect_uri does not match");

        auto verifierDigest = sha256 (params["code_verifier"]);
        if (! sameText (base64Url (verifierDigest.data(), verifierDigest.size()), code.codeChallenge))
            return refuse ("invalid_grant", "the PKCE verifier does not match");

        client->lastGrantMs = now;
        return issue (client->id);
    }

    if (grantType == "refresh_token")
    {
        auto digest = sha256Hex (params["refresh_token"]);
        for (auto& g : grants)
        {
            if (! sameText (g.refreshSha256, digest) || g.clientId != client->id || g.expiresMs <= now)
                continue;
            if (g.retiredMs != 0 && now - g.retiredMs > kRefreshGraceMs - 1)
                continue;
            if (g.retiredMs == 0)
                g.retiredMs = now;
            client->lastGrantMs = now;
            return issue (client->id);
        }
        return refuse ("invalid_grant", "the refresh token is unknown, revoked or expired");
    }

    return refuse ("unsupported_grant_type", "authorization_code or refresh_token");
}

juce::var Store::issue (const juce::String& clientId)
{
    auto now = nowMs();
    auto accessToken = "qa_" + randomHex (32);
    access[sha256Hex (accessToken)] = Access { clientId, now + kAccessLifetimeMs };

    auto refreshToken = "qr_" + randomHex (32);
    grants.push_back (Grant { sha256Hex (refreshToken), clientId, now + kRefreshLifetimeMs, 0 });
    while (grants.size() > kMaxGrants)
        grants.erase (grants.begin());

    save();

    auto* o = new juce::DynamicObject();
    o->setProperty ("access_token", accessToken);
    o->setProperty ("token_type", "Bearer");
    o->setProperty ("expires_in", 3600);
    o->setProperty ("refresh_token", refreshToken);
    o->setProperty ("scope", "quorvel");
    return juce::var (o);
}

int Store::checkBearer (const juce::String& authorization)
{
    if (! authorization.startsWithIgnoreCase ("Bearer "))
        return 0;
    auto tokenText = authorization.substring (7).trim();
    if (tokenText.isEmpty())
        return 0;

    std::lock_guard<std::mutex> l (mutex);
    auto found = access.find (sha256Hex (tokenText));
    if (found == access.end())
        return -1;
    if (found->second.expiresMs >= nowMs())
        return 1;
    access.erase (found);
    return -1;
}
}
