// The routing commands' way to the brain while it is busy: queued behind the running agent
// action inside a turn, refused outside one; and the refusals they share.
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/core/HostedPlugins.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"

const char* const DawComponent::CommandCall::routingQueuedNote
    = "queued behind the running agent action and applied when it ends; the next edit snapshot shows the result, not this reply";

juce::var DawComponent::CommandCall::queueRoutingJob (const juce::String& errand) const
{
    {
        const juce::ScopedLock sl (window.routingLock);
        window.routingJobs.push_back ({ errand, args.isObject() ? args.clone() : juce::var (new juce::DynamicObject()) });
    }

    host.status (errand.replaceCharacter ('_', ' ') + " queued after this pass");
    return queuedReply (routingQueuedNote);
}

juce::var DawComponent::CommandCall::routeOrRefuseBusy (const juce::String& errand) const
{
    if (! window.runThread.isThreadRunning())
        return {};

    return agentTurn ? queueRoutingJob (errand) : fail (juce::String::fromUTF8 (routingBusyText));
}

juce::var DawComponent::CommandCall::noReturnRefusal (const juce::String& returnId) const
{
    return fail (key + ": no return '" + returnId + "' (send_returns lists the return ids)");
}

juce::String DawComponent::CommandCall::deviceRoomRefusal (tracktion::engine::AudioTrack& track)
{
    return dawcore::hostedplugins::deviceRoomRefusal (track);
}
