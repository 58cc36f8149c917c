#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace tracktion::engine
{
/** The framework's manager of audio devices, with its JACK devices kept alive when their
    server goes away under them.

    A JACK server that stops tells each of its clients twice, from the client's own thread:
    once through the "info" shutdown callback and once through the plain one. The framework's
    JACK device closes itself on the first and leaves both callbacks pointing at itself, so a
    device let go of between the two calls (the window lets a lost device go as soon as it
    sees it closed) was written to after it was freed, and the program crashed. Here every
    JACK device is a stand-in in front of the framework's own: a device that was open and
    closed without being asked (its server went away) is never freed, since its server's
    client thread may still call it; one closed by the program is freed as before. Nothing
    else changes: the same names, channels, rates, errors and callbacks (the callback hears
    the stand-in as its device). */
class AudioDeviceManagerWithKeptJack : public juce::AudioDeviceManager
{
public:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

    /** How many framework JACK devices this process kept alive after their server went. */
    static int lostJackDevicesKept() noexcept;
};
}
