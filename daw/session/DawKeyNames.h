#pragma once

#include <juce_core/juce_core.h>

namespace dawsession
{
    /** A key name's pitch class 0..11: its letter (A..G, any case), then +1 for each "#"
        or "s" and -1 for each "b"; 0 for an empty text or another letter. */
    int tonicToPitch (const juce::String& name);

    /** The sharp name of a pitch class ("C", "C#" … "B"), taken modulo 12. */
    juce::String tonicName (int pitchClass);
}
