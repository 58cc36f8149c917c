#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class ArpPlugin;
class AudioTrack;
class MidiClip;
}

/** Arpeggios written as notes into a MIDI clip, and the live arpeggiator device switched on
    or off on a track. The callers open the undo transactions. Message thread. */
namespace dawsession
{
    /** The most notes one arpeggio writes. */
    inline constexpr int maxArpeggioNotes = 8192;

    /** Why the arguments cannot make an arpeggio (an empty chord, a rate below 0.001 beat,
        a length below 0.0001 beat, no chord pitch in 0..127 in any octave); empty when
        they can. */
    juce::String arpeggiateProblem (const juce::Array<int>& chord, double rateBeats, int octaves, double lengthBeats);

    /** The pitches one cycle of the arpeggio plays: the chord over `octaves` octaves, each
        pitch 0..127 once, ordered by the pattern ("up", "down", "updown", "random"). */
    juce::Array<int> arpeggioCycle (const juce::Array<int>& chord, const juce::String& pattern, int octaves);

    /** Replaces the clip's notes by the arpeggio from `startBeat` (a sequence beat) for
        `lengthBeats`, one note every `rateBeats`, each rate × gate long (gate 0.05..1).
        Answers the notes written; −1, with the clip unchanged, when the arguments cannot be
        used. */
    int arpeggiate (tracktion::engine::MidiClip&, const juce::Array<int>& chord, const juce::String& pattern,
                    double rateBeats, int octaves, double lengthBeats, double gate, int velocity,
                    juce::UndoManager*, double startBeat);

    /** Switching on: the track's first arpeggiator, or a new one first in its plug-in list
        (MIDI tracks only), with the parameters applied; names it did not take go to
        `problems`. Switching off removes it. Answers the arpeggiator on, else null. */
    tracktion::engine::ArpPlugin* setTrackArp (tracktion::engine::AudioTrack&, bool on, const juce::var& params,
                                              juce::StringArray* problems);
}
