#pragma once

#include <juce_core/juce_core.h>

/** Numbers as a reader of the project needs them: a level to 0.01 dB, a time to 0.1 ms or a
    millisecond of seconds, a beat to 0.001, a frequency to 0.1 Hz, anything else to four
    places, so that a float's noise (-12.60000038146973) never reaches a chat app. The brain
    rounds what it passes on to the model by the same table. */
namespace dawsnapshot
{
    /** The places a number named so is rounded to, by the ending of its name. */
    int placesForName (const juce::String& name);

    /** A copy of the value with every non-whole number rounded as its name (or, inside an
        array, the array's name) says, at any depth; whole numbers, texts and flags as they
        were. */
    juce::var roundedToTheirMeaning (const juce::var& value, const juce::String& name = {});
}
