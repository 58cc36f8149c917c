#pragma once

#include "daw/agent/AgentRecords.h"
#include "daw/core/brain/MixResultState.h"
#include "daw/core/brain/Readout.h"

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
        static inline int& bootSyncWaitMs = dawcore::readout::bootSyncWaitMs;


        // The inputs of the turns, the project errands and the stem split are the session's
        // (daw/core/brain/TurnInputs.h, daw/core/project/ProjectImport.h,
        // daw/core/brain/ClipAnalysisJobs.h), and so are the pictures recent messages carried
        // (daw/core/ChatRail.h).
        /** The routing errands' inputs (the session keeps them: ErrandQueues::routing). */
        using PendingRouting = dawagent::PendingRouting;

        /** The reply of the chat held back for the run's end in the feed. */
        juce::String heldChatReply;
        /** The run gestures kept in agentMixMarks, at most this many. */
        static constexpr int mostMixMarks = dawcore::MixResultState::mostMixMarks;

        using BrainStrip = dawagent::BrainStrip;

        static constexpr int mostPluginsOnATrack = dawcore::MixResultState::mostPluginsOnATrack;

        using EngineFacts = dawagent::EngineFacts;

        /** The session timer's count towards the next observation cards (while the feed is
            empty, every observationRebuildAt + 1 ticks). */
        int observationTicks = 0;
        static constexpr int observationRebuildAt = 59;

        using Observation = dawagent::Observation;
        std::vector<Observation> brainObservations, observationCard;
    };
}
