/*
 * Passes the ending of rides, for one channel or all, to the window.
 */
#include "daw/session/DawAutomationHold.h"

#include "daw/window/DawComponent.h"

namespace dawsession
{
void rideEnd (DawComponent& window, const juce::String& channel)
{
    window.rideEnd (channel);
}

void endAllRides (DawComponent& window)
{
    window.endAllRides();
}
}
