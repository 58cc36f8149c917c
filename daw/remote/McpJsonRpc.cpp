/*
 * Answers JSON-RPC text, single messages or batches, for an MCP server. handleRpcBody parses the
 * body, has detail::handleOne answer each message through the Handlers, and writes the responses
 * back as text; a void response means that nothing is sent. RawIds reads the same body a second
 * time so that number ids can be echoed digit for digit. PendingCalls shares a flag with each
 * running call, through which another thread can cancel it; its list and allCancelled are guarded
 * by one mutex. The caller's key is kept per thread while a tool runs.
 */
#include "McpJsonRpc.h"
#include "engine/io/SafeParse.h"
#include "engine/io/JsonWriter.h"

namespace mcpbridge
{
namespace
{

    juce::var emptyObject()
    {
        return juce::var (new juce::DynamicObject());
    }

    // Compares ids by their JSON text, so the number 1 and the string "1", which keeps its quotes,
    // are different keys.
    juce::String idKey (const juce::var& id)
    {
        return detail::compact (id);
    }

    // Also decides in handleOne which methods reach the handlers. A name added here without its
    // own branch there would be run as a tool call.
    bool isCancellable (const juce::String& method)
    {
        return method == "tools/call" || method == "tools/list";
    }

    /** A small scanner over the body's text that finds the "id" of each message as it was
        written, since a number read as a double loses its digits (2^70) or its value (1e400). */
    class RawIds
    {
    public:
        // Works on UTF-8 bytes. The characters it looks for are all ASCII, which never occur
        // inside a multi-byte sequence.
        explicit RawIds (const juce::String& body) : text (body.toStdString()) {}

        /** The id's text of each message: one for a single message, one per element of a
            batch; empty where the id is not a number (it is echoed as read). */
        std::vector<juce::String> find()
        {
            // Position i must belong to element i of the parsed batch, as handleRpcBody pairs them
            // by index.
            std::vector<juce::String> ids;
            skipSpace();
            if (peek() == '{')
                ids.push_back (idOfObject());
            else if (peek() == '[')
            {
                ++at;
                for (int guard = 0; guard < 1000000 && at < text.size(); ++guard)
                {
                    skipSpace();
                    if (peek() == ']' || at >= text.size())
                        break;
                    // An element that is not an object still adds an empty entry, or the ids after
                    // it would move to the wrong messages.
                    ids.push_back (peek() == '{' ? idOfObject() : (skipValue(), juce::String()));
                    skipSpace();
                    if (peek() != ',')
                        break;
                    ++at;
                }
            }
            return ids;
        }

    private:
        char peek() const   { return at < text.size() ? text[at] : '\0'; }

        void skipSpace()
        {
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
                ++at;
        }

        // Expects `at` on the opening quote and leaves it after the closing one. Escapes are kept
        // as written, not decoded.
        std::string readString()
        {
            std::string out;
            ++at;
            while (at < text.size() && text[at] != '"')
            {
                // Takes the backslash and the character after it together, so an escaped quote
                // does not end the string.
                if (text[at] == '\\')
                    out += text[at++];
                if (at < text.size())
                    out += text[at++];
            }
            ++at;
            return out;
        }

        /** Skips one value, counting brackets outside strings rather than recursing. */
        void skipValue()
        {
            int depth = 0;
            while (at < text.size())
            {
                auto c = text[at];
                if (c == '"')
                {
                    // readString has already moved past the closing quote, so the step at the end
                    // of the loop must be skipped. At depth 0 the string was the whole value.
                    readString();
                    if (depth == 0)
                        return;
                    continue;
                }
                if (c == '{' || c == '[')
                    ++depth;
                else if (c == '}' || c == ']')
                {
                    // This bracket closes the object or array around a bare value such as the 7 in
                    // {"id":7}. It is left for the caller to read.
                    if (depth == 0)
                        return;
                    if (--depth == 0)
                    {
                        ++at;
                        return;
                    }
                }
                else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'))
                    return;
                ++at;
            }
        }

        // Starts on '{' and, for a well-formed object, ends just after its '}', where find looks
        // for the next comma. Nested objects are skipped whole, so an "id" inside params is not
        // taken.
        juce::String idOfObject()
        {
            juce::String id;
            ++at;
            for (int guard = 0; guard < 1000000 && at < text.size(); ++guard)
            {
                skipSpace();
                if (peek() != '"')
                    break;
                auto key = readString();
                skipSpace();
                if (peek() != ':')
                    break;
                ++at;
                skipSpace();
                auto from = at;
                skipValue();
                if (key == "id")
                {
                    // For {"id": 1e400, "method": "ping"} skipValue stops at the comma and the
                    // text is "1e400". A string, null or other value gives an empty result, and if
                    // the key is repeated the last one counts.
                    auto value = text.substr (from, at - from);
                    id = (! value.empty() && (value[0] == '-' || (value[0] >= '0' && value[0] <= '9')))
                             ? juce::String (value) : juce::String();
                }
                skipSpace();
                if (peek() != ',')
                    break;
                ++at;
            }
            skipSpace();
            if (peek() == '}')
                ++at;
            return id;
        }

        std::string text;
        size_t at = 0;
    };

    /** A response's text with its id written as the request wrote it. */
    juce::String responseText (const juce::var& response, const juce::String& rawId)
    {
        if (rawId.isEmpty() || ! response.isObject())
            return detail::compact (response);

        // Nulls the id so that the text holds a known marker to replace. rpcResult and rpcError
        // set "id" before "result" or "error", so the first match is the response's own id and not
        // one inside a tool's result. The marker must match the spacing that detail::compact
        // writes.
        response.getDynamicObject()->setProperty ("id", juce::var());
        return detail::compact (response).replaceFirstOccurrenceOf ("\"id\": null", "\"id\": " + rawId);
    }
}

// The caller keeps the flag for the length of the call and hands it back to end(). Reusing an id
// adds a second entry instead of replacing the first.
CancelFlag PendingCalls::begin (const juce::String& caller, const juce::var& id)
{
    auto flag = std::make_shared<std::atomic<bool>> (false);
    // The entry is added and allCancelled read under one lock, so a call beginning during
    // cancelAll is either in the list already or starts out cancelled.
    std::lock_guard<std::mutex> l (lock);
    if (allCancelled)
        flag->store (true);
    entries.push_back ({ caller, idKey (id), flag });
    return flag;
}

void PendingCalls::end (const CancelFlag& flag)
{
    std::lock_guard<std::mutex> l (lock);
    // Matches the flag object and not the id, so of two calls with the same id only the finished
    // one is removed.
    std::erase_if (entries, [&] (const Entry& e) { return e.flag == flag; });
}

// Both caller and id must match, as different callers may use the same ids. False means that no
// such call is waiting, for example because it has already ended.
bool PendingCalls::cancel (const juce::String& caller, const juce::var& id)
{
    auto key = idKey (id);
    std::lock_guard<std::mutex> l (lock);
    bool found = false;
    for (auto& e : entries)
        if (e.caller == caller && e.id == key)
        {
            e.flag->store (true);
            found = true;
        }
    return found;
}

// Sets the flags and leaves the entries for end() to remove. Until reset(), new calls start out
// cancelled too.
void PendingCalls::cancelAll()
{
    std::lock_guard<std::mutex> l (lock);
    allCancelled = true;
    for (auto& e : entries)
        e.flag->store (true);
}

// Lets new calls run again. Flags that are already set stay set, so calls cancelled earlier remain
// so.
void PendingCalls::reset()
{
    std::lock_guard<std::mutex> l (lock);
    allCancelled = false;
}

// A cancelled call still counts until its end(), so zero means that every call begun has finished.
int PendingCalls::waiting() const
{
    std::lock_guard<std::mutex> l (lock);
    return (int) entries.size();
}

namespace
{
    // One value per thread: work that a tool hands to another thread finds it empty there.
    thread_local juce::String callerOfThisThread;

    /** The caller's key for the time of one tool call on this thread. */
    struct CallerScope
    {
        // The destructor empties the key instead of restoring an earlier one, so scopes must not
        // be nested on a thread. It also runs when the tool throws.
        explicit CallerScope (const juce::String& key)  { callerOfThisThread = key; }
        ~CallerScope()                                  { callerOfThisThread = {}; }
    };
}

// Empty outside a tool call, and also while the tool list is being made, since handleOne opens the
// scope only around callTool.
juce::String currentCallerKey()
{
    return callerOfThisThread;
}

const juce::StringArray& supportedVersions()
{
    // The order matters: initialize offers the first entry to a client that asks for a version not
    // listed here.
    static const juce::StringArray versions { "2025-06-18", "2025-03-26", "2024-11-05" };
    return versions;
}

namespace detail
{
    // The one writer for responses and id keys. responseText searches its output for a fixed piece
    // of text, so a change of spacing here must be made there as well.
    juce::String compact (const juce::var& value)
    {
        return tracktion::engine::json::toString (value, true, 15);
    }

    juce::var rpcResult (const juce::var& id, const juce::var& result)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("jsonrpc", "2.0");
        o->setProperty ("id", id);
        o->setProperty ("result", result);
        return juce::var (o);
    }

    // A void `id` is written as null, which is used when the message could not be read far enough
    // to have one.
    juce::var rpcError (const juce::var& id, int code, const juce::String& message)
    {
        auto* error = new juce::DynamicObject();
        error->setProperty ("code", code);
        error->setProperty ("message", message);

        auto* o = new juce::DynamicObject();
        o->setProperty ("jsonrpc", "2.0");
        o->setProperty ("id", id);
        o->setProperty ("error", juce::var (error));
        return juce::var (o);
    }

    juce::String withoutNulEscapes (const juce::String& body)
    {
        // Only a quick way out. The match may also be an escaped backslash followed by plain
        // "u0000", which the loop below tells apart and leaves alone.
        if (! body.contains ("\\u0000"))
            return body;

        juce::String out;
        out.preallocateBytes (body.getNumBytesAsUTF8() + 16);
        bool inString = false;
        auto p = body.getCharPointer();

        while (! p.isEmpty())
        {
            auto c = p.getAndAdvance();

            if (! inString)
            {
                inString = c == '"';
                out += c;
                continue;
            }

            if (c == '"')
            {
                inString = false;
                out += c;
                continue;
            }

            if (c != '\\')
            {
                out += c;
                continue;
            }

            // An escape: its next character belongs to it, whatever it is.
            if (p.isEmpty())
            {
                out += c;
                break;
            }

            auto escaped = p.getAndAdvance();
            if (escaped == 'u')
            {
                auto rest = p;
                bool nul = true;
                for (int i = 0; i < 4 && nul; ++i)
                    nul = ! rest.isEmpty() && rest.getAndAdvance() == '0';

                if (nul)
                {
                    out += "\\uFFFD";
                    p = rest;
                    continue;
                }
            }

            out += c;
            out += escaped;
        }

        return out;
    }

    // Returns void when no response is due. `cancelled` may be null and is only ever set to true,
    // so over a batch it means that at least one call was cancelled.
    juce::var handleOne (const juce::var& message, const Handlers& handlers, const RpcCaller& caller, bool* cancelled)
    {
        auto* obj = message.getDynamicObject();
        if (obj == nullptr || message.isArray())
            return rpcError ({}, -32600, "invalid request");

        auto methodValue = obj->getProperty ("method");
        auto method = methodValue.isString() ? methodValue.toString() : juce::String();
        // Presence counts, not the value: a message with "id": null is treated as a request and
        // answered.
        bool hasId = obj->hasProperty ("id");
        auto id = obj->getProperty ("id");

        auto version = obj->getProperty ("jsonrpc");
        if (! version.isString() || version.toString() != "2.0")
            return hasId ? rpcError (id, -32600, "invalid request") : juce::var();

        // A response of the client's own (to a request of ours) is taken and not answered.
        if (methodValue.isVoid() && hasId && (obj->hasProperty ("result") || obj->hasProperty ("error")))
            return {};

        if (method.isEmpty())
            return hasId ? rpcError (id, -32600, "invalid request") : juce::var();

        // A message without an id is a notification and gets no answer, whatever its method. A
        // tools/call sent this way is not run.
        if (! hasId)
        {
            if (method == "notifications/cancelled" && caller.calls != nullptr)
            {
                auto params = obj->getProperty ("params");
                if (params.isObject() && params.getDynamicObject()->hasProperty ("requestId"))
                    caller.calls->cancel (caller.key, params["requestId"]);
            }
            return {};
        }

        auto params = obj->getProperty ("params");

        if (method == "initialize")
        {
            auto wanted = params.isObject() ? params["protocolVersion"].toString() : juce::String();
            auto& versions = supportedVersions();

            auto* tools = new juce::DynamicObject();
            tools->setProperty ("listChanged", false);
            auto* capabilities = new juce::DynamicObject();
            capabilities->setProperty ("tools", juce::var (tools));
            auto* info = new juce::DynamicObject();
            info->setProperty ("name", handlers.serverName);
            info->setProperty ("version", handlers.serverVersion);

            auto* result = new juce::DynamicObject();
            // A missing or unknown version is not an error: the client is offered the first
            // supported one.
            result->setProperty ("protocolVersion", versions.contains (wanted) ? wanted : versions[0]);
            result->setProperty ("capabilities", juce::var (capabilities));
            result->setProperty ("serverInfo", juce::var (info));
            if (handlers.instructions.isNotEmpty())
                result->setProperty ("instructions", handlers.instructions);
            return rpcResult (id, juce::var (result));
        }

        if (method == "ping")
            return rpcResult (id, emptyObject());

        if (isCancellable (method))
        {
            juce::String name;
            juce::var arguments;
            if (method == "tools/call")
            {
                name = params.isObject() ? params["name"].toString() : juce::String();
                // Checked before begin(), so this early return leaves no entry behind in
                // PendingCalls.
                if (name.isEmpty())
                    return rpcError (id, -32602, "tools/call needs a tool name");
                auto given = params.isObject() ? params["arguments"] : juce::var();
                // Missing arguments, an array or a plain value become an empty object, so callTool
                // is always given an object.
                arguments = (given.isObject() && ! given.isArray()) ? given : emptyObject();
            }

            // Without a PendingCalls the handlers still get a valid flag, so they need not test
            // for null.
            CancelFlag flag = caller.calls != nullptr ? caller.calls->begin (caller.key, id)
                                                      : std::make_shared<std::atomic<bool>> (false);
            juce::var result;

            if (method == "tools/list")
            {
                auto* o = new juce::DynamicObject();
                o->setProperty ("tools", handlers.listTools ? handlers.listTools (flag) : juce::var (juce::Array<juce::var>()));
                result = juce::var (o);
            }
            else
            {
                const CallerScope scope (caller.key);
                result = handlers.callTool ? handlers.callTool (name, arguments, flag)
                                           : toolResult ("no tools", true);
            }

            // Taken off the list before the flag is read, so a cancel arriving after this finds no
            // entry and cannot change the decision below.
            if (caller.calls != nullptr)
                caller.calls->end (flag);

            if (flag->load())
            {
                // A cancelled request gets no response.
                if (cancelled != nullptr)
                    *cancelled = true;
                return {};
            }
            return rpcResult (id, result);
        }

        return rpcError (id, -32601, "method not found: " + method);
    }
}

juce::String handleRpcBody (const juce::String& body, const Handlers& handlers)
{
    bool cancelled = false;
    // The cancelled result is dropped, so an empty string here can mean a cancelled call as well
    // as a notification.
    return handleRpcBody (body, handlers, {}, cancelled);
}

juce::String handleRpcBody (const juce::String& body, const Handlers& handlers, const RpcCaller& caller, bool& cancelled)
{
    cancelled = false;
    auto value = tracktion::engine::safeParseJsonValue (detail::withoutNulEscapes (body));

    if (value.isVoid() || value.isUndefined())
        return detail::compact (detail::rpcError ({}, -32700, "parse error"));

    // Scans the body as received, and only after it has parsed, because the scanner gives up
    // quietly on malformed text.
    auto rawIds = RawIds (body).find();

    // Messages run one after another on this thread, so a slow tool holds up the rest of its
    // batch.
    if (auto* batch = value.getArray())
    {
        juce::StringArray responses;
        for (int i = 0; i < batch->size(); ++i)
        {
            auto response = detail::handleOne (batch->getReference (i), handlers, caller, &cancelled);
            if (! response.isVoid())
                responses.add (responseText (response, (size_t) i < rawIds.size() ? rawIds[(size_t) i] : juce::String()));
        }
        // A batch made up of notifications gives an empty string and not "[]".
        return responses.isEmpty() ? juce::String() : "[" + responses.joinIntoString (", ") + "]";
    }

    auto response = detail::handleOne (value, handlers, caller, &cancelled);
    // rawIds is empty when the body is a bare value such as 5. The response is then an invalid
    // request with a null id.
    return response.isVoid() ? juce::String() : responseText (response, rawIds.empty() ? juce::String() : rawIds.front());
}
}
