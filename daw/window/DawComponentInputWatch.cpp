// What the window does when its devices change: it hears the device manager and hands the
// change to the session (Session::audioDevicesChanged: the device's signature, the take a
// change discarded, the status line that names a new device), the Engineer's feed shows the
// session's notes of the device, and the MIDI arm follows the focus once a MIDI input appears.
#include "daw/window/DawComponent.h"

#include "daw/core/AudioWatch.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/core/RecordingOps.h"
#include "daw/timeline/ArrangeView.h"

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
    // What a change of the devices means for the session (its take, its output, its status
    // line) is the session's; the window hears the device manager for it.
    session->audioDevicesChanged();
}

void DawComponent::audioFeedNote (const juce::String& text)
{
    if (engineerPanel != nullptr)
        engineerPanel->append (text);
}

void DawComponent::reportAudioDeviceDead()
{
    session->audioDeviceDead();
}

void DawComponent::openChannelsOfNamedInput()
{
    session->openNamedInputChannels();
}
