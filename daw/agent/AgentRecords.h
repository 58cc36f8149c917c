#pragma once

#include "daw/core/RoutingOps.h"
#include "daw/core/brain/ClipAnalysisJobs.h"
#include "daw/core/TurnGate.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** The plain records the session window keeps for the brain: jobs queued for the errand
    thread, the routing errands' inputs, a mix result as taken in, command requests and the
    tool lines of the chat feed, commands put off until a turn ends, and the mix marks. The
    window names each under its own name (DawComponent::RoutingJob …). */
namespace dawagent
{
    struct RoutingJob { juce::String kind; juce::var args; };

    /** The clip analyses' jobs (daw/core/brain/ClipAnalysisJobs.h). */
    using MatchKeyJob = dawcore::MatchKeyJob;
    using PitchCorrectJob = dawcore::PitchCorrectJob;
    using ExtractGrooveJob = dawcore::ExtractGrooveJob;

    /** The routing errands' inputs (daw/core/RoutingOps.h). */
    using PendingRouting = dawcore::RoutingRequest;

    struct MixResultTaken
    {
        juce::var whole, chains, readout, buses, busOutputs, sendReturns, routingUids, strip, tempoMap, moves;
        /** The returns and buses the answer removes by name: the only ones the window deletes. */
        juce::StringArray removedReturns, removedBuses;
        bool hasTempoMap = false, showNotice = false, resync = false, commandRequest = false;
        juce::String gesture, stopReason, summary, label;
        juce::var lufsBefore;
        int passes = 0, turn = 0;
        double costUsd = 0;
    };

    struct BrainRequest
    {
        int id = -1;                // the Command id; -1 when the key names no row
        juce::String key;
        juce::var args;             // "~" expanded
        int turn = 0;               // 0 = not part of a turn
        int number = -1;            // the "daw_request" id
        std::function<void (const juce::var&)> reply;
    };

    struct AfterTurnJob
    {
        int commandId = 0;
        juce::var args;
        bool userWords = false;
    };

    using AgentMixMark = dawcore::RunMark;

    /** A stem's strip as the brain last held it. */
    struct BrainStrip
    {
        double pan = 0.0;
        bool muted = false, excluded = false;
    };

    /** What the brain was last told of a track's engine state. */
    struct EngineFacts
    {
        double vcaDb = 0.0, delayMs = 0.0;
        juce::String output;
        double clipAtS = 0.0, clipFromS = 0.0, clipForS = 0.0;
        juce::String frozen, clips;
    };

    /** One line of the observation card, with the verb that acts on it. */
    struct Observation
    {
        juce::String text, verb, brief;
    };
}
