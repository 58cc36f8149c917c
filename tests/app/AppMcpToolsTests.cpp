// The MCP tools of a session window at the stand-in brain: the waits of a call while the
// window's errand worker is busy with another, a cancel and the switch-off. The listings, the
// own tools themselves (the project read, the command list, "run_command") and an own tool's
// abandoned or orphaned call are tested on a session (tests/core/CoreRemoteToolsTests.cpp,
// CoreRemoteBrainToolsTests.cpp).
#include "AppMcpWindowFixture.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/remote/McpJsonRpc.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/RoundedNumbers.h"
#include "engine/model/MarkerManager.h"

using namespace mcpwindowtest;

namespace
{
    class AppMcpTools : public McpWindowTest
    {
    protected:
        /** A shortened limit, put back when the test ends. */
        struct ScopedLimit
        {
            ScopedLimit (int& limit, int value) : target (limit), saved (limit)  { target = value; }
            ~ScopedLimit()                                                    { target = saved; }
            int& target;
            int saved;
        };

        static juce::String heldTurnScript (int sleepMs)
        {
            return R"({"methods": {"mcp_tool": {"steps": [{"sleep_ms": )" + juce::String (sleepMs) + R"(}]}}})";
        }
    };
}

//==============================================================================
TEST_F (AppMcpTools, WaitsEndWithTheSwitchABusyWorkerAndACancel)
{
    useStandIn (heldTurnScript (1500));
    window = openProject();
    auto off = flag();
    auto handlers = window->mcpHandlers (off);

    // Two brain calls at once: the second is delivered only once the first has ended.
    {
        auto first = std::async (std::launch::async, [&] { return handlers.callTool ("analyze_session", {}, flag()); });
        qtest::pumpUntil ([&] { return received ("mcp_tool") == 1; }, 20000);
        auto second = std::async (std::launch::async, [&] { return handlers.callTool ("describe_region", {}, flag()); });
        qtest::pumpFor (500);
        EXPECT_EQ (received ("mcp_tool"), 1) << "the second waits for the worker";
        qtest::pumpUntil ([&] { return second.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 20000);
        ASSERT_EQ (first.wait_for (std::chrono::milliseconds (0)), std::future_status::ready);
        EXPECT_EQ (received ("mcp_tool"), 2);
        first.get();
        second.get();
    }

    // A busy worker past the retry limit.
    {
        const ScopedLimit retry (DawComponent::remoteBusyRetryMs, 300);
        auto holder = std::async (std::launch::async, [&] { return handlers.callTool ("analyze_session", {}, flag()); });
        qtest::pumpUntil ([&] { return received ("mcp_tool") == 3; }, 20000);
        const auto busy = onWorker ([&] { return handlers.callTool ("describe_region", {}, flag()); });
        EXPECT_EQ (textOf (busy), u8 ("Quorvel is busy with something else in this project \xe2\x80\x94 try again in a moment"));

        // The listing does not wait for a busy worker: the two own tools at once.
        const auto started = juce::Time::getMillisecondCounter();
        const auto tools = onWorker ([&] { return handlers.listTools (flag()); });
        EXPECT_EQ (tools.size(), 2);
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
        qtest::pumpUntil ([&] { return holder.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 20000);
        holder.get();
    }

    // A cancel ends the wait within 200 ms; the switch-off answers its own words.
    {
        auto cancel = flag();
        auto held = std::async (std::launch::async, [&] { return handlers.callTool ("analyze_session", {}, cancel); });
        qtest::pumpUntil ([&] { return received ("mcp_tool") == 4; }, 20000);
        auto waiting = std::async (std::launch::async, [&] { return handlers.callTool ("describe_region", {}, flag()); });
        qtest::pumpFor (100);
        const auto raisedAt = juce::Time::getMillisecondCounter();
        cancel->store (true);
        qtest::pumpUntil ([&] { return held.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 2000);
        EXPECT_LT (juce::Time::getMillisecondCounter() - raisedAt, 200u);
        EXPECT_TRUE (isError (held.get()));

        const auto offAt = juce::Time::getMillisecondCounter();
        off->store (true);
        qtest::pumpUntil ([&] { return waiting.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 2000);
        EXPECT_LT (juce::Time::getMillisecondCounter() - offAt, 200u);
        EXPECT_EQ (textOf (waiting.get()), "remote control was switched off in Quorvel");
    }

    qtest::pumpUntil ([&] { return ! window->runThread.isThreadRunning(); }, 20000);
}

TEST_F (AppMcpTools, AFourthWaitingCallIsBusyAtOnce)
{
    useStandIn (heldTurnScript (3000));
    window = openProject();
    auto off = flag();
    auto handlers = window->mcpHandlers (off);
    std::vector<std::future<juce::var>> held;

    for (int i = 0; i < 3; ++i)
        held.push_back (std::async (std::launch::async, [&] { return handlers.callTool ("analyze_session", {}, flag()); }));

    qtest::pumpUntil ([&] { return received ("mcp_tool") == 1; }, 20000);
    qtest::pumpFor (100);
    const auto started = juce::Time::getMillisecondCounter();
    const auto fourth = onWorker ([&] { return handlers.callTool ("get_project", {}, flag()); });
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
    EXPECT_EQ (textOf (fourth), u8 ("Quorvel is busy with something else in this project \xe2\x80\x94 try again in a moment"));

    const auto tools = onWorker ([&] { return handlers.listTools (flag()); });
    EXPECT_EQ (tools.size(), 2) << "a full house lists the own tools without asking the brain";

    off->store (true);
    for (auto& f : held)
    {
        qtest::pumpUntil ([&] { return f.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 2000);
        EXPECT_EQ (textOf (f.get()), "remote control was switched off in Quorvel");
    }

    qtest::pumpUntil ([&] { return ! window->runThread.isThreadRunning(); }, 20000);
}

