#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class AudioTrack; }

/** Whether a track's MIDI can be heard, and the note the MIDI commands add when it cannot.
    Message thread. */
namespace dawsession
{
    /** The track has an instrument (a synth, a sampler, a hosted synth or a drum rack), or
        its MIDI goes out to a MIDI output device the engine knows. */
    bool trackPlaysMidi (tracktion::engine::AudioTrack&);

    /** Empty when the track's MIDI sounds; otherwise the track's name followed by " has no
        instrument yet — its MIDI plays nothing until one is on it (…)". */
    juce::String silentClipNote (tracktion::engine::AudioTrack&);
}
