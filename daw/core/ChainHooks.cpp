// The co-edit hooks of the session's chain nodes, and the lookup that wires a node the first
// time it is asked for.
#include "daw/core/ChainHooks.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/Session.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/ChainCoedits.h"

namespace te = tracktion::engine;

namespace dawcore::chainhooks
{
juce::String channelOf (Session& session, const te::DeviceChainPlugin* node)
{
    for (const auto& [id, mapped] : session.mixResults().chainNodes)
        if (mapped == node)
            return id;

    return {};
}

te::DeviceChainPlugin* wiredNode (Session& session, const juce::String& id)
{
    auto& nodes = session.mixResults().chainNodes;
    const auto found = nodes.find (id);

    if (found == nodes.end() || found->second == nullptr)
        return nullptr;

    auto* chain = found->second;

    // Rack chains report nothing of their own; a wired chain is wired once.
    if (chain->isWired() || id.startsWith ("rack:"))
        return chain;

    install (session, *chain);
    return chain;
}

void install (Session& session, te::DeviceChainPlugin& chain)
{
    juce::WeakReference<Session> weak (&session);
    auto* node = &chain;   // the hooks live on the plug-in, so they never outlive it

    auto reportParam = [weak, node] (const juce::String& type, int occurrence, const juce::String& key, double value)
    {
        auto* s = weak.get();
        const auto channel = s != nullptr ? channelOf (*s, node) : juce::String();

        if (channel.isEmpty())
            return;

        if (const auto coedit = dawsession::chainParamCoedit (channel, type, occurrence, key, value, node->isStemWidthOn());
            coedit.isNotEmpty())
            coedits::user (*s, coedit);
    };

    auto reportStructure = [weak, node] (const te::ChainStructureDiff& diff)
    {
        auto* s = weak.get();
        const auto channel = s != nullptr ? channelOf (*s, node) : juce::String();

        if (channel.isEmpty())
            return;

        for (const auto& coedit : dawsession::chainStructureCoedits (channel, diff, node->getStemWidthSet()))
            coedits::user (*s, coedit);
    };

    auto reportLevel = [weak, node] (float db)
    {
        auto* s = weak.get();
        const auto channel = s != nullptr ? channelOf (*s, node) : juce::String();

        if (channel.isNotEmpty())
            coedits::user (*s, dawsession::chainLevelCoedit (channel, db));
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
}
