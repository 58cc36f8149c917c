/*
 * Walks the tracked nodes, looks up a chain description under each node's key and sets it on the
 * node. On the way, a unity "width" entry that the node holds and the new chain lacks is carried
 * over.
 */
#include "daw/session/DawChainApply.h"

#include "daw/devices/DeviceChainPlugin.h"

namespace chain_apply_detail
{
    // The first match wins. A void result means no such entry, or no "entries" array at all.
    juce::var firstOfType (const juce::var& chain, const juce::String& type)
    {
        if (auto* entries = chain["entries"].getArray())
            for (const auto& entry : *entries)
                if (entry["type"].toString() == type)
                    return entry;

        return {};
    }
}

namespace dawsession
{
    juce::var keepUnityWidthBox (tracktion::engine::DeviceChainPlugin& node, const juce::var& chain)
    {
        using namespace chain_apply_detail;

        if (! firstOfType (chain, "width").isVoid() || chain.getDynamicObject() == nullptr)
            return chain;

        const auto w = firstOfType (node.getChainVar(), "width");

        if (w.getDynamicObject() == nullptr)
            return chain;

        // The entry's own "width" comes first, then the one in its "params", then 1.0. An entry
        // that states no width therefore counts as unity and is kept, while one at 1.2 is dropped.
        const auto width = w.getProperty ("width", w["params"].getProperty ("width", 1.0));

        if (std::abs ((double) width - 1.0) > 0.000001)
            return chain;

        // A var shares its object with its copies, so appending without the clone would change the
        // caller's chain.
        auto kept = chain.clone();
        auto entries = kept["entries"];

        if (! entries.isArray())
        {
            entries = juce::var (juce::Array<juce::var>());
            // The property and the local var share one array, so the entry added below reaches the
            // kept chain.
            kept.getDynamicObject()->setProperty ("entries", entries);
        }

        entries.getArray()->add (w.clone());
        return kept;
    }

    void applyChainsToNodes (TrackedNodes& nodes, const juce::var& chains)
    {
        for (auto& [key, node] : nodes)
        {
            const auto member = chains[juce::Identifier (key)];

            // Only a chain description is set: an array of device entries has no
            // "entries" member, so setting it would empty the track's whole chain.
            if (node == nullptr || member.getDynamicObject() == nullptr)
                continue;

            const auto chain = keepUnityWidthBox (*node, member);
            node->takeDuckHitsFrom (chain);
            node->setChain (chain);
        }
    }
}
