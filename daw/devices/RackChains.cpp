#include "RackChains.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/RackModel.h"

#include "engine/model/Identifiers.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/racks/RackIdentifiers.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace te = tracktion::engine;

namespace rack_chains_detail
{
    std::vector<dawrack::Chain> walkChains (const te::RackType& rackType);

    /** The chains last derived from a rack, kept with the rack and dropped whenever
        something they come from changes in its tree: a plug-in place or a wire comes, goes
        or moves, a wire's ends change, or a plug-in's tail flag or id changes. Level, pan,
        names, positions and plug-in settings leave them standing. */
    class ChainCache final : public te::RackType::CallerCache,
                             private juce::ValueTree::Listener
    {
    public:
        explicit ChainCache (const te::RackType& rack) : state (rack.state)   { state.addListener (this); }
        ~ChainCache() override                                                 { state.removeListener (this); }

        std::shared_ptr<const std::vector<dawrack::Chain>> chains;

    private:
        juce::ValueTree state;

        bool isPlace (const juce::ValueTree& tree) const
        {
            return tree.hasType (te::IDs::PLUGININSTANCE) && tree.getParent() == state;
        }

        bool shapesChains (const juce::ValueTree& tree, const juce::Identifier& property) const
        {
            if (tree.hasType (te::IDs::CONNECTION))
                return tree.getParent() == state;

            return tree.hasType (te::IDs::PLUGIN) && isPlace (tree.getParent())
                && (property == storedids::chainTail || property == te::IDs::id);
        }

        void drop()                                                            { chains.reset(); }

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
        {
            if (chains != nullptr && shapesChains (tree, property))
                drop();
        }

        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override
        {
            if (parent == state || isPlace (parent))
                drop();
        }

        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override
        {
            if (parent == state || isPlace (parent))
                drop();
        }

        void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override
        {
            if (parent == state || isPlace (parent))
                drop();
        }

        void valueTreeRedirected (juce::ValueTree&) override                  { drop(); }
    };
}

std::shared_ptr<const std::vector<dawrack::Chain>> dawrack::sharedChains (const te::RackType& rackType)
{
    using namespace rack_chains_detail;

    // Off the message thread nothing is kept: the tree only changes on it.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return std::make_shared<const std::vector<Chain>> (walkChains (rackType));

    auto* cache = dynamic_cast<ChainCache*> (rackType.getCallerCache());

    if (cache == nullptr)
    {
        auto made = std::make_unique<ChainCache> (rackType);
        cache = made.get();
        rackType.setCallerCache (std::move (made));
    }

    if (cache->chains == nullptr)
        cache->chains = std::make_shared<const std::vector<Chain>> (walkChains (rackType));

    return cache->chains;
}

std::vector<dawrack::Chain> dawrack::deriveChains (const te::RackType& rackType)
{
    return *sharedChains (rackType);
}

std::vector<dawrack::Chain> rack_chains_detail::walkChains (const te::RackType& rackType)
{
    using namespace dawrack;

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
