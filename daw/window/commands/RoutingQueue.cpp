// The window's part of a routing errand asked for while the brain is busy: the session makes a
// new return or bus beside the running turn, queues the rest behind the turn or refuses it
// (daw/core/brain/RoutingErrands.h, RoutingBeside.h).
#include "daw/window/DawComponent.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/brain/RoutingErrands.h"

juce::var DawComponent::queueRoutingJob (const juce::String& errand, const juce::var& args)
{
    return dawcore::routingerrands::queueJob (*session, errand, args);
}

bool DawComponent::startRouting (const juce::String& errand, const dawcore::RoutingRequest& request)
{
    dawcore::routingerrands::start (*session, errand, request);
    return true;
}
