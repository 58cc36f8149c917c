#include "daw/devices/RackModel.h"

#include "daw/app/StoredIds.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackIdentifiers.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace te = tracktion::engine;

namespace rack_model_detail
{
    constexpr int rackPins = 3;
    constexpr int leastMacros = 8;
    constexpr float silentDb = -100.0f;

    void connectPins (te::RackType& rack, te::EditItemID from, te::EditItemID to)
    {
        for (int pin = 0; pin < rackPins; ++pin)
            rack.addConnection (from, pin, to, pin);
    }

    bool validChain (const std::vector<dawrack::Chain>& chains, int index)
    {
        return juce::isPositiveAndBelow (index, (int) chains.size());
    }

    /** Inserts into the plug-ins of a chain (before its tail); negative or past the end appends. */
    void insertIntoChain (dawrack::Chain& chain, te::Plugin* plugin, int position)
    {
        const auto plugins = dawrack::chainPlugins (chain).size();
        chain.insert (juce::isPositiveAndNotGreaterThan (position, plugins) ? position : plugins, plugin);
    }
}

bool dawrack::isChainTail (const te::Plugin* plugin)
{
    return dynamic_cast<const te::VolumeAndPanPlugin*> (plugin) != nullptr
        && (bool) plugin->state.getProperty (storedids::chainTail, false);
}

te::VolumeAndPanPlugin* dawrack::chainTail (const Chain& chain)
{
    return isChainTail (chain.getLast()) ? dynamic_cast<te::VolumeAndPanPlugin*> (chain.getLast()) : nullptr;
}

dawrack::Chain dawrack::chainPlugins (const Chain& chain)
{
    auto plugins = chain;

    if (chainTail (chain) != nullptr)
        plugins.removeLast();

    return plugins;
}

void dawrack::rewire (te::RackType& rack, const std::vector<Chain>& chains)
{
    using namespace rack_model_detail;

    for (auto& c : rack.getConnections())
        rack.removeConnection (c.sourceID, c.sourcePin, c.destID, c.destPin);

    const auto n = (int) chains.size();
    bool wired = false;
    const auto inRack = rack.getPlugins();

    for (int i = 0; i < n; ++i)
    {
        Chain nodes;

        for (auto* plugin : chains[(size_t) i])
            if (plugin != nullptr)
                nodes.add (plugin);

        if (nodes.isEmpty())
            continue;

        const auto y = n == 1 ? 0.5f : 0.1f + 0.8f * (float) i / (float) (n - 1);
        const auto k = nodes.size();
        te::EditItemID source;

        for (int m = 0; m < k; ++m)
        {
            auto* node = nodes.getUnchecked (m);
            connectPins (rack, source, node->itemID);

            if (inRack.contains (node))
                rack.setPluginPosition (node, { k < 2 ? 0.5f : 0.15f + 0.7f * (float) m / (float) (k - 1), y });

            source = node->itemID;
        }

        connectPins (rack, source, {});
        wired = true;
    }

    if (! wired)
        connectPins (rack, {}, {});
}

te::VolumeAndPanPlugin* dawrack::createChainTail (te::RackType& rack)
{
    auto plugin = rack.edit.getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {});
    auto* tail = dynamic_cast<te::VolumeAndPanPlugin*> (plugin.get());

    if (tail == nullptr)
        return nullptr;

    tail->state.setProperty (storedids::chainTail, true, nullptr);
    return rack.addPlugin (plugin, { 0.85f, 0.5f }, false) ? tail : nullptr;
}

std::vector<dawrack::Chain> dawrack::normalize (te::RackType& rack)
{
    auto chains = deriveChains (rack);

    for (auto& chain : chains)
        if (chainTail (chain) == nullptr)
            if (auto* tail = createChainTail (rack))
                chain.add (tail);

    while (rack.getNumMacroParameters() < rack_model_detail::leastMacros)
        if (rack.createMacroParameter() == nullptr)
            break;

    rewire (rack, chains);
    return chains;
}

int dawrack::addChain (te::RackType& rack, const juce::String& name)
{
    auto chains = normalize (rack);
    auto* tail = createChainTail (rack);

    if (tail == nullptr)
        return -1;

    chains.push_back (Chain { tail });
    rewire (rack, chains);
    const auto index = (int) chains.size() - 1;

    if (name.isNotEmpty())
        chainMeta (rack, index, true).setProperty (storedids::chainName, name, &rack.edit.getUndoManager());

    applyMuteSolo (rack, chains);
    return index;
}

bool dawrack::removeChain (te::RackType& rack, int chainIndex)
{
    auto chains = normalize (rack);

    if (! rack_model_detail::validChain (chains, chainIndex))
        return false;

    const auto gone = chains[(size_t) chainIndex];
    chains.erase (chains.begin() + chainIndex);

    for (auto* plugin : gone)
        takeOutOfRack (*plugin);

    if (auto meta = chainMeta (rack, chainIndex, false); meta.isValid())
        meta.getParent().removeChild (meta, &rack.edit.getUndoManager());

    rewire (rack, chains);
    applyMuteSolo (rack, chains);
    return true;
}

bool dawrack::addPluginToChain (te::RackType& rack, int chainIndex, const te::Plugin::Ptr& plugin, int position)
{
    if (plugin == nullptr || ! te::RackType::isPluginAllowed (plugin))
        return false;

    auto chains = normalize (rack);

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
        || ! juce::isPositiveAndBelow (slot, chainPlugins (chains[(size_t) chainIndex]).size()))
        return false;

    te::Plugin::Ptr plugin = chains[(size_t) chainIndex].removeAndReturn (slot);
    rewire (rack, chains);
    takeOutOfRack (*plugin);
    return true;
}

bool dawrack::movePlugin (te::RackType& rack, int fromChain, int fromSlot, int toChain, int toSlot)
{
    auto chains = normalize (rack);

    if (! rack_model_detail::validChain (chains, fromChain) || ! rack_model_detail::validChain (chains, toChain)
        || ! juce::isPositiveAndBelow (fromSlot, chainPlugins (chains[(size_t) fromChain]).size()))
        return false;

    auto* plugin = chains[(size_t) fromChain].removeAndReturn (fromSlot);
    rack_model_detail::insertIntoChain (chains[(size_t) toChain], plugin, toSlot);
    rewire (rack, chains);
    return true;
}

void dawrack::takeOutOfRack (te::Plugin& plugin)
{
    te::Plugin::Ptr keep (&plugin);
    auto place = plugin.state.getParent();
    auto rackState = place.getParent();

    if (place.hasType (te::IDs::PLUGININSTANCE) && rackState.hasType (te::IDs::RACK))
    {
        auto* um = plugin.getUndoManager();
        const auto id = plugin.itemID.toVar();

        for (int i = rackState.getNumChildren(); --i >= 0;)
            if (auto row = rackState.getChild (i); row.hasType (te::IDs::CONNECTION))
                if (row[te::IDs::src] == id || row[te::IDs::dst] == id)
                    rackState.removeChild (i, um);

        plugin.removeFromParent();
        // The emptied place goes too, so that the rack keeps no placeholder without a plug-in.
        rackState.removeChild (place, um);
        return;
    }

    plugin.removeFromParent();
}

juce::ValueTree dawrack::chainMeta (te::RackType& rack, int chainIndex, bool create)
{
    if (chainIndex < 0)
        return {};

    auto rows = rack.state.getChildWithName (storedids::qorChains);

    if (! create)
        return rows.isValid() ? rows.getChild (chainIndex) : juce::ValueTree();

    auto* um = &rack.edit.getUndoManager();

    if (! rows.isValid())
    {
        rows = juce::ValueTree (storedids::qorChains);
        rack.state.appendChild (rows, um);
    }

    while (rows.getNumChildren() <= chainIndex)
        rows.appendChild (juce::ValueTree (storedids::chain), um);

    return rows.getChild (chainIndex);
}

juce::String dawrack::chainMetaName (te::RackType& rack, int chainIndex)
{
    return chainMeta (rack, chainIndex, false)[storedids::chainName].toString();
}

void dawrack::applyMuteSolo (te::RackType& rack, const std::vector<Chain>& chains)
{
    bool anySolo = false;

    for (int i = 0; i < (int) chains.size(); ++i)
        anySolo = anySolo || chainSoloed (rack, i);

    auto* um = &rack.edit.getUndoManager();

    for (int i = 0; i < (int) chains.size(); ++i)
    {
        auto* tail = chainTail (chains[(size_t) i]);

        if (tail == nullptr)
            continue;

        auto meta = chainMeta (rack, i, true);
        const auto silent = (bool) meta.getProperty (storedids::chainMute, false)
                         || (anySolo && ! (bool) meta.getProperty (storedids::chainSolo, false));
        const auto stashed = (bool) meta.getProperty (storedids::chainStashed, false);

        if (silent)
        {
            if (! stashed)
            {
                meta.setProperty (storedids::chainStashDb, tail->getVolumeDb(), um);
                meta.setProperty (storedids::chainStashed, true, um);
            }

            tail->setVolumeDb (rack_model_detail::silentDb);
        }
        else if (stashed)
        {
            tail->setVolumeDb ((float) meta[storedids::chainStashDb]);
            meta.setProperty (storedids::chainStashed, false, um);
        }
    }
}

void dawrack::setChainVolumeDb (te::RackType& rack, const std::vector<Chain>& chains, int chainIndex, float db)
{
    if (! rack_model_detail::validChain (chains, chainIndex))
        return;

    auto meta = chainMeta (rack, chainIndex, true);

    if ((bool) meta.getProperty (storedids::chainStashed, false))
        meta.setProperty (storedids::chainStashDb, db, &rack.edit.getUndoManager());
    else if (auto* tail = chainTail (chains[(size_t) chainIndex]))
        tail->setVolumeDb (db);
}

void dawrack::setChainPan (const std::vector<Chain>& chains, int chainIndex, float pan)
{
    if (! rack_model_detail::validChain (chains, chainIndex))
        return;

    if (auto* tail = chainTail (chains[(size_t) chainIndex]))
    {
        auto value = juce::jlimit (-1.0f, 1.0f, pan);

        if (std::abs (value) <= 0.005f)
            value = 0.0f;

        tail->state.setProperty (te::IDs::volumePan, value, nullptr);
        tail->pan.forceUpdateOfCachedValue();
        tail->setPan (value);
    }
}
