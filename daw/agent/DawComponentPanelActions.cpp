// What the engineer panel does on the project: "a/b" against the chains before the run (the
// session's: daw/core/brain/TurnCompare.h), jumps to what a move touched, and the context
// tokens shown as the session resolves them (daw/core/ChatTokens.h).

#include "daw/window/DawComponent.h"

#include "daw/core/ChatTokens.h"
#include "daw/core/brain/TurnCompare.h"

//==============================================================================
void DawComponent::compareWithBeforeRun (bool before)
{
    if (dawcore::turncompare::press (*session, before).isNotEmpty())
        repaint();
}

void DawComponent::restoreChains (const std::map<juce::String, juce::var>& chains)
{
    dawcore::turncompare::setChains (*session, chains);
}

void DawComponent::jumpFromFeed (const juce::String& target, const juce::String& deviceType)
{
    if (const auto refusal = dawcore::chattokens::jumpRefusal (*session, target); refusal.isNotEmpty())
    {
        setStatus (refusal, false, false);
        return;
    }

    selectedTrackNames = juce::StringArray (target);
    selectionAnchor = target;
    applyFocus (target);
    openDeviceZoom (deviceType, 0, {});
}

EngineerPanel::TokenResolution DawComponent::resolveChatToken (const juce::String& kind, const juce::String& target)
{
    const auto found = dawcore::chattokens::resolve (*session, kind, target);
    EngineerPanel::TokenResolution r;
    r.ok = found.ok;
    r.label = found.label;
    r.hint = found.hint;
    r.colour = found.colourOf.isNotEmpty() ? effectiveTrackColour (found.colourOf) : juce::Colours::transparentBlack;
    return r;
}
