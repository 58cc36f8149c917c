#pragma once

#include <juce_core/juce_core.h>

/** MIDI note names as this system writes them: sharps and an octave number, middle C (60)
    being C3, so that C-2 is note 0 and G8 note 127. */
namespace notenames
{
    /** The name of a note 0..127 ("C3", "C#3"); empty outside that range. */
    juce::String name (int note);

    /** The note a typed name means ("F#2", "Bb-1", "c3"), or -1 when the text is not a note
        name of 0..127 (no letter A..G first, no octave, stray characters, out of range). */
    int parse (const juce::String& text);
}
