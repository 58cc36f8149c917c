/*
 * Turns MIDI note numbers into names and typed names back into numbers, both with C3 as note 60,
 * so that a name made here parses back to its note.
 */
#include "NoteNames.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace notenames
{
juce::String name (int note)
{
    if (! juce::isPositiveAndBelow (note, 128))
        return {};

    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

int parse (const juce::String& text)
{
    const auto t = text.trim().toUpperCase();

    if (t.isEmpty())
        return -1;

    static const int semitones[] { 9, 11, 0, 2, 4, 5, 7 };   // A .. G
    const auto letter = t[0];

    if (letter < 'A' || letter > 'G')
        return -1;

    int semitone = semitones[letter - 'A'];
    int octaveFrom = 1;

    if (t.length() >= 2 && t[1] == '#')
    {
        ++semitone;
        octaveFrom = 2;
    }
    else if (t.length() >= 2 && t[1] == 'B')
    {
        --semitone;
        octaveFrom = 2;
    }

    const auto octave = t.substring (octaveFrom);

    if (octave.isEmpty() || ! octave.containsOnly ("-0123456789"))
        return -1;

    // F#2 gives 5 + 1 + 24 + 24 = 54, and G#8 gives 128, which the range check turns into -1.
    const auto note = semitone + 12 * octave.getIntValue() + 24;
    return juce::isPositiveAndBelow (note, 128) ? note : -1;
}
}
