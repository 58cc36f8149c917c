#include "RackChains.h"

#include "daw/devices/RackModel.h"

#include "engine/plugins/VolumeAndPanPlugin.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace te = tracktion::engine;

std::vector<dawrack::Chain> dawrack::deriveChains (const te::RackType& rackType)
{
    const auto plugins = rackType.getPlugins();
    const auto connections = rackType.getConnections();

    std::unordered_map<te::EditItemID, int> positions;
    positions.reserve ((size_t) plugins.size());

    for (int i = 0; i < plugins.size(); ++i)
        positions.emplace (plugins.getUnchecked (i)->itemID, i);

    auto positionOf = [&positions] (te::EditItemID id)
    {
        const auto found = positions.find (id);
        return found != positions.end() ? found->second : -1;
    };

    // Where each end sends its signal: the distinct destinations, in stored order (the
    // rack's output is the null id and counts as one destination).
    std::unordered_map<te::EditItemID, juce::Array<te::EditItemID>> destinations;
    juce::Array<te::EditItemID> heads;

    for (auto& c : connections)
    {
        destinations[c.sourceID].addIfNotAlreadyThere (c.destID);

        if (c.sourceID.isInvalid() && c.destID.isValid())
            heads.addIfNotAlreadyThere (c.destID);
    }

    // Heads in the order of their place in the plug-in list; ids naming no plug-in last.
    auto headKey = [&positionOf] (te::EditItemID id)
    {
        const auto p = positionOf (id);
        return p < 0 ? std::numeric_limits<int>::max() : p;
    };

    std::stable_sort (heads.begin(), heads.end(),
                      [&headKey] (te::EditItemID a, te::EditItemID b) { return headKey (a) < headKey (b); });

    std::vector<Chain> chains;
    std::unordered_set<te::EditItemID> visited;

    auto finish = [&chains] (juce::Array<te::Plugin*>& walked)
    {
        Chain chain;

        if (isChainTail (walked.getLast()))
            chain.tail = dynamic_cast<te::VolumeAndPanPlugin*> (walked.removeAndReturn (walked.size() - 1));

        chain.plugins = std::move (walked);
        chains.push_back (std::move (chain));
    };

    for (auto head : heads)
    {
        juce::Array<te::Plugin*> walked;

        for (auto id = head; id.isValid();)
        {
            const auto position = positionOf (id);

            if (position < 0 || ! visited.insert (id).second)
                break;

            walked.add (plugins.getUnchecked (position));

            // The walk goes on only where the signal goes to exactly one place.
            const auto next = destinations.find (id);

            if (next == destinations.end() || next->second.size() != 1)
                break;

            id = next->second.getFirst();
        }

        if (! walked.isEmpty())
            finish (walked);
    }

    // Plug-ins no walk reached stand as chains of their own.
    for (auto* plugin : plugins)
        if (visited.count (plugin->itemID) == 0)
        {
            juce::Array<te::Plugin*> alone { plugin };
            finish (alone);
        }

    auto chainKey = [&positionOf] (const Chain& chain)
    {
        if (chain.tail != nullptr)
            return positionOf (chain.tail->itemID);

        if (chain.plugins.isEmpty())
            return std::numeric_limits<int>::max();

        return positionOf (chain.plugins.getFirst()->itemID);
    };

    std::stable_sort (chains.begin(), chains.end(),
                      [&chainKey] (const Chain& a, const Chain& b) { return chainKey (a) < chainKey (b); });
    return chains;
}
