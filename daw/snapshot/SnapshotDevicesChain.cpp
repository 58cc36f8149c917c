/*
 * Writes what a track's instrument and its device-chain plug-in hold into a record object passed
 * in by the caller. The instrument and sampler writers both start from the same instrument lookup
 * and choose what to write by its concrete class. The chain writer reads the chain description
 * once, then uses that one copy to fill in the device rows, the render-only list and the gain
 * rides. Many keys are written only when they have something to say, so a reader of the record
 * must treat a missing key as information too. Apart from a constant table of property names,
 * nothing is kept between calls.
 */
#include "daw/snapshot/SnapshotDevicesChain.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/SynthRoutes.h"
#include "daw/instruments/SynthSwitches.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SnapshotTracks.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/SamplerPlugin.h"
#include "engine/io/CheckedNumbers.h"

namespace te = tracktion::engine;

namespace snapshot_devices_chain_detail
{
    using Obj = juce::DynamicObject;

    /** Instrument parameters written at most. */
    constexpr int maxInstrumentParams = 96;
    /** Sampler sounds written at most. */
    constexpr int maxSamplerSounds = 64;

    // The second search starts just after the first hit, so one entry cannot count as its own
    // double. With the names Level, Pan, Level, "Level" is found at 0 and again at 2, while "Pan"
    // is found at 1 and not from 2 on. Case matters in both searches.
    bool occursTwice (const juce::StringArray& names, const juce::String& name)
    {
        const int first = names.indexOf (name);
        return first >= 0 && names.indexOf (name, false, first + 1) >= 0;
    }

    // Works in two passes over the same parameters: the names are collected first, because a row
    // can only tell whether its name is ambiguous once the whole list is known.
    juce::var instrumentParamRows (te::Plugin& instrument)
    {
        // Rows of this synth carry an id whether or not their names repeat; other instruments get
        // one only for a repeated name.
        const bool alwaysId = dynamic_cast<te::FourOscPlugin*> (&instrument) != nullptr;
        // The limit applies to both passes, so a name is compared only with names that are
        // themselves written. A double at index 100 does not give the row at index 10 an id.
        const int count = juce::jmin (instrument.getNumAutomatableParameters(), maxInstrumentParams);

        juce::StringArray names;
        for (int i = 0; i < count; ++i)
            if (auto param = instrument.getAutomatableParameter (i))
                names.add (param->getParameterName());

        juce::Array<juce::var> rows;

        for (int i = 0; i < count; ++i)
        {
            // A null parameter is skipped here as in the name pass, so there can be fewer rows
            // than the count.
            auto param = instrument.getAutomatableParameter (i);
            if (param == nullptr)
                continue;

            const auto name = param->getParameterName();
            const auto range = param->getValueRange();
            auto* row = new Obj();
            row->setProperty ("name", name);

            if (alwaysId || occursTwice (names, name))
                row->setProperty ("id", param->paramID);

            row->setProperty ("value", editsnapshot::roundEven (param->getCurrentValue(), 3));
            row->setProperty ("min", editsnapshot::roundEven (range.getStart(), 3));
            // Keeps "max" from being written below "min".
            row->setProperty ("max", editsnapshot::roundEven (juce::jmax (range.getStart(), range.getEnd()), 3));

            // The unit the value counts in and the value as the instrument shows it.
            if (const auto unit = param->getLabel(); unit.isNotEmpty())
            {
                row->setProperty ("unit", unit);
                row->setProperty ("shows", param->getCurrentValueAsString());
            }

            // The row is a bare pointer until this var takes a counted reference to it, so nothing
            // between its creation and here may leave the loop early.
            rows.add (juce::var (row));
        }

        return rows;
    }

    // Fills two arrays from one loop: a short note and name list, and the detailed rows. Both have
    // the same length and order, so entry i of one describes the same sound as entry i of the
    // other.
    void engineSamplerInto (Obj& o, te::SamplerPlugin& sampler)
    {
        const int count = juce::jmin (sampler.getNumSounds(), maxSamplerSounds);
        juce::Array<juce::var> sounds, rows;

        for (int i = 0; i < count; ++i)
        {
            const auto name = sampler.getSoundName (i);

            auto* sound = new Obj();
            sound->setProperty ("note", sampler.getKeyNote (i));
            sound->setProperty ("name", name);
            sounds.add (juce::var (sound));

            const auto media = sampler.getSoundMedia (i);
            auto* row = new Obj();
            row->setProperty ("name", name);
            row->setProperty ("key_note", sampler.getKeyNote (i));
            row->setProperty ("min_key", sampler.getMinKey (i));
            row->setProperty ("max_key", sampler.getMaxKey (i));
            row->setProperty ("gain_db", editsnapshot::roundEven (sampler.getSoundGainDb (i), 1));
            row->setProperty ("pan", editsnapshot::roundEven (sampler.getSoundPan (i), 2));
            row->setProperty ("sample_path", media);

            // Flagged only when a sound names a sample and that file does not open as valid audio.
            // A sound with no sample named gets an empty "sample_path" and no flag.
            if (media.isNotEmpty() && ! te::AudioFile (sampler.getSoundFile (i)).isValid())
                row->setProperty ("missing", true);

            row->setProperty ("open_ended", sampler.isSoundOpenEnded (i));
            row->setProperty ("choke", sampler.getSoundChokeGroup (i));
            row->setProperty ("tune", editsnapshot::roundEven (sampler.getSoundFineTune (i), 1));
            rows.add (juce::var (row));
        }

        // Both keys are written even for a sampler without sounds, as empty arrays.
        o.setProperty ("sounds", sounds);
        o.setProperty ("sampler_sounds", rows);
    }

    void samplerDeviceInto (Obj& o, te::SimplerPlugin& device)
    {
        // The device keeps only its sample file so far; it plays from its root note.
        const auto sample = device.getSampleFile();
        // Without a file on disk neither key is written, so such a device differs in the record
        // from an engine sampler with no sounds.
        if (! sample.existsAsFile())
            return;

        const auto name = sample.getFileNameWithoutExtension();
        // A device whose state holds no root note is reported with 60.
        const int root = tracktion::engine::checked::toInt (device.state.getProperty ("rootNote", 60));

        auto* row = new Obj();
        row->setProperty ("name", name);
        row->setProperty ("key_note", root);
        // The range is fixed at the full span of MIDI notes, since the device has one sample for
        // all keys.
        row->setProperty ("min_key", 0);
        row->setProperty ("max_key", 127);
        o.setProperty ("sampler_sounds", juce::Array<juce::var> { juce::var (row) });

        auto* sound = new Obj();
        sound->setProperty ("note", root);
        sound->setProperty ("name", name);
        o.setProperty ("sounds", juce::Array<juce::var> { juce::var (sound) });
    }

    // False only for a track that is not a MIDI track and has at least one clip. deviceRows then
    // leaves out the "params" of its devices.
    bool showsFullSettings (te::AudioTrack& track)
    {
        return dawsession::isMidiTrack (track) || track.getClips().isEmpty();
    }

    // Counts every plug-in on the list, whatever its class, so the result uses the same numbering
    // as the "index" that pluginRowsInto writes. Gives -1 when no plug-in has the id.
    int positionOfPluginWithId (te::AudioTrack& track, const juce::String& itemId)
    {
        int position = 0;

        for (auto* plugin : track.pluginList)
        {
            if (plugin->itemID.toString() == itemId)
                return position;

            ++position;
        }

        return -1;
    }

    // Starts from the chain plug-in's own level rows and adds to them in place: getArray points
    // into the array that rows holds, so the additions are in the returned value.
    juce::var deviceRows (te::AudioTrack& track, te::DeviceChainPlugin& chainPlugin, const juce::var& chain)
    {
        auto rows = chainPlugin.getDeviceLevelsVar();
        const bool full = showsFullSettings (track);
        const auto parts = chainPlugin.getChainParts();

        // With neither full settings nor chain parts there is nothing to add, and the entry
        // lookups are saved.
        if (auto* list = rows.getArray(); list != nullptr && (full || ! parts.isEmpty()))
        {
            for (auto& row : *list)
            {
                auto* object = row.getDynamicObject();
                // A row finds its entry by type and by its count within that type, not by its
                // place in the array. A row with "occ" 1 takes the second entry of its type; a row
                // without "occ" takes the first.
                const auto entry = editsnapshot::chainEntryFor (chain, row["type"].toString(), tracktion::engine::checked::toInt (row.getProperty ("occ", 0)));

                if (object == nullptr || ! entry.isObject())
                    continue;

                // A deep copy, so that later changes to the record's "params" cannot reach the
                // chain description.
                if (full)
                    object->setProperty ("params", entry.clone());

                const auto after = entry["after"].toString();
                // The id must be among the chain's parts and also be found on the track; otherwise
                // the key is left out. Position 0 is a valid answer, hence the test against zero
                // rather than for a non-zero value.
                if (after.isNotEmpty() && parts.contains (after))
                    if (const int position = positionOfPluginWithId (track, after); position >= 0)
                        object->setProperty ("after_plugin", position);
            }
        }

        return rows;
    }

    bool isNonEmptyArray (const juce::var& v)
    {
        return v.isArray() && v.size() > 0;
    }

    /** The keys of a chain's part of a track record, made once: every record of a track
        with a chain writes them, and making an Identifier from text looks it up in the
        shared string pool under a lock each time. */
    struct ChainKeys
    {
        const juce::Identifier gainDb { "gain_db" }, width { "width" }, widthOff { "width_off" },
            deviceCount { "device_count" }, devices { "devices" }, rendersOnly { "devices_render_only" },
            printOnly { "print_only" }, rides { "rides" }, gainRides { "gain_rides" }, eqBankRuns { "eq_bank_runs" },
            sidechainKey { "sidechain_key" };
    };

    const ChainKeys& chainKeys()
    {
        // Built on the first call and kept until the program ends, so the returned reference may
        // be held for the length of a record.
        static const ChainKeys keys;
        return keys;
    }

    /** "devices_render_only": the chain's entries no chain engine runs, when there are any. */
    void rendersOnlyInto (Obj& o, const juce::var& chain)
    {
        // No chain engine runs the plug-in yet, so no entry is ever left without a slot.
        if (const auto printOnly = chain[chainKeys().printOnly]; isNonEmptyArray (printOnly))
            o.setProperty (chainKeys().rendersOnly, printOnly);
    }
}

namespace editsnapshot
{
    using namespace snapshot_devices_chain_detail;

    // A track without an instrument gets none of these keys, so a missing "instrument_enabled"
    // tells it apart from a track whose instrument is switched off.
    void instrumentRecordsInto (juce::DynamicObject& o, te::AudioTrack& track)
    {
        auto* instrument = dawsession::trackInstrument (track);
        if (instrument == nullptr)
            return;

        o.setProperty ("instrument_enabled", instrument->isEnabled());

        if (auto rows = instrumentParamRows (*instrument); rows.size() > 0)
            o.setProperty ("instrument_params", rows);

        if (auto* synth = dynamic_cast<te::FourOscPlugin*> (instrument))
        {
            o.setProperty ("mod_matrix", dawsession::synthModRoutesVar (*synth));
            o.setProperty ("mod_targets", dawsession::synthModTargetsVar (*synth));
            o.setProperty ("synth", dawsession::synthSwitchesVar (*synth));
        }
    }

    // A null instrument needs no check of its own: both casts give null for it and nothing is
    // written.
    void samplerRecordsInto (juce::DynamicObject& o, te::AudioTrack& track)
    {
        auto* instrument = dawsession::trackInstrument (track);

        if (auto* sampler = dynamic_cast<te::SamplerPlugin*> (instrument))
            engineSamplerInto (o, *sampler);
        else if (auto* device = dynamic_cast<te::SimplerPlugin*> (instrument))
            samplerDeviceInto (o, *device);
    }

    // Turns anything that is not an object into void, so callers can look up keys in the result
    // without testing it first.
    juce::var chainOf (te::DeviceChainPlugin& chainPlugin)
    {
        auto chain = chainPlugin.getChainVar();
        return chain.isObject() ? chain : juce::var();
    }

    juce::var chainEntryFor (const juce::var& chain, const juce::String& type, int occ)
    {
        if (auto* entries = chain["entries"].getArray())
        {
            int seen = 0;

            // The counter advances only on entries of the right type, because the second half of
            // the test is not evaluated for others. For types A, B, A and occ 1, the first A
            // compares 0 with 1, B is passed over, and the second A compares 1 with 1 and is
            // returned.
            for (auto& entry : *entries)
                if (entry["type"].toString() == type && seen++ == occ)
                    return entry;
        }

        return {};
    }

    // For callers that want this part alone; chainRecordsInto makes the same call with the chain
    // it has already read.
    void chainTruthInto (juce::DynamicObject& o, te::DeviceChainPlugin& chainPlugin)
    {
        rendersOnlyInto (o, chainOf (chainPlugin));
    }

    void chainRecordsInto (juce::DynamicObject& o, te::AudioTrack& track, te::DeviceChainPlugin& chainPlugin)
    {
        // One copy of the chain serves the whole record: reading the devices changes nothing.
        const auto chain = chainOf (chainPlugin);
        const auto& k = chainKeys();

        o.setProperty (k.gainDb, (double) chainPlugin.getStemGainDb());
        o.setProperty (k.width, (double) chainPlugin.getStemWidth());

        // Written only while the width is off, so the presence of the key itself says so.
        if (! chainPlugin.isStemWidthOn())
            o.setProperty (k.widthOff, (double) chainPlugin.getStemWidthSet());

        o.setProperty (k.deviceCount, chainPlugin.getChainEntryCount());
        o.setProperty (k.devices, deviceRows (track, chainPlugin, chain));
        rendersOnlyInto (o, chain);

        if (const auto rides = chain[k.rides]; isNonEmptyArray (rides))
            o.setProperty (k.gainRides, rides);

        // A count of 0 or 1 is left out.
        if (const int runs = chainPlugin.eqRunCount(); runs >= 2)
            o.setProperty (k.eqBankRuns, runs);

        // A source without a name writes no key.
        if (chainPlugin.hasSidechainSource())
            if (const auto key = chainPlugin.getSidechainSourceName(); key.isNotEmpty())
                o.setProperty (k.sidechainKey, key);
    }
}
