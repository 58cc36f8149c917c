// The brain's readout of the song as the window takes it (the session fetches it and keeps it,
// daw/core/brain/ReadoutFetch.cpp, Readout.cpp), and the brain's observations for the engineer
// panel's observation card (read by the session: daw/core/brain/Observations.cpp).

#include "daw/core/brain/Observations.h"
#include "daw/core/brain/Readout.h"
#include "daw/window/DawComponent.h"

//==============================================================================
void DawComponent::fetchReadout()
{
    dawcore::readout::fetch (*session);
}

void DawComponent::takeObservations (const juce::var& observations)
{
    brainObservations = dawcore::observations::fromBrain (observations);

    // The card takes the new observations at once; the session timer rebuilds it while
    // the chat is empty.
    const auto* meter = masterMeterSnapshot();
    observationCard = computeObservations (meter != nullptr && meter->active, -1.0f);
}

//==============================================================================
void DawComponent::applyReadout (const juce::var& readout)
{
    if ((bool) readout.getProperty ("silent", false))
        return;

    dawcore::readout::apply (*session, readout);
    repaint();
}
