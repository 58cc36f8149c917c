#pragma once

#include "daw/agent/AgentRecords.h"
#include "daw/core/RoutingOps.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>

namespace dawcore
{
    /** A brain tool an outside chat application called over MCP ("__list__" lists the brain's
        tools): the errand "mcp_tool" sets `result` and signals `done`, on every way out. */
    struct RemoteCall
    {
        juce::String name;
        juce::var args;
        juce::WaitableEvent done;
        juce::var result;
    };

    /** What the session's housekeeping errands take from their queues (Session::errandQueues()):
        the stems to register or restore, the track
        renames the brain has not heard yet, the key typed for "set_api_key", the
        remote tool call waiting for "mcp_tool", the routing changes queued behind a turn for
        "routing_job", the request of the routing errand that runs next and the commands put off
        until the errand thread is idle. Each queue is read and written under its own lock, from the message
        thread and the errand thread. */
    struct ErrandQueues
    {
        /** The stem registrations waiting for "register" (one line each) and the stems a paste
            has the brain restore for "restore_stem". */
        juce::CriticalSection registerLock;
        juce::StringArray registerQueue, restoreStems;
        /** A duplicated lane's map of old to new plug-in ids (one property per plug-in), kept
            under the copy's name until its registration hands it to the brain with the stem's
            state. Message thread. */
        std::map<juce::String, juce::var> pendingAfterMaps;

        /** Track renames not yet told to the brain: "old\nnew" each, oldest first. */
        juce::CriticalSection renameLock;
        juce::StringArray pendingRenames;
        /** A copy of the renames still owed to the brain ("old\nnew" each). Any thread. */
        juce::StringArray owedRenames() const
        {
            const juce::ScopedLock sl (renameLock);
            return pendingRenames;
        }

        /** The key typed in the preferences; the errand "set_api_key" takes it at once. */
        juce::String pendingApiKey;

        /** The remote tool call the next "mcp_tool" errand runs. */
        juce::CriticalSection remoteCallLock;
        std::shared_ptr<RemoteCall> pendingRemoteCall;
        /** A remote tool's turn runs at the brain. */
        std::atomic<bool> remoteToolRunning { false };

        /** The test errands' parks: "console_park" waits for `parkEvent` (or its limit, or a
            stop); "console_park_deaf" holds the thread `parkMs` without looking at a stop. */
        juce::WaitableEvent parkEvent;
        juce::uint32 parkMs = 0;

        /** Routing changes asked for inside a turn, waiting for its end: the errand name and
            the command's arguments. */
        juce::CriticalSection routingLock;
        std::deque<dawagent::RoutingJob> routingJobs;
        /** The request the next routing errand asks the brain for (written just before it
            starts, by the command or from a queued job). */
        RoutingRequest routing;

        /** The commands put off while the errand thread runs, oldest first (daw/core/brain/AfterTurn.h),
            and the idle ticks counted towards the next of them. Message thread. */
        std::deque<dawagent::AfterTurnJob> afterTurnJobs;
        int afterTurnIdleTicks = 0;
    };
}
