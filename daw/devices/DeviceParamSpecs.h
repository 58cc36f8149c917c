#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One parameter the device-chain view shows for a device type: its key and range. */
struct DeviceParamSpec
{
    juce::String key;
    float minimum = 0.0f, maximum = 1.0f;
};

/** The parameters the device-chain view declares for a device type, in its order. The view
    declares none yet, so every range comes from the device-field clamp table. */
inline std::vector<DeviceParamSpec> deviceParamSpecs (const juce::String& /*type*/)
{
    return {};
}
