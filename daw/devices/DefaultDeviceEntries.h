#pragma once

#include <juce_core/juce_core.h>

/** The chain entry a newly added built-in device starts with: "type", "enabled" true, then
    every parameter its type is made with at its default, in a fixed order. Keys beginning
    with "low_", "mid_", "high_" or "side_" are kept in a nested object named by the prefix
    ("low_threshold_db" is "threshold_db" of "low"). A type without parameters of its own,
    or an unknown one, gives only "type" and "enabled". The caller owns the entry. */
juce::var defaultDeviceEntry (const juce::String& type);

/** Whether the text is one of the 25 built-in device types that go into a chain (exact,
    case-sensitive; "imager" and "band_width" are not among them). */
bool isNativeDeviceType (const juce::String& type);
