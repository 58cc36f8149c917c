#pragma once

#include "McpToolResult.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/** The JSON-RPC 2.0 layer of the MCP endpoint: turns one POSTed body (a message or a batch)
    into the answer text, negotiating the protocol version and handing "tools/list" and
    "tools/call" to the window's tool functions. No state is kept between requests but the
    calls that are waiting for their tools, so that the caller can cancel them. */
namespace mcpbridge
{
    /** Raised when the caller cancelled the call or the server stops; a tool that waits
        watches it and gives up. */
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    struct Handlers
    {
        juce::String serverName = "quorvel";
        juce::String serverVersion = "1";
        juce::String instructions;
        /** The "tools" array of "tools/list". */
        std::function<juce::var (const CancelFlag&)> listTools;
        /** The result of "tools/call" for a tool name and its arguments (an object). */
        std::function<juce::var (const juce::String&, const juce::var&, const CancelFlag&)> callTool;
    };

    /** The tool calls that are running, each under its caller and JSON-RPC id, so that a
        "notifications/cancelled" of the same caller can raise its flag. */
    class PendingCalls
    {
    public:
        CancelFlag begin (const juce::String& caller, const juce::var& id);
        void end (const CancelFlag& flag);
        /** Raises the flag of the caller's waiting call with that id; false when none waits. */
        bool cancel (const juce::String& caller, const juce::var& id);
        /** Raises every flag and the flag of every call that begins from now on. */
        void cancelAll();
        /** Lets calls run again after cancelAll (a server that starts again). */
        void reset();
        int waiting() const;

    private:
        struct Entry
        {
            juce::String caller, id;
            CancelFlag flag;
        };

        mutable std::mutex lock;
        std::vector<Entry> entries;
        bool allCancelled = false;
    };

    /** Who sends a body: the calls registry and a key naming the caller (not its token). */
    struct RpcCaller
    {
        PendingCalls* calls = nullptr;
        juce::String key;
    };

    /** The key of the caller (its token's digest) whose tool call runs on this thread; empty
        outside a call. */
    juce::String currentCallerKey();

    /** The protocol versions the server speaks, newest first. */
    const juce::StringArray& supportedVersions();

    /** The answer text for a body; empty when nothing is to be answered. */
    juce::String handleRpcBody (const juce::String& body, const Handlers& handlers);
    /** The same for a known caller; `cancelled` is set when a response was left out because
        its call was cancelled. */
    juce::String handleRpcBody (const juce::String& body, const Handlers& handlers,
                                const RpcCaller& caller, bool& cancelled);

    namespace detail
    {
        /** The response object of one message, or a void value when it gets none. */
        juce::var handleOne (const juce::var& message, const Handlers& handlers,
                             const RpcCaller& caller = {}, bool* cancelled = nullptr);
        juce::var rpcResult (const juce::var& id, const juce::var& result);
        juce::var rpcError (const juce::var& id, int code, const juce::String& message);
        /** The body with every "\u0000" escape inside a JSON string turned into "\uFFFD",
            which the JSON reader accepts. */
        juce::String withoutNulEscapes (const juce::String& body);
        /** One-line JSON, as every answer is written. */
        juce::String compact (const juce::var& value);
    }
}
