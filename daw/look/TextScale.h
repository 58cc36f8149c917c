#pragma once

#include <juce_core/juce_core.h>

/** The text size factor (1.00 to 1.75) every view multiplies its text sizes with. */
namespace textscale
{
    /** The text steps in percent; the first and last are the factor's bounds. */
    const juce::Array<int>& steps();

    /** Clamps the factor to the bounds and makes it current. Message thread. */
    void set (float factor);
    float get();

    /** The neighbouring text step (direction > 0: larger) as a factor. */
    float nextStep (float factor, int direction);
}
