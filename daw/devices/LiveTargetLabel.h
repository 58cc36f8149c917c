#pragma once

#include <juce_core/juce_core.h>

/** The name a musician reads for a live parameter target of a device chain: the device
    (numbered when the chain holds more than one of its kind, EQ bands and sends always)
    and the parameter, "EQ band 1 · Frequency", "Reverb · Pre-delay", "Send 1 · Level",
    "Compressor 2 · Threshold". Empty for a text that names no built-in device. */
juce::String liveTargetLabel (const juce::String& target);
