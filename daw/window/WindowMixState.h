#pragma once

#include "daw/agent/AgentRecords.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>
#include <set>
#include <vector>

namespace dawwindow
{
    /** The inputs of the assistant's errands and what the brain's mix results left:
        chains, buses, strips, engine facts and the readout. */
    struct MixState
    {
        static inline int bootSyncWaitMs = 180000;

        int afterTurnIdleTicks = 0;

        // The inputs of the turns, the project errands and the stem split are the session's
        // (daw/core/brain/TurnInputs.h, daw/core/project/ProjectImport.h,
        // daw/core/brain/ClipAnalysisJobs.h).
        /** The pictures that went with each recent message, by its text. */
        std::map<juce::String, juce::StringArray> picturesByMessage;
        /** The chains live when "a/b" switched to the chains before the run; empty otherwise. */
        std::map<juce::String, juce::var> chainsNow;
        /** The routing errands' inputs (the session keeps them: ErrandQueues::routing). */
        using PendingRouting = dawagent::PendingRouting;

        /** The last mix result handed on, and a count of them (message thread). */
        juce::var lastMixResult;
        int mixResultsApplied = 0;
        std::atomic<bool> chainsStale { false };

        juce::var brainChains;
        /** The brain's last answer about the routing: its "buses", "bus_outputs",
            "send_returns" and "routing_uids" (DawComponent::noteBrainRouting). The routing
            itself is what the edit holds, read from the edit (daw/session/DawRoutingRead.h). */
        juce::var brainRouting;
        bool trackUiStale = false;
        std::atomic<bool> resyncNoticeArmed { false };
        juce::String resyncNotice, routingUndoSignature, pendingBusColourName, heldChatReply;
        juce::Colour pendingBusColour;
        std::map<juce::String, juce::var> beforeRunChains;
        /** The run gestures kept in agentMixMarks, at most this many. */
        static constexpr int mostMixMarks = 64;

        using BrainStrip = dawagent::BrainStrip;

        static constexpr int mostPluginsOnATrack = 128;

        using EngineFacts = dawagent::EngineFacts;

        /** The session timer's count towards the next observation cards (while the feed is
            empty, every observationRebuildAt + 1 ticks). */
        int observationTicks = 0;
        static constexpr int observationRebuildAt = 59;

        using Observation = dawagent::Observation;
        std::vector<Observation> brainObservations, observationCard;

        /** Reference listening: the reference plays in place of the mix, at this gain and
            from this position in its file (seconds). */
        bool referenceListening = false;
        double referenceGainDb = 0.0, referenceFromS = 0.0;
    };
}
