#include "RackChains.h"

#include <set>

namespace te = tracktion::engine;

std::vector<juce::Array<te::Plugin*>> dawrack::deriveChains (const te::RackType& rackType)
{
    std::vector<juce::Array<te::Plugin*>> chains;
    std::set<te::EditItemID> used;

    auto pluginFor = [&rackType] (te::EditItemID id) -> te::Plugin*
    {
        for (auto* plugin : rackType.getPlugins())
            if (plugin->itemID == id)
                return plugin;

        return nullptr;
    };

    for (auto head : rackType.getPluginsWhichTakeInputFrom ({}))
    {
        juce::Array<te::Plugin*> chain;

        for (auto id = head; id.isValid() && used.insert (id).second;)
        {
            auto* plugin = pluginFor (id);

            if (plugin == nullptr)
                break;

            chain.add (plugin);
            te::EditItemID next;

            for (auto candidate : rackType.getPluginsWhichTakeInputFrom (id))
                if (candidate.isValid() && used.count (candidate) == 0)
                {
                    next = candidate;
                    break;
                }

            id = next;
        }

        if (! chain.isEmpty())
            chains.push_back (std::move (chain));
    }

    return chains;
}
