#pragma once

#include "daw/agent/AgentRecords.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <map>
#include <utility>
#include <vector>

namespace tracktion::engine { class DeviceChainPlugin; }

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

        /** The channels' device chains by name ("master" for the master, "bus:…", "return:…",
            "rack:…"): the nodes the brain's chains are set on. The session window fills it as it
            makes its chains; a session nothing shows finds them in the edit when it is empty. */
        std::map<juce::String, tracktion::engine::DeviceChainPlugin*> chainNodes;
        /** The number of chain nodes after the last change of the track structure. */
        int chainNodeCount = 0;

        /** The last mix result taken into the edit, and how many were (message thread). */
        juce::var lastMixResult;
        int mixResultsApplied = 0;
        /** The chains a result brought may predate the user's own queued co-edits (they were
            not read afresh): the next turn reads them again. */
        std::atomic<bool> chainsStale { false };
        /** The brain's chains as last taken, stem by stem. */
        juce::var brainChains;
        /** The brain's last answer about the routing: its "buses", "bus_outputs",
            "send_returns" and "routing_uids" (only objects are kept: a list is no plan). The
            routing itself is what the edit holds. */
        juce::var brainRouting;
        /** The track views are owed a rebuild by the next routing a result makes real. */
        bool trackUiStale = false;
        /** The next resync's notice is armed, and the notice it says. */
        std::atomic<bool> resyncNoticeArmed { false };
        juce::String resyncNotice;
        /** The routing plan as the last reconciliation after an undo saw it (empty: the next
            runs in full). */
        juce::String routingUndoSignature;
        /** The colour a bus the user asked for takes when the brain makes it. */
        juce::String pendingBusColourName;
        juce::Colour pendingBusColour;
        /** Sends a command's routing could not place (track, return): the command's reply
            tells them, and their removal goes to the brain after it. */
        std::vector<std::pair<juce::String, juce::String>> sendsNotPlaced;
        /** A track holds at most this many plug-ins (a send is one). */
        static constexpr int mostPluginsOnATrack = 128;
        /** The run gestures kept in the turns' run marks, at most this many. */
        static constexpr int mostMixMarks = 64;
    };
}
