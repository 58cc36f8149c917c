// A new return or bus asked for inside the assistant's turn is planned at once on the
// session's link beside the turn (daw/core/brain/RoutingBeside.h); the window keeps the names.

#include "daw/core/brain/RoutingBeside.h"
#include "daw/window/DawComponent.h"

bool DawComponent::routesBesideTheTurn (const juce::String& errand) const
{
    return dawcore::routingbeside::routes (*session, errand);
}

bool DawComponent::besideLinkReady()
{
    return dawcore::routingbeside::linkReady (*session);
}

juce::var DawComponent::routeBesideTheTurn (const juce::String& errand, const juce::var& args)
{
    return dawcore::routingbeside::route (*session, errand, args);
}
