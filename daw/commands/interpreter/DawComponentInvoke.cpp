// The frame every command runs in: lookup, breadcrumb, scratch folder, edit follow, the
// generic argument checks and the gates, then the command's case, then the scope record.
#include "daw/window/DawComponent.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/CommandFrame.h"
#include "daw/core/project/KeepChanged.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/session/DawTurnState.h"

namespace dawcomponent_invoke_detail
{
    /** What a freeze refusal says the command would have changed. */
    juce::String frozenWhat()
    {
        return "an edit of its clips or devices";
    }
}

//==============================================================================
juce::var DawComponent::invokeCommand (int commandId, const juce::var& args)
{
    // Whatever a command changes, the session's ticks follow it at their full rate.
    wakeSession();

    if (onCommandSeen != nullptr)
        onCommandSeen (dawcmd::keyForId (commandId), args);

    if (onCommandAnswer != nullptr)
        if (auto answer = onCommandAnswer (dawcmd::keyForId (commandId), args))
            return *answer;

    // 1-4: the row, the breadcrumb, the scratch folder, looks-only.
    const auto* row = dawcmd::specForId (commandId);
    const auto* facts = dawcore::commandframe::leaveBreadcrumb (row);

    const bool looksOnly = facts == nullptr || facts->looksOnly;
    dawcore::commandframe::becomeProjectFor (*session, row);

    // 5: follow the edit (a change right after its opening keeps it marked), then the scope
    // record.
    const dawcore::keepchanged::CommandWatch watch (*session, looksOnly);

    if (auto refusal = commandGateRefusal (commandId, args, row); refusal.isNotEmpty())
        return dawcmd::failReply (refusal);

    // 14: dispatch.
    if (auto refusal = dawcore::commandframe::unknownIdRefusal (commandId, row); refusal.isNotEmpty())
        return dawcmd::failReply (refusal);

    // A view command is the window's own view operation.
    if (facts->viewOperation)
        return viewCommand (commandId, args);

    // Every other command is the session's case, with the window as its host.
    auto sessionCase = dawcmd::sessionCaseFor (commandId);

    if (sessionCase == nullptr)
        return dawcmd::failReply (dawcmd::keyForId (commandId) + " is not available yet");

    dawcmd::Call call (*session, *this, commandId, args, row, session->turns().isActive());
    return sessionCase (call);
}

juce::String DawComponent::commandGateRefusal (int commandId, const juce::var& args, const dawcmd::Spec* row)
{
    dawcore::commandframe::Gates gates;
    gates.renderLabel = session->renderLabel();
    gates.frozenUnnamed = [this, &args] (const juce::String& key) { return frozenContentRefusal (key, args); };
    gates.say = [this] (const juce::String& text) { sayRefusal (text); };
    return dawcore::commandframe::gateRefusal (*session, commandId, args, row, gates);
}

juce::String DawComponent::frozenContentRefusal (const juce::String& key, const juce::var& args)
{
    // The frame asks this only of a command that names no track: the selection decides. A
    // clip command asks the arrangement's clip selection, then the focused track when nothing
    // is selected there; pads and racks go by the focused track.
    juce::ignoreUnused (args);

    if (key.startsWith ("clip.") && arrangeView != nullptr)
    {
        if (auto refusal = arrangeView->frozenRefusalInSelection ("an edit of its clips"); refusal.isNotEmpty())
            return refusal;

        if (! arrangeView->hasClipOrTimeSelection() && focusedNode.isNotEmpty())
            return frozenRefusalFor (focusedNode, dawcomponent_invoke_detail::frozenWhat());
    }
    else if (focusedNode.isNotEmpty() && (key.startsWith ("pad.") || key.startsWith ("drum_rack.") || key.startsWith ("rack.")))
    {
        return frozenRefusalFor (focusedNode, dawcomponent_invoke_detail::frozenWhat());
    }

    return {};
}

juce::String DawComponent::sayRefusal (const juce::String& text)
{
    sayStatus (text);
    repaint();
    return text;
}

juce::var DawComponent::invokeChecked (int commandId, const juce::var& args)
{
    auto reply = invokeCommand (commandId, args);

    if (auto* object = reply.getDynamicObject(); object != nullptr && ! (bool) object->getProperty ("ok"))
    {
        const auto error = object->getProperty ("error");
        setStatus (error.isVoid() ? juce::String ("that didn't apply") : error.toString(), false, false);
    }

    return reply;
}
