// A session's MCP tools at the stand-in brain: the waits of a call while the session's errand
// worker is busy with another, a cancel and the switch-off, and a full house of waiting calls.
#include "tests/support/CoreBrainFixture.h"
#include "tests/support/StandInRecord.h"

#include "daw/core/RemoteTools.h"

#include <future>

namespace core_remote_tool_waits_tests
{
    using ToolWaitsBase = qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>;

    juce::String waitsText (const char* text)              { return juce::String::fromUTF8 (text); }
    juce::String resultText (const juce::var& result) { return result["content"][0]["text"].toString(); }
    bool resultIsError (const juce::var& result)     { return (bool) result.getProperty ("isError", false); }
    std::shared_ptr<std::atomic<bool>> raisedLater() { return std::make_shared<std::atomic<bool>> (false); }

    const juce::String busyText = waitsText ("Quorvel is busy with something else in this project \xe2\x80\x94 try again in a moment");

    class CoreRemoteToolWaits : public ToolWaitsBase
    {
    protected:
        void TearDown() override
        {
            EXPECT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 20000));
            ToolWaitsBase::TearDown();
        }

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

        /** How many requests of the method the stand-in received. */
        int received (const juce::String& method) const
        {
            int count = 0;

            for (auto& line : qtest::standInReceived (recordFile))
                count += line.getProperty ("method", {}).toString() == method ? 1 : 0;

            return count;
        }

        /** Runs the function on a thread of its own and turns the message loop until it is done. */
        template <typename Fn>
        static auto onThread (Fn fn, int timeoutMs = 30000)
        {
            auto future = std::async (std::launch::async, std::move (fn));
            qtest::pumpUntil ([&] { return future.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, timeoutMs);
            return future.get();
        }

        static bool ready (std::future<juce::var>& f)  { return f.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }
    };
}

using namespace core_remote_tool_waits_tests;

TEST_F (CoreRemoteToolWaits, WaitsEndWithTheSwitchABusyWorkerAndACancel)
{
    useScript (heldTurnScript (1500));
    auto off = raisedLater();
    auto handlers = dawcore::remotetools::handlers (*session, off);

    // Two brain calls at once: the second is delivered only once the first has ended.
    {
        auto first = std::async (std::launch::async, [&] { return handlers.callTool ("analyze_session", {}, raisedLater()); });
        ASSERT_TRUE (qtest::pumpUntil ([&] { return received ("mcp_tool") == 1; }, 20000));
        auto second = std::async (std::launch::async, [&] { return handlers.callTool ("describe_region", {}, raisedLater()); });
        // Seated behind the first, for half a second the second call must not reach the brain:
        // nothing is awaited there.
        ASSERT_TRUE (qtest::pumpUntil ([] { return dawcore::remotetools::seatedNow() == 2; }, 5000));
        qtest::pumpFor (500);
        EXPECT_EQ (received ("mcp_tool"), 1) << "the second waits for the worker";
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ready (second); }, 20000));
        ASSERT_TRUE (ready (first));
        EXPECT_EQ (received ("mcp_tool"), 2);
        first.get();
        second.get();
    }

    // A busy worker past the retry limit.
    {
        const ScopedLimit retry (dawcore::remotetools::busyRetryMs, 300);
        auto holder = std::async (std::launch::async, [&] { return handlers.callTool ("analyze_session", {}, raisedLater()); });
        ASSERT_TRUE (qtest::pumpUntil ([&] { return received ("mcp_tool") == 3; }, 20000));
        const auto busy = onThread ([&] { return handlers.callTool ("describe_region", {}, raisedLater()); });
        EXPECT_EQ (resultText (busy), busyText);

        // The listing does not wait for a busy worker: the two own tools at once.
        const auto started = juce::Time::getMillisecondCounter();
        const auto tools = onThread ([&] { return handlers.listTools (raisedLater()); });
        EXPECT_EQ (tools.size(), 2);
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ready (holder); }, 20000));
        holder.get();
    }

    // A cancel ends the wait within 200 ms; the switch-off answers its own words.
    {
        auto cancel = raisedLater();
        auto held = std::async (std::launch::async, [&] { return handlers.callTool ("analyze_session", {}, cancel); });
        ASSERT_TRUE (qtest::pumpUntil ([&] { return received ("mcp_tool") == 4; }, 20000));
        auto waiting = std::async (std::launch::async, [&] { return handlers.callTool ("describe_region", {}, raisedLater()); });
        // The second call starts waiting behind the held one.
        ASSERT_TRUE (qtest::pumpUntil ([] { return dawcore::remotetools::seatedNow() == 2; }, 5000));
        const auto raisedAt = juce::Time::getMillisecondCounter();
        cancel->store (true);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ready (held); }, 2000));
        EXPECT_LT (juce::Time::getMillisecondCounter() - raisedAt, 200u);
        EXPECT_TRUE (resultIsError (held.get()));

        const auto offAt = juce::Time::getMillisecondCounter();
        off->store (true);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ready (waiting); }, 2000));
        EXPECT_LT (juce::Time::getMillisecondCounter() - offAt, 200u);
        EXPECT_EQ (resultText (waiting.get()), "remote control was switched off in Quorvel");
    }
}

TEST_F (CoreRemoteToolWaits, AFourthWaitingCallIsBusyAtOnce)
{
    useScript (heldTurnScript (3000));
    auto off = raisedLater();
    auto handlers = dawcore::remotetools::handlers (*session, off);
    std::vector<std::future<juce::var>> held;

    for (int i = 0; i < 3; ++i)
        held.push_back (std::async (std::launch::async, [&] { return handlers.callTool ("analyze_session", {}, raisedLater()); }));

    ASSERT_TRUE (qtest::pumpUntil ([&] { return received ("mcp_tool") == 1; }, 20000));
    // The other two start waiting behind the first.
    ASSERT_TRUE (qtest::pumpUntil ([] { return dawcore::remotetools::seatedNow() == 3; }, 5000));
    const auto started = juce::Time::getMillisecondCounter();
    const auto fourth = onThread ([&] { return handlers.callTool ("get_project", {}, raisedLater()); });
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
    EXPECT_EQ (resultText (fourth), busyText);

    const auto tools = onThread ([&] { return handlers.listTools (raisedLater()); });
    EXPECT_EQ (tools.size(), 2) << "a full house lists the own tools without asking the brain";

    off->store (true);

    for (auto& f : held)
    {
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ready (f); }, 2000));
        EXPECT_EQ (resultText (f.get()), "remote control was switched off in Quorvel");
    }
}
