#pragma once

#include <juce_core/juce_core.h>

/** Whether the text names one of the workstation's built-in devices, the device types a
    device-chain plug-in's chain description holds ("comp", "eq", "return_reverb", ...).
    Exact and case-sensitive. */
bool isNativeDeviceType (const juce::String& type);
