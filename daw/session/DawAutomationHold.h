#pragma once

#include <juce_core/juce_core.h>

class DawComponent;

/** The window's hold on automation as a whole: the rides that end when automation is
    disarmed, and the parameters held by hand that go back to their lanes. Message thread. */
namespace dawsession
{
    /** Ends the rides running on the channel's chain at the transport's position. */
    void rideEnd (DawComponent&, const juce::String& channel);
    /** Ends the rides of every registered chain. */
    void endAllRides (DawComponent&);
    /** Hands every overridden target of every registered chain back to its lane. */
    void clearAllOverrides (DawComponent&);
    /** The number of targets held by hand over every registered chain (each chain once,
        stale entries pruned first). */
    int countAllOverrides (DawComponent&);
}
