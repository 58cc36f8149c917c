// What the window does when its devices change: the audio device's signature and the
// status line that names a new device, the MIDI arm that follows the focus once a MIDI
// input appears, and the session timer's step for the typing keys and the MIDI-in lamp.
#include "daw/window/DawComponent.h"

#include "daw/core/AudioWatch.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/core/RecordingOps.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/transport/TransportBar.h"
#include "daw/transport/NoOutputNotice.h"
#include "daw/window/KeyMappings.h"
#include "daw/window/WindowTexts.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/playback/TransportControl.h"

#include <sstream>

juce::String DawComponent::currentAudioDevSig() const
{
    return dawcore::audiowatch::deviceSignature (const_cast<tracktion::engine::Engine&> (engine));
}

void DawComponent::midiArmFollowsInputs()
{
    // Behind another window the inputs are the front window's.
    if (backgrounded)
        return;

    if (dawcore::recordingops::followInputs (*session, focusedNode) && arrangeView != nullptr)
        arrangeView->repaint();
}

void DawComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Behind another window, or while the device is being opened for the front again.
    if (backgrounded || devicesClosedForBackground)
        return;

    // A device its server closed under it (it still names itself, with no rate): the output
    // watch takes it from here.
    if (engine.getDeviceManager().hasLostAudioDevice())
    {
        if (! outputLost)
            audioOutputLost();

        return;
    }

    openChannelsOfNamedInput();

    const auto sig = currentAudioDevSig();

    if (sig == audioDeviceSig)
        return;

    const auto previous = audioDeviceSig;
    audioDeviceSig = sig;

    // The engine restarts its graph on any device change: a take running through it is gone.
    bool discarded = false;

    if (takeSeenRunning && edit != nullptr && ! edit->getTransport().isRecording())
    {
        if (engineerPanel != nullptr)
            engineerPanel->append (juce::String::fromUTF8 (
                "\xe2\x9a\xa0 the audio device changed mid-take \xe2\x80\x94 the recording in progress was DISCARDED "
                "(the engine restarts its graph on any device change). Re-record when the device settles."));

        discarded = true;
    }

    auto* device = engine.getDeviceManager().getCurrentAudioDevice();

    if (sig.isNotEmpty() && device != nullptr)
    {
        audioDeviceName = device->getName();
        dawtransport::clearNoOutputNoticeOnceOpen (*this);

        // A device opened meanwhile (picked in the preferences) ends the look for a lost one.
        if (outputLost && device->isOpen())
        {
            outputLost = false;

            if (transportBar != nullptr)
                transportBar->showNotice ({});
        }

        if (! discarded)
            setStatus (juce::String::fromUTF8 ("audio \xe2\x86\x92 ") + audioDeviceName + " @ "
                       + juce::String (device->getCurrentSampleRate() / 1000.0, 1) + " kHz"
                       + (previous.isEmpty() ? juce::String::fromUTF8 (" \xe2\x80\x94 sound is back") : juce::String()));
    }
    else if (sig.isEmpty())
    {
        audioDeviceName.clear();
        reportAudioDeviceDead();
    }
}

void DawComponent::reportAudioDeviceDead()
{
    const auto preferences = windowtexts::preferences();
    setStatus (juce::String::fromUTF8 ("\xe2\x9a\xa0 no audio output \xe2\x80\x94 playback is silent; pick a device in ") + preferences);

    if (engineerPanel != nullptr)
        engineerPanel->append (juce::String::fromUTF8 ("\xe2\x9a\xa0 the audio output device stopped \xe2\x80\x94 sound is off "
                                                       "until you pick a device in ")
                               + preferences + juce::String::fromUTF8 (" \xe2\x96\xb8 Audio"));
}

void DawComponent::openChannelsOfNamedInput()
{
    if (edit != nullptr && edit->getTransport().isRecording())
        return;

    auto& manager = engine.getDeviceManager().deviceManager;
    auto setup = manager.getAudioDeviceSetup();

    if (setup.inputDeviceName.isEmpty() || ! setup.inputChannels.isZero() || manager.getCurrentAudioDevice() == nullptr)
        return;

    setup.inputChannels.setRange (0, 64, true);
    setup.useDefaultInputChannels = false;
    const auto error = manager.setAudioDeviceSetup (setup, false);

    if (error.isNotEmpty())
        setStatus (juce::String::fromUTF8 ("\xe2\x9a\xa0 the audio input (") + setup.inputDeviceName
                   + ") could not be opened: " + error);
}
