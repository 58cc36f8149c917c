// The OAuth 2.1 operations behind the MCP server's routes: the discovery documents, form
// parsing, redirect rules, registration, the authorize question, the token endpoint with
// PKCE S256 and refresh rotation, and the bearer check.
#include "McpAuthStore.h"
#include "McpHttp.h"

namespace mcpauth
{
namespace
{
    // One minute, counted from the poll that hands the code out, not from the user's answer.
    constexpr int64_t kCodeLifetimeMs = 60000;
    // One hour; issue tells the app the same span in seconds as expires_in, so the two must change
    // together.
    constexpr int64_t kAccessLifetimeMs = 3600000;
    // Thirty days in milliseconds, more than a 32-bit integer holds, hence the LL and the 64-bit
    // type.
    constexpr int64_t kRefreshLifetimeMs = 2592000000LL;
    constexpr size_t kMaxClients = 20;
    /** Each app's own grants (its current one and those retired within the grace): a
        refresh makes room in that app's grants only, never in another's. */
    constexpr size_t kMaxGrantsPerClient = 8;

    // Gives an array even for a single item, because the metadata fields built with it are lists
    // in JSON.
    juce::var textList (std::initializer_list<const char*> items)
    {
        juce::Array<juce::var> out;
        for (auto* s : items)
            out.add (juce::String (s));
        return out;
    }
}

juce::var resourceMetadata (const juce::String& base)
{
    // The object is reference counted: the var returned at the end takes it over, so it is not
    // deleted here.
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
    // Must agree with startAsk, which refuses every other method, and with token, which checks the
    // verifier by SHA-256.
    o->setProperty ("code_challenge_methods_supported", textList ({ "S256" }));
    o->setProperty ("token_endpoint_auth_methods_supported",
                    textList ({ "none", "client_secret_post", "client_secret_basic" }));
    return juce::var (o);
}

// Works on the UTF-8 bytes, not on characters, so one letter can give several escapes: a space
// becomes %20, and an e with an acute accent (bytes C3 A9) becomes %C3%A9.
juce::String percentEncode (const juce::String& text)
{
    juce::String out;
    auto* raw = text.toRawUTF8();
    for (size_t i = 0, n = text.getNumBytesAsUTF8(); i < n; ++i)
    {
        // Unsigned, so that a byte such as C3 turns into two hex digits; as a negative char it
        // would widen to ffffffc3.
        auto c = (uint8_t) raw[i];
        // The 0x80 bound keeps parts of multi-byte characters out, whatever the letter test says
        // of them.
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
    // True makes the keys ignore case, so "Code" and "code" are one entry.
    juce::StringPairArray out (true);
    mcphttp::parseForm (text.toRawUTF8(), text.getNumBytesAsUTF8(), out);
    return out;
}

// A malformed address comes back with valid still unset, though some fields may already be filled;
// callers must look at valid before the rest.
Uri parseUri (const juce::String& text)
{
    Uri u;
    auto colon = text.indexOfChar (':');
    // Below 1 covers both a missing colon (-1) and an empty scheme (0).
    if (colon < 1 || ! text.substring (0, colon).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-."))
        return u;

    u.scheme = text.substring (0, colon).toLowerCase();
    auto rest = text.substring (colon + 1);
    // An address without "//" is valid but has no host, which is why acceptableRedirect and hostOf
    // test the host as well.
    if (! rest.startsWith ("//"))
    {
        u.valid = true;
        u.path = rest;
        return u;
    }

    rest = rest.substring (2);
    // The authority ends at the first of these marks, so "name?x" gives the host "name" and the
    // path "?x"; path thus carries any query and fragment too.
    auto authorityEnd = rest.indexOfAnyOf ("/?#");
    auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);
    u.path = authorityEnd < 0 ? juce::String() : rest.substring (authorityEnd);

    // The last "@" counts: in "a@b@name" the user information is "a@b@" and the host is "name".
    if (auto at = authority.lastIndexOfChar ('@'); at >= 0)
    {
        u.userInfo = authority.substring (0, at + 1);   // kept with its "@", so that an empty one still shows
        authority = authority.substring (at + 1);
    }

    juce::String portText;
    // A bracketed IPv6 host has colons of its own, so the port is looked for only after the
    // bracket: "[::1]:8080" gives the host "[::1]" and the port "8080".
    if (authority.startsWithChar ('['))
    {
        auto close = authority.indexOfChar (']');
        if (close < 0)
            return u;
        u.host = authority.substring (0, close + 1);
        auto after = authority.substring (close + 1);
        if (after.isNotEmpty() && ! after.startsWithChar (':'))
            return u;
        portText = after.substring (1);
        u.hasPort = after.isNotEmpty();
    }
    else
    {
        // Splits at the first colon; in "a:b:80" the port text becomes "b:80", which the digit
        // test below refuses.
        auto portAt = authority.indexOfChar (':');
        u.host = portAt < 0 ? authority : authority.substring (0, portAt);
        u.hasPort = portAt >= 0;
        portText = portAt < 0 ? juce::String() : authority.substring (portAt + 1);
    }

    // The length test comes before the conversion, so the number cannot overflow an int. "name:"
    // is refused for its empty port, and 70000 for its size.
    if (u.hasPort && (portText.isEmpty() || ! portText.containsOnly ("0123456789") || portText.length() > 5
                      || portText.getIntValue() > 65535))
        return u;

    u.port = portText;
    u.valid = true;
    return u;
}

// Gives host and port without user information, in the case they were written in; an invalid or
// hostless address gives an empty string.
juce::String hostOf (const juce::String& address)
{
    auto u = parseUri (address);
    if (! u.valid || u.host.isEmpty())
        return {};
    return u.host + (u.hasPort ? ":" + u.port : juce::String());
}

bool acceptableRedirect (const juce::String& uri)
{
    if (uri.length() > 2000)
        return false;
    // Line breaks and quotes could break out of a header or page the address is put into. A "#" is
    // refused because pollAsk appends its parameters at the end, where they would fall into the
    // fragment.
    if (uri.containsAnyOf ("\r\n \"<>#\\"))
        return false;

    // Judged by the address's parts, not its spelling: a host written after user
    // information ("http://127.0.0.1:80@elsewhere/") is the host it goes to.
    auto u = parseUri (uri);
    if (! u.valid || u.userInfo.isNotEmpty() || u.host.isEmpty())
        return false;
    if (u.scheme == "https")
        return true;
    if (u.scheme != "http")
        return false;

    // parseUri lowers only the scheme, so the host is lowered here before it is compared.
    auto host = u.host.toLowerCase();
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

bool isFormatCharacter (juce::juce_wchar c)
{
    // Unicode's format characters (category Cf): zero-width spaces and joiners, direction
    // marks and overrides, soft hyphens, invisible operators, tags.
    static constexpr std::pair<juce::juce_wchar, juce::juce_wchar> ranges[] {
        { 0x00ad, 0x00ad }, { 0x0600, 0x0605 }, { 0x061c, 0x061c }, { 0x06dd, 0x06dd }, { 0x070f, 0x070f },
        { 0x0890, 0x0891 }, { 0x08e2, 0x08e2 }, { 0x180e, 0x180e }, { 0x200b, 0x200f }, { 0x202a, 0x202e },
        { 0x2060, 0x2064 }, { 0x2066, 0x206f }, { 0xfeff, 0xfeff }, { 0xfff9, 0xfffb }, { 0x110bd, 0x110bd },
        { 0x110cd, 0x110cd }, { 0x13430, 0x1343f }, { 0x1bca0, 0x1bca3 }, { 0x1d173, 0x1d17a }, { 0xe0001, 0xe0001 },
        { 0xe0020, 0xe007f },
    };

    // Both ends of a range belong to it; a single character is written as a range with equal ends.
    for (auto& [from, to] : ranges)
        if (c >= from && c <= to)
            return true;

    return false;
}

// Tidies a name that comes from outside into one line of visible text: "  My", a line break and
// "App " give "My App". The result can be empty, so callers need a fallback.
juce::String oneLineName (const juce::String& name, int maxLength)
{
    juce::String out;
    auto p = name.getCharPointer();
    juce::juce_wchar high = 0;
    bool gap = false;

    while (! p.isEmpty())
    {
        auto c = p.getAndAdvance();

        // A JSON "\u" escape pair arrives as its two halves: join them; a lone half is dropped.
        if (c >= 0xd800 && c <= 0xdbff)
        {
            high = c;
            continue;
        }
        if (c >= 0xdc00 && c <= 0xdfff)
        {
            if (high == 0)
                continue;
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((high - 0xd800) << 10) + (c - 0xdc00);
        }
        // A first half followed by anything but a second half is forgotten, so it cannot pair up
        // with one that comes later.
        high = 0;

        // Control characters end up as one space between the words they separated; direction
        // overrides and invisible marks go, so the name reads as it is stored.
        const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
        const bool invisible = isFormatCharacter (c) || c > 0x10ffff;
        // Skipped without marking a gap, so a zero-width space inside a word does not split it in
        // two.
        if (invisible)
            continue;
        if (control || c == ' ')
        {
            // A gap is only noted here and written before the next visible character. Leading
            // spaces find out empty and leave no mark, runs shrink to one space, and trailing ones
            // are never written.
            gap = out.isNotEmpty();
            continue;
        }

        if (gap)
            out += ' ';
        gap = false;
        out += c;
    }

    // Cut after the tidying, and by characters rather than bytes, so dropped marks do not use up
    // the length.
    return out.substring (0, maxLength);
}

// On failure the result is a void var and refusal holds the reason; nothing is added to the
// clients until every check has passed.
juce::var Store::registerClient (const juce::var& metadata, juce::String& refusal)
{
    std::lock_guard<std::mutex> l (mutex);
    load();
    purge();

    juce::StringArray uris;
    // getArray gives null for a missing property or one that is not a list; the list of addresses
    // then stays empty and the count test refuses it.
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

    // One unacceptable address refuses the whole registration, rather than being left out in
    // silence.
    for (auto& u : uris)
        if (! acceptableRedirect (u))
        {
            refusal = "redirect_uris: " + u.substring (0, 80) + " is not https (or http to this computer)";
            return {};
        }

    // A full list makes room by forgetting the oldest app that never finished connecting, so
    // that unfinished registrations cannot lock out the apps the user actually uses.
    if (clients.size() >= kMaxClients && ! dropOneUnusedClient())
    {
        refusal = "too many apps are registered with this Quorvel - Revoke access in Preferences first";
        return {};
    }

    auto givenName = metadata.getProperty ("client_name", {});
    // A missing name is allowed and ends up empty, and startAsk then shows a general one; a number
    // or an object is refused.
    if (! givenName.isVoid() && ! givenName.isUndefined() && ! givenName.isString())
    {
        refusal = "client_name: give the app's name as text";
        return {};
    }

    auto method = metadata.getProperty ("token_endpoint_auth_method", "none").toString();

    Client c;
    c.id = "qc_" + randomHex (12);
    c.name = oneLineName (givenName.toString(), 80);
    c.redirectUris = uris;
    c.createdMs = nowMs();

    juce::String secret;
    // Any other method, even an unknown one, registers an app without a secret, and the answer
    // below reports "none" for it.
    if (method == "client_secret_post" || method == "client_secret_basic")
    {
        secret = "qs_" + randomHex (24);
        // Only the digest is stored, so the secret can be read just once, in the answer to this
        // registration.
        c.secretSha256 = sha256Hex (secret);
    }

    clients.push_back (c);
    save();

    auto* o = new juce::DynamicObject();
    o->setProperty ("client_id", c.id);
    // Kept in milliseconds here but told in seconds.
    o->setProperty ("client_id_issued_at", (juce::int64) (c.createdMs / 1000));
    if (secret.isNotEmpty())
    {
        o->setProperty ("client_secret", secret);
        // Zero says that the secret does not expire.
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

// Runs from the app's identity to the limits, and leaves the ask waiting with answer 0; question
// receives a copy that the caller can show without holding the lock.
bool Store::startAsk (const juce::StringPairArray& params, Ask& question, juce::String& refusal, const juce::String& from)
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
    // A whole, case-sensitive match against the registered list; a longer path or another port is
    // a different address.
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
    // A SHA-256 digest of 32 bytes takes 43 characters in base64url without padding, so anything
    // shorter cannot be one.
    if (challenge.length() < 43 || params["code_challenge_method"] != "S256")
    {
        refusal = "The app must use PKCE with S256.";
        return false;
    }

    // Only one question is open at a time, whichever app it came from; answered asks not yet
    // collected do not block.
    for (auto& a : asks)
        if (a.answer == 0)
        {
            refusal = "Another app is already waiting for an answer in Quorvel. Answer it, or wait three minutes, and try again.";
            return false;
        }

    // An app the user said no to, or whose access the user just revoked, is not asked
    // about again at once, however it registers again.
    const auto identity = appIdentity (*client);
    // Each entry holds the time its silence ends and the text to refuse with until then.
    if (auto quiet = quietApps.find (identity); quiet != quietApps.end() && nowMs() < quiet->second.first)
    {
        refusal = quiet->second.second;
        return false;
    }

    // Asks are limited for the whole server, however many apps register and from wherever
    // they say they come: the user is asked about a few apps in ten minutes at most.
    auto& mine = askStarts[client->id + " " + from];
    if ((int) mine.size() >= kAsksPerWindow)
    {
        refusal = "This app has asked to connect too often. Wait ten minutes, and try again.";
        return false;
    }

    // Both limits are tested before either list is written to, so a refused attempt uses up
    // neither.
    auto& starts = askStarts[kEveryAsk];
    if ((int) starts.size() >= kAsksPerWindow)
    {
        refusal = "Quorvel was asked to connect too many apps lately. Wait ten minutes, and try again.";
        return false;
    }

    Ask a;
    a.id = randomHex (16);
    a.clientId = client->id;
    a.appName = oneLineName (client->name, 80);
    if (a.appName.isEmpty())
        a.appName = "A chat app";
    // The address and challenge are fixed in the ask here; pollAsk copies them into the code, and
    // token checks against those copies.
    a.redirectUri = redirect;
    a.state = params["state"];
    a.codeChallenge = challenge;
    a.createdMs = nowMs();
    asks.push_back (a);
    starts.emplace_back (a.createdMs, a.id);
    mine.emplace_back (a.createdMs, a.id);
    question = a;
    return true;
}

// An empty result has two meanings, told apart by known: false for an id that is not there, true
// for an ask still waiting. An address is given out once, since the ask is removed with it.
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

    // A registered address may already have a query: "cb?x=1" goes on with "&code=", a plain "cb"
    // with "?code=".
    auto address = it->redirectUri + (it->redirectUri.containsChar ('?') ? "&" : "?");
    // Zero has already returned above, so below 1 means a negative answer, a no; a positive one is
    // a yes.
    if (it->answer < 1)
    {
        address << "error=access_denied&error_description=" << percentEncode ("The user said no in Quorvel.");
    }
    else
    {
        auto code = randomHex (24);
        // Stored under the digest of the code, so the code itself exists only in the address;
        // token hashes what it receives to find this entry.
        codes[sha256Hex (code)] = Code { it->clientId, it->redirectUri, it->codeChallenge, nowMs() + kCodeLifetimeMs };
        address << "code=" << percentEncode (code);
    }

    // The app's own value goes back to it on a yes and on a no alike, encoded so that it cannot
    // add parameters.
    if (it->state.isNotEmpty())
        address << "&state=" << percentEncode (it->state);

    // Comes last because the address above is built from the ask's fields.
    asks.erase (it);
    return address;
}

juce::var Store::token (const juce::StringPairArray& params, const juce::String& basicId,
                        const juce::String& basicSecret, juce::String& error, juce::String& description)
{
    std::lock_guard<std::mutex> l (mutex);
    load();
    purge();

    // Fills both error texts and gives the void var that marks a failure, so each check can refuse
    // in one line.
    auto refuse = [&] (const char* code, const char* text)
    {
        error = code;
        description = text;
        return juce::var();
    };

    // Values in the form win over those from the Basic header, each on its own.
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

    // Apps registered without a secret skip this test; for them the PKCE verifier ties the code to
    // whoever began the request.
    if (client->secretSha256.isNotEmpty() && ! sameText (sha256Hex (secret), client->secretSha256))
        return refuse ("invalid_client", "wrong client secret");

    auto now = nowMs();
    auto grantType = params["grant_type"];

    if (grantType == "authorization_code")
    {
        auto found = codes.find (sha256Hex (params["code"]));
        if (found == codes.end())
            return refuse ("invalid_grant", "the code is unknown, used or expired");

        // A copy, because the entry is erased below while its fields are still needed.
        auto code = found->second;

        if (code.used)
        {
            // A code that comes back was seen by someone else: what its first use got, and every
            // refresh since, is taken back.
            codes.erase (found);
            // The family links everything that grew out of one code, so the user's other
            // connections of the same app stay.
            std::erase_if (grants, [&] (const Grant& g) { return g.clientId == code.clientId && g.family == code.family; });
            std::erase_if (access, [&] (const auto& entry)
            {
                return entry.second.clientId == code.clientId && entry.second.family == code.family;
            });
            save();
            return refuse ("invalid_grant", "the code is unknown, used or expired");
        }

        // A failed attempt therefore spends the code too; only a successful one puts it back,
        // marked as used.
        codes.erase (found);   // single use, whatever follows

        if (code.expiresMs < now || code.clientId != client->id)
            return refuse ("invalid_grant", "the code is unknown, used or expired");

        if (params.containsKey ("redirect_uri") && params["redirect_uri"] != code.redirectUri)
            return refuse ("invalid_grant", "redirect_uri does not match");

        // The S256 rule: the base64url form of the verifier's SHA-256 must equal the challenge
        // given at the start.
        auto verifierDigest = sha256 (params["code_verifier"]);
        if (! sameText (base64Url (verifierDigest.data(), verifierDigest.size()), code.codeChallenge))
            return refuse ("invalid_grant", "the PKCE verifier does not match");

        // Remembered as used, so that a replay is recognised.
        code.used = true;
        // Passed to issue and inherited by every refresh, which lets a replay of the code find all
        // its tokens.
        code.family = randomHex (8);
        codes[sha256Hex (params["code"])] = code;

        client->lastGrantMs = now;
        return issue (client->id, code.family);
    }

    if (grantType == "refresh_token")
    {
        auto digest = sha256Hex (params["refresh_token"]);
        for (auto& g : grants)
        {
            if (! sameText (g.refreshSha256, digest) || g.clientId != client->id || g.expiresMs <= now)
                continue;
            // A retired token still works for a short grace, so an app that lost the answer can
            // repeat its refresh. Retired at 1000, it is last accepted at 1000 + kRefreshGraceMs -
            // 1.
            if (g.retiredMs != 0 && now - g.retiredMs > kRefreshGraceMs - 1)
                continue;
            // Only the first use sets the time, so repeating the refresh does not stretch the
            // grace.
            if (g.retiredMs == 0)
                g.retiredMs = now;
            client->lastGrantMs = now;
            // The family is copied first: issue appends to grants, which may move its elements and
            // leave g dangling. Returning at once also keeps the loop from going on over the
            // changed list.
            return issue (client->id, juce::String (g.family));
        }
        return refuse ("invalid_grant", "the refresh token is unknown, revoked or expired");
    }

    return refuse ("unsupported_grant_type", "authorization_code or refresh_token");
}

// Must be called with the mutex held, as token does; locking it again here would deadlock, since
// std::mutex is not recursive.
juce::var Store::issue (const juce::String& clientId, const juce::String& givenFamily)
{
    auto now = nowMs();
    auto family = givenFamily.isNotEmpty() ? givenFamily : randomHex (8);
    auto accessToken = "qa_" + randomHex (32);
    // Keyed by digest, the form in which checkBearer looks the token up.
    access[sha256Hex (accessToken)] = Access { clientId, now + kAccessLifetimeMs, family };

    auto refreshToken = "qr_" + randomHex (32);
    // Appended at the end, so the list runs from oldest to newest, which the search for the oldest
    // below relies on.
    grants.push_back (Grant { sha256Hex (refreshToken), clientId, now + kRefreshLifetimeMs, 0, family });

    // The app's oldest grant makes room, a retired one before a current one.
    for (;;)
    {
        auto own = [&clientId] (const Grant& g) { return g.clientId == clientId; };
        // The new grant is already counted: with eight before it there are nine, and one goes. As
        // the newest, it is never the one picked.
        if ((size_t) std::count_if (grants.begin(), grants.end(), own) <= kMaxGrantsPerClient)
            break;

        auto oldest = std::find_if (grants.begin(), grants.end(), [&] (const Grant& g) { return own (g) && g.retiredMs != 0; });
        if (oldest == grants.end())
            oldest = std::find_if (grants.begin(), grants.end(), own);
        grants.erase (oldest);
    }

    // Saved before the tokens are handed out, and after the trimming, so the stored list keeps to
    // the limit.
    save();

    auto* o = new juce::DynamicObject();
    o->setProperty ("access_token", accessToken);
    o->setProperty ("token_type", "Bearer");
    o->setProperty ("expires_in", 3600);
    o->setProperty ("refresh_token", refreshToken);
    o->setProperty ("scope", "quorvel");
    return juce::var (o);
}

// Answers 1 for a token that holds, 0 when no bearer token was given, and -1 for one that is
// unknown or has run out.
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
    // The expiry is tested here because this path does not call purge; a token still holds in the
    // very millisecond it expires.
    if (found->second.expiresMs >= nowMs())
        return 1;
    access.erase (found);
    return -1;
}
}
