/*
 * Describes the racks placed in an edit as nested records: chains with their mixer settings and
 * devices, then macros with the parameters they move. racksInto chooses the racks and rackVar
 * builds each record. The chains have to be built before the macros, because chainRecord notes
 * where each plug-in sits and targetVar looks that up. These notes last for one rack only.
 */
#include "daw/snapshot/SnapshotRacks.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackMacros.h"
#include "daw/session/DawTrackContents.h"
#include "daw/snapshot/SnapshotDevicesChain.h"
#include "daw/snapshot/SnapshotHosted.h"
#include "daw/snapshot/SnapshotTracks.h"

#include "engine/model/Edit.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <map>

namespace te = tracktion::engine;

namespace snapshot_racks_detail
{
    using Obj = juce::DynamicObject;

    /** Parameters a plug-in row lists; "param_count" tells how many there are. */
    constexpr int paramsShown = 12;

    // Where a plug-in sits in its rack. The -1 defaults mean that it was found on no chain, and
    // targetVar tests for that.
    struct Place
    {
        int chain = -1, slot = -1;
    };

    // Rows from one chain plug-in share their slot. "device_index" tells them apart by position,
    // while "occ" counts the earlier entries of the same type.
    juce::var deviceRow (int slot, const juce::var& entry, int index, int occ, const juce::String& node)
    {
        const auto type = entry["type"].toString();
        auto* row = new Obj();
        row->setProperty ("slot", slot);
        row->setProperty ("kind", "device");
        row->setProperty ("name", deviceLabel (type));
        row->setProperty ("device", type);
        row->setProperty ("device_index", index);
        row->setProperty ("occ", occ);
        row->setProperty ("node", node);
        row->setProperty ("params", entry);
        return juce::var (row);
    }

    juce::var pluginRow (int slot, te::Plugin& plugin, const juce::StringArray* quarantine)
    {
        auto* row = new Obj();
        row->setProperty ("slot", slot);
        row->setProperty ("name", plugin.getName());

        // Only external plug-ins get a format and a load state; for other plug-ins the keys are
        // missing.
        if (auto* hosted = dynamic_cast<te::ExternalPlugin*> (&plugin))
        {
            row->setProperty ("format", editsnapshot::hostedFormat (*hosted));
            editsnapshot::hostedLoadStateInto (*row, *hosted, quarantine);
        }

        const auto params = plugin.getAutomatableParameters();
        juce::Array<juce::var> rows;

        // The index is the position in the plug-in's list of automatable parameters. With 40
        // parameters, rows 0 to 11 are listed and "param_count" says 40.
        for (int i = 0; i < juce::jmin (params.size(), paramsShown); ++i)
        {
            auto* p = new Obj();
            p->setProperty ("index", i);
            p->setProperty ("name", params.getUnchecked (i)->getParameterName());
            p->setProperty ("value", (double) params.getUnchecked (i)->getCurrentValue());
            rows.add (juce::var (p));
        }

        row->setProperty ("param_count", params.size());
        row->setProperty ("params", rows);
        return juce::var (row);
    }

    /** Device rows of a chain plug-in, one per entry of its description. */
    void chainPluginRows (juce::Array<juce::var>& rows, Obj& chainRecord, int slot, te::DeviceChainPlugin& plugin,
                          const juce::String& node)
    {
        const auto chain = editsnapshot::chainOf (plugin);

        if (auto* entries = chain["entries"].getArray())
        {
            // A type not seen before starts at 0, and the count goes up after it is used: eq,
            // comp, eq give 0, 0 and 1. The map is local, so counting starts again for each chain
            // plug-in.
            std::map<juce::String, int> seen;

            for (int i = 0; i < entries->size(); ++i)
            {
                const auto& entry = entries->getReference (i);
                rows.add (deviceRow (slot, entry, i, seen[entry["type"].toString()]++, node));
            }
        }

        // These describe the whole plug-in, not one entry, so they go on the chain's record beside
        // "devices". Empty lists are left out.
        if (const auto modifiers = plugin.getModifiersVar(); modifiers.size() > 0)
            chainRecord.setProperty ("modifiers", modifiers);

        if (const auto lanes = plugin.getAutomationLanesVar(); lanes.size() > 0)
            chainRecord.setProperty ("automation", lanes);
    }

    // Besides returning the record, this adds every plug-in of the chain to places, which the
    // macro targets need later.
    juce::var chainRecord (te::RackType& rack, const std::vector<dawrack::Chain>& chains, int k,
                           std::map<const te::Plugin*, Place>& places, const juce::StringArray* quarantine)
    {
        const auto& chain = chains[(size_t) k];
        auto* volume = chain.tail;

        auto* o = new Obj();
        // Wrapping the object at once gives it an owner for the whole function. What is set
        // through the raw pointer afterwards still shows in the returned record, as both refer to
        // the same object.
        juce::var record (o);
        o->setProperty ("index", k);
        o->setProperty ("name", dawrack::chainName (rack, chain, k));
        o->setProperty ("mute", dawrack::chainMuted (rack, k));
        o->setProperty ("solo", dawrack::chainSoloed (rack, k));
        o->setProperty ("volume_db", editsnapshot::roundEven (dawrack::chainVolumeDb (rack, chains, k), 1));
        o->setProperty ("pan", volume != nullptr ? editsnapshot::roundEven (volume->getPan(), 2) : 0.0);

        const auto node = dawrack::chainNodeId (rack, chain, k);
        juce::Array<juce::var> rows;

        // Slots count plug-ins, not rows. A chain plug-in with three entries followed by another
        // plug-in gives four rows, with slots 0, 0, 0 and 1.
        for (int slot = 0; slot < chain.plugins.size(); ++slot)
        {
            auto* plugin = chain.plugins.getUnchecked (slot);
            // Noted for every plug-in, even a chain plug-in whose entries give no rows. If one
            // plug-in appeared on two chains, the later place would win.
            places[plugin] = { k, slot };

            if (auto* chainPlugin = dynamic_cast<te::DeviceChainPlugin*> (plugin))
                chainPluginRows (rows, *o, slot, *chainPlugin, node);
            else
                rows.add (pluginRow (slot, *plugin, quarantine));
        }

        o->setProperty ("devices", rows);
        return record;
    }

    // Describes one parameter that a macro moves. A target whose plug-in cannot be placed still
    // gets its parameter, device name and range, but no "chain" or "slot".
    juce::var targetVar (const dawrack::MacroTarget& target, const juce::Array<te::Plugin*>& plugins,
                         const std::vector<dawrack::Chain>& chains, const std::map<const te::Plugin*, Place>& places,
                         te::RackType& rack)
    {
        auto* o = new Obj();
        // The target's index counts in the order of rack.getPlugins(), so that same list must be
        // passed in. An index outside it gives null, and the lookups that follow allow for that.
        auto* plugin = juce::isPositiveAndBelow (target.pluginIndex, plugins.size()) ? plugins.getUnchecked (target.pluginIndex) : nullptr;
        const auto place = plugin != nullptr && places.count (plugin) > 0 ? places.at (plugin) : Place();
        const bool isChainPlugin = dynamic_cast<te::DeviceChainPlugin*> (plugin) != nullptr;

        if (place.chain >= 0)
        {
            o->setProperty ("chain", place.chain);
            o->setProperty ("slot", place.slot);
        }

        o->setProperty ("param", target.paramIndex);
        o->setProperty ("param_name", target.paramName);

        // Only targets in a chain plug-in carry the parameter's id; the others are told apart by
        // index and name.
        if (isChainPlugin)
            o->setProperty ("target", target.paramId);

        // The test on place.chain matters here, since -1 would index outside chains.
        if (isChainPlugin && place.chain >= 0)
            o->setProperty ("node", dawrack::chainNodeId (rack, chains[(size_t) place.chain], place.chain));

        o->setProperty ("device", target.pluginName);
        o->setProperty ("min", (double) target.lo);
        o->setProperty ("max", (double) target.hi);
        return juce::var (o);
    }
}

namespace editsnapshot
{
    using namespace snapshot_racks_detail;

    juce::var rackVar (te::RackType& rack, const juce::StringArray* quarantine)
    {
        auto* o = new Obj();
        juce::var record (o);
        const auto plugins = rack.getPlugins();

        juce::StringArray names;
        for (auto* plugin : plugins)
            names.add (plugin->getName());

        o->setProperty ("name", rack.getName());
        o->setProperty ("plugins", names);
        o->setProperty ("connections", (int) rack.getConnections().size());

        // Worked out once and used for both chains and macros, so that the chain numbers in the
        // two parts agree.
        const auto chains = dawrack::deriveChains (rack);
        // Filled by the loop over the chains and only read by the macros. If the macros came
        // first, no target would have a chain or slot.
        std::map<const te::Plugin*, Place> places;
        juce::Array<juce::var> chainRecords;

        for (int k = 0; k < (int) chains.size(); ++k)
            chainRecords.add (chainRecord (rack, chains, k, places, quarantine));

        if (! chainRecords.isEmpty())
            o->setProperty ("chains", chainRecords);

        juce::Array<juce::var> macros;
        const auto macroParams = rack.getMacroParameters();

        // The same k selects the macro parameter and its targets. A macro that moves nothing is
        // still listed, with an empty "targets".
        for (int k = 0; k < macroParams.size(); ++k)
        {
            auto* macro = new Obj();
            macro->setProperty ("index", k);
            macro->setProperty ("name", macroParams.getUnchecked (k)->getParameterName());
            macro->setProperty ("value", (double) macroParams.getUnchecked (k)->getCurrentValue());

            juce::Array<juce::var> targets;
            for (auto& target : dawrack::macroTargets (rack, k))
                targets.add (targetVar (target, plugins, chains, places, rack));

            macro->setProperty ("targets", targets);
            macros.add (juce::var (macro));
        }

        if (! macros.isEmpty())
            o->setProperty ("macros", macros);

        return record;
    }

    // A rack type that is in the edit's list but not placed gets no record, and the key is left
    // out when none remains.
    void racksInto (juce::DynamicObject& snapshot, te::Edit& edit, const juce::StringArray* quarantine)
    {
        juce::Array<juce::var> racks;

        for (auto* rack : edit.getRackList().getTypes())
            if (rack != nullptr && dawsession::rackIsPlaced (edit, *rack))
                racks.add (rackVar (*rack, quarantine));

        if (! racks.isEmpty())
            snapshot.setProperty ("racks", racks);
    }
}
