#pragma once

#include "OutputDevice.h"

#include <vector>

namespace tracktion::engine
{

/** One output of the audio device: a stereo pair of channels or a single channel. */
class WaveOutputDevice : public OutputDevice
{
public:
    WaveOutputDevice (DeviceManager&, const juce::String& name, std::vector<int> channels);
    ~WaveOutputDevice() override;

    bool isMidi() const noexcept override                   { return false; }
    /** The output channels of the audio device, left first. */
    const std::vector<int>& getChannels() const noexcept    { return channels; }
    int getLeftChannel() const noexcept                     { return channels.empty() ? -1 : channels.front(); }
    int getRightChannel() const noexcept                    { return channels.size() > 1 ? channels[1] : -1; }
    bool isStereoPair() const noexcept                      { return channels.size() == 2; }

private:
    const std::vector<int> channels;

    JUCE_DECLARE_NON_COPYABLE (WaveOutputDevice)
};

} // namespace tracktion::engine
