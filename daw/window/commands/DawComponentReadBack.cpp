// What the brain entry adds around each command of the assistant so that the user can
// follow it: its tool line in the engineer feed and the glow on what it touched (the value
// read back and the line's fold are the core's: daw/core/brain/ReadBack.cpp).
#include "daw/commands/checks/AgentGuards.h"
#include "daw/agent/AgentGlow.h"
#include "daw/core/ClipOps.h"
#include "daw/core/brain/ReadBack.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"

// Gives the value the core reads back from the session for this command, in the form the tool line
// can show.
juce::String DawComponent::readCommandValue (const juce::String& key, const juce::var& args) const
{
    return dawcore::readback::commandValue (*session, key, args);
}

// The core's fold is copied field by field into the window's own ToolFold, so the order here has
// to match that type's members.
DawComponent::ToolFold DawComponent::toolFoldFor (const juce::String& key, const juce::var& args, const juce::String& target)
{
    const auto fold = dawcore::readback::toolFoldFor (key, args, target);
    return { fold.key, fold.head, fold.unit, fold.item };
}

// Runs after the command, with the Before that glowBefore took ahead of it.
void DawComponent::glowForAgentCommand (const juce::String& key, const juce::var& args, const juce::var& reply,
                                        const agentglow::Before& before)
{
    // An object fails only when its ok is there and false, since a missing ok counts as true.
    // Among other replies, void or a true value passes and a plain false fails.
    const bool failed = reply.isObject() ? ! (bool) reply.getProperty ("ok", true) : ! (reply.isVoid() || (bool) reply);

    if (failed || (bool) reply.getProperty ("queued", false))
        return;

    for (const auto& glowKey : agentglow::keysForCommand (key, args))
        agentglow::touch (glowKey, this);

    if (arrangeView == nullptr)
        return;

    // The clip is found by the id noted beforehand, because its index may name another clip by
    // now. One the command removed is no longer in the arrangement and gets no glow.
    if (before.clipId.isNotEmpty() && key != "clip.duplicate" && key != "clip.copy" && arrangeView->hasClipWithId (before.clipId))
        agentglow::touch ("clip:" + before.clipId, this);

    // New clips are the ids present now that were not in the list taken before the command.
    const auto made = agentglow::clipsMade (before.clipIds, arrangeView->allClipIds());

    // Above the limit none of the new clips glow, rather than the first few.
    if (made.size() <= agentglow::maxNewClipsToGlow)
        for (const auto& id : made)
            agentglow::touch ("clip:" + id, this);
}

// Has to be called before the command runs. Without an arrangement the result stays empty, which
// glowForAgentCommand never reads in that case.
agentglow::Before DawComponent::glowBefore (const juce::String& key, const juce::var& args) const
{
    agentglow::Before before;

    if (arrangeView == nullptr)
        return before;

    auto track = args.getProperty ("track", {}).toString();

    // Some commands name their track as stem, so that is the second place to look.
    if (track.isEmpty())
        track = args.getProperty ("stem", {}).toString();

    const auto area = key.upToFirstOccurrenceOf (".", false, false);
    const bool clipArea = area == "clip" || area == "midi" || area == "take" || area == "comp";

    // The index passes through double, so 2 and 2.0 both find clip 2. Without a clip argument no
    // id is noted.
    if (track.isNotEmpty() && clipArea && args.hasProperty ("clip"))
        if (auto* clip = dawcore::ClipOps (*edit).clip (track, (int) (double) args.getProperty ("clip", -1)))
            before.clipId = clip->itemID.toString();

    before.clipIds = arrangeView->allClipIds();
    return before;
}

// Returns the panel's number for the call, or 0 without a panel; the command is counted in both
// cases.
int DawComponent::toolCallFor (const juce::String& key, const juce::var& args, const juce::String& before,
                               const juce::String& verbIfNone, const juce::String& targetIfNone)
{
    juce::String verb, target;
    juce::StringArray detail;
    describeCommand (key, args, verb, target, detail);

    if (verb.isEmpty())
        verb = verbIfNone;

    // Filled in before the fold is made below, which takes the final target.
    if (target.isEmpty())
        target = targetIfNone;

    const int call = engineerPanel != nullptr
                         ? engineerPanel->toolCall (key, verb, target, before, {}, detail, toolFoldFor (key, args, target))
                         : 0;
    ++commandsRun;
    return call;
}
