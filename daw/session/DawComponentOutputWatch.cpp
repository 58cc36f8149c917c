// The session timer's watch on the audio output going away under the window: the watch is
// the session's (daw/core/project/AudioWatch.cpp); the window shows what it finds (the
// status line, the transport's readout and the engineer's feed) through its host.
#include "daw/window/DawComponent.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/core/project/AudioWatch.h"
#include "daw/transport/TransportBar.h"

void DawComponent::watchAudioOutput()
{
    dawcore::audiowatch::watchOutput (*session, nowMs());
}

void DawComponent::audioOutputLost()
{
    dawcore::audiowatch::outputLost (*session, nowMs());
}

void DawComponent::noteOutputLost (const juce::String& name)
{
    dawcore::audiowatch::noteOutputLost (*session, name, nowMs());
}

bool DawComponent::reconnectLostOutput()
{
    return dawcore::audiowatch::reconnect (*session);
}

//==============================================================================
// What the window shows of the watch (dawcore::SessionHost).
bool DawComponent::audioWatchHeld() const
{
    return devicesClosedForBackground || backgrounded;
}

juce::String DawComponent::audioDeviceShown() const
{
    return audioDeviceName;
}

void DawComponent::audioDeviceTaken (const juce::String& name)
{
    audioDeviceSig = currentAudioDevSig();
    audioDeviceName = name;
}

void DawComponent::audioInputsClosed()
{
    inputsOpened = false;
}

void DawComponent::outputNotice (const juce::String& readout)
{
    if (transportBar != nullptr)
        transportBar->showNotice (readout);
}

void DawComponent::audioWatchSaid (const juce::String& text)
{
    sayStatus (text);

    if (engineerPanel != nullptr)
        engineerPanel->append (text);

    repaint();
}
