// The window's way into the frame every command runs in (Session::runFrame): its test hooks,
// then the session's frame with the window as its host, and what the window adds to it.
#include "daw/window/DawComponent.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/timeline/ArrangeView.h"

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

    // The session's frame, with the window as its host.
    return session->runFrame (commandId, args);
}

juce::String DawComponent::commandGateRefusal (int commandId, const juce::var& args, const dawcmd::Spec* row)
{
    return session->frameGateRefusal (commandId, args, row);
}

dawcore::SessionHost::FrameChoices DawComponent::commandFrame() const
{
    FrameChoices choices;
    choices.userAtControls = true;
    choices.takeHoldsPlayhead = true;
    return choices;
}

juce::String DawComponent::frozenSelectionRefusal (const juce::String& key)
{
    return frozenContentRefusal (key, {});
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
