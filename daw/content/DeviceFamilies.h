#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One family of built-in devices: its header text and its device types, in display order. */
struct DeviceFamily
{
    juce::String header;
    juce::StringArray types;
};

/** The built-in device families in display order, from "INSTRUMENTS" to "UTILITY"; the same
    list for the browser's device tab and the chain view's add menu. Built on first use. */
const std::vector<DeviceFamily>& deviceFamilies();
