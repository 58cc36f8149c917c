// The JSON-RPC layer of the MCP endpoint: version negotiation, batches, notifications, the
// error codes, tool calls, and the NUL escapes the JSON reader refuses.
#include "tests/support/McpFixture.h"

using namespace mcptest;

namespace
{
    // Only callTool is set, so the other answers in the table below show the defaults: tools/list
    // gives an empty array, and initialize names the server "quorvel" with version "1".
    mcpbridge::Handlers echoOnly()
    {
        mcpbridge::Handlers h;
        // The text carries the name and the arguments as the tool received them, so a case can
        // check what the reader made of its input. The final false becomes "isError": false in the
        // answer.
        h.callTool = [] (const juce::String& name, const juce::var& arguments, const mcpbridge::CancelFlag&)
        { return mcpbridge::toolResult (name + " " + juce::JSON::toString (arguments, true), false); };
        return h;
    }
}

// Calls handleRpcBody directly, with no connection or sign-in, and compares whole texts, so key
// order and spacing count as much as the values.
TEST (DawMcpRpc, BodiesAnswerTheirResultsAndErrors)
{
    // An empty answer means that nothing is to be sent back: a lone notification, a batch of
    // nothing but notifications, or an empty batch.
    struct Case { const char* body; const char* answer; };
    const Case cases[] = {
        { R"({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"protocolVersion": "2024-11-05"}})",
          R"({"jsonrpc": "2.0", "id": 1, "result": {"protocolVersion": "2024-11-05", "capabilities": {"tools": {"listChanged": false}}, "serverInfo": {"name": "quorvel", "version": "1"}}})" },
        { R"({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"protocolVersion": "2025-03-26"}})",
          R"({"jsonrpc": "2.0", "id": 1, "result": {"protocolVersion": "2025-03-26", "capabilities": {"tools": {"listChanged": false}}, "serverInfo": {"name": "quorvel", "version": "1"}}})" },
        { R"({"jsonrpc": "2.0", "id": "a", "method": "initialize", "params": {"protocolVersion": "2099-01-01"}})",
          R"({"jsonrpc": "2.0", "id": "a", "result": {"protocolVersion": "2025-06-18", "capabilities": {"tools": {"listChanged": false}}, "serverInfo": {"name": "quorvel", "version": "1"}}})" },
        { R"({"jsonrpc": "2.0", "id": 2, "method": "initialize"})",
          R"({"jsonrpc": "2.0", "id": 2, "result": {"protocolVersion": "2025-06-18", "capabilities": {"tools": {"listChanged": false}}, "serverInfo": {"name": "quorvel", "version": "1"}}})" },
        { "null", R"({"jsonrpc": "2.0", "id": null, "error": {"code": -32700, "message": "parse error"}})" },
        { "{\"id\": 1, ", R"({"jsonrpc": "2.0", "id": null, "error": {"code": -32700, "message": "parse error"}})" },
        { "[1]", R"([{"jsonrpc": "2.0", "id": null, "error": {"code": -32600, "message": "invalid request"}}])" },
        { R"({"jsonrpc": "2.0", "id": 7})", R"({"jsonrpc": "2.0", "id": 7, "error": {"code": -32600, "message": "invalid request"}})" },
        { R"({"jsonrpc": "2.0"})", "" },
        { R"({"jsonrpc": "2.0", "id": null, "method": "ping"})", R"({"jsonrpc": "2.0", "id": null, "result": {}})" },
        { R"({"jsonrpc": "2.0", "id": 3, "method": "foo"})", R"({"jsonrpc": "2.0", "id": 3, "error": {"code": -32601, "message": "method not found: foo"}})" },
        { R"({"jsonrpc": "2.0", "method": "foo"})", "" },
        { R"({"jsonrpc": "2.0", "id": 4, "method": "tools/call", "params": {"arguments": {}}})",
          R"({"jsonrpc": "2.0", "id": 4, "error": {"code": -32602, "message": "tools/call needs a tool name"}})" },
        { R"({"jsonrpc": "2.0", "id": 5, "method": "tools/call", "params": {"name": "t", "arguments": [1, 2]}})",
          R"({"jsonrpc": "2.0", "id": 5, "result": {"content": [{"type": "text", "text": "t {}"}], "isError": false}})" },
        { R"({"jsonrpc": "2.0", "id": 6, "method": "tools/call", "params": {"name": "t", "arguments": {"a": "\u00e9"}}})",
          R"({"jsonrpc": "2.0", "id": 6, "result": {"content": [{"type": "text", "text": "t {\"a\": \"\\u00e9\"}"}], "isError": false}})" },
        { R"({"jsonrpc": "2.0", "id": 8, "method": "tools/list"})", R"({"jsonrpc": "2.0", "id": 8, "result": {"tools": []}})" },
        { R"([{"jsonrpc": "2.0", "id": 9, "method": "ping"}, {"jsonrpc": "2.0", "method": "notifications/initialized"}])",
          R"([{"jsonrpc": "2.0", "id": 9, "result": {}}])" },
        { R"([{"jsonrpc": "2.0", "method": "a"}, {"jsonrpc": "2.0", "method": "b"}])", "" },
        { "[]", "" },
        // A NUL escape is read as U+FFFD, so that the request keeps its id ...
        { R"({"jsonrpc": "2.0", "id": 9, "method": "tools/call", "params": {"name": "t", "arguments": {"s": "a\u0000b"}}})",
          R"({"jsonrpc": "2.0", "id": 9, "result": {"content": [{"type": "text", "text": "t {\"s\": \"a\\ufffdb\"}"}], "isError": false}})" },
        // ... while an escaped backslash before the letters stays as it is.
        { R"({"jsonrpc": "2.0", "id": 10, "method": "tools/call", "params": {"name": "t", "arguments": {"s": "\\u0000"}}})",
          R"({"jsonrpc": "2.0", "id": 10, "result": {"content": [{"type": "text", "text": "t {\"s\": \"\\\\u0000\"}"}], "isError": false}})" },
        { "\\u0000", R"({"jsonrpc": "2.0", "id": null, "error": {"code": -32700, "message": "parse error"}})" },
    };

    auto handlers = echoOnly();
    for (auto& c : cases)
        EXPECT_EQ (mcpbridge::handleRpcBody (juce::String::fromUTF8 (c.body), handlers), juce::String::fromUTF8 (c.answer)) << c.body;
}

TEST (DawMcpRpc, HandlersShapeTheAnswers)
{
    // With no callTool set, a call still gets a result whose isError is true, not a JSON-RPC error
    // object.
    mcpbridge::Handlers none;
    EXPECT_EQ (mcpbridge::handleRpcBody (R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "x"}})", none),
               R"({"jsonrpc": "2.0", "id": 1, "result": {"content": [{"type": "text", "text": "no tools"}], "isError": true}})");

    mcpbridge::Handlers named;
    named.serverName = "quorvel";
    named.serverVersion = "2";
    // Set here, the text becomes the last member of the initialize result; the table above, which
    // leaves it unset, expects no such key.
    named.instructions = "Use the tools.";
    // The array returned here is expected unchanged under "tools".
    named.listTools = [] (const mcpbridge::CancelFlag&) { return juce::JSON::parse (R"([{"name": "a"}])"); };
    EXPECT_EQ (mcpbridge::handleRpcBody (R"({"jsonrpc": "2.0", "id": 1, "method": "initialize"})", named),
               R"({"jsonrpc": "2.0", "id": 1, "result": {"protocolVersion": "2025-06-18", "capabilities": {"tools": {"listChanged": false}}, )"
               R"("serverInfo": {"name": "quorvel", "version": "2"}, "instructions": "Use the tools."}})");
    EXPECT_EQ (mcpbridge::handleRpcBody (R"({"jsonrpc": "2.0", "id": 1, "method": "tools/list"})", named),
               R"({"jsonrpc": "2.0", "id": 1, "result": {"tools": [{"name": "a"}]}})");

    // A cancelled call is left out of its body's answer.
    mcpbridge::PendingCalls calls;
    mcpbridge::Handlers cancelling;
    // The tool cancels its own call while it runs, so the test needs no second thread and no
    // timing.
    cancelling.callTool = [&] (const juce::String&, const juce::var&, const mcpbridge::CancelFlag&)
    {
        EXPECT_EQ (calls.waiting(), 1);
        // A call is found by its caller and its id together, and the id's type counts: the text
        // "1" does not match the number 1. The two misses come first because they must leave the
        // call in place for the third to find.
        EXPECT_FALSE (calls.cancel ("someone else", 1));
        EXPECT_FALSE (calls.cancel ("me", "1"));
        EXPECT_TRUE (calls.cancel ("me", 1));
        // This result arrives after the cancel, so it must not show up in the answer.
        return mcpbridge::toolResult ("late", false);
    };
    bool cancelled = false;
    // The ping behind the cancelled call proves that the rest of the batch still runs and is
    // answered. The braces pass the registry together with the caller's name, which the cancels
    // above have to match.
    auto answer = mcpbridge::handleRpcBody (R"([{"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "x"}},)"
                                            R"({"jsonrpc": "2.0", "id": 2, "method": "ping"}])",
                                            cancelling, { &calls, "me" }, cancelled);
    // The flag is set although the answer is not empty, so it reports the dropped call and not an
    // empty body.
    EXPECT_TRUE (cancelled);
    EXPECT_EQ (answer, R"([{"jsonrpc": "2.0", "id": 2, "result": {}}])");
    EXPECT_EQ (calls.waiting(), 0);

    // In a raw string the backslashes stand as written. They pair up from the left: one before
    // u0000 starts an escape, two are an escaped backslash, and of three the last starts the
    // escape. An escaped quote does not end the string, so the escape after it is still replaced,
    // while the one outside quotes is left alone.
    EXPECT_EQ (mcpbridge::detail::withoutNulEscapes (R"(["\u0000", "\\u0000", "\\\u0000", "\"\u0000", \u0000])"),
               R"(["\uFFFD", "\\u0000", "\\\uFFFD", "\"\uFFFD", \u0000])");
}

using DawMcpRpcServerTest = McpServerTest;

TEST_F (DawMcpRpcServerTest, McpBodiesGoToTheToolsOverHttp)
{
    auto tokens = signIn();

    auto echo = rpc (tokens, R"({"jsonrpc": "2.0", "id": 9, "method": "tools/call", "params": {"name": "echo", "arguments": {"text": "a\u0000b"}}})");
    ASSERT_EQ (echo.status, 200) << echo.raw;
    auto result = echo.json();
    EXPECT_EQ ((int) result["id"], 9);
    // The tool's text is itself JSON, so it is parsed a second time, after the body.
    auto echoed = juce::JSON::parse (result["result"]["content"][0]["text"].toString());
    // The bytes EF BF BD are U+FFFD in UTF-8. The literal is split before "b" because a hex escape
    // takes in as many hex digits as follow, and b is one.
    EXPECT_EQ (echoed["text"].toString(), juce::String::fromUTF8 ("a\xef\xbf\xbd" "b"));

    // An empty RPC answer turns into 202 over HTTP. The whole head is compared, so an added
    // Content-Type would fail here.
    auto notifications = rpc (tokens, R"([{"jsonrpc": "2.0", "method": "notifications/initialized"}])");
    EXPECT_EQ (notifications.status, 202);
    EXPECT_EQ (notifications.head, "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nCache-Control: no-store\r\nConnection: close\r\n");
    EXPECT_EQ (rpc (tokens, "[]").status, 202);

    auto list = rpc (tokens, R"({"jsonrpc": "2.0", "id": 1, "method": "tools/list"})");
    EXPECT_EQ (list.json()["result"]["tools"].size(), 3);
    // Broken JSON is reported by the RPC layer inside the body, so the HTTP status stays 200.
    auto bad = rpc (tokens, "not json");
    EXPECT_EQ (bad.status, 200);
    EXPECT_EQ (bad.body, R"({"jsonrpc": "2.0", "id": null, "error": {"code": -32700, "message": "parse error"}})");
}
