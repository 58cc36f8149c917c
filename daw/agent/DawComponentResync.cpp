// Catching up between the window and the brain: the session does it
// (daw/core/brain/BrainResync.h); the window keeps the names its other code calls.

#include "daw/core/brain/BrainResync.h"
#include "daw/window/DawComponent.h"

void DawComponent::resyncStripStateToBrain (const juce::String& stem, bool withChain, bool reset)
{
    dawcore::brainsync::stripToBrain (*session, stem, withChain, reset);
}

juce::var DawComponent::liveStripVar (const juce::String& stem)
{
    return dawcore::brainsync::liveStrip (*session, stem);
}

void DawComponent::replayLaneDevicesToBrain (const juce::String& stem)
{
    dawcore::brainsync::replayLaneDevices (*session, stem);
}

void DawComponent::resyncChainsFromBrain()
{
    dawcore::brainsync::chainsFromBrain (*session);
}
