/*
 * Builds, edits, finds and removes the pads of a drum rack. Each operation derives the chains from
 * the rack afresh and finds its pad through padIndex, so no index is kept between calls. The choke
 * map is shared state held as a copy in each pad's key filter, so adding or removing a pad or
 * changing its choke group ends in drumRackRebuildChokeMaps. The overloads without an undo manager
 * pass on the edit's own.
 */
#include "daw/session/DawRackDrumPads.h"

#include "daw/devices/KeyFilterPlugin.h"
#include "daw/devices/RackModel.h"
#include "daw/instruments/PlainKitSounds.h"
#include "daw/instruments/SamplerOperations.h"
#include "daw/instruments/SimplerPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/io/CheckedNumbers.h"

namespace te = tracktion::engine;

namespace dawrack_drum_pads_detail
{
    template <typename PluginType>
    PluginType* firstOf (const dawrack::Chain& chain)
    {
        for (auto* plugin : chain.plugins)
            if (auto* typed = dynamic_cast<PluginType*> (plugin))
                return typed;

        return nullptr;
    }

    /** The index of the pad at the note among the chains; -1 for none. */
    int padIndex (const std::vector<dawrack::Chain>& chains, int note)
    {
        // When two chains hold the same note, the first one wins; the later one cannot be reached
        // by note until the first is removed.
        for (size_t i = 0; i < chains.size(); ++i)
            if (auto* key = firstOf<te::KeyFilterPlugin> (chains[i]); key != nullptr && key->getNote() == note)
                return (int) i;

        return -1;
    }

    juce::String noPadAt (int note)    { return "no pad at note " + juce::String (note); }

    /** Writes the pan to the chain's tail, snapped to 0 within 0.005, with the undo manager
        given (none while the chain is being built: it goes with the chain's own undo). */
    void writePan (te::VolumeAndPanPlugin& tail, double pan, juce::UndoManager* um)
    {
        auto value = juce::jlimit (-1.0f, 1.0f, (float) pan);

        if (std::abs (value) <= 0.005f)
            value = 0.0f;

        // A juce::CachedValue writes through the undo manager it was bound to, so the property is
        // set directly with the one given here. The cached value is then re-read at once, and
        // setPan finds it already in place. A pan of 0.004 is stored as 0, one of 1.7 as 1.
        tail.state.setProperty (te::IDs::volumePan, value, um);
        tail.pan.forceUpdateOfCachedValue();
        tail.setPan (value);
    }

    void setMode (te::SimplerPlugin& sampler, bool oneShot)
    {
        sampler.setParamByName ("mode", oneShot ? "one_shot" : "classic");
    }
}

// Works in the order chain, plug-ins, settings, insertion, pan. Both plug-ins are set up before
// they enter the chain, and each failure after addChain goes through giveUp, so the caller finds
// either a whole pad or none.
int dawsession::drumRackAddPadChain (te::Edit& edit, te::RackType& rack, int note, const juce::String& name,
                                     const juce::String& path, double gainDb, double pan, double transposeSt,
                                     int chokeGroup, bool oneShot)
{
    using namespace dawrack_drum_pads_detail;

    const auto index = dawrack::addChain (rack, name);

    if (index < 0)
        return -1;

    // The returned pointers keep the new plug-ins alive until the chain takes them; the typed
    // pointers below only look into them.
    auto key = edit.getPluginCache().createNewPlugin (te::KeyFilterPlugin::xmlTypeName, {});
    auto sound = edit.getPluginCache().createNewPlugin (te::SimplerPlugin::xmlTypeName, {});
    auto* keyFilter = dynamic_cast<te::KeyFilterPlugin*> (key.get());
    auto* sampler = dynamic_cast<te::SimplerPlugin*> (sound.get());

    auto giveUp = [&rack, index]
    {
        dawrack::removeChain (rack, index);
        return -1;
    };

    if (keyFilter == nullptr || sampler == nullptr)
        return giveUp();

    keyFilter->setNote (note);
    keyFilter->setChokeGroup (chokeGroup);
    keyFilter->padName.setValue (name, keyFilter->getUndoManager());

    // setSample answers an error text, so a text that is not empty means the sample was not set.
    // The root note is held within 0 to 127.
    if (sampler->setSample (juce::File (path), juce::jlimit (0, 127, note)).isNotEmpty())
        return giveUp();

    setMode (*sampler, oneShot);
    sampler->setParamByName ("attack_ms", 0.0);
    sampler->setParamByName ("release_ms", 5.0);
    sampler->setParamByName ("gain_db", gainDb);
    sampler->setParamByName ("transpose_st", transposeSt);

    // The key filter goes to position 0 and the sampler to 1, so the notes are filtered before
    // they reach the sampler.
    if (! dawrack::addPluginToChain (rack, index, key, 0) || ! dawrack::addPluginToChain (rack, index, sound, 1))
        return giveUp();

    // Derived again because the tail to pan belongs to the chain as it stands now. If no tail is
    // found, the pad is kept without its pan being written.
    const auto chains = dawrack::deriveChains (rack);

    if (index < (int) chains.size() && chains[(size_t) index].tail != nullptr)
        writePan (*chains[(size_t) index].tail, pan, nullptr);

    return index;
}

void dawsession::drumRackRebuildChokeMaps (te::RackType& rack)
{
    drumRackRebuildChokeMaps (rack, &rack.edit.getUndoManager());
}

// Works in two passes: the first gathers the whole map, the second hands it to every pad. Notes 42
// and 46 in group 1 and note 36 in group 0 give "42:1,46:1". With no pad in a group the map is
// empty, and writing it clears the old text.
void dawsession::drumRackRebuildChokeMaps (te::RackType& rack, juce::UndoManager* um)
{
    using namespace dawrack_drum_pads_detail;

    const auto chains = dawrack::deriveChains (rack);
    juce::String map;

    for (auto& chain : chains)
        if (auto* key = firstOf<te::KeyFilterPlugin> (chain); key != nullptr && key->getChokeGroup() > 0)
            map << (map.isEmpty() ? "" : ",") << key->getNote() << ":" << key->getChokeGroup();

    for (auto& chain : chains)
        if (auto* key = firstOf<te::KeyFilterPlugin> (chain))
        {
            // Writing only a changed text keeps needless changes out of the undo history. The sync
            // below runs either way.
            if (key->getChokeMap() != map)
                key->state.setProperty (te::KeyFilterPlugin::chokeMapID, map, um);

            key->syncAtomicsFromCached();
        }
}

juce::String dawsession::drumRackSetPad (te::RackType& rack, int note, const juce::var& settings)
{
    return drumRackSetPad (rack, note, settings, &rack.edit.getUndoManager());
}

// Keys absent from the settings leave their values alone, and a key whose plug-in is missing from
// the chain is passed over without an error text. Values out of range are clamped, not refused: a
// tune of 60 becomes 48, a gain of -30 becomes -24.
juce::String dawsession::drumRackSetPad (te::RackType& rack, int note, const juce::var& settings, juce::UndoManager* um)
{
    using namespace dawrack_drum_pads_detail;

    const auto chains = dawrack::deriveChains (rack);
    const auto index = padIndex (chains, note);

    if (index < 0)
        return noPadAt (note);

    const auto& chain = chains[(size_t) index];
    auto* sampler = firstOf<te::SimplerPlugin> (chain);
    auto* key = firstOf<te::KeyFilterPlugin> (chain);
    auto has = [&settings] (const char* name) { return settings.hasProperty (name); };

    if (has ("gain_db") && sampler != nullptr)
        sampler->setParamByName ("gain_db", juce::jlimit (-24.0, 12.0, (double) settings["gain_db"]), um);

    // The pan goes through the same undo manager as the other keys, so one undo of the
    // transaction puts the whole pad back.
    if (has ("pan") && chain.tail != nullptr)
        writePan (*chain.tail, (double) settings["pan"], um);

    if (has ("tune") && sampler != nullptr)
        sampler->setParamByName ("transpose_st", juce::jlimit (-48.0, 48.0, (double) settings["tune"]), um);

    if (has ("open_ended") && sampler != nullptr)
        sampler->setParamByName ("mode", (bool) settings["open_ended"] ? "one_shot" : "classic", um);

    if (has ("choke") && key != nullptr)
    {
        // The group is set before the rebuild, which reads the groups back from the key filters.
        key->setChokeGroup (juce::jlimit (0, 16, tracktion::engine::checked::toInt (settings["choke"])), um);
        drumRackRebuildChokeMaps (rack, um);
    }

    return {};
}

// The note and the file are checked before anything is built, so these refusals leave the rack
// unchanged.
juce::String dawsession::drumRackAddPad (te::Edit& edit, te::RackType& rack, int note, const juce::String& path,
                                         const juce::String& name)
{
    using namespace dawrack_drum_pads_detail;

    if (padIndex (dawrack::deriveChains (rack), note) >= 0)
        return "note " + juce::String (note) + " already has a pad - use sampler.replace_sound to swap it";

    // juce::File expects an absolute path, so a relative one is replaced by an empty file here.
    if (audioFileLengthSeconds (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File()) <= 0.0)
        return "cannot read audio file " + path;

    const auto padName = name.isNotEmpty() ? name : juce::File (path).getFileNameWithoutExtension();

    if (drumRackAddPadChain (edit, rack, note, padName, path, 0.0, 0.0, 0.0, 0, true) < 0)
        return "could not build the pad chain";

    // The new pad is in no choke group, but its key filter still needs a copy of the map the other
    // pads share.
    drumRackRebuildChokeMaps (rack);
    return {};
}

// The key filter keeps its note and choke group, so the choke maps stay valid and are not rebuilt.
juce::String dawsession::drumRackReplacePad (te::RackType& rack, int note, const juce::String& path, const juce::String& name)
{
    using namespace dawrack_drum_pads_detail;

    const auto chains = dawrack::deriveChains (rack);
    const auto index = padIndex (chains, note);

    if (index < 0)
        return noPadAt (note);

    auto* sampler = firstOf<te::SimplerPlugin> (chains[(size_t) index]);

    if (sampler == nullptr)
        return "pad chain has no sampler";

    const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());

    if (auto error = loadIntoSimpler (rack.edit, *sampler, file, note); error.isNotEmpty())
        return error;

    // Reached only after the load succeeded, so a failed one keeps the old pad name. The key
    // filter is there, since padIndex found the pad through it.
    auto* key = firstOf<te::KeyFilterPlugin> (chains[(size_t) index]);
    key->padName.setValue (name.isNotEmpty() ? name : file.getFileNameWithoutExtension(), key->getUndoManager());
    return {};
}

juce::String dawsession::drumRackRemovePad (te::RackType& rack, int note)
{
    const auto index = dawrack_drum_pads_detail::padIndex (dawrack::deriveChains (rack), note);

    if (index < 0)
        return dawrack_drum_pads_detail::noPadAt (note);

    if (! dawrack::removeChain (rack, index))
        return "could not remove the pad chain";

    // Takes the removed pad's pair out of the map in the remaining pads.
    drumRackRebuildChokeMaps (rack);
    return {};
}

// Joins the shown fields of each row in a fixed order, closing a row with ";". Anything but an
// array gives an empty text, the same as an empty array.
juce::String dawsession::drumPadsSignature (const juce::var& padRows)
{
    juce::String text;

    if (auto* rows = padRows.getArray())
        for (auto& row : *rows)
        {
            // Missing keys count as their defaults: 0 for the numbers and the choke group, -1 for
            // the note, on for "open_ended". A row that leaves a key out therefore equals one that
            // states the default.
            auto number = [&row] (const char* key) { return row.hasProperty (key) ? (double) row[key] : 0.0; };

            text << (row.hasProperty ("note") ? tracktion::engine::checked::toInt (row["note"]) : -1) << ":"
                 << row["name"].toString() << ":"
                 << juce::String (number ("gain_db")) << "," << juce::String (number ("pan")) << ","
                 << juce::String (number ("tune")) << "," << (row.hasProperty ("choke") ? tracktion::engine::checked::toInt (row["choke"]) : 0) << ","
                 << ((row.hasProperty ("open_ended") ? (bool) row["open_ended"] : true) ? "1" : "0") << ":"
                 << row["path"].toString() << ":";

            if (auto* devices = row["devices"].getArray())
                for (auto& device : *devices)
                    text << device.toString() << "+";

            text << ";";
        }

    return text;
}
