// Bodies nested far past any real request, sent to each route that reads JSON: each gets
// the route's ordinary refusal, and the server goes on serving.
#include "tests/support/McpFixture.h"

using namespace mcptest;

namespace
{
    using DawMcpNestingTest = McpServerTest;

    std::string mcpNestingDeep (int depth)   { return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']'); }
}

TEST_F (DawMcpNestingTest, DeeplyNestedBodiesAreRefusedAndTheServerKeepsServing)
{
    auto tokens = signIn();
    const auto deep = mcpNestingDeep (100000);   // 200 KB
    const std::string json = "Content-Type: application/json\r\n";
    const std::string parseError = R"({"jsonrpc": "2.0", "id": null, "error": {"code": -32700, "message": "parse error"}})";

    struct Case { const char* route; std::string headers; int status; std::string errorCode; std::string body; };
    const Case cases[] = {
        { "/oauth/register", json, 400, "invalid_client_metadata", {} },
        { "/oauth/token", json, 400, "invalid_request", {} },
        { "/mcp", bearer (tokens) + json, 200, "", parseError },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.route);
        auto r = post (c.route, deep, c.headers);
        ASSERT_EQ (r.status, c.status) << r.raw.substr (0, 300);
        EXPECT_NE (r.head.find ("Content-Type: application/json"), std::string::npos) << r.head;
        if (! c.errorCode.empty())
            EXPECT_EQ (r.json()["error"].toString(), juce::String (c.errorCode)) << r.body;
        if (c.status == 400)
            EXPECT_TRUE (r.json()["error"].isString()) << r.body;
        if (! c.body.empty())
            EXPECT_EQ (r.body, c.body);

        // Still serving: a fresh client registers, and the signed-in one is answered.
        EXPECT_TRUE (registerClient ("After " + std::string (c.route)).isObject());
        auto ping = rpc (tokens, R"({"jsonrpc": "2.0", "id": 1, "method": "ping"})");
        EXPECT_EQ (ping.status, 200);
        EXPECT_EQ (ping.body, R"({"jsonrpc": "2.0", "id": 1, "result": {}})");
    }
}
