/*
 * Checks the launcher-slot, measured-audio and lost-file keys that
 * editsnapshot::launcherAndAudioKeysInto writes for a track. The fixture makes real wave files and
 * puts clips on track 0, either in the arrangement or in a launcher slot, then keysOf collects the
 * keys in a fresh object. Records are compared as JSON text, so key order and number format count
 * as well as values. One test goes through writeTracks instead, to see where the keys land in a
 * whole track record. Another keeps an early record to the end, to see that later snapshots leave
 * it alone.
 */
#include "daw/app/StoredIds.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/snapshot/ClipQueries.h"
#include "daw/snapshot/EditSnapshot.h"
#include "daw/snapshot/SnapshotSlots.h"
#include "daw/snapshot/SnapshotTracks.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/graph/AudioFileCache.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/FollowActions.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "tests/support/AudioGen.h"
#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

/** A track's launcher slots, the brain's measured audio and lost files, as the last keys of
    its snapshot record. */
class DawSnapshotSlots : public qtest::EditTest
{
protected:
    // The path may name folders, as "stems/vox.wav" does, so the parent is created before the file
    // is written. A failed write is reported without stopping the test.
    juce::File wave (const juce::String& path)
    {
        auto f = home().getChildFile (path);
        f.getParentDirectory().createDirectory();
        EXPECT_TRUE (qtest::audio::write (f, qtest::audio::sine (220.0, 0.3f, 1.0, 44100.0), 44100.0, 16));
        return f;
    }

    // Scenes count from 0, so scene 2 needs three slots and the list is grown to scene + 1 first.
    // The same pointer comes back, letting a caller cast it to the clip's own type.
    te::Clip* intoSlot (te::Clip* clip, int scene)
    {
        auto& slots = track (0).getClipSlotList();
        slots.ensureNumberOfSlots (scene + 1);
        EXPECT_TRUE (slots.getSlot (scene)->setClip (clip));
        return clip;
    }

    // The clip lasts one second with no offset into the file, and clips already on the track are
    // kept. The track holds the clip; the caller gets a plain pointer.
    te::WaveAudioClip* arrangementClip (const juce::String& name, const juce::File& file, double start)
    {
        const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimeDuration::fromSeconds (1.0) }, {} };
        return track (0).insertWaveClip (name, file, where, te::DeleteExistingClips::no).get();
    }

    // The var takes hold of the object before anything is written, so its reference count frees
    // it. A new object per call means that a key dropped since the last call cannot linger.
    juce::var keysOf (const juce::StringArray& lost = {})
    {
        auto* o = new juce::DynamicObject();
        juce::var record (o);
        editsnapshot::launcherAndAudioKeysInto (*o, track (0), lost);
        return record;
    }

    // One-line text makes a mismatch easy to read. The expected text is parsed and printed again,
    // so its line breaks and spaces do not matter, while 2 and 2.0 still differ.
    static juce::String json (const juce::var& v)              { return juce::JSON::toString (v, true); }
    static juce::String expected (const juce::String& text)    { return json (juce::JSON::parse (text)); }
};

TEST_F (DawSnapshotSlots, EachSlotIsDescribedInSceneOrderAndAnEmptyOneByItsSceneAlone)
{
    EXPECT_TRUE (keysOf().getDynamicObject()->getProperties().isEmpty()) << "no slots, no keys";

    auto& t = track (0);
    const te::ClipPosition second { { te::TimePosition(), te::TimeDuration::fromSeconds (1.0) }, {} };

    // An audio pad looping from its start, at -3.04 dB and no pitch change.
    auto* audio = dynamic_cast<te::WaveAudioClip*> (intoSlot (t.insertWaveClip ("Loop", wave ("loop.wav"), second,
                                                                                 te::DeleteExistingClips::no).get(), 0));
    ASSERT_NE (audio, nullptr);
    audio->setAutoTempo (true);
    audio->setLoopRangeBeats ({ te::BeatPosition(), te::BeatDuration::fromBeats (2.0) });
    // The gain is written in tenths of a decibel: -3.04 is -30.4 tenths, which becomes -30, so the
    // record reads -3.0.
    audio->setGainDB (-3.04f);

    // A MIDI pad in scene 2 looping from beat 1 with its own loop length, a transpose, a
    // groove, a follow action, playing.
    auto* midi = dynamic_cast<te::MidiClip*> (intoSlot (t.insertMIDIClip ("Riff", second.time).get(), 2));
    ASSERT_NE (midi, nullptr);
    midi->setLoopRangeBeats ({ te::BeatPosition::fromBeats (1.0), te::BeatDuration::fromBeats (3.0) });
    // This stored length is what sets the two pads apart for loop_follows_grid: the MIDI pad has
    // it and reads false, the audio pad lacks it and reads true.
    midi->state.setProperty (storedids::loopLenBeats, 3.0, nullptr);
    midi->state.setProperty (storedids::midiTranspose, -5, nullptr);
    midi->setGrooveTemplate ("Swing");
    midi->getFollowActions()->addAction (te::FollowAction::trackNext);
    midi->getFollowActions()->setNumLoops (2.0);
    midi->getLaunchHandle()->play (std::nullopt);
    t.playSlotClips = true;

    const auto keys = keysOf();
    const auto slots = keys["clip_slots"];
    ASSERT_TRUE (slots.isArray());
    ASSERT_EQ (slots.size(), 3);

    // One second at the edit's 120 bpm.
    ASSERT_EQ (audio->getLengthInBeats().inBeats(), 2.0);
    ASSERT_EQ (midi->getLengthInBeats().inBeats(), 2.0);
    // Defaults are left out rather than written: a loop from beat 0 gives no loop_start_beats, and
    // an unshifted pitch gives no pitch_semitones.
    EXPECT_EQ (json (slots[0]), expected (R"({"scene": 0, "clip": "Loop", "kind": "audio", "length_beats": 2.0, "loop": true, "loop_length_beats": 2.0, "loop_follows_grid": true,
                                               "auto_tempo": true, "gain_db": -3.0, "playing": false})"));
    EXPECT_EQ (json (slots[1]), expected (R"({"scene": 1})"));
    // The groove strength is asked of clipGrooveUserStrength, so the test checks that the record
    // agrees with that function and fixes no number of its own.
    EXPECT_EQ (json (slots[2]), expected (R"({"scene": 2, "clip": "Riff", "kind": "midi", "length_beats": 2.0, "loop": true, "loop_start_beats": 1.0, "loop_length_beats": 3.0,
                                               "loop_follows_grid": false, "pitch_semitones": -5,
                                               "groove": {"template": "Swing", "strength": )"
                                          + juce::JSON::toString (dawsession::clipGrooveUserStrength (*midi))
                                          + R"(}, "active": true, "playing": true, "follow_action": "trackNext",
                                               "follow_after_loops": 2.0})"));
    EXPECT_TRUE ((bool) keys["playing_slots"]);

    // A stop asked for a later beat is queued; a one-shot names no loop keys.
    midi->getLaunchHandle()->stop (te::MonotonicBeat { te::BeatPosition::fromBeats (64.0) });
    midi->disableLooping();
    const auto later = keysOf()["clip_slots"][2];
    EXPECT_EQ (later["queued"].toString(), "stop");
    EXPECT_FALSE ((bool) later["loop"]);
    EXPECT_FALSE (later.hasProperty ("loop_length_beats"));

    // The key disappears when the flag is off; it is not written as false.
    t.playSlotClips = false;
    EXPECT_FALSE (keysOf().hasProperty ("playing_slots"));
}

TEST_F (DawSnapshotSlots, TheBrainsMeasuredAudioIsComparedWithWhatTheTrackPlays)
{
    auto& t = track (0);
    const auto measured = wave ("stems/vox.wav"), other = wave ("stems/vox2.wav");
    const auto take = wave ("recordings/take 1.wav"), laterTake = wave ("recordings/take 2.wav");
    const te::ClipPosition second { { te::TimePosition(), te::TimeDuration::fromSeconds (1.0) }, {} };

    // One row: the file stored as the measured source, whether the pad in slot 0 plays, whether
    // the "take 1.wav" clip is on the track, and the keys expected.
    struct Case { const char* what; juce::File source; bool slotPlays; bool keepTakeClip; const char* keys; };
    const Case cases[] = {
        { "nothing measured", {}, true, true, "{}" },
        { "the launcher plays another file", measured, true, true,
          R"({"brain_audio_stale": true, "brain_audio_measured": "vox.wav", "brain_audio_playing": "vox2.wav"})" },
        { "a measured stem that is not a take", measured, false, false, "{}" },
        { "the measured take is still on the track", take, false, true, "{}" },
        { "the measured take is gone, another plays", take, false, false,
          R"({"brain_take_gone": "take 1.wav", "brain_take_playing": "take 2.wav"})" },
    };

    // The pad is made once and serves all the cases. The loop below clears the arrangement clips,
    // not the slot, so this pointer stays in use throughout.
    auto* pad = intoSlot (t.insertWaveClip ("Pad", other, second, te::DeleteExistingClips::no).get(), 0);

    for (const auto& c : cases)
    {
        // The clips are copied to an array first, because each removal changes the track's own
        // list.
        for (auto* clip : juce::Array<te::Clip*> (t.getClips()))
            clip->removeFromParent();

        // "Later" covers 0 to 1 s and "Take" 2 to 3 s, so they never overlap. With "Take" absent,
        // "take 2.wav" is the one left to be named as playing.
        arrangementClip ("Later", laterTake, 0.0);
        if (c.keepTakeClip)
            arrangementClip ("Take", take, 2.0);

        // Written in every case, the empty one included, so that no case reads the source of the
        // case before it.
        t.state.setProperty (storedids::brainSource, c.source == juce::File() ? juce::String() : c.source.getFullPathName(), nullptr);

        // The launch handle keeps its state from one case to the next, so each case has to say
        // play or stop.
        if (c.slotPlays)
            pad->getLaunchHandle()->play (std::nullopt);
        else
            pad->getLaunchHandle()->stop (std::nullopt);

        auto keys = keysOf();
        // The pad yields clip_slots in every case. Taking it out leaves the measured-audio keys,
        // so "{}" means that none of those was written.
        keys.getDynamicObject()->removeProperty ("clip_slots");
        EXPECT_EQ (json (keys), expected (c.keys)) << c.what;
    }
}

TEST_F (DawSnapshotSlots, LostFilesAreNamedOnceAndComeLastInTheTrackRecord)
{
    auto& t = track (0);
    t.setName ("Drums");
    const auto kept = wave ("kick.wav");
    auto broken = home().getChildFile ("snare.flac");
    // This file exists but cannot be decoded, whereas "recordings/gone.wav" below is never
    // created. The two end up under different keys.
    ASSERT_TRUE (broken.replaceWithText ("fLaC but nothing after it"));

    arrangementClip ("Kick", kept, 0.0);
    arrangementClip ("Snare", broken, 1.0);
    arrangementClip ("Snare again", broken, 3.0);
    t.getClipSlotList().ensureNumberOfSlots (1);
    // The missing take and the one empty slot are there to bring out the keys that come before
    // audio_lost, so that the order check has all five to look at.
    t.state.setProperty (storedids::brainSource, home().getChildFile ("recordings/gone.wav").getFullPathName(), nullptr);

    // The engine reports the file it could not decode.
    auto& cache = engine->getAudioFileCache();
    // The failed read puts the path on the cache's lost list, so it has to come before writeTracks
    // builds the record.
    EXPECT_EQ (cache.getAudioAtRate (broken, 44100.0), nullptr);
    EXPECT_EQ (cache.getLostFiles(), juce::StringArray (broken.getFullPathName()));

    const auto tracks = editsnapshot::writeTracks (*edit, nullptr, {}, {}, {}).tracks;
    juce::var record;
    // The track is found by name, as the array may hold others. Without a match the record stays
    // void and the next assertion stops the test.
    for (auto& r : *tracks.getArray())
        if (r["name"].toString() == "Drums")
            record = r;

    ASSERT_TRUE (record.isObject());
    // Two clips use the broken file, yet it is listed once, by file name and not by full path.
    EXPECT_EQ (json (record["audio_lost"]), expected (R"(["snare.flac"])"));

    juce::StringArray order;
    for (auto& p : record.getDynamicObject()->getProperties())
        order.add (p.name.toString());

    const juce::StringArray last { "clips", "clip_slots", "brain_take_gone", "brain_take_playing", "audio_lost" };
    // The next line steps back five keys from the end, which needs at least five. With 12 keys it
    // would compare those at 7 to 11.
    ASSERT_GE (order.size(), last.size());
    EXPECT_EQ (juce::StringArray (order.begin() + order.size() - last.size(), last.size()), last);

    // Whole files are not lost.
    EXPECT_FALSE (keysOf ({ home().getChildFile ("other.wav").getFullPathName() }).hasProperty ("audio_lost"));
}

TEST_F (DawSnapshotSlots, EmptySlotsReadTheSameWhateverTheSlotsAroundThemAndTheRecordsBefore)
{
    // Empty slots' records are shared between tracks and snapshots: a row of empty slots,
    // the same row with clips at its first, a middle or its last scene, a longer row, a full
    // one and the row emptied again each read as a record per scene made afresh would, and
    // no record read before changes with them.
    auto& t = track (0);
    const te::ClipPosition second { { te::TimePosition(), te::TimeDuration::fromSeconds (1.0) }, {} };
    // Writes the row expected for count scenes. With count 2, scene 1 filled and active, it gives
    // {"scene": 0} and then scene 1 with its clip keys, "active" before "playing". An empty scene
    // never shows "active", even when it is the active one.
    auto rowOf = [&t] (int count, const std::vector<int>& filled)
    {
        const int active = dawsession::activeAltSlot (t);
        juce::String text ("[");
        for (int scene = 0; scene < count; ++scene)
        {
            const bool clip = std::find (filled.begin(), filled.end(), scene) != filled.end();
            text << (scene > 0 ? ", " : "") << "{\"scene\": " << scene
                 << (clip ? ", \"clip\": \"Riff\", \"kind\": \"midi\", \"length_beats\": 2.0, \"loop\": false" : "")
                 << (clip && scene == active ? ", \"active\": true" : "")
                 << (clip ? ", \"playing\": false" : "") << "}";
        }
        return expected (text + "]");
    };
    auto emptyRow = [&rowOf] (int count) { return rowOf (count, {}); };

    t.getClipSlotList().ensureNumberOfSlots (4);
    // Held until the end of the test. Were a shared record altered by a later snapshot, the change
    // would show up here.
    const auto before = keysOf()["clip_slots"];
    EXPECT_EQ (json (before), emptyRow (4));

    struct Case { const char* what; int count; std::vector<int> filled; };
    // The cases build on one another on the same track. Slots are added and never taken away, so
    // the longer rows have to come after the shorter ones.
    const Case cases[] = {
        { "the first scene filled", 4, { 0 } },
        { "a middle scene filled", 4, { 2 } },
        { "the last scene filled", 4, { 3 } },
        { "a longer row", 7, { 3, 6 } },
        { "every scene filled", 7, { 0, 1, 2, 3, 4, 5, 6 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& slots = t.getClipSlotList();
        slots.ensureNumberOfSlots (c.count);

        for (int scene = 0; scene < c.count; ++scene)
            if (std::find (c.filled.begin(), c.filled.end(), scene) != c.filled.end())
            {
                // A clip left by the case before is kept: "a longer row" reuses the clip that the
                // last-scene case put in scene 3.
                if (slots.getSlot (scene)->getClip() == nullptr)
                {
                    auto* midi = dynamic_cast<te::MidiClip*> (intoSlot (t.insertMIDIClip ("Riff", second.time).get(), scene));
                    ASSERT_NE (midi, nullptr);
                    // rowOf expects "loop": false and no loop length, so looping is switched off
                    // on each new clip.
                    midi->disableLooping();
                }
            }
            else if (auto* clip = slots.getSlot (scene)->getClip())
            {
                clip->removeFromParent();
            }

        EXPECT_EQ (json (keysOf()["clip_slots"]), rowOf (c.count, c.filled));
        EXPECT_EQ (json (before), emptyRow (4)) << "a record read before stays as it was";
    }

    // Emptied again, the longer row is empty records only.
    for (auto* slot : t.getClipSlotList().getClipSlots())
        if (auto* clip = slot->getClip())
            clip->removeFromParent();

    EXPECT_EQ (json (keysOf()["clip_slots"]), emptyRow (7));
    EXPECT_EQ (json (before), emptyRow (4));
}
