// Riding a channel's gain lane for a hand move of a fader (a mixer strip, a track head or a
// control surface): the session's ride (daw/core/GainRide.h) on the channel's chain, with the
// window's own holds (a held fader, a group drag), and the arrangement drawn again.
#include "daw/window/DawComponent.h"

#include "daw/core/GainRide.h"
#include "daw/timeline/ArrangeView.h"

void DawComponent::rideGain (const juce::String& name, float db)
{
    if (edit == nullptr)
        return;

    auto* chain = nodeForTrack (name);

    if (chain == nullptr)
        return;

    const bool heldOpen = ridingTracks.contains (name) || stripGroupDragActive;

    if (dawcore::gainride::ride (*edit, *chain, rideModeFor (name), db, heldOpen) && arrangeView != nullptr)
        arrangeView->repaint();
}
