/*
 * Decides whether the current audio device can play and words the messages for when it cannot.
 * refusePlayWithoutOutput runs the outputOpen check and, when it fails, writes to the status line
 * and the transport bar, choosing the text by whether an output was lost.
 * clearNoOutputNoticeOnceOpen removes the bar's notice after the same check passes.
 */
#include "daw/transport/NoOutputNotice.h"

#include "daw/transport/TransportBar.h"
#include "daw/window/DawComponent.h"
#include "daw/window/WindowTexts.h"

#include "engine/devices/DeviceManager.h"

namespace dawtransport
{
juce::String noOutputNotice()
{
    return juce::String::fromUTF8 ("\xe2\x9a\xa0 no audio output \xe2\x80\x94 Play needs one; pick a device in ")
         + windowtexts::preferences();
}

juce::String outputStoppedNotice (const juce::String& deviceName)
{
    return juce::String::fromUTF8 ("\xe2\x9a\xa0 the audio output stopped")
         + (deviceName.isNotEmpty() ? " (" + deviceName + " went away)" : juce::String())
         + juce::String::fromUTF8 (" \xe2\x80\x94 playback stopped; Quorvel reconnects by itself when it is back");
}

juce::String outputStoppedReadout()
{
    return juce::String::fromUTF8 ("audio output stopped \xe2\x80\x94 reconnecting");
}

bool outputOpen (DawComponent& window)
{
    auto* device = window.getEngine().getDeviceManager().getCurrentAudioDevice();
    // The null test must come first. A device running with inputs alone has no output bit set and
    // counts as not open.
    return device != nullptr && device->isOpen() && device->isPlaying() && device->getActiveOutputChannels().countNumberOfSetBits() > 0;
}

void clearNoOutputNoticeOnceOpen (DawComponent& window)
{
    if (window.transportBar != nullptr && outputOpen (window))
        window.transportBar->showNotice ({});
}

bool refusePlayWithoutOutput (DawComponent& window)
{
    if (outputOpen (window))
        return false;

    // One notice however often Play is pressed: the same line stays.
    const auto text = window.outputLost ? outputStoppedNotice (window.lostOutputName) : noOutputNotice();

    if (window.statusText != text)
        window.setStatus (text, false, true);

    // No comparison is needed here, since showNotice itself ignores a text it already shows.
    if (window.transportBar != nullptr)
        window.transportBar->showNotice (window.outputLost ? outputStoppedReadout()
                                                           : juce::String::fromUTF8 ("no audio output \xe2\x80\x94 pick a device in ")
                                                                 + windowtexts::preferences());

    return true;
}
}
