// The window's part of a routing errand asked for while the brain is busy: a new return or bus
// made beside the running turn; the session queues the rest behind the turn or refuses it
// (daw/core/brain/RoutingErrands.h).
#include "daw/window/DawComponent.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/brain/RoutingErrands.h"

juce::var DawComponent::queueRoutingJob (const juce::String& errand, const juce::var& args)
{
    return dawcore::routingerrands::queueJob (*session, errand, args);
}

juce::var DawComponent::routingBusy (const juce::String& errand, const juce::var& args, bool agentTurn)
{
    // A new return or bus inside a turn is made at once, beside the turn, when the brain
    // can be reached so; otherwise the session queues it for the turn's end (or refuses it
    // outside a turn).
    if (! runThread.isThreadRunning() || ! agentTurn || ! routesBesideTheTurn (errand))
        return {};

    return routeBesideTheTurn (errand, args);
}

bool DawComponent::startRouting (const juce::String& errand, const dawcore::RoutingRequest& request)
{
    pendingRouting = request;
    startAction (errand);
    return true;
}
