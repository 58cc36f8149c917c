/*
 * Describes the external plug-ins and racks on a track as rows of a record, and keeps the program
 * names of external plug-ins between snapshots. The track's plug-in list is walked once, and each
 * plug-in found goes to the row builder for its class. A row for an external plug-in is put
 * together from its load state, programs, parameters, side-chain and lost files. Program names
 * come through a process-wide cache behind a lock, and the plug-in is asked for them only when the
 * cache holds no entry made for its present program count.
 */
#include "daw/snapshot/SnapshotHosted.h"

#include "daw/plugins/PluginFilesLost.h"
#include "daw/snapshot/EditSnapshot.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/ExternalPlugin.h"

namespace te = tracktion::engine;

namespace snapshot_hosted_detail
{
    using Obj = juce::DynamicObject;

    /** Program names fetched, and written, at most. */
    constexpr int programsFetched = 128;
    // Smaller than the number fetched: the longer list decides whether the names are worth showing
    // and gives the count, while the row lists only its start.
    constexpr int programsShown = 32;
    /** Parameters a hosted row lists. */
    constexpr int paramsShown = 24;

    // Written in place of a path when a plug-in has a lost-files record that lists no paths.
    const juce::String noPathKnown { "a file it had mapped" };

    const dawguard::PluginFilesLost* filesLostOf (te::ExternalPlugin& plugin)
    {
        return dawguard::filesLostBy (plugin, plugin.getAudioPluginInstance());
    }

    // When the names are generic or there are none, all three keys are left out, the current
    // program number included.
    void programsInto (Obj& row, te::ExternalPlugin& plugin)
    {
        const auto names = dawsession::hostedPrograms (plugin, programsFetched);
        if (names.isEmpty())
            return;

        // Counts the fetched names, so it stops at 128. A plug-in with 40 programs gives a count
        // of 40 and a list of 32; one with 500 gives 128 and 32.
        row.setProperty ("program_count", names.size());
        row.setProperty ("program", plugin.getCurrentProgram());
        row.setProperty ("programs", juce::StringArray (names.begin(), juce::jmin (names.size(), programsShown)));
    }

    // The index is the plug-in's place in the track's list and becomes part of each automation
    // target, so it must be the same number the row itself carries.
    void paramsInto (Obj& row, te::ExternalPlugin& plugin, int index)
    {
        const auto params = plugin.getAutomatableParameters();
        juce::Array<juce::var> rows;
        juce::StringArray targets;

        for (int i = 0; i < juce::jmin (params.size(), paramsShown); ++i)
        {
            auto* param = params.getUnchecked (i);
            const auto range = param->getValueRange();
            auto* p = new Obj();
            p->setProperty ("index", i);
            p->setProperty ("name", param->getParameterName());
            p->setProperty ("value", (double) param->getCurrentValue());
            p->setProperty ("min", (double) range.getStart());
            p->setProperty ("max", (double) juce::jmax (range.getStart(), range.getEnd()));
            rows.add (juce::var (p));
            // Runs in step with the rows, so target i belongs to parameter i. A parameter with the
            // id "mix" on the plug-in at index 2 gives "plugin#2.mix".
            targets.add ("plugin#" + juce::String (index) + "." + param->paramID);
        }

        row.setProperty ("param_count", params.size());
        row.setProperty ("params", rows);

        // Present only when the list was cut: 30 parameters give a "param_count" of 30 and a
        // "params_shown" of 24, while exactly 24 give no such key.
        if (params.size() > paramsShown)
            row.setProperty ("params_shown", paramsShown);

        if (! targets.isEmpty())
            row.setProperty ("automation_targets", targets);
    }

    juce::var hostedRow (te::ExternalPlugin& plugin, int index, const juce::StringArray* quarantine)
    {
        auto* row = new Obj();
        // The var takes a counted reference at once, so the object stays alive while the helpers
        // below write through the bare pointer, and is released if one of them throws.
        juce::var result (row);
        row->setProperty ("index", index);
        row->setProperty ("name", plugin.getName());
        row->setProperty ("format", editsnapshot::hostedFormat (plugin));
        row->setProperty ("enabled", plugin.isEnabled());

        // Latency is reported only for a loaded instance; without one both keys are missing and
        // the load state adds "failed".
        if (auto* instance = plugin.getAudioPluginInstance())
        {
            row->setProperty ("latency_samples", instance->getLatencySamples());
            row->setProperty ("latency_ms", editsnapshot::roundAway (plugin.getLatencySeconds() * 1000.0, 1));
        }

        editsnapshot::hostedLoadStateInto (*row, plugin, quarantine);
        programsInto (*row, plugin);
        row->setProperty ("can_sidechain", plugin.canSidechain());

        if (const auto key = plugin.getSidechainSourceName(); key.isNotEmpty())
            row->setProperty ("sidechain_key", key);

        paramsInto (*row, plugin, index);

        if (auto* lost = filesLostOf (plugin))
        {
            row->setProperty ("files_lost", lost->lost.isEmpty() ? juce::StringArray (noPathKnown) : lost->lost);

            if (lost->sharedCode)
                row->setProperty ("files_lost_shared_code", true);
        }

        return result;
    }

    // Only rack rows carry a "kind", which is how a reader tells them from plug-in rows. Plug-ins
    // inside the rack get no rows of their own; they appear only by name, where they have lost
    // files.
    juce::var rackRow (te::RackInstance& rack, int index)
    {
        auto* row = new Obj();
        juce::var result (row);
        row->setProperty ("index", index);
        row->setProperty ("name", rack.getName());
        row->setProperty ("kind", "rack");
        row->setProperty ("enabled", rack.isEnabled());

        if (auto type = rack.getRackType())
        {
            row->setProperty ("rack", type->getName());
            juce::StringArray lost;

            for (auto* plugin : type->getPlugins())
                if (auto* hosted = dynamic_cast<te::ExternalPlugin*> (plugin))
                    if (auto* record = filesLostOf (*hosted))
                        lost.add (hosted->getName() + ": " + (record->lost.isEmpty() ? noPathKnown : record->lost.joinIntoString (", ")));

            if (! lost.isEmpty())
                row->setProperty ("files_lost", lost);
        }

        return result;
    }

    // Takes the name by value because it is cut down step by step. "Preset #12" becomes "preset
    // #12", then "#12", then "12", and counts as generic; "Program Lead" leaves "lead" and does
    // not.
    bool isGenericName (juce::String name)
    {
        name = name.trim().toLowerCase();

        // "program" has to come before "prog": the other way round, "program 5" would be cut to
        // "ram 5" and pass for a real name.
        for (auto* prefix : { "program", "preset", "patch", "prog" })
        {
            if (name.startsWith (prefix))
            {
                name = name.substring ((int) std::strlen (prefix)).trim();

                if (name.startsWith (".") || name.startsWith ("#"))
                    name = name.substring (1).trim();

                // One prefix at most is taken off, so "preset patch 3" leaves "patch 3" and is not
                // generic.
                break;
            }
        }

        return name.isEmpty() || name.containsOnly ("0123456789");
    }
}

namespace editsnapshot
{
    juce::String hostedFormat (te::ExternalPlugin& plugin)
    {
        const auto format = plugin.getPluginFormatName();
        return format == "VST3" || format == "AudioUnit" ? format : juce::String ("external");
    }

    void hostedLoadStateInto (juce::DynamicObject& row, te::ExternalPlugin& plugin, const juce::StringArray* quarantine)
    {
        if (plugin.getAudioPluginInstance() == nullptr)
            row.setProperty ("failed", true);

        if (quarantine != nullptr && quarantine->contains (plugin.getName(), true))
            row.setProperty ("quarantined", true);
    }

    // The index advances for every plug-in, also for those that get no row, so the numbers in the
    // rows can have gaps. With a built-in plug-in first and a hosted one after it, the only row
    // has index 1.
    void pluginRowsInto (juce::DynamicObject& record, te::AudioTrack& track, const juce::StringArray* quarantine)
    {
        juce::Array<juce::var> rows;
        int index = 0;

        for (auto* plugin : track.pluginList)
        {
            if (auto* hosted = dynamic_cast<te::ExternalPlugin*> (plugin))
                rows.add (snapshot_hosted_detail::hostedRow (*hosted, index, quarantine));
            else if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
                rows.add (snapshot_hosted_detail::rackRow (*rack, index));

            ++index;
        }

        if (! rows.isEmpty())
            record.setProperty ("plugins", rows);
    }
}

namespace dawsession
{
    // A single telling name is enough to keep the whole list, including its generic entries.
    bool programNamesAreGeneric (const juce::StringArray& names)
    {
        for (auto& name : names)
            if (! snapshot_hosted_detail::isGenericName (name))
                return false;

        return true;
    }

    // An entry made for another program count is treated as a miss and stays until the next store
    // under its key replaces it. On a miss the caller's list is left untouched.
    bool ProgramNameCache::find (const juce::String& key, int programCount, juce::StringArray& names) const
    {
        const juce::ScopedLock sl (lock);
        const auto found = entries.find (key);

        if (found == entries.end() || found->second.first != programCount)
            return false;

        names = found->second.second;
        return true;
    }

    void ProgramNameCache::store (const juce::String& key, int programCount, const juce::StringArray& names)
    {
        const juce::ScopedLock sl (lock);

        // Tested before the insert, so the cache can reach 65 entries; the store after that
        // empties it and leaves one. This happens even when the key is already present.
        if ((int) entries.size() > maxEntriesKept)
            entries.clear();

        entries[key] = { programCount, names };
    }

    int ProgramNameCache::size() const
    {
        const juce::ScopedLock sl (lock);
        return (int) entries.size();
    }

    ProgramNameCache& hostedProgramCache()
    {
        static ProgramNameCache cache;
        return cache;
    }

    juce::StringArray hostedPrograms (te::ExternalPlugin& plugin, int limit)
    {
        // Both ids are needed, so that plug-ins with equal item ids in two projects do not share
        // an entry.
        const auto key = plugin.edit.getProjectItemID().toString() + "/" + plugin.itemID.toString();
        const int count = plugin.getNumPrograms();
        auto& cache = hostedProgramCache();
        juce::StringArray names;

        if (cache.find (key, count, names))
            return names;

        // Fetched without the lock: a plug-in may take its time to name its programs.
        for (int i = 0; i < juce::jmin (limit, count); ++i)
            names.add (plugin.getProgramName (i).trim());

        if (programNamesAreGeneric (names))
            names.clear();

        // An empty list is stored as well, so a plug-in with generic names is not asked for all of
        // them again at the next snapshot.
        cache.store (key, count, names);
        return names;
    }
}
