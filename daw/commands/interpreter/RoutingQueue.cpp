// The window's way for an errand to wait while the brain is busy: queued behind the running
// agent action inside a turn (the routing commands and transpose), and the refusal it shares.
#include "daw/window/DawComponent.h"
#include "daw/commands/interpreter/Call.h"

juce::var DawComponent::queueRoutingJob (const juce::String& errand, const juce::var& args)
{
    {
        const juce::ScopedLock sl (routingLock);
        routingJobs.push_back ({ errand, args.isObject() ? args.clone() : juce::var (new juce::DynamicObject()) });
    }

    status (errand.replaceCharacter ('_', ' ') + " queued after this pass");
    return dawcmd::Call::queuedReply (dawcmd::Call::routingQueuedNote);
}

juce::var DawComponent::routingBusy (const juce::String& errand, const juce::var& args, bool agentTurn)
{
    if (! runThread.isThreadRunning())
        return {};

    if (! agentTurn)
        return dawcmd::Call::fail (juce::String::fromUTF8 (dawcmd::Call::routingBusyText));

    // A new return or bus inside a turn is made at once, beside the turn, when the brain
    // can be reached so; otherwise it waits for the turn's end.
    if (routesBesideTheTurn (errand))
        if (auto answer = routeBesideTheTurn (errand, args); ! answer.isVoid())
            return answer;

    return queueRoutingJob (errand, args);
}

bool DawComponent::startRouting (const juce::String& errand, const dawcore::RoutingRequest& request)
{
    pendingRouting = request;
    startAction (errand);
    return true;
}
