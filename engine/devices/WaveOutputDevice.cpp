/*
 * The device ID is built from the channels before they are moved, since the base class is
 * initialised first.
 */
#include "WaveOutputDevice.h"
#include "DeviceChannels.h"

namespace tracktion::engine
{

WaveOutputDevice::WaveOutputDevice (DeviceManager& dm, const juce::String& name, std::vector<int> chans)
    : OutputDevice (dm, name, makeChannelDeviceID ("waveout", name, chans)), channels (std::move (chans))
{
}

WaveOutputDevice::~WaveOutputDevice() = default;

} // namespace tracktion::engine
