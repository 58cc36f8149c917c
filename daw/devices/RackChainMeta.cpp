/*
 * Keeps names, mute and solo flags and stashed levels for rack chains in rows of the rack's state,
 * matched to chains by index, and applies level and pan to each chain's tail. The stored flags
 * change no sound by themselves: applyMuteSolo turns them into tail levels. While a chain is
 * silenced, its real level lives in its row, and both volume functions work on that copy instead
 * of the tail.
 */
#include "daw/devices/RackChainMeta.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace te = tracktion::engine;

namespace rack_chain_meta_detail
{
    constexpr float silentDb = -100.0f;
    constexpr float panSnap = 0.005f;

    bool validChain (const std::vector<dawrack::Chain>& chains, int index)
    {
        return juce::isPositiveAndBelow (index, (int) chains.size());
    }

    // Reads without creating a row. A missing row is an invalid tree, whose properties give the
    // default, false.
    bool metaFlag (te::RackType& rack, int index, const juce::Identifier& key)
    {
        return (bool) dawrack::chainMeta (rack, index, false).getProperty (key, false);
    }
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

    // Rows are found by position, so the gaps before the index are filled too: with one row
    // stored, asking for index 2 appends two.
    while (rows.getNumChildren() <= chainIndex)
        rows.appendChild (juce::ValueTree (storedids::chain), um);

    return rows.getChild (chainIndex);
}

juce::String dawrack::chainMetaName (te::RackType& rack, int chainIndex)
{
    return chainMeta (rack, chainIndex, false)[storedids::chainName].toString();
}

bool dawrack::chainMuted (te::RackType& rack, int chainIndex)
{
    return rack_chain_meta_detail::metaFlag (rack, chainIndex, storedids::chainMute);
}

bool dawrack::chainSoloed (te::RackType& rack, int chainIndex)
{
    return rack_chain_meta_detail::metaFlag (rack, chainIndex, storedids::chainSolo);
}

juce::String dawrack::chainAutoName (const Chain& chain)
{
    juce::StringArray labels;

    for (auto* plugin : chain.plugins)
    {
        if (plugin == nullptr)
            continue;

        if (auto* node = dynamic_cast<te::DeviceChainPlugin*> (plugin))
        {
            const auto description = node->getChainVar();

            // A chain description without an entries array adds no label, so a chain holding only
            // such a plug-in ends up with an empty automatic name and chainName falls back to the
            // number.
            if (auto* entries = description["entries"].getArray())
                for (auto& entry : *entries)
                    labels.add (deviceLabel (entry["type"].toString()));
        }
        else
        {
            labels.add (plugin->getName());
        }
    }

    // Trimming comes before joining so that blanks around a label do not widen the separators.
    labels.trim();
    labels.removeEmptyStrings();
    return labels.joinIntoString (" | ");
}

juce::String dawrack::chainName (te::RackType& rack, const Chain& chain, int chainIndex)
{
    if (const auto stored = chainMetaName (rack, chainIndex); stored.isNotEmpty())
        return stored;

    if (const auto automatic = chainAutoName (chain); automatic.isNotEmpty())
        return automatic;

    return "Chain " + juce::String (chainIndex + 1);
}

float dawrack::chainVolumeDb (te::RackType& rack, const std::vector<Chain>& chains, int chainIndex)
{
    if (! rack_chain_meta_detail::validChain (chains, chainIndex))
        return 0.0f;

    auto* tail = chains[(size_t) chainIndex].tail;

    if (tail == nullptr)
        return 0.0f;

    // A chain silenced by mute or solo keeps its real level in the stash.
    if (const auto meta = chainMeta (rack, chainIndex, false); (bool) meta.getProperty (storedids::chainStashed, false))
        return (float) meta[storedids::chainStashDb];

    return tail->getVolumeDb();
}

void dawrack::setChainVolumeDb (te::RackType& rack, const std::vector<Chain>& chains, int chainIndex, float db)
{
    if (! rack_chain_meta_detail::validChain (chains, chainIndex))
        return;

    auto meta = chainMeta (rack, chainIndex, true);

    // A silenced tail has to stay at the silent level, so the new level waits in the stash until
    // applyMuteSolo restores it. Writing it to the tail here would make a muted chain audible.
    if ((bool) meta.getProperty (storedids::chainStashed, false))
        meta.setProperty (storedids::chainStashDb, db, &rack.edit.getUndoManager());
    else if (auto* tail = chains[(size_t) chainIndex].tail)
        tail->setVolumeDb (db);
}

void dawrack::setChainPan (const std::vector<Chain>& chains, int chainIndex, float pan)
{
    if (! rack_chain_meta_detail::validChain (chains, chainIndex))
        return;

    if (auto* tail = chains[(size_t) chainIndex].tail)
    {
        auto value = juce::jlimit (-1.0f, 1.0f, pan);

        // Values this close to the middle become exact centre: 0.004 turns into 0, while 0.01
        // stays.
        if (std::abs (value) <= rack_chain_meta_detail::panSnap)
            value = 0.0f;

        // Written without an undo manager so that the move leaves no undo step. The cached value
        // is then refreshed, so the tail already holds the new pan when setPan runs.
        tail->state.setProperty (te::IDs::volumePan, value, nullptr);
        tail->pan.forceUpdateOfCachedValue();
        tail->setPan (value);
    }
}

// Can be run repeatedly with the same flags: a chain already silenced keeps its first stash, and a
// chain that is heard and has no stash is left alone.
void dawrack::applyMuteSolo (te::RackType& rack, const std::vector<Chain>& chains)
{
    // Settled over all chains before any level changes, since a solo on the last chain also
    // silences the first.
    bool anySolo = false;

    for (int i = 0; i < (int) chains.size(); ++i)
        anySolo = anySolo || chainSoloed (rack, i);

    auto* um = &rack.edit.getUndoManager();

    for (int i = 0; i < (int) chains.size(); ++i)
    {
        auto* tail = chains[(size_t) i].tail;

        if (tail == nullptr)
            continue;

        auto meta = chainMeta (rack, i, true);
        // Mute wins over solo: a chain that is both stays silent, and its solo still silences the
        // unsoloed others.
        const auto silent = (bool) meta.getProperty (storedids::chainMute, false)
                         || (anySolo && ! (bool) meta.getProperty (storedids::chainSolo, false));
        const auto stashed = (bool) meta.getProperty (storedids::chainStashed, false);

        if (silent)
        {
            // The level is stashed only on the way into silence. With a tail at -6 dB, the first
            // pass stores -6 and sets -100; stashing again on the next pass would store -100 and
            // lose the real level.
            if (! stashed)
            {
                meta.setProperty (storedids::chainStashDb, tail->getVolumeDb(), um);
                meta.setProperty (storedids::chainStashed, true, um);
            }

            // Set on every pass, so a tail moved in the meantime goes back to silence.
            tail->setVolumeDb (rack_chain_meta_detail::silentDb);
        }
        else if (stashed)
        {
            // Brings back the stashed level, including one set through setChainVolumeDb during the
            // silence, then clears the flag so that the tail holds the real level again.
            tail->setVolumeDb ((float) meta[storedids::chainStashDb]);
            meta.setProperty (storedids::chainStashed, false, um);
        }
    }
}

te::DeviceChainPlugin* dawrack::chainNativeNode (const Chain& chain)
{
    // A null entry fails the cast and is skipped.
    for (auto* plugin : chain.plugins)
        if (auto* node = dynamic_cast<te::DeviceChainPlugin*> (plugin))
            return node;

    return nullptr;
}

juce::String dawrack::chainNodeId (te::RackType& rack, const Chain& chain, int chainIndex)
{
    // An id built on the plug-in's item id stays the same when the chain changes place in the
    // rack, while the "#i" form follows the index. Both contain the rack's name, so renaming the
    // rack changes them.
    if (auto* node = chainNativeNode (chain))
        return "rack:" + rack.getName() + "#" + node->itemID.toString();

    return "rack:" + rack.getName() + "#i" + juce::String (chainIndex);
}

juce::String dawrack::chainNodeId (te::RackType& rack, int chainIndex)
{
    // Chains are derived from the current wiring, so the index must be one that is valid now, not
    // one kept from before a rewiring.
    const auto chains = deriveChains (rack);

    if (rack_chain_meta_detail::validChain (chains, chainIndex))
        return chainNodeId (rack, chains[(size_t) chainIndex], chainIndex);

    return "rack:" + rack.getName() + "#i" + juce::String (chainIndex);
}
