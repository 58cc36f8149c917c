/*
 * Converts between racks and a track's plain plug-in list. Ungrouping checks its refusals, gathers
 * the plug-ins chain by chain, drops the macro mappings onto them, and then swaps the rack
 * instance for the plug-ins at the same index. Promoting goes the other way: it copies the
 * sampler's sounds into pads, builds a complete drum rack from them and only then takes the
 * sampler off the track. Both rely on the drum-rack flag in the rack's state, which promotion sets
 * and ungrouping refuses. In both, the list index has to be read before the old plug-in is
 * removed.
 */
#include "daw/devices/RackUngroup.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackModel.h"
#include "daw/session/DawRackDrumPads.h"
#include "daw/session/DawRackRides.h"
#include "daw/session/DawTrackContents.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EngineBehaviour.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/SamplerPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <algorithm>

namespace te = tracktion::engine;

namespace rack_ungroup_detail
{
    // Both tolerances are inclusive: a chain at -0.05 dB still counts as neutral, one at -0.06 dB
    // does not.
    constexpr float neutralLevelDb = 0.05f;
    constexpr float neutralPan = 0.01f;

    bool isDrumRack (const te::RackType& rack)
    {
        return (bool) rack.state.getProperty (storedids::drumRack, false);
    }

    // Looks at the master list and at the audio tracks' own lists, matching by rack id; it does
    // not descend into racks.
    int placements (te::Edit& edit, const te::RackType& rack)
    {
        auto count = [&rack] (const te::PluginList& list)
        {
            int n = 0;

            for (auto* plugin : list)
                if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
                    n += instance->getRackTypeID() == rack.rackID ? 1 : 0;

            return n;
        };

        int total = count (edit.getMasterPluginList());

        for (auto* track : te::getAudioTracks (edit))
            total += count (track->pluginList);

        return total;
    }

    // The index must be valid for the chains, as it is not checked. A chain without a tail has no
    // pan to compare and passes that test.
    bool mixIsNeutral (te::RackType& rack, const std::vector<dawrack::Chain>& chains, int index)
    {
        auto* tail = chains[(size_t) index].tail;

        return std::abs (dawrack::chainVolumeDb (rack, chains, index)) <= neutralLevelDb
            && (tail == nullptr || std::abs (tail->getPan()) <= neutralPan)
            && ! dawrack::chainMuted (rack, index)
            && ! dawrack::chainSoloed (rack, index);
    }

    /** The built-in device entries of a native node and, for each, what drives it there. */
    void takeNativeEntries (te::DeviceChainPlugin& node, dawsession::UngroupResult& result)
    {
        const auto chain = node.getChainVar();

        if (auto* entries = chain["entries"].getArray())
            for (int i = 0; i < entries->size(); ++i)
            {
                const auto& entry = entries->getReference (i);
                // A plain copy of the var would share its object with the node's chain; the clone
                // lets the caller change the entry on its own. Entry and rides are added in pairs,
                // so the two arrays keep matching indices.
                result.nativeEntries.add (entry.clone());
                result.nativeRides.add (dawsession::collectNativeRides (node, entry["type"].toString(),
                                                                        dawsession::nativeOccAt (chain, i)));
            }
    }

    juce::String capacityRefusal (te::AudioTrack& track, int size, int capacity, int kept)
    {
        // The rack instance gives up its own slot, hence the minus one. With 14 devices on the
        // track, 5 plug-ins kept and a capacity of 16, 14 + 5 - 1 - 16 = 2 devices have to go.
        const auto over = size + kept - 1 - capacity;
        return track.getName() + " already holds " + juce::String (size) + " of the " + juce::String (capacity)
             + " devices a track can carry: the rack's " + juce::String (kept)
             + " plug-ins do not fit beside them - remove " + juce::String (over)
             + (over == 1 ? " device" : " devices") + " first";
    }

    /** One sound of the kit, as its pad chain is built from it. */
    struct Pad
    {
        int note = 0;
        juce::String name, media;
        double gainDb = 0.0, pan = 0.0, fineTune = 0.0;
        int chokeGroup = 0;
        bool openEnded = false;
    };

    std::vector<Pad> padsOf (te::SamplerPlugin& sampler)
    {
        std::vector<Pad> pads;

        for (int i = 0; i < sampler.getNumSounds(); ++i)
        {
            Pad pad;
            pad.note = sampler.getKeyNote (i);
            pad.name = sampler.getSoundName (i);
            const auto file = sampler.getSoundFile (i);
            // A sound without a resolved file keeps its media text, so the pad still carries a
            // reference to it.
            pad.media = file != juce::File() ? file.getFullPathName() : sampler.getSoundMedia (i);
            pad.gainDb = sampler.getSoundGainDb (i);
            pad.pan = sampler.getSoundPan (i);
            pad.fineTune = sampler.getSoundFineTune (i);
            pad.chokeGroup = sampler.getSoundChokeGroup (i);
            pad.openEnded = sampler.isSoundOpenEnded (i);
            pads.push_back (pad);
        }

        // The stable sort keeps sounds that share a note in the order of the kit.
        std::stable_sort (pads.begin(), pads.end(), [] (const Pad& a, const Pad& b) { return a.note < b.note; });
        return pads;
    }
}

dawsession::UngroupResult dawsession::ungroupRack (te::Edit& edit, te::AudioTrack& track, te::RackInstance& instance)
{
    using namespace rack_ungroup_detail;

    UngroupResult result;
    auto rack = instance.getRackType();

    if (rack == nullptr)
    {
        result.error = "no rack";
        return result;
    }

    if (isDrumRack (*rack))
    {
        result.error = juce::String::fromUTF8 ("that is the track\xe2\x80\x99s Drum Rack \xe2\x80\x94 ungroup is for effect racks");
        return result;
    }

    // All instances show the same rack type, so taking its plug-ins out for one place would empty
    // the others too.
    if (const auto placed = placements (edit, *rack); placed >= 2)
    {
        result.error = "the rack is placed " + juce::String (placed) + " times "
                     + juce::String::fromUTF8 ("\xe2\x80\x94 ungroup needs a single instance");
        return result;
    }

    // The chains are normalised before they are read, and their order decides the order of the
    // plug-ins on the track.
    const auto chains = dawrack::normalize (*rack);
    juce::ReferenceCountedArray<te::Plugin> kept;

    for (int c = 0; c < (int) chains.size(); ++c)
    {
        // Level, pan, mute and solo belong to the chain and have no counterpart in the flat list,
        // so a chain that uses them is only counted. Several such settings in one chain count
        // once.
        if (! mixIsNeutral (*rack, chains, c))
            ++result.mixSettingsLost;

        for (auto* plugin : chains[(size_t) c].plugins)
        {
            // Native nodes are not moved; their entries are handed back in the result instead. The
            // other plug-ins are held by reference in the kept list, so they outlive their removal
            // from the rack.
            if (auto* node = dynamic_cast<te::DeviceChainPlugin*> (plugin))
                takeNativeEntries (*node, result);
            else
                kept.add (plugin);
        }
    }

    const auto size = track.pluginList.size();
    const auto capacity = edit.engine.getEngineBehaviour().getEditLimits().maxPluginsOnTrack;

    // The instance's slot becomes free, so 10 devices and 7 kept plug-ins need 16 places and just
    // fit a capacity of 16.
    if (size + kept.size() - 1 > capacity)
    {
        result.error = capacityRefusal (track, size, capacity, kept.size());
        // The chain loop has already filled these, and a refusal must not hand back entries that
        // are still in the rack.
        result.nativeEntries.clear();
        result.nativeRides.clear();
        result.mixSettingsLost = 0;
        return result;
    }

    // Macro targets name plug-ins by their index in this list, so the mappings are handled while
    // the plug-ins are still inside the rack.
    const auto plugins = rack->getPlugins();
    const auto macros = rack->getMacroParameters();

    for (int m = 0; m < macros.size(); ++m)
    {
        bool mapped = false;

        for (auto& target : dawrack::macroTargets (*rack, m))
        {
            if (! juce::isPositiveAndBelow (target.pluginIndex, plugins.size()))
                continue;

            auto* plugin = plugins.getUnchecked (target.pluginIndex);

            // Mappings onto a chain's tail do not count: a macro that drives nothing else is not
            // reported as mapped.
            if (dawrack::isChainTail (plugin))
                continue;

            mapped = true;

            // A mapping onto a native node is just counted, as the node does not move to the
            // track; one onto a plug-in counts when its removal succeeds. A macro with two such
            // plug-in targets and one tail adds 2 here and 1 to macrosWithMappings.
            if (dynamic_cast<te::DeviceChainPlugin*> (plugin) != nullptr)
                ++result.mappingsDropped;
            else if (dawrack::unmapMacro (*rack, m, *plugin, target.paramIndex))
                ++result.mappingsDropped;
        }

        result.macrosWithMappings += mapped ? 1 : 0;
    }

    // Read while the instance is still in the list; without a place there, the plug-ins go to the
    // end.
    auto index = track.pluginList.indexOf (&instance);

    if (index < 0)
        index = track.pluginList.size();

    // The rack leaves the list before its plug-ins go in where it stood, so that a track
    // filled to its capacity by them takes the last one too.
    te::Plugin::Ptr keepInstance (&instance);
    // The reference taken above keeps the instance alive after the list lets go of it.
    instance.removeFromParent();

    for (auto plugin : kept)
    {
        dawrack::takeOutOfRack (*plugin);

        // The index advances only after a successful insert, so the plug-ins stand side by side in
        // chain order, without gaps.
        if (track.pluginList.insertPlugin (plugin, index) != nullptr)
        {
            ++index;
            ++result.pluginsMoved;
        }
    }

    // Runs after the instance is gone, since that instance would itself count as a placement.
    if (! rackTypeStillPlaced (edit, *rack))
        edit.getRackList().removeRackType (rack);

    result.ok = true;
    return result;
}

juce::String dawsession::promoteDrumKit (te::Edit& edit, te::AudioTrack& track)
{
    using namespace rack_ungroup_detail;

    // An existing drum rack is no error: the empty answer makes a repeated call harmless to the
    // track.
    for (auto* plugin : track.pluginList)
        if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
            if (auto type = instance->getRackType(); type != nullptr && isDrumRack (*type))
                return {};

    // The counted reference keeps the sampler alive once it is off the track, so it can be put
    // back if the rack cannot be inserted.
    te::Plugin::Ptr sampler (dynamic_cast<te::SamplerPlugin*> (trackInstrument (track)));
    auto* kit = dynamic_cast<te::SamplerPlugin*> (sampler.get());

    if (kit == nullptr)
        return "track has no drum kit to promote";

    // The pads are copies of the sampler's values and do not depend on it staying on the track.
    const auto pads = padsOf (*kit);

    if (pads.empty())
        return "the kit has no pads";

    auto rack = edit.getRackList().addNewRackType();

    if (rack == nullptr)
        return "could not create the rack";

    rack->setName ("Drum Rack");
    dawrack::uniquifyRackName (edit, *rack);
    // This flag is what isDrumRack reads, both for the check above and for the refusal to ungroup.
    rack->state.setProperty (storedids::drumRack, true, &edit.getUndoManager());

    // A negative answer means the pad chain was not built. The sampler is still on the track at
    // this point, so removing the half-built rack type is all the cleanup needed.
    for (auto& pad : pads)
        if (drumRackAddPadChain (edit, *rack, pad.note, pad.name, pad.media, pad.gainDb, pad.pan, pad.fineTune,
                                 pad.chokeGroup, pad.openEnded) < 0)
        {
            edit.getRackList().removeRackType (rack);
            return "could not build the pad chain for note " + juce::String (pad.note) + " (" + pad.media + ")";
        }

    // Choke groups relate pads to one another, so the maps are built once all pad chains exist.
    drumRackRebuildChokeMaps (*rack);

    auto index = track.pluginList.indexOf (kit);

    if (index < 0)
        index = 0;

    // The sampler leaves before the rack goes in, so the rack can take over its slot even on a
    // full track.
    sampler->removeFromParent();

    // When the insert fails, the sampler returns to the same index and the unused rack type is
    // removed.
    if (track.pluginList.insertPlugin (te::RackInstance::create (*rack), index) == nullptr)
    {
        track.pluginList.insertPlugin (sampler, index);
        edit.getRackList().removeRackType (rack);
        return "could not put the drum rack on the track";
    }

    return {};
}

// Only the first key filter of a chain decides: a chain with filters for 36 and then 38 is found
// for 36 but not for 38.
int dawsession::drumChainIndexForNote (const std::vector<dawrack::Chain>& chains, int note)
{
    for (int c = 0; c < (int) chains.size(); ++c)
        for (auto* plugin : chains[(size_t) c].plugins)
            if (auto* key = dynamic_cast<te::KeyFilterPlugin*> (plugin))
            {
                if (key->getNote() == note)
                    return c;

                break;
            }

    return -1;
}
