#pragma once

#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawOpening.h"

#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"

#include <functional>
#include <utility>
#include <vector>

/** The repairs a freshly loaded edit gets before the window shows it: lost kit samples
    pointed back at the stock kit, the marks the views and the assistant rely on (track
    kind, colour slot, the agent's clip pitch), launcher recording targets dropped, and the
    MIDI mappings that point into device chains rebound. Each repair only fills what is
    missing, so a second load finds nothing to do. Message thread only. */
namespace dawsession
{
    /** The stock drum kit folder ("drumkit" in the program's support folder), created
        when missing. */
    juce::File drumKitDir();

    /** True when a missing sample path names a stock kit sample that exists here now: the
        path's last three folders match the kit folder's (ignoring case), wherever the
        path's home folder was. */
    bool isStockKitPath (const juce::File& file);

    /** The engine's key-zone samplers on the audio tracks' plug-in lists. */
    juce::Array<tracktion::engine::Plugin*> keyzoneSamplers (tracktion::engine::Edit& edit);

    /** Every drum pad's sampler with its pad note: per audio track the first rack instance of
        a drum rack, each of its serial chains giving (the first sampler, the note of the first
        key filter) when it holds both. */
    std::vector<std::pair<tracktion::engine::SimplerPlugin*, int>> drumRackPadSimplers (tracktion::engine::Edit& edit);

    /** Points sampler sounds and drum pads whose samples are gone at the stock kit;
        answers how many it pointed. */
    int healDrumKitPaths (tracktion::engine::Edit& edit);

    /** Stamps "midi" or "audio" on every audio track without a kind; answers how many. */
    int stampTrackKinds (tracktion::engine::Edit& edit);

    /** Gives every plain track without a colour slot one that no other plain track holds,
        following the track order on a fresh project. */
    void stampColourSlots (tracktion::engine::Edit& edit);

    /** The pitch the assistant wants on a clip, in cents: its "agentTuneCents" plus its
        "agentTransposeCents", each 0 when absent. */
    double agentPitchCents (const juce::ValueTree& clipState);

    /** Records on the clip what the agent's pitch change was when last seen: the pitch
        with two decimals, ":" and a counter that grows with every stamp. */
    void stampAgentPitchSeen (tracktion::engine::AudioClipBase& clip, juce::UndoManager* undo);

    /** Stamps the agent's pitch on arrangement audio clips that lack the stamp and whose
        agent pitch is above 0.05 cents either way. */
    void stampAgentPitchAtLoad (tracktion::engine::Edit& edit);

    /** Drops input destinations that target a launcher slot and re-arms the inputs a slot
        recording disarmed; answers how many destinations changed. */
    int healSlotRecordTargets (tracktion::engine::Edit& edit, juce::UndoManager* undo);

    /** The healing of a loaded edit, in its order: kit paths, track kinds, colour slots,
        agent pitch, slot recording targets, the launcher's loop brace released, and the
        device chains a measure left cut given their devices' states back. */
    void healLoadedEdit (tracktion::engine::Edit& edit);

    /** Makes the device-chain parameters that the edit's controller mappings name, then
        lets the engine reload the mappings. */
    void restoreMidiMappings (tracktion::engine::Edit& edit, std::map<juce::String, tracktion::engine::DeviceChainPlugin*>& nodes);

    /** Calls visit for every plug-in of the tracks, of the master and inside the rack types. */
    void forEachHostedPlugin (tracktion::engine::Edit& edit, const std::function<void (tracktion::engine::Plugin&)>& visit);

    /** The names of the edit's external plug-ins that have a live instance, once each. */
    juce::StringArray hostedExternalPluginNames (tracktion::engine::Edit& edit);

    /** The names of the external plug-ins an edit file names, once each; none for a
        missing or empty file. */
    juce::StringArray hostedPluginNamesInEditFile (tracktion::engine::Engine& engine, const juce::File& editFile);
}
