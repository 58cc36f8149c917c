/*
 * Lists the playable sounds of a drum track as rows that share most of their keys, whichever of
 * two sources plays them. drumPads chooses the source: the chains of a drum rack, each turned into
 * a row by padRow, or the sounds of an engine sampler, listed by soundRows. Rack rows also carry
 * the sampler's settings and the names of the other devices on the chain. Nothing here changes the
 * plug-ins it reads.
 */
#include "daw/snapshot/SnapshotPads.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackModel.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SnapshotDevicesChain.h"
#include "daw/snapshot/SnapshotTracks.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/plugins/SamplerPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/io/CheckedNumbers.h"

namespace te = tracktion::engine;

namespace snapshot_pads_detail
{
    using Obj = juce::DynamicObject;

    // Names what a pad's chain holds besides its key filter, its sampler and the chain's tail. A
    // chain plug-in is opened up into its entries, so one with two entries adds two names instead
    // of its own.
    juce::StringArray otherDevices (const dawrack::Chain& chain, const te::Plugin* keyFilter, const te::Plugin* sampler)
    {
        juce::StringArray devices;

        for (auto* plugin : chain.plugins)
        {
            if (plugin == keyFilter || plugin == sampler || dawrack::isChainTail (plugin))
                continue;

            if (auto* chainPlugin = dynamic_cast<te::DeviceChainPlugin*> (plugin))
            {
                const auto description = editsnapshot::chainOf (*chainPlugin);
                // An entry without a type still adds a name, "device", so the number of names
                // matches the number of entries.
                if (auto* entries = description["entries"].getArray())
                    for (auto& entry : *entries)
                        devices.add (entry["type"].toString().isNotEmpty() ? entry["type"].toString() : juce::String ("device"));
            }
            else
            {
                devices.add (plugin->getName());
            }
        }

        return devices;
    }

    juce::var padRow (int chainIndex, const dawrack::Chain& chain, te::KeyFilterPlugin& key, te::SimplerPlugin& sampler)
    {
        auto* fader = chain.tail;

        // The key filter and the sampler device keep these in their trees.
        const auto sample = sampler.getSampleFile();
        const auto padName = key.getPadName();
        const int mode = tracktion::engine::checked::toInt (sampler.state.getProperty (te::SimplerPlugin::modeProp(), 0));

        auto* o = new Obj();
        o->setProperty ("chain", chainIndex);
        // A pad without a name of its own takes that of its sample: "kick_01.wav" gives "kick_01".
        o->setProperty ("name", padName.isNotEmpty() ? padName : sample.getFileNameWithoutExtension());
        o->setProperty ("note", key.getNote());
        o->setProperty ("gain_db", editsnapshot::roundEven ((float) (double) sampler.state.getProperty ("gainDb", 0.0), 1));
        // A chain without a tail fader reads as centred.
        o->setProperty ("pan", fader != nullptr ? editsnapshot::roundEven (fader->getPan(), 2) : 0.0);
        o->setProperty ("path", sampler.state.getProperty ("source").toString());

        // A pad with no source is merely empty and is not marked; the flag needs a source that is
        // set and a file that is not there.
        if (sampler.state.getProperty ("source").toString().isNotEmpty() && ! sample.existsAsFile())
            o->setProperty ("missing", true);

        // Only modes 1 and 2 count as open ended. A tree without the mode reads 0 and so gives
        // false.
        o->setProperty ("open_ended", mode == 1 || mode == 2);
        o->setProperty ("choke", key.getChokeGroup());
        o->setProperty ("tune", editsnapshot::roundEven ((float) (double) sampler.state.getProperty (te::SimplerPlugin::transposeProp(), 0.0), 1));
        o->setProperty ("has_chain", true);
        o->setProperty ("sampler", dawsession::padSamplerLite (sampler));
        o->setProperty ("devices", otherDevices (chain, &key, &sampler));
        return juce::var (o);
    }

    // Rows follow the sampler's own sound index, which "index" repeats. They use the keys of
    // padRow where both have the value, but have no "chain", "sampler" or "devices".
    juce::Array<juce::var> soundRows (te::SamplerPlugin& sampler)
    {
        juce::Array<juce::var> rows;

        for (int i = 0; i < sampler.getNumSounds(); ++i)
        {
            const auto media = sampler.getSoundMedia (i);
            auto* o = new Obj();
            o->setProperty ("index", i);
            o->setProperty ("name", sampler.getSoundName (i));
            o->setProperty ("note", sampler.getKeyNote (i));
            o->setProperty ("gain_db", editsnapshot::roundEven (sampler.getSoundGainDb (i), 1));
            o->setProperty ("pan", editsnapshot::roundEven (sampler.getSoundPan (i), 2));
            o->setProperty ("path", media);

            // The engine's AudioFile decides here whether the file can be used, where padRow asks
            // only whether it exists.
            if (media.isNotEmpty() && ! te::AudioFile (sampler.getSoundFile (i)).isValid())
                o->setProperty ("missing", true);

            o->setProperty ("open_ended", sampler.isSoundOpenEnded (i));
            o->setProperty ("choke", sampler.getSoundChokeGroup (i));
            o->setProperty ("tune", editsnapshot::roundEven (sampler.getSoundFineTune (i), 1));
            rows.add (juce::var (o));
        }

        return rows;
    }
}

namespace dawsession
{
    using namespace snapshot_pads_detail;

    // The drum rack comes first; the track's instrument is looked at only when there is no rack or
    // the rack has no type. A rack without a single complete pad gives an empty list and does not
    // fall back to the sampler.
    juce::Array<juce::var> drumPads (te::AudioTrack& track)
    {
        auto* rack = drumRackInstance (track);
        auto type = rack != nullptr ? rack->getRackType() : nullptr;

        if (type == nullptr)
        {
            if (auto* sampler = dynamic_cast<te::SamplerPlugin*> (trackInstrument (track)))
                return soundRows (*sampler);

            return {};
        }

        juce::Array<juce::var> rows;
        const auto chains = dawrack::deriveChains (*type);

        for (int c = 0; c < (int) chains.size(); ++c)
        {
            te::KeyFilterPlugin* key = nullptr;
            te::SimplerPlugin* sampler = nullptr;

            for (auto* plugin : chains[(size_t) c].plugins)
            {
                // The first key filter and the first sampler on the chain count; later ones do not
                // replace them.
                if (key == nullptr)
                    key = dynamic_cast<te::KeyFilterPlugin*> (plugin);
                if (sampler == nullptr)
                    sampler = dynamic_cast<te::SimplerPlugin*> (plugin);
            }

            // A chain missing either device is no pad and gets no row. The chain's own index is
            // kept, so if chain 1 of three is skipped the rows say 0 and 2.
            if (key != nullptr && sampler != nullptr)
                rows.add (padRow (c, chains[(size_t) c], *key, *sampler));
        }

        // Equal notes keep the order of their chains, so that two snapshots of the same
        // edit list them alike.
        std::sort (rows.begin(), rows.end(), [] (const juce::var& a, const juce::var& b)
        {
            // std::sort promises no order for equal elements, so the chain index, which differs in
            // every row, has to settle ties. Note 36 on chains 2 and 0 comes out as chain 0, then
            // chain 2.
            const int noteA = a.getProperty ("note", 0), noteB = b.getProperty ("note", 0);
            return noteA != noteB ? noteA < noteB : tracktion::engine::checked::toInt (a["chain"]) < tracktion::engine::checked::toInt (b["chain"]);
        });

        return rows;
    }

    // Copies a fixed list of keys under the names they have in the sampler's tree, so a new
    // setting shows up only once its key is added to the list. padRow puts the result under
    // "sampler".
    juce::var padSamplerLite (te::SimplerPlugin& sampler)
    {
        // Read from the device's tree until it gives its settings as one record; a key it
        // does not hold reads null.
        auto* o = new Obj();

        for (auto* key : { "attack_ms", "decay_ms", "sustain", "release_ms", "filter_type", "cutoff_hz", "resonance",
                           "filter_env", "lfo_target", "lfo_amount", "start", "end", "reverse", "layers" })
            o->setProperty (key, sampler.state.getProperty (key, juce::var()));

        if (! sampler.isEnabled())
            o->setProperty ("enabled", false);

        return juce::var (o);
    }
}
