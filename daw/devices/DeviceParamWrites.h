#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One parameter write of a device command: the target as given ("comp#1.threshold_db"),
    its device type, occurrence (0 when not given), parameter key, and the value as a
    number or, for a word, as text. */
struct DeviceParamWrite
{
    juce::String target, type;
    int occurrence = 0;
    juce::String key;
    double number = 0.0;
    juce::String word;
    bool isWord = false;
};

/** The parameter writes of a command's arguments: every entry of the object "params"
    (name → value), or the single pair "target" and "value". Any entry that cannot be read
    gives an empty list and the reason in `error`. */
std::vector<DeviceParamWrite> deviceParamWrites (const juce::var& args, juce::String& error);
