#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One parameter write of a device command: the target as given, trimmed
    ("comp#1.threshold_db"), its device type, occurrence (0 when not given), field (all after
    the first "."), and the value as a number or, for a word field, the word in lower case. */
struct DeviceParamWrite
{
    juce::String target, type;
    int occurrence = 0;
    juce::String field;
    double value = 0.0;
    juce::String word;

    /** A word write (left alone by the clamps). */
    bool isWord() const noexcept   { return word.isNotEmpty(); }
};

/** The words a device field takes instead of a number, in their order; empty for a
    numeric field. */
juce::StringArray deviceWordValues (const juce::String& type, const juce::String& field);

/** A value of a numeric field as a number: numbers, numeric texts, and "true"/"on" (1) and
    "false"/"off" (0); false with the refusal in `error`. */
bool deviceParamNumber (const juce::String& rawTarget, const juce::var& value, double& out, juce::String& error);

/** Parses one write; on success appends it, on failure writes the refusal and appends
    nothing. */
bool parseDeviceParamWrite (const juce::String& rawTarget, const juce::var& value,
                            std::vector<DeviceParamWrite>& into, juce::String& error);

/** The parameter writes of a command's arguments: every entry of the object "params"
    (name → value) in order, then the pair "target" and "value" when "target" is not
    empty. The first entry that cannot be read gives an empty list and its refusal in
    `error`. */
std::vector<DeviceParamWrite> deviceParamWrites (const juce::var& args, juce::String& error);
