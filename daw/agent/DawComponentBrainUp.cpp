// The window's side of bringing the brain up: what it shows of the link (the session's brain
// link, daw/core/brain/BrainLink.h, does the work and greets the brain).
#include "daw/window/DawComponent.h"

#include "daw/core/brain/HousekeepingErrands.h"

juce::StringPairArray DawComponent::brainEnvironment()
{
    return dawcore::BrainLink::environment (cloudEndpointSetting);
}

bool DawComponent::ensureBrain()
{
    return session->brain().ensure();
}

void DawComponent::sayBrainNotices (const juce::var& notices)
{
    session->brain().sayNotices (notices);
}

void DawComponent::setApiKeyNote (const juce::String& note)
{
    dawcore::housekeeping::noteApiKey (*session, note);
}

void DawComponent::postBrainFailure (const juce::String& error)
{
    session->brain().postFailure (error);
}
