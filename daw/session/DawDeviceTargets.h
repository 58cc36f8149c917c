#pragma once

#include <juce_core/juce_core.h>

/** Device targets: the text that names one scalar parameter of one built-in device on a
    device chain ("comp.threshold_db", "comp#1.ratio", "eq#0.freq_hz", "send#0.send_db"),
    taken apart and put together again, and the value range of the field it names. */
namespace dawsession
{
    /** Splits a target at its last "." (field) and its head's first "#" (occurrence). False,
        with nothing written, when the text holds no "."; else writes all four and answers
        whether type and field are both non-empty. */
    bool splitDeviceTarget (const juce::String& target, juce::String& type, int& occurrence,
                            bool& explicitOccurrence, juce::String& field);

    /** The target text: "type#n.field" when the occurrence is explicit or 1 and more, else
        "type.field". */
    juce::String joinDeviceTarget (const juce::String& type, int occurrence, bool explicitOccurrence, const juce::String& field);

    /** The value range of the field a target names: the device-field clamp table, else a
        default by field name (never empty-ended: the end is at least the start). Cached per
        text for the life of the process. Message thread. */
    juce::Range<float> deviceTargetRange (const juce::String& target);
    juce::Range<float> deviceTargetRangeUncached (const juce::String& target);
    /** The number of texts the range cache holds. */
    size_t deviceTargetRangeCacheSize();
}
