// The engine facts the brain plans with, as the window reports them: the session compares
// them with the brain's copy (daw/core/brain/EngineFacts.cpp).

#include "daw/core/brain/EngineFacts.h"
#include "daw/window/DawComponent.h"

//==============================================================================
int DawComponent::noteEngineFacts()
{
    return dawcore::enginefacts::report (*session);
}

DawComponent::EngineFacts DawComponent::engineFactsOf (tracktion::engine::AudioTrack& track) const
{
    return dawcore::enginefacts::factsOf (track);
}

juce::String DawComponent::outputAsBrainStores (const juce::String& target)
{
    return dawcore::enginefacts::outputAsBrainStores (target);
}
