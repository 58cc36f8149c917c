#include "RackChains.h"

#include "daw/devices/RackModel.h"

#include <algorithm>
#include <limits>
#include <set>

namespace te = tracktion::engine;

std::vector<juce::Array<te::Plugin*>> dawrack::deriveChains (const te::RackType& rackType)
{
    const auto plugins = rackType.getPlugins();
    const auto connections = rackType.getConnections();

    auto positionOf = [&plugins] (te::EditItemID id)
    {
        for (int i = 0; i < plugins.size(); ++i)
            if (plugins.getUnchecked (i)->itemID == id)
                return i;

        return -1;
    };

    // Heads: what the rack's input feeds, each once, ordered by place in the plug-in list
    // (ids naming no plug-in last).
    juce::Array<te::EditItemID> heads;

    for (auto& c : connections)
        if (c.sourceID.isInvalid() && c.destID.isValid())
            heads.addIfNotAlreadyThere (c.destID);

    auto headKey = [&positionOf] (te::EditItemID id)
    {
        const auto p = positionOf (id);
        return p < 0 ? std::numeric_limits<int>::max() : p;
    };

    std::stable_sort (heads.begin(), heads.end(),
                      [&headKey] (te::EditItemID a, te::EditItemID b) { return headKey (a) < headKey (b); });

    std::vector<Chain> chains;
    std::set<te::EditItemID> visited;

    for (auto head : heads)
    {
        Chain chain;

        for (auto id = head; id.isValid();)
        {
            const auto position = positionOf (id);

            if (visited.count (id) != 0 || position < 0)
                break;

            visited.insert (id);
            chain.add (plugins.getUnchecked (position));

            // The walk goes on only where the signal goes to exactly one place.
            juce::Array<te::EditItemID> next;

            for (auto& c : connections)
                if (c.sourceID == id)
                    next.addIfNotAlreadyThere (c.destID);

            if (next.size() != 1)
                break;

            id = next.getFirst();
        }

        if (! chain.isEmpty())
            chains.push_back (std::move (chain));
    }

    // Plug-ins no walk reached stand as chains of their own.
    for (auto* plugin : plugins)
        if (visited.count (plugin->itemID) == 0)
            chains.push_back (Chain { plugin });

    auto chainKey = [&positionOf] (const Chain& chain)
    {
        if (chain.isEmpty())
            return std::numeric_limits<int>::max();

        return positionOf ((isChainTail (chain.getLast()) ? chain.getLast() : chain.getFirst())->itemID);
    };

    std::stable_sort (chains.begin(), chains.end(),
                      [&chainKey] (const Chain& a, const Chain& b) { return chainKey (a) < chainKey (b); });
    return chains;
}
