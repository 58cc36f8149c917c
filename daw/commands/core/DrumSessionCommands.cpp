// Slicing a sampler's sample and playing the slices from a MIDI clip, adding drum tracks,
// promoting a plain kit to a drum rack and putting a built-in device or a scanned plug-in on
// one pad's chain, on the session alone. A pad command that promoted the kit and then refuses
// keeps the promotion in the open step and tells the host first.
#include "daw/commands/core/DrumArgs.h"
#include "daw/commands/core/InstrumentArgs.h"
#include "daw/commands/core/TrackArgs.h"
#include "daw/core/ClipOps.h"
#include "daw/core/HostedPlugins.h"
#include "daw/core/TrackStructure.h"
#include "daw/devices/ChainInsert.h"
#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackUngroup.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackNames.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/SamplerPlugin.h"

#include <cmath>

namespace drum_session_commands_detail
{
    using Call = dawcmd::Call;
    using namespace instrumentargs;
    namespace te = tracktion::engine;

    // Lower bounds used by sliceToMidi: a clip never gets shorter than a quarter of a second, nor
    // a note shorter than a twentieth of a beat, even when the slice positions leave no room
    // between them.
    constexpr double shortestSliceClipS = 0.25, shortestSliceNoteBeats = 0.05;
    // Slices map to consecutive keys in list order: slice 0 plays on note 36, slice 3 on note 39,
    // all at the same velocity.
    constexpr int firstSliceNote = 36, sliceVelocity = 100;

    /** The sampler `sampler.slice` and `sampler.slice_to_midi` work on: the track's own, or
        with `note` that drum pad's. Null with the refusal set when refused. */
    te::SimplerPlugin* sliceTarget (Call& call, te::AudioTrack*& track, juce::var& refusal)
    {
        // The track is handed back through the reference even when no sampler is found on it,
        // because the callers need it for the clip and for the reply.
        track = trackOf (call, refusal);
        return track != nullptr ? samplerTarget (call, *track, refusal) : nullptr;
    }

    // Reads a number straight from the sampler's state tree; the fallback stands in while the
    // property has not been written.
    double stored (const te::SimplerPlugin& sampler, const juce::Identifier& id, double fallback)
    {
        return (double) sampler.state.getProperty (id, fallback);
    }

    // Replaces the sampler's slice list, either with the given start fractions or by onset
    // detection, then switches the sampler to slice mode. An unusable result puts the former list
    // back.
    juce::var slice (Call& call)
    {
        te::AudioTrack* track = nullptr;
        juce::var refusal;
        auto* sampler = sliceTarget (call, track, refusal);

        // The refusal is tested before the pointer, since a null sampler without a refusal is
        // possible too and gets its own message below.
        if (refusal.isObject())
            return refusal;

        if (sampler == nullptr || ! sampler->hasSample())
            return Call::fail ("no sampler instrument with a sample on this track");

        // getArray gives null for anything that is not a list, so a present but malformed "at" is
        // refused here, while an absent one falls through to detection.
        const auto* at = call.args["at"].getArray();

        if (call.hasArg ("at") && (at == nullptr || at->isEmpty()))
            return Call::fail ("sampler.slice: at is a non-empty list of start fractions 0..1, e.g. [0, 0.25, 0.5, 0.75]");

        // Taken before either branch overwrites the slices, so that the failure path below can
        // restore them.
        const auto kept = sampler->getSlices();
        call.beginStep ("slice sample");
        bool startAdded = false;

        if (at != nullptr)
        {
            juce::Array<double> points;
            double smallest = 1.0;

            for (auto& point : *at)
            {
                points.add ((double) point);
                smallest = std::min (smallest, (double) point);
            }

            // The sampler's own start position, clamped because it is compared with, and may join,
            // the fractions of the list.
            const auto start = juce::jlimit (0.0, 1.0, stored (*sampler, te::SimplerPlugin::startProp(), 0.0));

            // Audio between the start position and the first given point would belong to no slice,
            // so the start becomes a slice of its own. With start 0 and points [0.25, 0.5] the
            // list becomes [0, 0.25, 0.5]; the 0.001 margin avoids a sliver when the two
            // practically coincide. The reply reports the addition, as it shifts every slice's
            // index by one.
            if (start + 0.001 < smallest)
            {
                points.insert (0, start);
                startAdded = true;
            }

            sampler->setSlices (points);
        }
        else
        {
            double sensitivity = 0.5;

            if (call.hasArg ("sensitivity"))
                sensitivity = (double) call.args["sensitivity"];

            sampler->detectSlices (sensitivity);
        }

        if (sampler->getSlices().isEmpty())
        {
            sampler->setSlices (kept);
            return Call::fail ("sampler.slice found no slices (the sample is too short, or no onset cleared the sensitivity) - nothing was changed");
        }

        // The mode changes only once there is at least one slice, so a refusal leaves the former
        // mode in place.
        sampler->setModeName ("slice");
        call.host.tracksChanged();

        auto reply = Call::ok();
        setKey (reply, "track", track->getName());

        if (startAdded)
            setKey (reply, "start_added", true);

        setKey (reply, "sampler", sampler->getSamplerVar());
        return reply;
    }

    // Writes one note per existing slice into a new clip at the transport position, timed so that
    // the notes follow one another as the slices do in the sample. It never slices by itself: an
    // empty slice list is refused.
    juce::var sliceToMidi (Call& call)
    {
        te::AudioTrack* track = nullptr;
        juce::var refusal;
        auto* sampler = sliceTarget (call, track, refusal);

        if (refusal.isObject())
            return refusal;

        if (sampler == nullptr)
            return Call::fail ("no sampler instrument on this track");

        const auto slices = sampler->getSlices();

        if (slices.isEmpty())
            return Call::fail ("no slices (sampler.slice first)");

        // The warped length counts only when warping is on and yields a positive length; otherwise
        // the sample's plain length is used. The reply's "warped" tells which one it was.
        const bool warpOn = (bool) sampler->state.getProperty (te::SimplerPlugin::warpOnProp(), false);
        const auto warpedS = sampler->getWarpedLengthSeconds();
        const bool warped = warpOn && warpedS > 0.0;
        const auto played = warped ? warpedS : sampler->getSampleLengthSeconds();
        // Pitch change as a playback speed: transpose counts semitones and detune hundredths of
        // one. A transpose of 12 gives a ratio of 2, so 2 seconds of sound last 1 second.
        const auto ratio = std::exp2 ((stored (*sampler, te::SimplerPlugin::transposeProp(), 0.0)
                                       + stored (*sampler, te::SimplerPlugin::detuneProp(), 0.0) / 100.0) / 12.0);
        const auto whole = played / ratio;

        auto& edit = *call.edit();
        // The clip starts at the playhead, and every time below is an offset from this one
        // position.
        const auto p = edit.getTransport().getPosition().inSeconds();
        call.beginStep ("slices to MIDI");

        // Subtracting the first slice's fraction puts the first note at the clip's start. With
        // slices [0.2, 0.6], end 1 and a whole of 2 s, the notes start at 0 s and 0.8 s and the
        // clip is 1.6 s long.
        const auto s0 = slices.getFirst();
        const auto end = stored (*sampler, te::SimplerPlugin::endProp(), 1.0);
        const auto length = std::max (whole * (end - s0), shortestSliceClipS);
        auto clip = track->insertMIDIClip ("Slices", { te::TimePosition::fromSeconds (p), te::TimePosition::fromSeconds (p + length) });

        if (clip == nullptr)
            return Call::fail ("could not insert MIDI clip");

        auto& tempo = edit.tempoSequence;
        // Note positions are relative to the clip, so its start beat is subtracted from each
        // absolute beat below.
        const auto clipStartBeat = tempo.toBeats (te::TimePosition::fromSeconds (p));

        for (int i = 0; i < slices.size(); ++i)
        {
            // A slice lasts until the next one begins; the last has no successor and runs to the
            // sampler's end position.
            const auto next = i + 1 < slices.size() ? slices[i + 1] : end;
            // Both edges are converted from absolute time through the tempo sequence, so a tempo
            // change under the clip is followed. Multiplying seconds by a single tempo would drift
            // there.
            const auto from = tempo.toBeats (te::TimePosition::fromSeconds (p + whole * (slices[i] - s0)));
            const auto to = tempo.toBeats (te::TimePosition::fromSeconds (p + whole * (next - s0)));
            // Neighbouring slices that coincide, or a last slice at or beyond the end position,
            // would give a zero or negative length; the floor keeps the note valid.
            const auto beats = std::max ((to - from).inBeats(), shortestSliceNoteBeats);
            clip->getSequence().addNote (firstSliceNote + i, te::BeatPosition::fromBeats ((from - clipStartBeat).inBeats()),
                                         te::BeatDuration::fromBeats (beats), sliceVelocity, 0, &edit.getUndoManager());
        }

        // Slice mode is set after the clip exists, so a failed insertion does not alter how the
        // sampler plays.
        sampler->setModeName ("slice");

        dawcore::ClipChange change;
        change.rebuild = dawcore::ClipChange::Rebuild::yes;
        call.host.clipsChanged (change);

        auto reply = Call::ok();
        setKey (reply, "track", track->getName());
        setKey (reply, "notes", slices.size());
        setKey (reply, "warped", warped);
        setKey (reply, "length_s", length);
        return reply;
    }

    // Gives the index of the pad's chain among the rack's derived chains, or -1. The rack is
    // filled in even when no pad matches the note, and is null only when no drum rack, or no rack
    // type behind it, was found.
    int padChainOf (te::AudioTrack& track, int note, te::RackType::Ptr& rack)
    {
        auto* instance = dawsession::drumRackInstance (track);
        rack = instance != nullptr ? instance->getRackType() : nullptr;
        return rack != nullptr ? dawsession::drumChainIndexForNote (dawrack::deriveChains (*rack), note) : -1;
    }

    /** Says the change a pad command made before it refused: the promotion stays in the
        open step, and the host hears of it. */
    juce::var failAfterPadChange (Call& call, const juce::String& text, bool changed)
    {
        if (changed)
        {
            call.host.tracksChanged();
            call.pluginsChanged();
        }

        return Call::fail (text);
    }

}

//==============================================================================
juce::var drumargs::addDrumKit (dawcmd::Call& call)
{
    using namespace instrumentargs;
    auto* edit = call.edit();

    if (edit == nullptr)
        return Call::fail ("no edit");

    auto name = call.strArg ("name").trim();

    // Only a name that was given is checked; an empty one, including one of blanks alone, takes
    // the default below.
    if (name.isNotEmpty() && dawsession::isReservedTrackName (name))
        return Call::fail ("\"" + name + "\" can't be a track's name: \"master\" and any name with a ':' are reserved");

    call.beginStep ("add drum track");
    const auto asked = name.isEmpty() ? juce::String ("Drums") : name;
    // The name can come back altered when it is already taken, which is why the reply reads it
    // from the track instead of repeating the request.
    name = trackargs::uniqueNameHere (call, asked);
    // Only the exact text "empty" leaves the kit out; a missing or different value gives the stock
    // kit.
    auto* track = dawsession::addDrumTrack (*edit, name, call.strArg ("kit") != "empty");

    if (track == nullptr)
        return Call::fail ("could not add drum track");

    dawcore::trackstructure::takeInMadeTrack (call.session, call.host, *track);
    call.host.tracksChanged();
    call.host.trackShown (track->getName(), false);
    call.host.snapshotOwed (true);

    auto reply = Call::ok();
    setKey (reply, "track", track->getName());
    return reply;
}

tracktion::engine::AudioTrack* drumargs::namedOrSelected (dawcmd::Call& call, const juce::String& selected, juce::var& refusal)
{
    using Call = dawcmd::Call;

    if (call.edit() == nullptr)
    {
        refusal = Call::fail ("no edit");
        return nullptr;
    }

    // The selected track is used only when no track argument is given. A given name that matches
    // nothing is refused, so a typing error cannot redirect the command to the focused track.
    const auto text = call.hasArg ("track") ? call.strArg ("track") : selected;
    auto* track = call.session.tracks().trackById (text);

    if (track == nullptr)
        refusal = Call::fail ("no track " + text);

    return track;
}

juce::var drumargs::promote (dawcmd::Call& call)
{
    using Call = dawcmd::Call;
    juce::var refusal;
    auto* track = namedOrSelected (call, trackargs::focusOf (call), refusal);

    if (track == nullptr)
        return refusal;

    auto* edit = call.edit();

    // Answered before a step is opened, so repeating the command neither changes the track nor
    // begins an undo step.
    if (dawsession::drumRackInstance (*track) != nullptr)
        return Call::ok();

    call.beginStep ("promote drum kit");

    if (auto error = dawsession::promoteDrumKit (*edit, *track); error.isNotEmpty())
        return Call::fail (error);

    call.host.tracksChanged();
    call.pluginsChanged();
    return Call::ok();
}

// Everything that can be refused early is checked before the step opens and before a plain kit is
// converted; what can only be known afterwards is refused through failAfterPadChange.
juce::var drumargs::padDeviceAdd (dawcmd::Call& call)
{
    using namespace drum_session_commands_detail;
    juce::var refusal;
    auto* track = namedOrSelected (call, trackargs::focusOf (call), refusal);

    if (track == nullptr)
        return refusal;

    auto* edit = call.edit();

    int note = -1;

    // Two cases share this message: intArg reporting a bad value, and a missing note that leaves
    // the -1 fallback.
    if (call.intArg ("note", -1, 0, 127, note).isNotEmpty() || note < 0)
        return Call::fail ("pass the pad's note (0-127)");

    // "device" wins when both are given. Which argument was used does not decide the kind: the
    // text itself is tested next, so a built-in type passed as "name" works too.
    const auto wanted = call.hasArg ("device") ? call.strArg ("device") : call.strArg ("name");

    if (wanted.isEmpty())
        return Call::fail ("pad.device_add needs a device type or plugin name");

    const bool native = isNativeDeviceType (wanted);
    std::optional<juce::PluginDescription> hosted;

    if (! native)
    {
        // Quarantine is checked ahead of the lookup, so such a plug-in gets its specific refusal
        // and not the "no scanned plugin" one.
        if (auto quarantined = dawcore::hostedplugins::quarantinedRefusal (wanted); quarantined.isNotEmpty())
            return Call::fail (quarantined);

        hosted = dawcore::hostedplugins::hostableNamed (call.session.engine(), wanted);

        if (! hosted.has_value())
            return Call::fail ("not a native device type, and no scanned plugin by that name (scan first?): " + wanted);
    }

    const auto noPad = "no pad at note " + juce::String (note);
    te::RackType::Ptr rack;

    if (dawsession::drumRackInstance (*track) != nullptr)
    {
        const int existing = padChainOf (*track, note, rack);

        if (existing < 0)
            return Call::fail (noPad);

        const auto chains = dawrack::deriveChains (*rack);

        // A pad without a native node yet has no chain to measure here; the node is made later and
        // the capacity is checked again then.
        if (native && existing < (int) chains.size())
            if (auto* node = dawrack::chainNativeNode (chains[(size_t) existing]))
                if (auto full = chaininsert::capacityRefusal (node->getChainVar(), wanted, 1, "that pad"); full.isNotEmpty())
                    return Call::fail (full);
    }
    else if (auto* kit = dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*track));
             kit != nullptr && kit->getNumSounds() > 0)
    {
        // On a plain kit a pad exists when some sound has this key note. A track whose instrument
        // is no sampler, or one without sounds, skips this check and is left to promoteDrumKit.
        bool hasPad = false;

        for (int i = 0; i < kit->getNumSounds() && ! hasPad; ++i)
            hasPad = kit->getKeyNote (i) == note;

        if (! hasPad)
            return Call::fail (noPad);
    }

    call.beginStep ("add device to pad");
    bool promoted = false;

    if (dawsession::drumRackInstance (*track) == nullptr)
    {
        if (auto error = dawsession::promoteDrumKit (*edit, *track); error.isNotEmpty())
            return Call::fail (error);

        promoted = true;
    }

    // Looked up afresh, because a promotion that reported no error is not taken as proof that a
    // rack is there.
    if (dawsession::drumRackInstance (*track) == nullptr)
        return failAfterPadChange (call, "no drum kit on this track", promoted);

    // The index is resolved now, not reused from the early check, since a promotion has just
    // created the rack and its chains.
    const int chain = padChainOf (*track, note, rack);

    if (chain < 0)
        return failAfterPadChange (call, noPad, promoted);

    if (native)
    {
        auto* node = dawrack::ensureChainNativeNode (*rack, chain, -1);

        if (node == nullptr)
            return failAfterPadChange (call, "could not open the pad's device chain", promoted);

        // The work is done on a clone, so a refusal on capacity below leaves the node's own
        // description untouched.
        auto description = node->getChainVar().clone();

        if (! description.isObject())
            description = juce::var (new juce::DynamicObject());

        // The append below dereferences the array without a test, so a missing or malformed entry
        // list is replaced by an empty one first.
        if (! description["entries"].isArray())
            description.getDynamicObject()->setProperty ("entries", juce::Array<juce::var>());

        if (auto full = chaininsert::capacityRefusal (description, wanted, 1, "that pad"); full.isNotEmpty())
            return failAfterPadChange (call, full, promoted);

        description["entries"].getArray()->add (defaultDeviceEntry (wanted));
        node->syncChainProperty();
        node->setChain (description);
        // The commit follows setChain so that the chain it records already contains the new
        // device.
        node->commitChainUndoable();
        call.pluginsChanged();
    }
    else
    {
        // The description is certain to be present here: a name that is not native and had no
        // match was refused before the step began.
        auto plugin = edit->getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, *hosted);

        if (plugin == nullptr)
            return failAfterPadChange (call, "could not instantiate " + wanted, promoted);

        if (! dawrack::addPluginToChain (*rack, chain, plugin, -1))
            return failAfterPadChange (call, "could not add to the pad chain", promoted);
    }

    call.host.tracksChanged();
    call.pluginsChanged();
    return Call::ok();
}

namespace dawcmd
{
// Fills this group's slots in the shared table. Every entry takes the call and answers a
// juce::var, so the local functions and those declared in the header are stored alike.
void registerDrumSessionCases (SessionCaseTable& table)
{
    table[10960] = drum_session_commands_detail::slice;
    table[10961] = drum_session_commands_detail::sliceToMidi;
    table[10892] = drumargs::addDrumKit;
    table[10957] = drumargs::promote;
    table[10958] = drumargs::padDeviceAdd;
}
}
