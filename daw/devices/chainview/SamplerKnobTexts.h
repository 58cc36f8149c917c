#pragma once

#include <juce_core/juce_core.h>

/** The value texts of the sampler box's knobs and the reading of a typed time back. The texts
    depend on the value alone: from 1000 up the value in thousands with one decimal (halves of
    the tenth to even, no upper limit) and a unit, below it the whole number truncated toward
    zero. Message thread; no state. */

/** The cutoff knob: "1.5k" for 1500, "999" for 999.9. */
juce::String samplerHzText (double value);

/** The attack and release knobs: "2.5s" for 2500, "120ms" for 120. */
juce::String samplerMsText (double value);

/** A typed time read back in milliseconds: a trailing "ms" as milliseconds, a trailing "s" as
    seconds (× 1000), a bare number as milliseconds; so a time knob's own text gives its value.
    Text that holds no number reads 0. */
double samplerMsValue (const juce::String& text);
