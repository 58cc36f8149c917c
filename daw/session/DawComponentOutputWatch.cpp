// The session timer's watch on the audio output going away under the window: a device whose
// server or driver stopped (a JACK server that died closes its device without a word) stops
// the transport and is said in the status line, the transport's readout and the engineer's
// feed; the window then looks for it again every second and says so when it is back.
#include "daw/window/DawComponent.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/transport/NoOutputNotice.h"
#include "daw/transport/TransportBar.h"

#include "engine/devices/DeviceManager.h"
#include "engine/playback/TransportControl.h"

namespace output_watch_detail
{
    /** How often a lost output is looked for again. */
    constexpr juce::uint32 lookAgainMs = 1000;
}

void DawComponent::watchAudioOutput()
{
    using namespace output_watch_detail;

    // A window behind another, or one whose devices are being opened for the front again,
    // leaves the device to the window in front.
    if (devicesClosedForBackground || backgrounded)
        return;

    auto& devices = engine.getDeviceManager();

    if (! outputLost)
    {
        if (devices.hasLostAudioDevice())
            audioOutputLost();

        return;
    }

    const auto now = nowMs();

    if (lostOutputTriedAt != 0 && now - lostOutputTriedAt < lookAgainMs)
        return;

    lostOutputTriedAt = juce::jmax ((juce::uint32) 1, now);
    reconnectLostOutput();
}

void DawComponent::audioOutputLost()
{
    auto& devices = engine.getDeviceManager();
    auto* device = devices.getCurrentAudioDevice();
    const auto name = device != nullptr ? device->getName() : audioDeviceName;

    devices.releaseLostAudioDevice();
    audioDeviceSig = currentAudioDevSig();
    audioDeviceName.clear();
    noteOutputLost (name);
}

void DawComponent::noteOutputLost (const juce::String& name)
{
    lostOutputName = name;
    outputLost = true;
    lostOutputTriedAt = nowMs();
    streamTime = -1;
    stallChecks = 0;

    // The play head stands where the sound stopped; a take keeps what reached the disk and
    // is checked as after any stop.
    if (edit != nullptr && (edit->getTransport().isPlaying() || edit->getTransport().isRecording()))
    {
        const bool wasRecording = edit->getTransport().isRecording();
        edit->getTransport().stop (false, false);

        if (wasRecording)
            afterRecordingStopped();
    }

    if (transportBar != nullptr)
        transportBar->showNotice (dawtransport::outputStoppedReadout());

    const auto text = dawtransport::outputStoppedNotice (lostOutputName);
    sayStatus (text);

    if (engineerPanel != nullptr)
        engineerPanel->append (text);

    repaint();
}

bool DawComponent::reconnectLostOutput()
{
    auto& devices = engine.getDeviceManager();

    if (! devices.reopenLostAudioDevice())
        return false;

    outputLost = false;
    lostOutputTriedAt = 0;
    reopenTries = 0;
    stallReported = false;
    audioDeviceSig = currentAudioDevSig();

    auto* device = devices.getCurrentAudioDevice();
    audioDeviceName = device != nullptr ? device->getName() : lostOutputName;

    if (edit != nullptr && edit->getNumRendersInProgress() <= 0)
        edit->getTransport().ensureContextAllocated (true);

    const auto text = juce::String::fromUTF8 ("audio output is back: ") + audioDeviceName
                    + (device != nullptr ? " @ " + juce::String (device->getCurrentSampleRate() / 1000.0, 1) + " kHz" : juce::String())
                    + juce::String::fromUTF8 (" \xe2\x80\x94 Quorvel reconnected; press Play to go on");
    sayStatus (text);

    if (transportBar != nullptr)
        transportBar->showNotice ({});

    if (engineerPanel != nullptr)
        engineerPanel->append (text);

    repaint();
    return true;
}
