/*
 * Builds the part of a track record that covers the clip launcher and the state of the track's
 * audio files. launcherAndAudioKeysInto writes the slot array, the playing flag, the brain audio
 * keys and the lost file names, in that order. clipSlotRecords starts from a shared array of empty
 * records and swaps in a fresh record where a slot holds a clip. The key names and empty records
 * live in function statics that outlast a snapshot, so a record taken from there must not be
 * changed. Many keys are left out in the plain case, such as no pitch change.
 */
#include "daw/snapshot/SnapshotSlots.h"

#include "daw/app/AppBoundary.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/snapshot/ClipQueries.h"
#include "daw/snapshot/EditSnapshot.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/FollowActions.h"
#include "engine/model/launcher/LaunchHandle.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace te = tracktion::engine;

namespace snapshot_slots_detail
{
    using Obj = juce::DynamicObject;

    /** The keys of the slot records: a snapshot writes one record for every slot of every
        track, and making an Identifier from text looks it up in the shared string pool under
        a lock each time. */
    struct SlotKeys
    {
        // The members are in alphabetical order for lookup here; the key order in a record follows
        // the setProperty calls instead.
        const juce::Identifier activeId { "active" };
        const juce::Identifier autoTempoId { "auto_tempo" };
        const juce::Identifier clipId { "clip" };
        const juce::Identifier followActionId { "follow_action" };
        const juce::Identifier followAfterLoopsId { "follow_after_loops" };
        const juce::Identifier gainDbId { "gain_db" };
        const juce::Identifier grooveId { "groove" };
        const juce::Identifier kindId { "kind" };
        const juce::Identifier lengthBeatsId { "length_beats" };
        const juce::Identifier loopId { "loop" };
        const juce::Identifier loopFollowsGridId { "loop_follows_grid" };
        const juce::Identifier loopLengthBeatsId { "loop_length_beats" };
        const juce::Identifier loopStartBeatsId { "loop_start_beats" };
        const juce::Identifier pitchSemitonesId { "pitch_semitones" };
        const juce::Identifier playingId { "playing" };
        const juce::Identifier queuedId { "queued" };
        const juce::Identifier sceneId { "scene" };
        const juce::Identifier strengthId { "strength" };
        const juce::Identifier templateId { "template" };
    };

    // Built on the first call and kept until the program ends; if threads arrive together, the
    // language lets one construct it while the others wait.
    const SlotKeys& slotKeys()
    {
        static const SlotKeys keys;
        return keys;
    }

    // "loop" is written for any clip, the other loop keys just for a looping one, so a reader has
    // to check "loop" first.
    void writeLoop (Obj& o, te::Clip& clip)
    {
        const bool loops = clip.isLooping();
        o.setProperty (slotKeys().loopId, loops);

        if (! loops)
            return;

        // A loop that starts at beat 0 leaves the key out, so a missing start on a looping clip
        // reads as 0.
        if (const double start = clip.getLoopStartBeats().inBeats(); start > 0.0)
            o.setProperty (slotKeys().loopStartBeatsId, start);

        o.setProperty (slotKeys().loopLengthBeatsId, clip.getLoopLengthBeats().inBeats());
        // An override length of 0 or below counts as following the grid; an override of 6 beats
        // writes false.
        o.setProperty (slotKeys().loopFollowsGridId, dawsession::slotLoopLenOverrideBeats (clip) <= 0.0);
    }

    // Adds the play and queue state and the follow action, leaving out the keys of whichever the
    // clip lacks.
    void writeLaunchState (Obj& o, te::Clip& clip)
    {
        using PlayState = te::LaunchHandle::PlayState;
        using QueueState = te::LaunchHandle::QueueState;

        if (auto handle = clip.getLaunchHandle())
        {
            o.setProperty (slotKeys().playingId, handle->getPlayingStatus() == PlayState::playing);

            // The queued status is optional: with nothing queued the key is absent, and a queued
            // state other than playQueued reads as "stop".
            if (const auto queued = handle->getQueuedStatus())
                o.setProperty (slotKeys().queuedId, *queued == QueueState::playQueued ? "play" : "stop");
        }

        if (auto* follow = clip.getFollowActions(); follow != nullptr && follow->getNumActions() > 0)
        {
            // front() relies on the count check above, since it is undefined on an empty list. A
            // clip with several follow actions reports the type of the first.
            o.setProperty (slotKeys().followActionId, te::toString (follow->getActions().front().type));
            o.setProperty (slotKeys().followAfterLoopsId, follow->getNumLoops());
        }
    }

    /** The records of empty slots, which say only their scene: made once per scene and
        shared by every track and every snapshot, since nothing changes a record once it is
        in a snapshot. Most slots of a deck are empty, and a record each was most of the
        snapshot's objects. */
    class EmptySlotRecords
    {
    public:
        /** An array of the first `count` scenes' empty records, in scene order. */
        juce::var first (int count)
        {
            // Covers the growth of the records and the replacement of the array. The returned var
            // is copied before the lock is released and shares the array by reference count.
            const std::lock_guard<std::mutex> hold (lock);

            // The size doubles as the next scene number: with 3 records held and a count of 5,
            // scenes 3 and 4 are added. The list never shrinks.
            while ((int) records.size() < count)
            {
                auto* o = new Obj();
                o->setProperty (slotKeys().sceneId, (int) records.size());
                records.emplace_back (o);
            }

            // A different count gets a new array instead of resizing the old one, which earlier
            // snapshots may still hold. Going from 8 to 4 slots wraps the first four of the same
            // record objects.
            if (auto* made = all.getArray(); made == nullptr || made->size() != count)
                all = juce::var (juce::Array<juce::var> (records.data(), count));

            return all;
        }

    private:
        std::mutex lock;
        // The index of a record is its scene number.
        std::vector<juce::var> records;
        // The array last handed out; void until the first call.
        juce::var all;
    };

    // One instance for the whole process, which is what lets tracks and snapshots share the
    // records.
    EmptySlotRecords& emptySlotRecords()
    {
        static EmptySlotRecords records;
        return records;
    }

    /** The record of a slot that holds a clip. */
    juce::var slotRecord (te::Clip& clip, int scene, int activeSlot)
    {
        auto* o = new Obj();
        // The var owns the object by reference count, so o stays valid for as long as record does
        // and needs no delete.
        juce::var record (o);
        o->setProperty (slotKeys().sceneId, scene);

        // Null for other clip types, which are then reported as "audio".
        auto* midi = dynamic_cast<te::MidiClip*> (&clip);
        o->setProperty (slotKeys().clipId, clip.getName());
        o->setProperty (slotKeys().kindId, midi != nullptr ? "midi" : "audio");
        o->setProperty (slotKeys().lengthBeatsId, clip.getLengthInBeats().inBeats());
        writeLoop (*o, clip);

        if (auto* audio = dynamic_cast<te::AudioClipBase*> (&clip))
        {
            o->setProperty (slotKeys().autoTempoId, audio->autoTempo.get());

            // Pitch and gain are left out at exactly 0, so a missing key means no change.
            if (const double pitch = audio->getPitchChange(); pitch != 0.0)
                o->setProperty (slotKeys().pitchSemitonesId, pitch);
            if (const double gain = audio->getGainDB(); gain != 0.0)
                o->setProperty (slotKeys().gainDbId, editsnapshot::roundAway (gain, 1));
        }

        // Shares its key with the audio pitch above; setting a key again replaces the value, so a
        // nonzero transpose wins.
        if (const int transpose = dawsession::slotMidiTranspose (clip); transpose != 0)
            o->setProperty (slotKeys().pitchSemitonesId, transpose);

        if (midi != nullptr && midi->getGrooveTemplate().isNotEmpty())
        {
            auto* groove = new Obj();
            groove->setProperty (slotKeys().templateId, midi->getGrooveTemplate());
            groove->setProperty (slotKeys().strengthId, dawsession::clipGrooveUserStrength (*midi));
            o->setProperty (slotKeys().grooveId, juce::var (groove));
        }

        // Written as true or not at all; an activeSlot that matches no filled scene leaves the key
        // out of the whole row.
        if (scene == activeSlot)
            o->setProperty (slotKeys().activeId, true);

        writeLaunchState (*o, clip);
        return record;
    }

    /** The arrangement's wave clips, in the track's clip order. */
    juce::Array<te::WaveAudioClip*> arrangementWaveClips (te::AudioTrack& track)
    {
        juce::Array<te::WaveAudioClip*> waves;

        for (auto* clip : track.getClips())
            if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
                waves.add (wave);

        return waves;
    }

    // Compares the file the brain measured with what the track plays now. It writes the stale keys
    // or the take keys, never both, and nothing when no source is known.
    void writeBrainAudio (Obj& o, te::AudioTrack& track)
    {
        const auto source = dawsession::brainAudioSource (track);

        if (source.isEmpty())
            return;

        const auto nameOf = [] (const juce::String& path) { return juce::File (path).getFileName(); };

        // A launcher file that differs from the source settles the matter, so the arrangement is
        // not looked at. With no live slot file, or the same one, the check goes on below.
        if (const auto live = dawsession::liveSlotSource (track); live.isNotEmpty() && live != source)
        {
            o.setProperty ("brain_audio_stale", true);
            o.setProperty ("brain_audio_measured", nameOf (source));
            o.setProperty ("brain_audio_playing", nameOf (live));
            return;
        }

        // A source that is not a take file gets no "gone" report, even if no arrangement clip uses
        // it.
        if (! appboundary::isTakeFile (juce::File (source)))
            return;

        const auto waves = arrangementWaveClips (track);

        // One clip still using the take is enough to write nothing. Full paths are compared, as
        // two folders can hold files of the same name.
        for (auto* wave : waves)
            if (wave->getOriginalFile().getFullPathName() == source)
                return;

        o.setProperty ("brain_take_gone", nameOf (source));

        // Names the first wave clip in track order; without wave clips the key is left out and
        // "brain_take_gone" stands alone.
        if (! waves.isEmpty())
            o.setProperty ("brain_take_playing", waves.getFirst()->getOriginalFile().getFileName());
    }

    // Lists file names without folders, and a file used by several clips appears once.
    void writeLostAudio (Obj& o, te::AudioTrack& track, const juce::StringArray& lostFiles)
    {
        if (lostFiles.isEmpty())
            return;

        juce::StringArray names;

        // A clip that plays from a proxy counts as lost when either file is.
        for (auto* wave : arrangementWaveClips (track))
            if (const auto file = wave->getOriginalFile();
                lostFiles.contains (file.getFullPathName()) || lostFiles.contains (wave->getAudioFile().getFile().getFullPathName()))
                names.addIfNotAlreadyThere (file.getFileName());

        if (! names.isEmpty())
            o.setProperty ("audio_lost", juce::var (names));
    }
}

namespace editsnapshot
{
    // Returns void for no slots, the shared empty array for a row without clips, or else an array
    // of this track's own.
    juce::var clipSlotRecords (te::AudioTrack& track)
    {
        const auto slots = track.getClipSlotList().getClipSlots();

        if (slots.isEmpty())
            return {};

        auto empty = snapshot_slots_detail::emptySlotRecords().first (slots.size());
        // The first filled slot decides whether a copy is needed, and its position is where the
        // loop below starts.
        const auto filled = std::find_if (slots.begin(), slots.end(), [] (te::ClipSlot* slot) { return slot->getClip() != nullptr; });

        // A deck row without clips is the shared array of empty records itself.
        if (filled == slots.end())
            return empty;

        const int active = dawsession::activeAltSlot (track);
        // Copies the array so that the shared one stays untouched; the empty record objects
        // themselves are still shared. With clips in scenes 2 and 5 of 8, those two entries are
        // replaced and six stay shared.
        juce::Array<juce::var> records (*empty.getArray());

        for (int scene = (int) (filled - slots.begin()); scene < slots.size(); ++scene)
            if (auto* clip = slots.getUnchecked (scene)->getClip())
                records.getReference (scene) = snapshot_slots_detail::slotRecord (*clip, scene, active);

        return juce::var (std::move (records));
    }

    void launcherAndAudioKeysInto (juce::DynamicObject& record, te::AudioTrack& track, const juce::StringArray& lostFiles)
    {
        // The void check keeps a track without slots free of the key, while a row of empty slots
        // still gets its array.
        if (auto slots = clipSlotRecords (track); ! slots.isVoid())
            record.setProperty ("clip_slots", slots);

        if (track.playSlotClips.get())
            record.setProperty ("playing_slots", true);

        snapshot_slots_detail::writeBrainAudio (record, track);
        snapshot_slots_detail::writeLostAudio (record, track, lostFiles);
    }
}
