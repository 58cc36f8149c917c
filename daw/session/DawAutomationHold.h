#pragma once

#include <juce_core/juce_core.h>

class DawComponent;

/** The window's hold on automation as a whole: the rides that end when automation is
    disarmed. Message thread. */
namespace dawsession
{
    /** DawComponent::rideEnd: ends the channel's running fader ride. */
    void rideEnd (DawComponent&, const juce::String& channel);
    /** DawComponent::endAllRides: ends the fader ride of every registered chain. */
    void endAllRides (DawComponent&);
}
