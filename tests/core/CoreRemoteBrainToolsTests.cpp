// The brain's tools in a session's MCP listing: asked of the stand-in brain once, then served
// from the run's cache, each without an output schema.
#include "tests/support/CoreBrainFixture.h"
#include "tests/support/StandInRecord.h"

#include "daw/core/RemoteTools.h"

#include <future>

namespace core_remote_brain_tools_tests
{
    using BrainToolsBase = qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>;

    class CoreRemoteBrainTools : public BrainToolsBase
    {
    protected:
        /** How many requests of the method the stand-in received. */
        int received (const juce::String& method) const
        {
            int count = 0;

            for (auto& line : qtest::standInReceived (recordFile))
                count += line.getProperty ("method", {}).toString() == method ? 1 : 0;

            return count;
        }

        /** The listing of a server run, made on a thread of its own while the loop turns. */
        juce::var listOnWorker (mcpbridge::Handlers& handlers)
        {
            auto future = std::async (std::launch::async, [&] { return handlers.listTools (std::make_shared<std::atomic<bool>> (false)); });
            qtest::pumpUntil ([&] { return future.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 60000);
            return future.get();
        }
    };
}

using namespace core_remote_brain_tools_tests;

TEST_F (CoreRemoteBrainTools, TheBrainsToolsFollowOnceWithoutAnOutputSchema)
{
    useScript (R"({"methods": {"mcp_tools": {"result": {"tools": [
        {"name": "analyze_session", "description": "a", "inputSchema": {"type": "object"}, "outputSchema": {"type": "object"}},
        {"name": "propose", "description": "b", "inputSchema": {"type": "object"}}]}}}})");
    auto handlers = dawcore::remotetools::handlers (*session, std::make_shared<std::atomic<bool>> (false));

    for (int listing = 0; listing < 2; ++listing)
    {
        const auto tools = listOnWorker (handlers);
        ASSERT_EQ (tools.size(), 4) << juce::JSON::toString (tools);
        EXPECT_EQ (tools[2]["name"].toString(), "analyze_session");
        EXPECT_FALSE (tools[2].hasProperty ("outputSchema"));
        EXPECT_EQ (tools[3]["name"].toString(), "propose");
    }

    EXPECT_EQ (received ("mcp_tools"), 1) << "the second listing is served from the cache";
    EXPECT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 20000));
}
