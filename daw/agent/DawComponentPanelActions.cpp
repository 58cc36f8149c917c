// What the engineer panel does on the project: "a/b" against the chains before the run,
// jumps to what a move touched, and the context tokens' resolution.

#include "daw/window/DawComponent.h"

#include "daw/devices/DeviceChainPlugin.h"

//==============================================================================
void DawComponent::compareWithBeforeRun (bool before)
{
    if (before)
    {
        if (liveChainCopies.empty())
            return;

        // A second press keeps the chains before the run as what the release brings back.
        chainsNow = snapshotLiveChains();
        restoreChains (liveChainCopies);
        sayStatus ("A (before the run)");
    }
    else
    {
        if (chainsNow.empty())
            return;

        restoreChains (std::exchange (chainsNow, {}));
        sayStatus ("B (now)");
    }

    repaint();
}

void DawComponent::restoreChains (const std::map<juce::String, juce::var>& chains)
{
    for (const auto& [trackId, chain] : chains)
        if (const auto node = trackedNodes.find (trackId); node != trackedNodes.end() && node->second != nullptr && chain.isObject())
            node->second->setChain (chain);
}

void DawComponent::jumpFromFeed (const juce::String& target, const juce::String& deviceType)
{
    if (target != "master" && ! target.startsWith ("bus:") && ! target.startsWith ("return:") && trackById (target) == nullptr)
    {
        setStatus ("can't jump: \"" + target + "\" is no longer in the project", false, false);
        return;
    }

    selectedTrackNames = juce::StringArray (target);
    selectionAnchor = target;
    applyFocus (target);
    openDeviceZoom (deviceType, 0, {});
}

EngineerPanel::TokenResolution DawComponent::resolveChatToken (const juce::String& kind, const juce::String& target)
{
    EngineerPanel::TokenResolution r;
    r.colour = juce::Colours::transparentBlack;

    if (kind == "track")
    {
        if (target != "master" && trackById (target) == nullptr)
        {
            r.ok = false;
            return r;
        }

        r.label = target;
        r.colour = target == "master" ? juce::Colours::transparentBlack : effectiveTrackColour (target);
        r.hint = "also work on the track \"" + target + "\"";
    }
    else if (kind == "device")
    {
        const int colon = target.lastIndexOfChar (':');
        const auto track = target.substring (0, juce::jmax (0, colon));
        const auto type = colon >= 0 ? target.substring (colon + 1) : juce::String();
        const auto node = trackedNodes.find (track);
        r.ok = false;

        if (node == trackedNodes.end() || node->second == nullptr)
            return r;

        const auto chain = node->second->getChainVar();

        if (auto* entries = chain["entries"].getArray())
        {
            for (const auto& entry : *entries)
            {
                if (entry["type"].toString() != type)
                    continue;

                r.ok = true;
                r.label = type + juce::String::fromUTF8 (" \xc2\xb7 ") + track;
                r.hint = "focus on the " + type + " device on \"" + track + "\"";
                break;
            }
        }
    }

    return r;
}
