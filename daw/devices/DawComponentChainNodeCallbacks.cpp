// The callbacks every channel's chain node reports through when its chain changes without the
// chain view: an undo or redo that rebuilt it, a command that set it, or its fader moved through
// the engine's parameter (a MIDI controller, a surface). Each finds the node's channel in the
// window's node map when it fires, so a renamed channel reports under its new id and a node
// whose channel left the map reports nothing.
#include "daw/window/DawComponent.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/ChainCoedits.h"

namespace te = tracktion::engine;

namespace
{
    /** The first channel id (in key order) the window maps to the node; empty when none. */
    juce::String chainNodeChannelOf (const DawComponent& window, const te::DeviceChainPlugin* node)
    {
        for (const auto& [id, mapped] : window.trackedNodes)
            if (mapped == node)
                return id;

        return {};
    }
}

void DawComponent::installChainHooks (const juce::String& wiredAs, te::DeviceChainPlugin& chain)
{
    juce::ignoreUnused (wiredAs);
    juce::WeakReference<DawComponent> weak (this);
    auto* node = &chain;   // the hooks live on the plug-in, so they never outlive it

    auto reportParam = [weak, node] (const juce::String& type, int occurrence, const juce::String& key, double value)
    {
        auto* w = weak.get();
        const auto channel = w != nullptr ? chainNodeChannelOf (*w, node) : juce::String();

        if (channel.isEmpty())
            return;

        if (const auto coedit = dawsession::chainParamCoedit (channel, type, occurrence, key, value, node->isStemWidthOn());
            coedit.isNotEmpty())
            w->queueCoedit (coedit, true);
    };

    auto reportStructure = [weak, node] (const te::ChainStructureDiff& diff)
    {
        auto* w = weak.get();
        const auto channel = w != nullptr ? chainNodeChannelOf (*w, node) : juce::String();

        if (channel.isEmpty())
            return;

        for (const auto& coedit : dawsession::chainStructureCoedits (channel, diff, node->getStemWidthSet()))
            w->queueCoedit (coedit, true);
    };

    auto reportLevel = [weak, node] (float db)
    {
        auto* w = weak.get();
        const auto channel = w != nullptr ? chainNodeChannelOf (*w, node) : juce::String();

        if (channel.isNotEmpty())
            w->queueCoedit (dawsession::chainLevelCoedit (channel, db), true);
    };

    // What commands change...
    chain.onParameterChange = reportParam;
    chain.onChainStructure = reportStructure;
    chain.onLevelChange = reportLevel;
    // ...the fader level set through its engine parameter...
    chain.onScalarGainChange = reportLevel;
    // ...and what an undo or redo of a chain step brings back, reported the same way.
    chain.onUndoParamChange = reportParam;
    chain.onUndoStructureChange = reportStructure;
}
