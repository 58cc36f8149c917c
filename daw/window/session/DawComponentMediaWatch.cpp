// The session timer's watchers of the media a session plays: the look at the audio files that
// can no longer be read and at the plug-ins that lost their own files is the session's
// (daw/core/SessionMediaWatch.cpp, daw/core/PluginFilesWatch.cpp); the samplers' look at their
// missing samples is the session's (watchMissingSamples). The watch of the audio device is the
// session's too (daw/core/SessionAudioWatch.cpp).
#include "daw/window/DawComponent.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/devices/DeviceManager.h"
#include "engine/io/OutsideText.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/playback/TransportControl.h"

#include <cstring>

namespace te = tracktion::engine;

//==============================================================================
void DawComponent::showWatchNotice (const juce::String& text)
{
    sayStatus (text);

    if (engineerPanel != nullptr)
        engineerPanel->midTurnStatus (text);

    repaint();
}

void DawComponent::watchLostAudio()
{
    session->watchLostAudio();
}

//==============================================================================
void DawComponent::watchMissingSamples()
{
    session->watchMissingSamples (foregroundProcess != nullptr ? foregroundProcess() : juce::Process::isForegroundProcess());
}
