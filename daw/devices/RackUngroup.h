#pragma once

#include "daw/devices/RackChains.h"

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class RackInstance;
}

/** Taking an effect rack apart into the track's own list, turning a track's sampler drum
    kit into a drum rack, and finding the drum-rack chain that plays a note. Message thread;
    the edit changes inside the caller's undo transaction. */
namespace dawsession
{
    /** What ungrouping a rack did, or why it did nothing. */
    struct UngroupResult
    {
        bool ok = false;
        juce::String error;                 // the refusal; empty when ok
        int pluginsMoved = 0;               // hosted plug-ins put back into the track's list
        juce::Array<juce::var> nativeEntries; // copies of the built-in device entries of the rack's native nodes
        juce::Array<juce::var> nativeRides;   // one rides record per entry, same order
        int mixSettingsLost = 0;            // chains whose level, pan, mute or solo was not neutral
        int macrosWithMappings = 0;
        int mappingsDropped = 0;
    };

    /** Puts the hosted plug-ins of the rack instance (on the track) back into the track's
        list where the rack stood, hands its built-in device entries and their rides back,
        removes the instance and, when no instance is left, the rack type. Refuses drum
        racks, racks placed more than once and racks whose plug-ins do not fit the track. */
    UngroupResult ungroupRack (tracktion::engine::Edit&, tracktion::engine::AudioTrack&, tracktion::engine::RackInstance&);

    /** Replaces the track's engine sampler kit by a drum rack ("Drum Rack", made unique) with
        one pad chain per sound, in note order, in the sampler's place. The refusal, or
        empty on success and when the track has a drum rack already. */
    juce::String promoteDrumKit (tracktion::engine::Edit&, tracktion::engine::AudioTrack&);

    /** The index of the first chain whose first key filter plays the note; -1 when none. */
    int drumChainIndexForNote (const std::vector<dawrack::Chain>&, int note);
}
