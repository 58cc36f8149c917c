#pragma once

#include <juce_core/juce_core.h>

#include "engine/model/tempo/Scale.h"

namespace tracktion::engine { class Edit; }

/** The song's harmony: the chord progression on the chord track and the key changes of the
    pitch sequence, with the checks of the tonic and scale texts callers send. The callers
    open the undo transactions. Message thread. */
namespace dawsession
{
    /** Replaces the chord track's clips by one clip "Progression" from the song's start,
        one item of `beatsPerChord` beats (at least 0.25) per name. Answers the chords in
        it; 0 for no names (the chord track is left empty) or when nothing came about. */
    int setChordProgression (tracktion::engine::Edit&, const juce::StringArray& chordNames, double beatsPerChord);

    /** One to three characters: a letter A-G (any case), then only "#", "s" or "b". */
    bool tonicIsValid (const juce::String&);

    /** Empty, "maj…", "ionian", "min…", "aeolian", or one of the engine's scale names in
        any letter case. */
    bool scaleIsKnown (const juce::String&);

    /** The scale type of a text that `scaleIsKnown` accepts; major for any other. */
    tracktion::engine::Scale::ScaleType parseScale (const juce::String&);

    /** Sets the key from a time on: the key change within 0.01 beat of it takes the pitch
        class and scale; at the song's start the first key change does; otherwise a new one
        is added. */
    void setKeyChange (tracktion::engine::Edit&, double atSeconds, int pitch, tracktion::engine::Scale::ScaleType);
}
