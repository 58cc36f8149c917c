/*
 * Edits a rack as a list of parallel chains instead of wire by wire. Each structural edit first
 * normalises the rack, which derives the chains from it and fills in tails and macros, then
 * changes the list and has the wiring and layout rebuilt from it. A plug-in must be in the rack
 * before the rewiring for its place to be set, and one that leaves loses its wires along with its
 * slot. Because normalising comes before the index checks, an edit that returns false can still
 * have added tails or macros.
 */
#include "daw/devices/RackModel.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/NameLimits.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackIdentifiers.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace te = tracktion::engine;

namespace rack_model_detail
{
    constexpr int rackPins = 3;
    constexpr int leastMacros = 8;

    bool validChain (const std::vector<dawrack::Chain>& chains, int index)
    {
        return juce::isPositiveAndBelow (index, (int) chains.size());
    }

    /** Inserts into the plug-ins of a chain; negative or past the end appends. */
    void insertIntoChain (dawrack::Chain& chain, te::Plugin* plugin, int position)
    {
        // In a chain of two, position 0 goes to the front, while 2, 5 and -1 all append. The tail
        // is held apart from this list, so nothing can land behind it.
        const auto size = chain.plugins.size();
        chain.plugins.insert (juce::isPositiveAndNotGreaterThan (position, size) ? position : size, plugin);
    }
}

bool dawrack::isChainTail (const te::Plugin* plugin)
{
    // Both tests are needed: a volume-and-pan plug-in without the flag is an ordinary device of
    // the chain. A null pointer fails the cast and gives false.
    return dynamic_cast<const te::VolumeAndPanPlugin*> (plugin) != nullptr
        && (bool) plugin->state.getProperty (storedids::chainTail, false);
}

void dawrack::rewire (te::RackType& rack, const std::vector<Chain>& chains)
{
    using namespace rack_model_detail;

    // The wiring the list asks for, in the order it is made, and where each node stands.
    std::vector<te::RackConnection> wires;
    std::vector<std::pair<te::Plugin*, juce::Point<float>>> places;

    auto connect = [&wires] (te::EditItemID from, te::EditItemID to)
    {
        // One link between two nodes is three wires, pin to like pin.
        for (int pin = 0; pin < rackPins; ++pin)
            wires.push_back ({ from, pin, to, pin });
    };

    const auto n = (int) chains.size();
    bool wired = false;

    for (int i = 0; i < n; ++i)
    {
        juce::Array<te::Plugin*> nodes;

        for (auto* plugin : chains[(size_t) i].plugins)
            if (plugin != nullptr)
                nodes.add (plugin);

        // Added last, so the chain's level and pan act on the output of all its plug-ins.
        if (auto* tail = chains[(size_t) i].tail)
            nodes.add (tail);

        // A chain without nodes gets no wires, but the rows of the others still count it because
        // the height comes from the chain index.
        if (nodes.isEmpty())
            continue;

        // Three chains stand at 0.1, 0.5 and 0.9. A single chain takes the middle, which also
        // avoids dividing by zero.
        const auto y = n == 1 ? 0.5f : 0.1f + 0.8f * (float) i / (float) (n - 1);
        const auto k = nodes.size();
        // The default ID is the rack itself, its input here as the first source and its output as
        // the last destination.
        te::EditItemID source;

        for (int m = 0; m < k; ++m)
        {
            auto* node = nodes.getUnchecked (m);
            connect (source, node->itemID);
            places.push_back ({ node, { k < 2 ? 0.5f : 0.15f + 0.7f * (float) m / (float) (k - 1), y } });
            source = node->itemID;
        }

        connect (source, {});
        wired = true;
    }

    // With no chain to carry the signal, the input goes straight to the output so that the rack
    // passes sound on.
    if (! wired)
        connect ({}, {});

    // A rack already wired this way keeps its rows: taking them out and putting the same
    // ones back would only fill the undo history.
    if (rack.getConnections() != wires)
    {
        for (auto& c : rack.getConnections())
            rack.removeConnection (c.sourceID, c.sourcePin, c.destID, c.destPin);

        for (auto& c : wires)
            rack.addConnection (c.sourceID, c.sourcePin, c.destID, c.destPin);
    }

    // Only plug-ins the rack holds have a place; an unchanged place writes nothing.
    for (auto& [node, place] : places)
        if (rack.containsPlugin (node))
            rack.setPluginPosition (node, place);
}

te::VolumeAndPanPlugin* dawrack::createChainTail (te::RackType& rack)
{
    auto plugin = rack.edit.getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {});
    auto* tail = dynamic_cast<te::VolumeAndPanPlugin*> (plugin.get());

    if (tail == nullptr)
        return nullptr;

    // Set before the plug-in joins the rack and without an undo manager, so the flag is no step of
    // its own and the tail enters the rack already marked.
    tail->state.setProperty (storedids::chainTail, true, nullptr);
    // The position is provisional; the next rewiring sets the real one. If the rack refuses the
    // plug-in, the caller gets null instead of a pointer to something the rack does not hold.
    return rack.addPlugin (plugin, { 0.85f, 0.5f }, false) ? tail : nullptr;
}

std::vector<dawrack::Chain> dawrack::normalize (te::RackType& rack)
{
    auto chains = deriveChains (rack);

    // A tail that cannot be made stays null, which the rewiring accepts.
    for (auto& chain : chains)
        if (chain.tail == nullptr)
            chain.tail = createChainTail (rack);

    ensureMacros (rack, rack_model_detail::leastMacros);

    rewire (rack, chains);
    return chains;
}

int dawrack::addChain (te::RackType& rack, const juce::String& name)
{
    auto chains = normalize (rack);
    auto* tail = createChainTail (rack);

    if (tail == nullptr)
        return -1;

    // The new chain needs its tail from the start, as a chain without any node would get no wires.
    chains.push_back (Chain { {}, tail });
    rewire (rack, chains);
    const auto index = (int) chains.size() - 1;

    if (name.isNotEmpty())
        chainMeta (rack, index, true).setProperty (storedids::chainName, te::names::limitName (name, te::names::maxItemNameLength),
                                                   &rack.edit.getUndoManager());

    applyMuteSolo (rack, chains);
    return index;
}

bool dawrack::removeChain (te::RackType& rack, int chainIndex)
{
    auto chains = normalize (rack);

    if (! rack_model_detail::validChain (chains, chainIndex))
        return false;

    // Copied before the erase, since the plug-ins and the tail are still needed for the removal
    // below.
    const auto gone = chains[(size_t) chainIndex];
    chains.erase (chains.begin() + chainIndex);

    for (auto* plugin : gone.plugins)
        takeOutOfRack (*plugin);

    if (gone.tail != nullptr)
        takeOutOfRack (*gone.tail);

    // Looked up by the removed chain's index without creating a row, so a chain that never had one
    // adds nothing to the state.
    if (auto meta = chainMeta (rack, chainIndex, false); meta.isValid())
        meta.getParent().removeChild (meta, &rack.edit.getUndoManager());

    rewire (rack, chains);
    applyMuteSolo (rack, chains);
    return true;
}

bool dawrack::addPluginToChain (te::RackType& rack, int chainIndex, const te::Plugin::Ptr& plugin, int position)
{
    // Checked before normalising, so a null or disallowed plug-in leaves the rack untouched.
    if (plugin == nullptr || ! te::RackType::isPluginAllowed (plugin))
        return false;

    auto chains = normalize (rack);

    // The index is tested first, so a wrong one never brings the plug-in into the rack. The
    // position given here is replaced by the rewiring.
    if (! rack_model_detail::validChain (chains, chainIndex) || ! rack.addPlugin (plugin, { 0.5f, 0.5f }, false))
        return false;

    rack_model_detail::insertIntoChain (chains[(size_t) chainIndex], plugin.get(), position);
    rewire (rack, chains);
    return true;
}

bool dawrack::removePluginFromChain (te::RackType& rack, int chainIndex, int slot)
{
    auto chains = normalize (rack);

    if (! rack_model_detail::validChain (chains, chainIndex)
        || ! juce::isPositiveAndBelow (slot, chains[(size_t) chainIndex].plugins.size()))
        return false;

    // The counted pointer keeps the plug-in alive until it is out. Rewiring first joins its
    // neighbours and leaves it without wires. The slot covers the chain's plug-ins only, so the
    // tail cannot be removed this way.
    te::Plugin::Ptr plugin = chains[(size_t) chainIndex].plugins.removeAndReturn (slot);
    rewire (rack, chains);
    takeOutOfRack (*plugin);
    return true;
}

bool dawrack::movePlugin (te::RackType& rack, int fromChain, int fromSlot, int toChain, int toSlot)
{
    auto chains = normalize (rack);

    if (! rack_model_detail::validChain (chains, fromChain) || ! rack_model_detail::validChain (chains, toChain)
        || ! juce::isPositiveAndBelow (fromSlot, chains[(size_t) fromChain].plugins.size()))
        return false;

    // The plug-in stays in the rack and just its wires and place change. In a chain A, B, C,
    // moving slot 0 to slot 1 leaves B, C and then gives B, A, C.
    auto* plugin = chains[(size_t) fromChain].plugins.removeAndReturn (fromSlot);
    rack_model_detail::insertIntoChain (chains[(size_t) toChain], plugin, toSlot);
    rewire (rack, chains);
    return true;
}

te::DeviceChainPlugin* dawrack::ensureChainNativeNode (te::RackType& rack, int chainIndex, int position)
{
    const auto chains = normalize (rack);

    if (! rack_model_detail::validChain (chains, chainIndex))
        return nullptr;

    // An existing node is returned where it stands; the position matters only for a new one.
    if (auto* node = chainNativeNode (chains[(size_t) chainIndex]))
        return node;

    auto made = rack.edit.getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
    auto* node = dynamic_cast<te::DeviceChainPlugin*> (made.get());

    if (node == nullptr || ! addPluginToChain (rack, chainIndex, made, position))
        return nullptr;

    return node;
}

void dawrack::takeOutOfRack (te::Plugin& plugin)
{
    // Leaving its parent could release the last reference, and the plug-in is still in use below.
    te::Plugin::Ptr keep (&plugin);
    // Both parents are read now, because the plug-in's state has no parent once it has been
    // removed.
    auto place = plugin.state.getParent();
    auto rackState = place.getParent();

    if (place.hasType (te::IDs::PLUGININSTANCE) && rackState.hasType (te::IDs::RACK))
    {
        auto* um = plugin.getUndoManager();
        const auto id = plugin.itemID.toVar();

        // Runs backwards so that removing a row does not shift the ones still to be visited.
        for (int i = rackState.getNumChildren(); --i >= 0;)
            if (auto row = rackState.getChild (i); row.hasType (te::IDs::CONNECTION))
                if (row[te::IDs::src] == id || row[te::IDs::dst] == id)
                    rackState.removeChild (i, um);

        plugin.removeFromParent();
        // The emptied place goes too, so that the rack keeps no placeholder without a plug-in.
        rackState.removeChild (place, um);
        return;
    }

    // A plug-in that does not sit in a rack has no wires or placeholder to clear and simply leaves
    // its parent.
    plugin.removeFromParent();
}

bool dawrack::chainCarriesTarget (te::DeviceChainPlugin& node, const juce::String& target)
{
    // For "comp#1.ratio" the head is "comp#1", the type "comp" and the occurrence 1, meaning the
    // second such device. "comp.threshold_db" has no number and means the first.
    const auto head = target.upToLastOccurrenceOf (".", false, false);
    const auto type = head.upToFirstOccurrenceOf ("#", false, false);
    const auto occurrence = head.containsChar ('#') ? head.fromFirstOccurrenceOf ("#", false, false).getIntValue() : 0;

    if (type.isEmpty() || occurrence < 0)
        return false;

    int seen = 0;
    const auto description = node.getChainVar();

    if (auto* entries = description["entries"].getArray())
        for (auto& entry : *entries)
            if (entry["type"].toString() == type && seen++ == occurrence)
                return true;

    return false;
}
