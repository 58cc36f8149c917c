/*
 * Reads and writes the store's JSON file, ages out what has lapsed, and supplies the clock,
 * random, digest and comparison helpers. revokeAll(), isPending(), connectedNames() and
 * isConnected() take the mutex, call load(), which reads the file once, and then work on memory;
 * the last three also purge() first. The mutex is not recursive, so load(), save(), purge() and
 * dropOneUnusedClient() leave the locking to their caller. Clients, grants and the zrok name and
 * pid go to the file, while codes, tokens, questions and quiet times are in memory only. Expiry is
 * judged by nowMs(), so a test clock moves all of it.
 */
#include "McpAuthStore.h"

#include "daw/app/SettingsPaths.h"
#include "daw/app/WholeFile.h"
#include "engine/io/CheckedNumbers.h"
#include "engine/io/OutsideText.h"
#include "engine/io/SafeParse.h"
#include "engine/io/JsonWriter.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sys/random.h>

#include <atomic>
#include <cerrno>

namespace mcpauth
{
namespace
{
    // One hour, counted from the later of registration and last grant; a client that a grant still
    // names is kept however old it is.
    constexpr int64_t kIdleClientMs = 3600000;
    // Three minutes; purge() and answerAsk() both use this limit, so a question lapses at the same
    // moment in each.
    constexpr int64_t kAskLifetimeMs = 180000;
    /** Far more than twenty apps with ten return addresses each take; a larger file is not read. */
    constexpr int64_t kMaxStoreFileBytes = 16 * 1048576;

    // Guards testClock alone. nowMs() takes it while the store's mutex may be held, so a test
    // clock must not lock the store.
    std::mutex clockLock;
    std::function<int64_t()> testClock;

    juce::var clientToJson (const Client& c)
    {
        // The var returned at the end takes shared ownership of this object, so nothing here
        // deletes it.
        auto* o = new juce::DynamicObject();
        o->setProperty ("id", c.id);
        if (c.secretSha256.isNotEmpty())
            o->setProperty ("secret_sha256", c.secretSha256);
        o->setProperty ("name", c.name);
        juce::Array<juce::var> uris;
        for (auto& u : c.redirectUris)
            uris.add (u);
        o->setProperty ("redirect_uris", uris);
        // The cast picks var's 64-bit constructor; where int64_t is a long, the plain value would
        // be ambiguous.
        o->setProperty ("created_ms", (juce::int64) c.createdMs);
        o->setProperty ("last_grant_ms", (juce::int64) c.lastGrantMs);
        return juce::var (o);
    }

    juce::var grantToJson (const Grant& g)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("refresh_sha256", g.refreshSha256);
        o->setProperty ("client_id", g.clientId);
        o->setProperty ("expires_ms", (juce::int64) g.expiresMs);
        // Zero and empty values are left out; load() reads a missing key back as the same zero or
        // empty text.
        if (g.retiredMs != 0)
            o->setProperty ("retired_ms", (juce::int64) g.retiredMs);
        if (g.family.isNotEmpty())
            o->setProperty ("family", g.family);
        return juce::var (o);
    }

    // Gives empty text for a missing key or a value of another type, so a number stored as an id
    // is not turned into text.
    juce::String storedText (const juce::var& object, const char* key)
    {
        auto v = object.getProperty (key, {});
        return v.isString() ? v.toString() : juce::String();
    }

    // Gives 0 for a missing key, text or a boolean; only JSON numbers are converted.
    int64_t storedNumber (const juce::var& object, const char* key)
    {
        auto v = object.getProperty (key, {});
        return (v.isInt() || v.isInt64() || v.isDouble()) ? (int64_t) tracktion::engine::checked::toInt64 (v) : 0;
    }
}

int64_t nowMs()
{
    {
        // Held while the test clock runs, so that function must not call nowMs() or setClock()
        // itself.
        std::lock_guard<std::mutex> l (clockLock);
        if (testClock)
            return testClock();
    }
    return (int64_t) juce::Time::currentTimeMillis();
}

void setClock (std::function<int64_t()> clock)
{
    std::lock_guard<std::mutex> l (clockLock);
    testClock = std::move (clock);
}

juce::String randomHex (size_t count)
{
    std::vector<uint8_t> bytes (count);
    size_t filled = 0;

    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what is already filled and retries on EINTR.
    while (filled < count)
    {
        auto got = ::getrandom (bytes.data() + filled, count - filled, 0);
        if (got > 0)
            filled += (size_t) got;
        else if (got < 0 && errno != EINTR)
            std::abort();   // no secure randomness: never hand out guessable secrets
    }

    // Group size 0 puts no spaces between the bytes: 16 bytes give 32 characters.
    return juce::String::toHexString (bytes.data(), (int) count, 0).toLowerCase();
}

std::array<uint8_t, 32> sha256 (const juce::String& text)
{
    // Hashes the UTF-8 bytes without the terminating zero, so the digest matches one made of the
    // same text elsewhere.
    juce::SHA256 digest (text.toRawUTF8(), text.getNumBytesAsUTF8());
    auto raw = digest.getRawData();
    std::array<uint8_t, 32> out {};
    std::memcpy (out.data(), raw.getData(), out.size());
    return out;
}

juce::String sha256Hex (const juce::String& text)
{
    auto d = sha256 (text);
    return juce::String::toHexString (d.data(), (int) d.size(), 0).toLowerCase();
}

juce::String base64Url (const void* data, size_t size)
{
    auto text = juce::Base64::toBase64 (data, size);
    text = text.replaceCharacter ('+', '-').replaceCharacter ('/', '_');
    // The URL form carries no padding: 32 bytes encode to 44 characters ending in one "=", which
    // leaves 43.
    while (text.endsWithChar ('='))
        text = text.dropLastCharacters (1);
    return text;
}

bool sameText (const juce::String& a, const juce::String& b)
{
    auto lengthA = a.getNumBytesAsUTF8();
    if (lengthA == 0 || lengthA != b.getNumBytesAsUTF8())
        return false;

    // Reading through volatile keeps the compiler from ending the loop at the first difference,
    // which would let the time taken tell how much matched.
    auto* pa = reinterpret_cast<const volatile uint8_t*> (a.toRawUTF8());
    auto* pb = reinterpret_cast<const volatile uint8_t*> (b.toRawUTF8());
    uint8_t differences = 0;
    // Each differing bit stays set in the result: 0x61 against 0x62 leaves 0x03, and later equal
    // bytes cannot clear it.
    for (size_t i = 0; i < lengthA; ++i)
        differences |= (uint8_t) (pa[i] ^ pb[i]);
    return differences == 0;
}

Store& store()
{
    static Store theStore;
    return theStore;
}

juce::File Store::file()
{
    return dawpaths::fromEnvironment ("QUORVEL_REMOTE_MCP_FILE",
                                      dawpaths::applicationSupportFolder().getChildFile ("remote_mcp.json"));
}

void Store::load()
{
    if (loaded)
        return;
    // Set before reading, so a missing or unreadable file is tried once and the store then starts
    // empty.
    loaded = true;

    auto f = file();
    juce::String text;
    auto parsed = f.existsAsFile() && tracktion::engine::readOutsideFile (f, text, kMaxStoreFileBytes)
                      ? tracktion::engine::safeParseJson (text) : juce::var();
    // A missing, oversized or malformed file ends here, as does JSON whose top level is not an
    // object.
    if (! parsed.isObject())
        return;

    zrokName = storedText (parsed, "zrok_name");
    zrokPid = tracktion::engine::checked::intIn (parsed.getProperty ("zrok_pid", {}), 0).value_or (0);   // no pid is 0

    if (auto* list = parsed.getProperty ("clients", {}).getArray())
        for (auto& item : *list)
        {
            Client c;
            c.id = storedText (item, "id");
            // Grants, codes and questions refer to a client by its id, so an entry without one is
            // skipped.
            if (c.id.isEmpty())
                continue;
            c.secretSha256 = storedText (item, "secret_sha256");
            c.name = storedText (item, "name");
            if (auto* uris = item.getProperty ("redirect_uris", {}).getArray())
                for (auto& u : *uris)
                    if (u.isString())
                        c.redirectUris.add (u.toString());
            c.createdMs = storedNumber (item, "created_ms");
            c.lastGrantMs = storedNumber (item, "last_grant_ms");
            clients.push_back (std::move (c));
        }

    if (auto* list = parsed.getProperty ("grants", {}).getArray())
        for (auto& item : *list)
        {
            Grant g;
            g.refreshSha256 = storedText (item, "refresh_sha256");
            if (g.refreshSha256.isEmpty())
                continue;
            g.clientId = storedText (item, "client_id");
            g.expiresMs = storedNumber (item, "expires_ms");
            g.retiredMs = storedNumber (item, "retired_ms");
            g.family = storedText (item, "family");
            grants.push_back (std::move (g));
        }
}

// Rewrites the whole file from memory. load() must have run before, or the stored clients and
// grants would be replaced by empty lists.
void Store::save()
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("version", 1);
    if (zrokName.isNotEmpty())
        root->setProperty ("zrok_name", zrokName);
    if (zrokPid > 0)
        root->setProperty ("zrok_pid", zrokPid);

    juce::Array<juce::var> clientList, grantList;
    for (auto& c : clients)
        clientList.add (clientToJson (c));
    for (auto& g : grants)
        grantList.add (grantToJson (g));
    root->setProperty ("clients", clientList);
    root->setProperty ("grants", grantList);

    auto f = file();
    f.getParentDirectory().createDirectory();
    wholefile::writePrivate (f, tracktion::engine::json::toString (juce::var (root), false, 15), "\n");
}

void Store::purge()
{
    auto now = nowMs();
    // Tracks only grants and clients, since the rest purged here is not in the file; a purge that
    // drops only codes or questions writes nothing.
    bool persistedChanged = false;

    auto grantCount = grants.size();
    // Runs before the clients are checked, so a client losing its last grant here can go in the
    // same pass. A grant retired at 1000000 is dropped from 1120000 on, even if its expiry is
    // later.
    std::erase_if (grants, [now] (const Grant& g)
    {
        return g.expiresMs < now || (g.retiredMs != 0 && now - g.retiredMs >= kRefreshGraceMs);
    });
    persistedChanged |= grants.size() != grantCount;

    auto clientCount = clients.size();
    std::erase_if (clients, [&] (const Client& c)
    {
        for (auto& g : grants)
            if (g.clientId == c.id)
                return false;
        // A client created at 0 with its last grant at 3000000 stays up to and including 6600000.
        return now - std::max (c.createdMs, c.lastGrantMs) > kIdleClientMs;
    });
    persistedChanged |= clients.size() != clientCount;

    std::erase_if (codes, [now] (const auto& entry)
    {
        // An unused code goes once its expiry has passed; a used one expiring at 1000000 is kept
        // until 1600000 so that a replay can be recognised.
        return entry.second.expiresMs + (entry.second.used ? kUsedCodeMemoryMs : 0) < now;
    });
    std::erase_if (access, [now] (const auto& entry) { return entry.second.expiresMs < now; });
    std::erase_if (asks, [now] (const Ask& a) { return now - a.createdMs > kAskLifetimeMs; });
    std::erase_if (quietApps, [now] (const auto& entry) { return entry.second.first <= now; });
    for (auto it = askStarts.begin(); it != askStarts.end();)
    {
        std::erase_if (it->second, [now] (const auto& start) { return now - start.first >= kAskWindowMs; });
        // Erasing returns the next entry, which keeps the loop valid; keys with no recent start
        // are removed so the map does not keep growing.
        it = it->second.empty() ? askStarts.erase (it) : std::next (it);
    }

    if (persistedChanged)
        save();
}

// Changes memory only; the client leaves the file at the next save().
bool Store::dropOneUnusedClient()
{
    for (auto it = clients.begin(); it != clients.end(); ++it)
    {
        if (it->lastGrantMs != 0)
            continue;

        // A client is busy while a pending or allowed question, a code or a grant names it;
        // dropping it then would break an authorisation under way.
        bool busy = false;
        // A question the user said no to holds nothing back.
        for (auto& a : asks)
            busy |= a.clientId == it->id && a.answer >= 0;
        for (auto& entry : codes)
            busy |= entry.second.clientId == it->id;
        for (auto& g : grants)
            busy |= g.clientId == it->id;
        if (busy)
            continue;

        clients.erase (it);   // clients are in registration order: this is the oldest
        return true;
    }
    return false;
}

juce::String appIdentity (const Client& client)
{
    // Only the name is lower-cased: "Chat" with addresses A and B gives "chat", A and B on three
    // lines. Other spelling or order of the addresses makes another identity.
    return client.name.toLowerCase() + "\n" + client.redirectUris.joinIntoString ("\n");
}

void Store::revokeAll()
{
    std::lock_guard<std::mutex> l (mutex);
    // Brings in clients not yet read, so they are silenced too, and the zrok name and pid, which
    // save() below must write back.
    load();

    // The apps just revoked are not asked about again at once when they register again.
    for (auto& c : clients)
        quietApps[appIdentity (c)] = { nowMs() + kQuietAfterRevokeMs,
                                       "Access for this app was revoked in Quorvel a moment ago. Wait two minutes, and connect again." };

    // Must come after the loop above, which takes the identities from the clients. quietApps
    // itself is kept, or the silence would end at once.
    clients.clear();
    grants.clear();
    access.clear();
    codes.clear();
    asks.clear();
    askStarts.clear();
    save();
}

bool Store::isPending (const juce::String& id)
{
    std::lock_guard<std::mutex> l (mutex);
    load();
    purge();

    for (auto& a : asks)
        if (a.id == id)
            return a.answer == 0;
    return false;
}

// Only the first answer to a pending question counts. An allowed question's start is removed under
// every key of askStarts, since the same question can be counted under more than one.
void Store::answerAsk (const juce::String& id, bool allowed)
{
    std::lock_guard<std::mutex> l (mutex);
    const auto now = nowMs();

    // A question that lapsed keeps its silence, even before the next purge drops it.
    for (auto& a : asks)
        if (a.id == id && a.answer == 0 && now - a.createdMs <= kAskLifetimeMs)
        {
            a.answer = allowed ? 1 : -1;

            // An app the user said no to is not asked about again for a while.
            if (! allowed)
                for (auto& c : clients)
                    if (c.id == a.clientId)
                        quietApps[appIdentity (c)] = { now + kQuietAfterDenyMs,
                                                       "The user said no to this app in Quorvel a moment ago. Wait half an hour, and try again." };

            // A request the user allowed does not count against its client.
            if (allowed)
                for (auto& [key, starts] : askStarts)
                    std::erase_if (starts, [&id] (const auto& start) { return start.second == id; });
        }
}

// Clears memory without saving, so the next load() sees what the file holds. A clock set with
// setClock() stays in place.
void Store::reloadForTests()
{
    std::lock_guard<std::mutex> l (mutex);
    loaded = false;
    zrokName = {};
    zrokPid = 0;
    clients.clear();
    grants.clear();
    codes.clear();
    access.clear();
    asks.clear();
    askStarts.clear();
    quietApps.clear();
}

//==============================================================================
Store::TokenApp Store::appForToken (const juce::String& tokenDigest)
{
    const std::lock_guard<std::mutex> hold (mutex);
    auto found = access.find (tokenDigest);
    if (found == access.end())
        return {};

    for (auto& client : clients)
        if (client.id == found->second.clientId)
            return { client.id, client.name.isNotEmpty() ? client.name : juce::String ("a chat app") };

    // A token whose client is no longer held gives empty fields too, not "a chat app".
    return {};
}

juce::StringArray Store::connectedNames()
{
    const std::lock_guard<std::mutex> hold (mutex);
    load();
    // Drops expired grants and tokens first, so the loops below need no check of the time.
    purge();

    juce::StringArray names;

    auto add = [&] (const juce::String& clientId)
    {
        for (auto& client : clients)
            if (client.id == clientId)
            {
                // Duplicates are judged by the name shown, not the client id: two clients called
                // "Chat", or two without a name, appear once.
                const auto name = client.name.isNotEmpty() ? client.name : juce::String ("a chat app");
                if (! names.contains (name))
                    names.add (name);
                return;
            }
    };

    // A retired grant does not count, even while its refresh token is still within the grace time.
    for (auto& grant : grants)
        if (grant.retiredMs == 0)
            add (grant.clientId);

    // An app still acting on its access token is connected too, whatever became of its grants.
    for (auto& [digest, token] : access)
        add (token.clientId);

    return names;
}

// Follows the same rule as connectedNames(), but compares ids directly and does not look the
// client up.
bool Store::isConnected (const juce::String& clientId)
{
    const std::lock_guard<std::mutex> hold (mutex);
    load();
    purge();

    for (auto& grant : grants)
        if (grant.retiredMs == 0 && grant.clientId == clientId)
            return true;

    for (auto& [digest, token] : access)
        if (token.clientId == clientId)
            return true;

    return false;
}
}
