// What arrives at the remote-control doors: the MCP server's connections (the request head,
// a chunked body, a JSON-RPC body, an OAuth form) and the OSC bridge's datagrams.
//
// The MCP entries hand the bytes to the server's own request reader (RequestParse) as the
// accept loop does after each read, the bodies it makes to the server's JSON-RPC handler and
// form reader, and the whole request to the server's routing (the token check, the OAuth
// flows, the MCP endpoint behind its bearer check). The token store the routing works on is
// set back before each input to the same few clients, code, grant and access token (those
// the seeds name), so that nothing carries from one input to the next.
#include "fuzz/FuzzEntries.h"
#include "FuzzScratch.h"

#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpHttp.h"
#include "daw/remote/McpJsonRpc.h"
#include "daw/remote/McpServer.h"
#include "daw/remote/OscBridge.h"
#include "engine/io/OutsideText.h"

#include <string>

namespace fuzz_remote_detail
{
    /** The request the reader makes of the bytes arriving in `reads` pieces of about equal
        size (whole requests only; a request still waiting for bytes is empty). */
    static mcpbridge::HttpRequest readRequest (const std::string& prefix, const uint8_t* data, size_t size, int reads)
    {
        mcpbridge::detail::RequestParse parse;
        std::string buffer (prefix);
        size_t taken = 0;

        for (int i = 1; i <= reads; ++i)
        {
            const auto upTo = size * (size_t) i / (size_t) reads;
            buffer.append (reinterpret_cast<const char*> (data) + taken, upTo - taken);
            taken = upTo;

            if (parse.update (buffer) != mcpbridge::detail::Progress::needMore)
                break;
        }

        return parse.request.complete ? parse.request : mcpbridge::HttpRequest {};
    }

    static std::string headWithLength (const char* requestLine, const char* contentType, size_t size,
                                       const char* extraLines = "")
    {
        return std::string (requestLine) + "\r\nHost: 127.0.0.1\r\n" + extraLines + "Content-Type: " + contentType
               + "\r\nContent-Length: " + std::to_string (size) + "\r\n\r\n";
    }

    /** The token store as the seeds expect it: "seed-client" (no secret) holding the code
        "abc123" (its verifier 43 'v's, its redirect http://127.0.0.1:9000/callback), the
        refresh token "r-0123456789abcdef" and the access token "0123abcd"; "seed" with the
        secret "secret". Everything else an earlier input left is gone. */
    static void resetTokenStore()
    {
        auto& store = mcpauth::store();
        std::lock_guard<std::mutex> l (store.mutex);
        const auto now = mcpauth::nowMs();

        store.loaded = true;   // nothing read from the file an earlier input's save wrote
        store.zrokName = {};
        store.zrokPid = 0;
        store.clients.clear();
        store.grants.clear();
        store.codes.clear();
        store.access.clear();
        store.asks.clear();
        store.askStarts.clear();
        store.quietApps.clear();

        mcpauth::Client open;
        open.id = "seed-client";
        open.name = "Seed App";
        open.redirectUris = { "http://127.0.0.1:9000/callback", "https://claude.ai/cb" };
        open.createdMs = now;
        store.clients.push_back (open);

        mcpauth::Client confidential = open;
        confidential.id = "seed";
        confidential.secretSha256 = mcpauth::sha256Hex ("secret");
        store.clients.push_back (confidential);

        const auto verifier = mcpauth::sha256 (juce::String::repeatedString ("v", 43));
        store.codes[mcpauth::sha256Hex ("abc123")] = mcpauth::Code { "seed-client", "http://127.0.0.1:9000/callback",
                                                                    mcpauth::base64Url (verifier.data(), verifier.size()),
                                                                    now + 60000, false, {} };
        store.grants.push_back (mcpauth::Grant { mcpauth::sha256Hex ("r-0123456789abcdef"), "seed-client",
                                                 now + 3600000, 0, "seed-family" });
        store.access[mcpauth::sha256Hex ("0123abcd")] = mcpauth::Access { "seed-client", now + 3600000, "seed-family" };
    }

    static mcpbridge::Handlers toolHandlers()
    {
        mcpbridge::Handlers handlers;
        handlers.instructions = "Fuzzed.";
        handlers.listTools = [] (const mcpbridge::CancelFlag&)
        {
            auto* tool = new juce::DynamicObject();
            tool->setProperty ("name", "daw_command");
            tool->setProperty ("description", "Runs one command.");
            return juce::var (juce::Array<juce::var> { juce::var (tool) });
        };
        handlers.callTool = [] (const juce::String& name, const juce::var& args, const mcpbridge::CancelFlag&)
        {
            auto* text = new juce::DynamicObject();
            text->setProperty ("type", "text");
            text->setProperty ("text", name + " " + juce::JSON::toString (args, true));
            auto* result = new juce::DynamicObject();
            result->setProperty ("content", juce::Array<juce::var> { juce::var (text) });
            return juce::var (result);
        };
        return handlers;
    }

    /** The request through the server's routing, as a connection's job runs it, on a token
        store set back to the seeds' state. */
    static void routeRequest (const mcpbridge::HttpRequest& request)
    {
        static const auto handlers = toolHandlers();
        resetTokenStore();
        mcpbridge::AuthContext auth;
        auth.localPort = 4711;
        mcpbridge::PendingCalls calls;
        mcpbridge::route (request, auth, handlers, &calls);
    }
}

void fuzz_mcp_head (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();
    const auto request = fuzz_remote_detail::readRequest ({}, data, size, 3);

    // The head's own reader on the whole bytes at once, and the Basic credentials reader on
    // them as an Authorization value.
    mcphttp::RequestHead head;
    if (mcphttp::parseRequestHead (reinterpret_cast<const char*> (data), size, head) == mcphttp::Outcome::complete)
        mcphttp::bodyLengthOf (head, 1 << 20);
    juce::String id, secret;
    mcphttp::parseBasicCredentials (reinterpret_cast<const char*> (data), size, id, secret);

    if (request.complete)
    {
        mcpbridge::AuthContext auth;
        auth.localPort = 4711;
        mcpbridge::baseFor (request, auth);
        fuzz_remote_detail::routeRequest (request);
    }
}

void fuzz_mcp_chunked (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();
    std::string body;
    int refusal = 0;
    mcphttp::decodeChunkedBody (reinterpret_cast<const char*> (data), size, 1 << 20, 4096, body, refusal);
    fuzz_remote_detail::readRequest ("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                     "Transfer-Encoding: chunked\r\n\r\n",
                                     data, size, 4);
}

void fuzz_mcp_jsonrpc (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();
    const auto request = fuzz_remote_detail::readRequest (fuzz_remote_detail::headWithLength ("POST /mcp HTTP/1.1", "application/json", size),
                                                          data, size, 1);

    if (request.complete)
    {
        static const auto handlers = fuzz_remote_detail::toolHandlers();
        mcpbridge::PendingCalls calls;
        bool cancelled = false;
        mcpbridge::handleRpcBody (request.body, handlers, mcpbridge::RpcCaller { &calls, "fuzz" }, cancelled);
    }

    // The same body to the MCP endpoint behind its bearer check, as an authenticated client
    // sends it.
    const auto authenticated = fuzz_remote_detail::readRequest (
        fuzz_remote_detail::headWithLength ("POST /mcp HTTP/1.1", "application/json", size,
                                            "Authorization: Bearer 0123abcd\r\nMcp-Protocol-Version: 2025-03-26\r\n"),
        data, size, 1);

    if (authenticated.complete)
        fuzz_remote_detail::routeRequest (authenticated);
}

void fuzz_oauth_form (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();
    const auto request = fuzz_remote_detail::readRequest (fuzz_remote_detail::headWithLength ("POST /oauth/token HTTP/1.1",
                                                                                              "application/x-www-form-urlencoded", size),
                                                          data, size, 1);

    juce::StringPairArray pairs (true);
    mcphttp::parseForm (reinterpret_cast<const char*> (data), size, pairs);

    if (! request.complete)
        return;

    // The token endpoint itself: the form read, the client found, the code or refresh token
    // exchanged.
    fuzz_remote_detail::routeRequest (request);

    // The token endpoint's form, and the same text as the authorize step's query.
    for (const auto& params : { mcpauth::parseForm (request.body),
                                mcpauth::parseForm (request.body.fromFirstOccurrenceOf ("?", false, false)) })
    {
        const auto redirect = params["redirect_uri"];
        mcpauth::acceptableRedirect (redirect);
        mcpauth::parseUri (redirect);
        mcpauth::oneLineName (params["client_name"], 80);
    }
}

//==============================================================================
void fuzz_osc (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();
    static auto* bridge = []
    {
        fuzzscratch::engine();   // the framework's message manager first
        auto* made = new oscbridge::OscBridge ([] (int index) { return index >= 0 && index < 8 ? "track" + juce::String (index + 1) : juce::String(); });
        made->onCommand = [] (const juce::String&, const juce::var&) {};
        return made;
    }();

    // What the bridge's receiving thread hands the message thread: the datagram's bytes.
    bridge->takeDatagram (data, size);
}
