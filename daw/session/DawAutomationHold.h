#pragma once

#include <juce_core/juce_core.h>

class DawComponent;

/** The window's hold on automation as a whole: the rides that end when automation is
    disarmed, and the parameters held by hand that go back to their lanes. Message thread. */
namespace dawsession
{
    /** DawComponent::rideEnd: ends the channel's running fader ride. */
    void rideEnd (DawComponent&, const juce::String& channel);
    /** DawComponent::endAllRides: ends the fader ride of every registered chain. */
    void endAllRides (DawComponent&);
    /** Hands every overridden target of every registered chain back to its lane. */
    void clearAllOverrides (DawComponent&);
    /** The number of targets held by hand over every registered chain (each chain once,
        stale entries pruned first). */
    int countAllOverrides (DawComponent&);
}
