#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace tracktion::engine
{
class DeviceManager;

/** Somewhere a track's output can go: a channel pair of the audio device or a MIDI port. */
class OutputDevice
{
public:
    OutputDevice (DeviceManager&, juce::String name, juce::String deviceID);
    virtual ~OutputDevice();

    DeviceManager& getDeviceManager() const noexcept        { return deviceManager; }
    const juce::String& getName() const noexcept            { return name; }
    /** What a track's output stores to name this device. */
    const juce::String& getDeviceID() const noexcept        { return deviceID; }
    virtual bool isMidi() const noexcept = 0;

    bool isEnabled() const noexcept                         { return enabled; }
    virtual void setEnabled (bool);

protected:
    DeviceManager& deviceManager;

private:
    const juce::String name, deviceID;
    bool enabled = true;

    JUCE_DECLARE_NON_COPYABLE (OutputDevice)
};

} // namespace tracktion::engine
