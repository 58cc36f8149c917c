#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

/** What the MCP server knows about the chat applications that may use it: registered
    clients and their refresh grants (kept in remote_mcp.json), and the codes, access tokens
    and Allow/Deny questions that live in memory only. Secrets never reach the file in clear:
    client secrets and refresh tokens are kept as SHA-256 hex digests, and codes and access
    tokens are looked up by their digests too. One store per process. */
namespace mcpauth
{
    struct Client
    {
        juce::String id;
        juce::String secretSha256;      // empty for a client without a secret
        juce::String name;
        juce::StringArray redirectUris;
        int64_t createdMs = 0;
        int64_t lastGrantMs = 0;
    };

    struct Grant
    {
        juce::String refreshSha256;
        juce::String clientId;
        int64_t expiresMs = 0;
        int64_t retiredMs = 0;          // 0 while current
        juce::String family;            // the code exchange its chain of refreshes began with
    };

    struct Code
    {
        juce::String clientId, redirectUri, codeChallenge;
        int64_t expiresMs = 0;
        /** Set when the code was exchanged: it is kept a while after, so that a second
            exchange is known for a replay and takes back what the first one got. */
        bool used = false;
        juce::String family;            // of the tokens its exchange issued
    };

    struct Access
    {
        juce::String clientId;
        int64_t expiresMs = 0;
        juce::String family;
    };

    /** One Allow/Deny question of an authorize request. */
    struct Ask
    {
        juce::String id;
        juce::String clientId;
        juce::String appName;
        juce::String redirectUri;
        juce::String state;
        juce::String codeChallenge;
        int64_t createdMs = 0;
        int answer = 0;                 // 0 pending, +1 allowed, -1 denied
    };

    /** How long a refresh token stays usable after its first use. */
    constexpr int64_t kRefreshGraceMs = 120000;
    /** How many authorize requests one client may start from one address, and the whole
        server may put to the user, within the window without the user allowing one. */
    constexpr int kAsksPerWindow = 3;
    constexpr int64_t kAskWindowMs = 600000;
    /** The key of askStarts that counts every ask of the server. */
    inline const char* const kEveryAsk = "*";
    /** How long an app the user denied is not asked about again, and one whose access the
        user revoked. */
    constexpr int64_t kQuietAfterDenyMs = 1800000;
    constexpr int64_t kQuietAfterRevokeMs = 120000;
    /** How long an exchanged code is remembered after its expiry. */
    constexpr int64_t kUsedCodeMemoryMs = 600000;

    class Store
    {
    public:
        /** Guards every member below; held for the whole of each operation. */
        std::mutex mutex;

        bool loaded = false;
        juce::String zrokName;
        int zrokPid = 0;
        std::vector<Client> clients;
        std::vector<Grant> grants;
        std::map<juce::String, Code> codes;     // by SHA-256 hex of the code
        std::map<juce::String, Access> access;  // by SHA-256 hex of the token
        std::vector<Ask> asks;
        /** When each client started its recent authorize requests that the user did not allow
            (pending, denied or lapsed), by client id and address, with their question ids. */
        std::map<juce::String, std::vector<std::pair<int64_t, juce::String>>> askStarts;
        /** Apps not to ask about again until a time, with the words of the refusal, by their
            identity (appIdentity): denied ones and revoked ones. */
        std::map<juce::String, std::pair<int64_t, juce::String>> quietApps;

        /** remote_mcp.json: QUORVEL_REMOTE_MCP_FILE when absolute, else in the data folder. */
        static juce::File file();

        // With the mutex held by the caller.
        void load();
        void save();
        void purge();

        // Each takes the mutex itself.
        void revokeAll();
        void answerAsk (const juce::String& id, bool allowed);

        /** The registration answer, or a void value with `refusal` set. */
        juce::var registerClient (const juce::var& metadata, juce::String& refusal);
        /** Opens a question for an authorize request from a client address; false with
            `refusal` set. */
        bool startAsk (const juce::StringPairArray& params, Ask& question, juce::String& refusal,
                       const juce::String& from = {});
        /** True while the question waits for the user's answer (not answered, lapsed or revoked). */
        bool isPending (const juce::String& id);
        /** The redirect address once the question is answered; empty while it is pending or
            unknown (`known` tells which). */
        juce::String pollAsk (const juce::String& id, bool& known, juce::String* appName = nullptr);
        /** The token answer, or a void value with the OAuth error code and description set. */
        juce::var token (const juce::StringPairArray& params, const juce::String& basicId,
                         const juce::String& basicSecret, juce::String& error, juce::String& description);
        /** 1 valid, 0 no bearer credentials, -1 unknown or expired. */
        int checkBearer (const juce::String& authorization);

        /** The names of the chat apps that hold a live grant or an access token still valid,
            each once, in grant order; a client without a name is "a chat app". Takes the
            mutex, loads and purges. */
        juce::StringArray connectedNames();
        /** Whether the app with that client id holds a live grant or an access token still
            valid. Takes the mutex, loads and purges. */
        bool isConnected (const juce::String& clientId);

        /** The app (its client id and name) that holds the access token with this digest;
            both empty when none does. Takes the mutex. */
        struct TokenApp { juce::String clientId, name; };
        TokenApp appForToken (const juce::String& tokenDigest);

        /** A new token pair for the client, in the family of the code exchange it descends
            from (a new one when empty); mutex held, no load or purge. */
        juce::var issue (const juce::String& clientId, const juce::String& family = {});

        /** Forgets everything in memory and reads the file again on the next operation. */
        void reloadForTests();

    private:
        /** Drops the oldest client that never held a grant and is not in the middle of its
            authorisation; false when none qualifies. */
        bool dropOneUnusedClient();
    };

    /** What stays the same when an app registers again: its name and return addresses. */
    juce::String appIdentity (const Client& client);

    /** The one store of the process, created on first use. */
    Store& store();

    /** The time the store works with, in ms since the epoch. */
    int64_t nowMs();
    /** Replaces the store's clock (tests move it); an empty function restores the real one. */
    void setClock (std::function<int64_t()> clock);

    /** `count` bytes from the system's cryptographic random source, as lower-case hex. */
    juce::String randomHex (size_t count);

    std::array<uint8_t, 32> sha256 (const juce::String& text);
    juce::String sha256Hex (const juce::String& text);
    juce::String base64Url (const void* data, size_t size);
    /** Constant-time comparison; false when either text is empty or the lengths differ. */
    bool sameText (const juce::String& a, const juce::String& b);

    // The OAuth operations' pure parts.
    juce::var resourceMetadata (const juce::String& base);
    juce::var serverMetadata (const juce::String& base);
    /** The pairs of a form or query (mcphttp::parseForm); empty when it is refused. */
    juce::StringPairArray parseForm (const juce::String& text);
    bool acceptableRedirect (const juce::String& uri);
    /** Percent-encoding of every byte but ASCII letters, digits and "_-.~()". */
    juce::String percentEncode (const juce::String& text);

    /** The parts of an address, read as a URI: "scheme://user@host:port/path?query". */
    struct Uri
    {
        bool valid = false;
        juce::String scheme;    // lower-cased
        juce::String userInfo;  // with its "@"; empty when there is none
        juce::String host;      // as written; an IPv6 host keeps its brackets
        bool hasPort = false;
        juce::String port;
        juce::String path;      // everything after the host and port
    };
    Uri parseUri (const juce::String& text);

    /** The host (with its port) of an address: "scheme://host:port/path?query" gives
        "host:port"; an address without "://" gives empty text. */
    juce::String hostOf (const juce::String& address);

    /** A name as one line of plain text: control characters become a space between the words
        they separate, direction overrides and invisible marks are dropped, split "\u" pairs
        are joined, and the result is cut to `maxLength` characters. Format characters
        (category Cf: zero-width spaces, joiners, direction marks) are dropped like them. */
    juce::String oneLineName (const juce::String& name, int maxLength);
    /** Whether the character is one of Unicode's format characters (category Cf). */
    bool isFormatCharacter (juce::juce_wchar c);

    // The pages of the authorize step.
    juce::String html (const juce::String& text);
    juce::String messagePage (const juce::String& title, const juce::String& text);
    juce::String waitingPage (const juce::String& questionId, const juce::String& appName);
}
