#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine
{

/** The id of a device made from channels of the audio device: its kind, the channels and
    its name, so that the same channels under the same name keep their id across restarts. */
inline juce::String makeChannelDeviceID (const char* kind, const juce::String& name, const std::vector<int>& channels)
{
    juce::String id (kind);

    for (auto c : channels)
        id << "_" << c;

    return id + ":" + name;
}

} // namespace tracktion::engine
