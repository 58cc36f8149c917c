#pragma once

#include "daw/agent/AgentRecords.h"
#include "daw/core/brain/ChatSend.h"
#include "daw/core/brain/ErrandQueues.h"
#include "daw/core/brain/HousekeepingErrands.h"
#include "daw/core/brain/UserHand.h"
#include "daw/core/RemoteTools.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>

namespace dawwindow
{
    /** The errand thread's work: its waits, the queued jobs with their locks, the
        status it reports, asynchronous chats and the remote tool call. */
    struct ErrandState
    {
        /** A routing change waiting for the errand thread: its errand name and the command's arguments. */
        using RoutingJob = dawagent::RoutingJob;
        using MatchKeyJob = dawagent::MatchKeyJob;
        using PitchCorrectJob = dawagent::PitchCorrectJob;
        using ExtractGrooveJob = dawagent::ExtractGrooveJob;

        /** A brain tool called by an outside chat application over MCP ("__list__" lists them). */
        using RemoteCall = dawcore::RemoteCall;

        /** The errand-thread join limit at teardown is workerJoinMs; these are the waits inside. */
        static inline int& userHandWaitMs = dawcore::UserHand::waitMs;
        /** The drain of the asides' answers after an errand: the session's limit and slice. */
        static inline int& drainChatsMs = dawcore::chatsend::drainMs;
        static inline int& drainSliceMs = dawcore::chatsend::drainSliceMs;
        static inline int& consoleParkMs = dawcore::housekeeping::consoleParkMs;
        /** A remote tool's listing limit and its run's idle limit; an agent turn's idle limit. */
        static inline int& remoteToolListMs = dawcore::housekeeping::remoteToolListMs;
        static inline int& remoteToolIdleMs = dawcore::housekeeping::remoteToolIdleMs;
        /** A remote call's waits: the busy errand worker retried, an own tool's run, the
            brain's tool list; at most this many calls of one server run wait at once. */
        static inline int& remoteBusyRetryMs = dawcore::remotetools::busyRetryMs;
        static inline int& remoteOwnToolMs = dawcore::remotetools::ownToolMs;
        static inline int& remoteListWaitMs = dawcore::remotetools::listWaitMs;
        static constexpr int remoteMaxWaiting = dawcore::remotetools::maxWaiting;
        /** What console_park_deaf saw: the audio track count, -1 without an edit. */
        static inline std::atomic<int>& deafParkSaw = dawcore::housekeeping::deafParkSaw;


        juce::String statusBarText, workingPhase, closingPhase;
        juce::uint32 statusBarSetAt = 0;

        /** Chat tool rows still open for command requests: tool call id to feed row. */
        std::map<juce::String, int> openToolRows;
        /** A catalogue command the brain announced as a tool call, not yet ended. */
        struct AnnouncedCommand
        {
            juce::String args, key;
            int commandsRunAtCall = 0;
        };
        /** By the brain's call id (message thread). */
        std::map<juce::String, AnnouncedCommand> announcedCommands;


    };
}
