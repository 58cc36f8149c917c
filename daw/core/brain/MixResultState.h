#pragma once

#include "daw/agent/AgentRecords.h"

#include <juce_core/juce_core.h>

#include <map>

namespace dawcore
{
    /** What the session keeps of the brain's mix results: the song's readout (tempo, key,
        loudness, true peak, tilt) and whether the grid has followed it, the brain's strips of
        the stems, and the engine facts the brain last heard of each stem and of the tempo map.
        Message thread. */
    struct MixResultState
    {
        /** The readout: 0 BPM and an empty key text while none was detected. */
        double readoutTempoBpm = 0.0, readoutTiltDbPerOct = 0.0;
        float readoutTempoConfidence = 0.0f, readoutLufsI = 0.0f, readoutTruePeakDbtp = 0.0f;
        juce::String readoutKeyText;
        bool readoutSeen = false, readoutTiltKnown = false, readoutLufsKnown = false, readoutPeakKnown = false;
        /** The still-default grid followed a detected tempo or key once (it never moves again
            for the song), and the user set the tempo (the grid then follows no detection). */
        bool gridTempoSettled = false, gridKeySettled = false, userTempo = false;

        /** The brain's strip of each stem as it last said it (pan, muted, out of the mix), the
            stems it reported excluded, and the roles it gave them, by stem name. */
        std::map<juce::String, dawagent::BrainStrip> brainStrips;
        std::map<juce::String, bool> stemExcluded;
        std::map<juce::String, juce::String> stemRoles;
        /** The stems the brain's chains named (plain stems, buses and returns), whether its
            chains arrived, the stems it still holds that left the edit (taken out of its mix),
            and since when each stem no track plays has waited to be taken out (ms). */
        juce::StringArray brainStems, takenOutStems;
        bool brainChainsSeen = false;
        std::map<juce::String, double> stemDwell;

        /** The engine facts each stem had when the brain last heard of them, by stem name. */
        std::map<juce::String, dawagent::EngineFacts> brainFacts;
        /** The tempo map a mix result brought, waiting for its strip to be taken. */
        juce::var brainTempoMap;
        bool tempoMapPending = false;
        /** The tempo map as the brain holds it, once its strip said so. */
        juce::String brainTempoFact;
        bool brainTempoFactKnown = false;
    };
}
