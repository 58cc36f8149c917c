/*
 * Converts between key names and pitch classes counted in semitones from C, ignoring characters it
 * does not know after the letter.
 */
#include "daw/session/DawKeyNames.h"

int dawsession::tonicToPitch (const juce::String& name)
{
    const auto text = name.trim();

    if (text.isEmpty())
        return 0;

    static const int letters[] = { 9, 11, 0, 2, 4, 5, 7 };     // A B C D E F G
    const auto first = juce::CharacterFunctions::toUpperCase (text[0]);

    if (first < 'A' || first > 'G')
        return 0;

    int pitch = letters[first - 'A'];

    for (int i = 1; i < text.length(); ++i)
    {
        if (text[i] == '#' || text[i] == 's')
            ++pitch;
        else if (text[i] == 'b')
            --pitch;
    }

    // C++ keeps the sign in %, so "Cb" gives -1 here and adding 12 turns it into 11.
    return ((pitch % 12) + 12) % 12;
}

juce::String dawsession::tonicName (int pitchClass)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names[((pitchClass % 12) + 12) % 12];
}
