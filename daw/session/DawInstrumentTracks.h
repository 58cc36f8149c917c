#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class Plugin;
}

/** Making instrument and drum tracks and changing a track's instrument. Each runs inside
    the caller's undo transaction and opens none of its own. Message thread. */
namespace dawsession
{
    /** Adds one MIDI track at the end, named uniquely after `name`: with the synth in its
        INIT sound first when withSynth, then the device chain. Null when the engine added
        no track; a synth or chain that cannot be made is left out. */
    tracktion::engine::AudioTrack* addInstrumentTrack (tracktion::engine::Edit&, const juce::String& name, bool withSynth);

    /** Replaces the track's instrument (a rack type nothing uses any more goes with it):
        "drums" makes the engine's sampler, "sampler" the workstation's sampler, anything
        else the synth in INIT. It goes behind the leading arpeggiators. With loadKit a new
        drum sampler gets the stock kit. Null when nothing could be made; the old
        instrument is gone then (the caller's transaction undoes both). */
    tracktion::engine::Plugin* setTrackInstrument (tracktion::engine::Edit&, tracktion::engine::AudioTrack&,
                                                   const juce::String& instrument, bool loadKit);

    /** Adds one MIDI track at the end with the engine's sampler first (the stock kit
        loaded with loadKit) and the device chain second. Null when the engine added no
        track. */
    tracktion::engine::AudioTrack* addDrumTrack (tracktion::engine::Edit&, const juce::String& name, bool loadKit);
}
