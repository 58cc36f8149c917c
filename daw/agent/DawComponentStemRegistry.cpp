// The window's names for the stem registry: the register errand and the brain's answers are
// the session's (daw/core/brain/RegisterErrand.h, StemRegistry.h).

#include "daw/core/brain/StemRegistry.h"
#include "daw/window/DawComponent.h"

bool DawComponent::repointRegisteredClips (const juce::String& trackId, const juce::File& oldFile, const juce::String& wav)
{
    return dawcore::stems::repointRegisteredClips (*session, trackId, oldFile, wav);
}
