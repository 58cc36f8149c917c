// Riding a channel's gain lane for a hand move of a fader (a mixer strip, a track head or a
// control surface): the session's ride with its holds (daw/core/GainRide.h: a held fader, a
// group drag), and the arrangement drawn again.
#include "daw/window/DawComponent.h"

#include "daw/core/GainRide.h"
#include "daw/timeline/ArrangeView.h"

void DawComponent::rideGain (const juce::String& name, float db)
{
    if (dawcore::gainride::handMove (*session, name, db) && arrangeView != nullptr)
        arrangeView->repaint();
}
