#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class DeviceChainPlugin;
}

/** What plays on a track, as the track record of the edit snapshot carries it: the
    instrument with its parameters, the synth's routes and switches, the sampler's sounds,
    and the track's built-in device chain. Message thread. */
namespace editsnapshot
{
    /** "instrument_enabled", "instrument_params" (at most 96 rows) and, for the
        four-oscillator synth, "mod_matrix", "mod_targets", "synth". */
    void instrumentRecordsInto (juce::DynamicObject& record, tracktion::engine::AudioTrack&);

    /** "sounds" and "sampler_sounds" (at most 64 rows each) for the engine's sampler;
        "sampler_sounds" and "sounds" for the sampler device with a sample. */
    void samplerRecordsInto (juce::DynamicObject& record, tracktion::engine::AudioTrack&);

    /** "gain_db", "width", "width_off", "device_count", "devices", the chain truth,
        "gain_rides", "eq_bank_runs" and "sidechain_key" of the track's chain plug-in. */
    void chainRecordsInto (juce::DynamicObject& record, tracktion::engine::AudioTrack&,
                           tracktion::engine::DeviceChainPlugin&);

    /** "chain_entries_not_rendering" (above 0 only) and "devices_render_only" (a
        non-empty "print_only" only) of a chain plug-in. */
    void chainTruthInto (juce::DynamicObject& record, tracktion::engine::DeviceChainPlugin&);

    /** The chain the records read: the stored description when it is an object, else
        void (no chain engine runs the plug-in yet). */
    juce::var chainOf (tracktion::engine::DeviceChainPlugin&);

    /** The entry of a chain whose "type" is the given one and that is the occ-th of that
        type (from 0); void when there is none. */
    juce::var chainEntryFor (const juce::var& chain, const juce::String& type, int occ);
}
