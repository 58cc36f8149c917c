#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
}

/** Facts only the engine knows exactly, written the way the brain stores them, and the
    brain's pitch fields (a stem's tuning, the song's transposition) put on the clips.
    Message thread. */
namespace dawsession
{
    struct TempoPoints
    {
        struct Tempo { double beat = 0, bpm = 120, curve = 0; };
        struct TimeSig { double beat = 0; int numerator = 4, denominator = 4; };

        std::vector<Tempo> tempos;
        std::vector<TimeSig> timeSigs;
        std::vector<double> keyBeats;
    };

    /** "tempos=…&time_sigs=…&key_beats=…": every number with 12 decimals, each list joined
        by ";" and URL-escaped ("-" when empty); the last tempo's curve written as 0; the
        key beats sorted, merged and without the one at 0. */
    juce::String tempoFactOf (const TempoPoints&);
    /** The fact of the brain's "tempo_map" object; no tempo counts as 120 BPM at beat 0
        and no time signature as 4/4 at beat 0. */
    juce::String tempoFactOf (const juce::var& tempoMap);
    /** The fact of the edit's tempo, time signature and key sequences. */
    juce::String tempoMapFact (tracktion::engine::Edit&);

    /** The brain's pitch fields of one chain: the master's "transpose_semitones" on every
        plain track's audio clips, a stem's "tune_cents" on its track's clips. */
    void applyAgentPitchFields (tracktion::engine::Edit&, const juce::String& stem, const juce::var& chain);
    /** Moves every audio clip of the track by the change of the wanted cents since the
        value the clip's property last held, once; arms a stretcher when a pitch is needed
        and releases one it armed when none is. No undo. */
    void reconcileAgentClipPitch (tracktion::engine::Edit&, tracktion::engine::AudioTrack&,
                                  const juce::Identifier& property, double cents);
}
