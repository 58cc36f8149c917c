#include "daw/window/DawComponent.h"

#include "daw/remote/McpToolResult.h"
#include "daw/remote/RemoteAnswers.h"

namespace remote_tool_calls_detail
{
    /** The mix keys whose presence makes an "mcp_done" event a mix result to apply. */
    bool carriesMix (const juce::var& event)
    {
        for (auto* key : { "chains", "coedits_unmirrored", "coedit_refused", "coedit_refusals" })
            if (event.hasProperty (key))
                return true;

        return false;
    }
}

void DawComponent::runRemoteTool()
{
    std::shared_ptr<RemoteCall> call;
    {
        const juce::ScopedLock sl (remoteCallLock);
        call.swap (pendingRemoteCall);
    }

    if (call == nullptr)
        return;

    // The app's name rides in the arguments as far as here; the brain gets them without it.
    const auto args = dawremote::startCall (call->args);

    // Every way out sets a result and signals: the MCP worker never waits for a dropped call.
    auto finish = [&call] (const juce::var& result)
    {
        call->result = result;
        call->done.signal();
    };

    if (! ensureBrain())
    {
        finish (mcpbridge::toolResult ("Quorvel's engine did not start: " + brain.lastError, true));
        return;
    }

    if (call->name == "__list__")
    {
        const auto reply = brain.request ("mcp_tools", juce::var (new juce::DynamicObject()), remoteToolListMs);
        finish (reply.isObject() ? reply.getProperty ("tools", {}) : juce::var());
        return;
    }

    auto* params = new juce::DynamicObject();
    params->setProperty ("name", call->name);
    params->setProperty ("args", args.isObject() ? args : juce::var (new juce::DynamicObject()));

    remoteToolRunning = true;
    const auto ack = brain.requestTurn ("mcp_tool", juce::var (params), BrainClient::turnAckMs);

    if (! ack.isObject())
    {
        remoteToolRunning = false;
        finish (mcpbridge::toolResult ("Quorvel refused the call: " + brain.lastError, true));
        return;
    }

    const int runId = ack.getProperty ("run_id", -1);
    const auto end = brain.waitForEvent ({ "mcp_done", "run_failed" }, remoteToolIdleMs, runId);

    waitForUserHand();
    remoteToolRunning = false;

    juce::Component::SafePointer<DawComponent> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (auto* w = safe.getComponent())
            w->closeAgentTurn();
    });

    const auto label = juce::String::fromUTF8 ("Remote \xe2\x96\xb8 ") + call->name;

    if (end.isObject() && end.getProperty ("event", {}).toString() != "run_failed")
    {
        const bool refused = (bool) end.getProperty ("error", false);
        const bool applyMix = remote_tool_calls_detail::carriesMix (end);

        // The engineer panel shows the label (unless a "daw_command") and the moves once it exists.
        if (applyMix)
            applyChainsAndReadout (end, "applied", false, false, 0, label);

        finish (mcpbridge::toolResult (end.getProperty ("text", "").toString(), refused));
        return;
    }

    const auto reason = end.isObject() ? end.getProperty ("error", "").toString() : brain.lastError;
    setStatus (label + " - " + reason, false, true);
    resyncChainsFromBrain();
    finish (mcpbridge::toolResult (reason.isNotEmpty() ? reason : juce::String ("the tool failed"), true));
}
