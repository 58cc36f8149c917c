/*
 * Walks the audio tracks of an edit and turns the listed ones into records of mixer state,
 * routing, instrument, devices, automation, plug-ins and clips. writeTracks drives the walk, and
 * trackRecord builds one record by calling the small writers in turn; their call order sets the
 * key order. With a record cache, a track is first looked up by its context and built anew just
 * when nothing is found. The place of the selected clip travels back through clipIndex into the
 * TrackWalk. The edit's objects are read in place, so they must stay alive during the walk.
 */
#include "daw/snapshot/SnapshotTracks.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/EditSnapshot.h"
#include "daw/snapshot/SnapshotAutomation.h"
#include "daw/snapshot/SnapshotClips.h"
#include "daw/snapshot/SnapshotDevicesChain.h"
#include "daw/snapshot/SnapshotHosted.h"
#include "daw/snapshot/SnapshotPads.h"
#include "daw/snapshot/SnapshotRecordCache.h"
#include "daw/snapshot/SnapshotSlots.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/graph/AudioFileCache.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/FolderTrack.h"
#include "engine/plugins/VCAPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cfenv>
#include <cmath>
#include <optional>

namespace te = tracktion::engine;

namespace snapshot_tracks_detail
{
    using Obj = juce::DynamicObject;

    // Tracks refused here get no record and use up no index.
    bool isListed (const te::AudioTrack& track)
    {
        return ! dawsession::isReturnTrack (&track) && ! dawsession::isSinkTrack (&track);
    }

    // Gives the name of the track that dawsession::freezeOwner reports, or an empty string, on
    // which the caller leaves out "frozen_by".
    juce::String frozenBy (te::AudioTrack& track)
    {
        const auto* owner = dawsession::freezeOwner (track);
        return owner != nullptr ? owner->getName() : juce::String();
    }

    // Combines the stored target text with the engine's actual destination. A target of
    // "device:Out 3" gives output "Out 3" and kind "ext"; no target and a destination named
    // "Drums" gives "Drums" and "bus"; neither gives "master" and no kind.
    void writeOutput (Obj& o, te::AudioTrack& track)
    {
        const auto target = track.state[storedids::outputTarget].toString();
        auto* destination = track.getOutput().getDestinationTrack();

        // Sending nowhere shows either in the stored text or as a destination named "sink:null".
        // This has to be tested first, or the internal sink's name would be written as the output.
        if (target == "sends_only" || (destination != nullptr && destination->getName() == "sink:null"))
        {
            o.setProperty ("output", "sends_only");
            o.setProperty ("output_kind", "sends_only");
            return;
        }

        const auto device = target.startsWith ("device:") ? target.fromFirstOccurrenceOf ("device:", false, false) : juce::String();
        // A device name from the stored text goes before the destination track's name.
        o.setProperty ("output", device.isNotEmpty() ? device
                               : destination != nullptr ? destination->getName()
                                                        : juce::String ("master"));

        // The kind follows the stored text when there is one, so "bus" is used just for a
        // destination track without a stored target.
        if (target.isNotEmpty())
            o.setProperty ("output_kind", target.startsWith ("track:") ? "track" : "ext");
        else if (destination != nullptr)
            o.setProperty ("output_kind", "bus");
    }

    // Writes the send levels as an object of return id to dB with one decimal; a track without
    // sends gets no key.
    void writeSends (Obj& o, te::AudioTrack& track, const std::map<int, juce::String>& returnIds)
    {
        const auto sends = dawsession::trackSendsDb (returnIds, track);
        if (sends.empty())
            return;

        // The map is ordered by return id, which is the order the keys are written in.
        auto* levels = new Obj();
        for (const auto& [id, db] : sends)
            levels->setProperty (id, editsnapshot::roundAway (db, 1));
        o.setProperty ("sends", juce::var (levels));
    }

    // Lists the known modes without a default case, so a compiler that warns on enum switches can
    // point here when a mode is added. A value outside the list gives an empty string.
    juce::String automationModeName (te::AutomationMode mode)
    {
        switch (mode)
        {
            case te::AutomationMode::read:
            case te::AutomationMode::touch:
            case te::AutomationMode::latch:
            case te::AutomationMode::write:
                return te::toString (mode);
        }
        return {};
    }

    void writeInputs (Obj& o, te::Edit& edit, te::AudioTrack& track)
    {
        // Without a monitor destination the mode has nothing to act on, so the key is left out.
        if (! dawsession::trackMonitorDestinations (edit, track).isEmpty())
        {
            static const char* const modes[] = { "off", "auto", "in" };
            // The clamp keeps the index inside the three names: a mode of 5 reads as "in", and -1
            // as "off".
            o.setProperty ("monitor", modes[juce::jlimit (0, 2, dawsession::trackMonitorMode (edit, track))]);
        }

        // The stored "*" is shown as "all"; an empty name writes no key.
        if (const auto midiIn = dawsession::trackMidiInputName (edit, track); midiIn.isNotEmpty())
            o.setProperty ("midi_input", midiIn == "*" ? juce::String ("all") : midiIn);

        if (const auto input = dawsession::trackInputName (edit, track); input.isNotEmpty())
            o.setProperty ("input", input);
    }

    // Looks at the direct parent folder alone; a VCA on a folder further up is not reported.
    void writeVca (Obj& o, te::AudioTrack& track)
    {
        if (auto* folder = track.getParentFolderTrack(); folder != nullptr && folder->getVCAPlugin() != nullptr)
            o.setProperty ("vca", folder->getName());
    }

    /** "midi_armed", then "midi_arm" while armed, then "midi_output" when the output is a
        MIDI device. Written for MIDI tracks after "track_kind", and again for any track
        with an instrument; setting a key again keeps its place. */
    void writeMidiKeys (Obj& o, te::Edit& edit, te::AudioTrack& track, const editsnapshot::Selection& selection)
    {
        const bool armed = dawsession::isTrackMidiArmed (edit, track);
        o.setProperty ("midi_armed", armed);

        if (armed)
        {
            // Matched by track name. The check for an empty name keeps an unnamed track from
            // counting as implicitly armed when the window armed none.
            const bool implicit = selection.implicitArmTrack.isNotEmpty() && selection.implicitArmTrack == track.getName();
            o.setProperty ("midi_arm", implicit ? "implicit" : "explicit");
        }

        if (const auto out = dawsession::trackMidiOutputName (track); out.isNotEmpty())
            o.setProperty ("midi_output", out);
    }

    // Writes the instrument and what hangs on it: its records, the MIDI keys, drum pads and
    // sampler data. "instrument_name" comes first and just for the type "plugin", when the
    // instrument is found.
    void writeInstrument (Obj& o, te::Edit& edit, te::AudioTrack& track, const editsnapshot::Selection& selection)
    {
        const auto type = dawsession::trackInstrumentType (track);

        if (type == "plugin")
            if (auto* instrument = dawsession::trackInstrument (track))
                o.setProperty ("instrument_name", instrument->getName());

        // Ends here for a track without an instrument, so a plain audio track gets no MIDI keys,
        // pads or sampler records.
        if (type == "none")
            return;

        o.setProperty ("instrument", type);
        editsnapshot::instrumentRecordsInto (o, track);
        // A MIDI track already has these keys from trackRecord; there they are set again with
        // their place unchanged. For other tracks with an instrument they are added here.
        writeMidiKeys (o, edit, track, selection);

        if (dawsession::drumRackInstance (track) != nullptr)
            o.setProperty ("drum_rack", dawsession::drumPads (track));

        editsnapshot::samplerRecordsInto (o, track);
    }


    // Asks about input index 0 alone, and a track without an input there counts as not armed.
    bool firstInputArmed (te::Edit& edit, te::AudioTrack& track)
    {
        auto* input = edit.getEditInputDevices().getInputInstance (track, 0);
        return input != nullptr && input->isRecordingEnabled (track.itemID);
    }

    // Builds a whole record from the track's present state. selectedClipIndex is handed on to
    // clipRecords and carries the selected clip's place back to the caller. A null chain skips the
    // chain's records, and chainKeys, when given, collects the names of the keys the chain wrote.
    juce::var trackRecord (te::AudioTrack& track, int index, te::DeviceChainPlugin* chain,
                           const editsnapshot::Selection& selection,
                           const std::map<int, juce::String>& returnIds, const juce::StringArray& quarantine,
                           const juce::StringArray& lostFiles, int& selectedClipIndex,
                           juce::Array<juce::Identifier>* chainKeys = nullptr)
    {
        // Keys every record sets, made once rather than looked up in the string pool per track.
        static const juce::Identifier indexId ("index"), nameId ("name"), kindId ("kind"), mutedId ("muted"),
                                      soloId ("solo"), automationId ("automation_mode"), clipsId ("clips");
        auto& edit = track.edit;
        auto* o = new Obj();
        juce::var record (o);
        const bool isBus = dawsession::isBusTrack (&track);

        o->setProperty (indexId, index);
        o->setProperty (nameId, track.getName());
        o->setProperty (kindId, isBus ? "bus" : "stem");

        // A transparent colour stands for none set. Without alpha the text has six hex digits, so
        // opaque red becomes "#ff0000" or the same in capitals.
        if (const auto colour = track.getColour(); ! colour.isTransparent())
            o->setProperty ("colour", "#" + colour.toDisplayString (false));

        // The false asks for the track's own mute and solo, leaving out those that reach it
        // through other tracks.
        o->setProperty (mutedId, track.isMuted (false));
        o->setProperty (soloId, track.isSolo (false));
        editsnapshot::panInto (*o, track);
        editsnapshot::trackDelayInto (*o, track);

        // Written just when the track does not keep latency, so a missing key reads as true.
        if (! dawsession::trackKeepsLatency (track))
            o->setProperty ("keep_latency", false);

        writeSends (*o, track, returnIds);
        o->setProperty (automationId, automationModeName (track.getAutomationMode()));

        if (track.isFrozen (te::FreezeType::anyFreeze))
            o->setProperty ("frozen", true);
        if (const auto owner = frozenBy (track); owner.isNotEmpty())
            o->setProperty ("frozen_by", owner);

        writeInputs (*o, edit, track);
        writeVca (*o, track);

        // A bus has no "track_kind"; its MIDI keys can come only from writeInstrument.
        if (! isBus)
        {
            const bool midi = dawsession::isMidiTrack (track);
            o->setProperty ("track_kind", midi ? "midi" : "audio");
            if (midi)
                writeMidiKeys (*o, edit, track, selection);
        }

        writeInstrument (*o, edit, track, selection);

        if (chain != nullptr)
        {
            // Written apart first, so that a kept record knows which of its keys the chain
            // wrote (their values are live); the record gets them in the same places.
            Obj part;
            // part lives on the stack while its type is reference counted, so no var may take hold
            // of it: releasing the last reference would delete it.
            editsnapshot::chainRecordsInto (part, track, *chain);

            for (auto& p : part.getProperties())
            {
                // Copying in order keeps the chain's key order. A name the record already has
                // keeps its earlier place and takes the chain's value.
                o->setProperty (p.name, p.value);

                if (chainKeys != nullptr)
                    chainKeys->add (p.name);
            }
        }

        writeOutput (*o, track);

        if (firstInputArmed (edit, track))
            o->setProperty ("armed", true);

        editsnapshot::automationInto (*o, track, chain);

        if (auto* arp = dawsession::trackArp (track))
            o->setProperty ("arp", arp->getArpVar());

        editsnapshot::pluginRowsInto (*o, track, &quarantine);

        // clips, slots and audio keys close the record; new keys placed after them would no longer
        // leave the launcher and audio keys last.
        o->setProperty (clipsId, editsnapshot::clipRecords (track, selection.clip, selectedClipIndex));
        editsnapshot::launcherAndAudioKeysInto (*o, track, lostFiles);
        return record;
    }
}

namespace editsnapshot
{
    // The readout text is made from the unrounded pan, so it does not depend on the three decimals
    // of the number. A track without a volume plug-in gets neither key.
    void panInto (juce::DynamicObject& record, te::AudioTrack& track)
    {
        // Keys made once: every track record writes them.
        static const juce::Identifier panId ("pan"), panShownId ("pan_shown");

        if (auto* fader = track.getVolumePlugin())
        {
            const double pan = fader->getPan();
            record.setProperty (panId, roundAway (pan, 3));
            record.setProperty (panShownId, dawcmd::panReadout (pan));
        }
    }

    void trackDelayInto (juce::DynamicObject& record, te::AudioTrack& track)
    {
        // The limit is half of the last written step: 0.004 ms would show as 0 and is left out,
        // 0.006 ms is written as 0.01. Testing the size lets negative delays through.
        if (auto* chain = track.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>())
            if (const double delay = chain->getTrackDelayMs(); std::abs (delay) > 0.005)
                record.setProperty ("delay_ms", roundAway (delay, 2));
    }

    // Both a missing map and an unknown name give null, which trackRecord takes as no live chain.
    te::DeviceChainPlugin* liveChainFor (const LiveChainMap* liveChains, const juce::String& name)
    {
        if (liveChains == nullptr)
            return nullptr;

        const auto found = liveChains->find (name);
        return found != liveChains->end() ? found->second : nullptr;
    }

    // Halves go to the even digit: with one decimal, 0.25 scales to 2.5 and gives 0.2, while 0.75
    // scales to 7.5 and gives 0.8.
    double roundEven (float value, int decimals)
    {
        // Scaled in single precision, as the values were held, then to the even neighbour.
        const float scale = std::pow (10.0f, (float) decimals);
        const float scaled = value * scale;
        // nearbyint follows the thread's current rounding mode, so the mode is set to nearest for
        // this call and put back afterwards, leaving other floating-point code as it was.
        const int previousMode = std::fegetround();
        std::fesetround (FE_TONEAREST);
        const float rounded = std::nearbyint (scaled);
        std::fesetround (previousMode);
        return (double) rounded / std::pow (10.0, decimals);
    }

    // Produces the same kind of record with or without kept; the cache decides whether a track is
    // built again or its earlier record is used.
    TrackWalk writeTracks (te::Edit& edit, const LiveChainMap* liveChains, const Selection& selection,
                           const std::map<int, juce::String>& returnIdsByBus, const juce::StringArray& quarantine,
                           snapshotcache::RecordCache* kept)
    {
        TrackWalk walk;
        const auto tracks = te::getAudioTracks (edit);
        juce::Array<juce::var> records;
        records.ensureStorageAllocated (tracks.size());
        // Read once before the loop, so all tracks are judged by the same list of lost files.
        const auto lostFiles = edit.engine.getAudioFileCache().getLostFiles();
        int index = 0;

        // Hands the cache the inputs shared by all tracks before the first lookup below.
        if (kept != nullptr)
            kept->begin (edit, returnIdsByBus, quarantine, lostFiles);

        // Made once for the walk and passed to each context. It is empty without a cache, so it
        // may be dereferenced in the cache branch alone.
        const auto inputs = kept != nullptr ? std::optional<snapshotcache::InputSummary> (std::in_place, edit) : std::nullopt;

        for (auto* track : tracks)
        {
            if (! snapshot_tracks_detail::isListed (*track))
                continue;

            // Starts at -1 for each track, so an index from one track cannot be taken for a clip
            // on the next.
            int clipIndex = -1;
            auto* chain = liveChainFor (liveChains, track->getName());

            if (kept == nullptr)
            {
                records.add (snapshot_tracks_detail::trackRecord (*track, index++, chain, selection, returnIdsByBus,
                                                                  quarantine, lostFiles, clipIndex));
            }
            else
            {
                // The clip goes into the context just for the track that holds it, so selecting a
                // clip elsewhere does not alter this track's context.
                const bool selectedHere = selection.clip != nullptr && track->getClips().contains (selection.clip);
                // Same test as in writeMidiKeys, since the record's "midi_arm" depends on it; the
                // two have to change together.
                const bool implicitArm = selection.implicitArmTrack.isNotEmpty() && selection.implicitArmTrack == track->getName();
                auto context = snapshotcache::recordContext (*track, index, chain, selectedHere ? selection.clip : nullptr,
                                                             implicitArm, *inputs, &kept->plugins);
                auto record = kept->find (*track, context, chain, clipIndex);

                if (record.isVoid())
                {
                    // Taken before the record is built, so the stamp is never newer than the state
                    // the record was read from.
                    const auto stamp = kept->stampOf (*track);
                    juce::Array<juce::Identifier> chainKeys;
                    // The lookup was also given clipIndex, so it is reset before trackRecord
                    // reports into it.
                    clipIndex = -1;
                    record = snapshot_tracks_detail::trackRecord (*track, index, chain, selection, returnIdsByBus,
                                                                  quarantine, lostFiles, clipIndex, &chainKeys);
                    // The record that store returns is the one used from here on. context is moved
                    // away and must not be read afterwards.
                    record = kept->store (*track, stamp, std::move (context), record, chainKeys, clipIndex);
                }

                records.add (record);
                // Counted after use, as the context and the record need the same index. Skipped
                // tracks do not count: a stem, a return and another stem give indices 0 and 1.
                ++index;
            }

            // An index of 0 is a valid first clip, so -1 alone means the selected clip was not met
            // on this track.
            if (clipIndex >= 0)
            {
                walk.selectedClipTrack = track->getName();
                walk.selectedClipIndex = clipIndex;
            }
        }

        walk.tracks = juce::var (std::move (records));
        return walk;
    }
}
