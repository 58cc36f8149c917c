#pragma once

#include <juce_core/juce_core.h>

/** The display label of a built-in device type ("comp" reads "Compressor", "width"
    "Imager"); any other text comes back unchanged. */
juce::String deviceLabel (const juce::String& type);
