// The window's ends of fader rides (the session's, daw/core/ChainNodes.h: the window keeps
// where playback last stopped) and the key hint of the mode toggles.
#include "daw/core/ChainNodes.h"
#include "daw/window/DawComponent.h"

juce::String DawComponent::modeKeyHint (int commandId, const juce::String& tail) const
{
    const auto chord = chordFor (commandId);
    return chord.isEmpty() ? juce::String() : " - " + chord + tail;
}

void DawComponent::rideEnd (const juce::String& channel)
{
    dawcore::chainnodes::endRide (*session, channel, lastPlayPositionSeconds);
}

void DawComponent::endAllRides()
{
    dawcore::chainnodes::endAllRides (*session, lastPlayPositionSeconds);
}
