/*
 * Checks the JSON record of single audio, MIDI and step clips, and the selected clip found by a
 * walk over the tracks. A test inserts a clip, changes it through the engine or directly on its
 * value tree, then calls record(), which finds the clip's place in its track and passes both to
 * clipRecord. Comparing whole records as text fixes the key order and also catches a key that
 * should be absent. Note rows are kept between calls, and the last test compares them with rows
 * written after forgetNoteRows().
 */
#include "daw/app/StoredIds.h"
#include "daw/snapshot/ClipQueries.h"
#include "daw/snapshot/SnapshotClips.h"
#include "daw/snapshot/SnapshotTracks.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/Engine.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/LoopInfo.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepChannel.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/clips/StepPattern.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/groove/GrooveTemplate.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/midi/MidiControllerEvent.h"
#include "engine/model/midi/MidiList.h"
#include "tests/support/AudioGen.h"
#include "tests/support/EditFixture.h"

#include <functional>

namespace te = tracktion::engine;

/** Clips on the two tracks of a 120 BPM edit (two beats a second), with two-second
    sine files to play. */
class DawSnapshotClips : public qtest::EditTest
{
protected:
    juce::File wav (const juce::String& name, double seconds = 2.0)
    {
        auto f = home().getChildFile (name);
        EXPECT_TRUE (qtest::audio::write (f, qtest::audio::sine (220.0, 0.3f, seconds, 44100.0), 44100.0, 16));
        return f;
    }

    // Clips that overlap the new one are kept. The track holds the clip, so the reference is good
    // while the clip stays on it.
    te::WaveAudioClip& waveClip (const juce::String& name, const juce::File& file, double start, double length, int trackIndex = 0)
    {
        auto clip = track (trackIndex).insertWaveClip (name, file, { { te::TimePosition::fromSeconds (start), te::TimeDuration::fromSeconds (length) }, {} },
                                                       te::DeleteExistingClips::no);
        EXPECT_NE (clip, nullptr);
        return *clip;
    }

    // Unlike waveClip, this takes an end time and not a length: 2.0, 3.0 gives a clip of one
    // second.
    te::MidiClip& midiClip (const juce::String& name, double start, double end, int trackIndex = 0)
    {
        auto clip = track (trackIndex).insertMIDIClip (name, { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) });
        EXPECT_NE (clip, nullptr);
        return *clip;
    }

    // The index written is the clip's place in its own track's list, looked up at each call, so it
    // is not an identifier that stays with the clip.
    static juce::var record (te::Clip& clip)
    {
        auto& clips = clip.getClipTrack()->getClips();
        return editsnapshot::clipRecord (clip, clips.indexOf (&clip));
    }

    static juce::String json (const juce::var& v)              { return juce::JSON::toString (v, true); }
    static juce::String expected (const juce::String& text)    { return json (juce::JSON::parse (text)); }

    // Effects are enabled first so that there is an effects tree to append to. The entry is
    // written straight into that tree without an undo manager, and the default, invalid child
    // leaves it with no child of its own.
    static void addEffect (te::AudioClipBase& clip, const juce::String& type, juce::ValueTree child = {})
    {
        clip.enableEffects (true, false);
        juce::ValueTree effect (te::IDs::EFFECT);
        effect.setProperty ("type", type, nullptr);
        if (child.isValid())
            effect.appendChild (child, nullptr);
        clip.getClipEffectsState().appendChild (effect, nullptr);
    }
};

TEST_F (DawSnapshotClips, APlainAudioClipHasOnlyItsAlwaysKeys)
{
    auto& clip = waveClip ("Kick", wav ("kick.wav"), 1.0, 1.5);
    clip.setOffset (te::TimeDuration::fromSeconds (0.25));

    EXPECT_EQ (json (record (clip)), expected (R"(
        {"index": 0, "name": "Kick", "start_s": 1.0, "length_s": 1.5, "offset_s": 0.25,
         "source": "kick.wav", "fade_in_s": 0.0, "fade_out_s": 0.0, "gain_db": 0.0})"));
}

TEST_F (DawSnapshotClips, AWarpedAudioClipWritesItsKeysInOrder)
{
    auto& clip = waveClip ("Loop", wav ("loop.wav"), 4.0, 2.0);
    clip.setMuted (true);
    clip.setIsReversed (true);
    clip.setGainDB (-3.5f);
    clip.setPitchChange (-1.5f);
    // The loop info is edited as a local copy, so the beat count and root note reach the clip only
    // through setLoopInfo.
    auto info = clip.getLoopInfo();
    info.setNumBeats (4.0);
    info.setRootNote (9);
    clip.setLoopInfo (info);
    clip.setAutoPitch (true);
    clip.setTimeStretchMode (4);
    clip.setAutoTempo (true);
    clip.state.setProperty (storedids::grooveName, "swing", nullptr);
    clip.state.setProperty (storedids::grooveStrength, 1.7, nullptr);
    clip.setWarpTime (true);
    // The frequency is rounded to a whole number, 1234.6 to 1235, and the mode becomes a true
    // highpass key.
    addEffect (clip, "filter", juce::ValueTree (te::IDs::PLUGIN).setProperty ("frequency", 1234.6, nullptr)
                                                                 .setProperty ("mode", "highpass", nullptr));
    addEffect (clip, "reverb");         // not a reported effect
    addEffect (clip, "makeMono");

    // 2 s at 120 BPM is 4 beats; 4 source beats in a 2 s file is 120 BPM. The groove
    // strength 1.7 is clamped to 1. Warp time marks the file's two ends.
    EXPECT_EQ (json (record (clip)), expected (R"js(
        {"index": 0, "name": "Loop", "start_s": 4.0, "length_s": 2.0, "offset_s": 0.0, "muted": true,
         "source": "loop.wav", "fade_in_s": 0.0, "fade_out_s": 0.0, "gain_db": -3.5, "reversed": true,
         "pitch_semitones": -1.5, "root_note": 9, "follows_key": true,
         "stretch_mode": "SoundTouch (Better)", "warp": true, "length_beats": 4.0, "source_length_beats": 4.0,
         "source_bpm": 120.0, "groove": {"template": "swing", "strength": 1.0, "rides_warp": true},
         "warp_markers": [{"index": 0, "source_s": 0.0, "warp_s": 0.0}, {"index": 1, "source_s": 2.0, "warp_s": 2.0}],
         "effects": ["filter", "make_mono"],
         "effect_details": [{"type": "filter", "freq_hz": 1235, "highpass": true}, {"type": "make_mono"}]})js"));
}

TEST_F (DawSnapshotClips, AudioEdgeCases)
{
    auto& clip = waveClip ("A", wav ("a.wav"), 0.0, 2.0);

    struct Case { float pitch; bool present; };
    // The size below which a pitch change is left out lies between 0.00005 and 0.0002, and a small
    // negative change is not taken for none. The last case returns to 0 to show that a key written
    // before goes away again.
    for (const auto& c : std::vector<Case> { { 0.00005f, false }, { 0.0002f, true }, { -0.0002f, true }, { 0.0f, false } })
    {
        clip.setPitchChange (c.pitch);
        EXPECT_EQ (record (clip).hasProperty ("pitch_semitones"), c.present) << c.pitch;
    }

    // Warp markers depend on warp time alone; the warp keys on auto-tempo alone.
    clip.setWarpTime (true);
    auto r = record (clip);
    EXPECT_TRUE (r.hasProperty ("warp_markers"));
    for (auto* key : { "warp", "length_beats", "source_length_beats", "source_bpm" })
        EXPECT_FALSE (r.hasProperty (key)) << key;

    // A loop in seconds when the loop is not counted in beats.
    clip.setWarpTime (false);
    clip.setLoopRange ({ te::TimePosition::fromSeconds (0.5), te::TimePosition::fromSeconds (1.5) });
    r = record (clip);
    EXPECT_EQ (r["loop"], juce::var (true));
    EXPECT_DOUBLE_EQ ((double) r["loop_start_s"], 0.5);
    EXPECT_DOUBLE_EQ ((double) r["loop_length_s"], 1.0);
    EXPECT_FALSE (r.hasProperty ("loop_start_beats"));

    // A groove named without a strength has strength 1; an empty name gives no groove.
    clip.state.setProperty (storedids::grooveName, "shuffle", nullptr);
    EXPECT_EQ (json (record (clip)["groove"]), expected (R"({"template": "shuffle", "strength": 1.0, "rides_warp": true})"));
    clip.state.setProperty (storedids::grooveName, "", nullptr);
    EXPECT_FALSE (record (clip).hasProperty ("groove"));
}

// Beats come from the stored loop info, so they outlast the file. A tempo needs the file's length
// too: 4 beats over no seconds have none, so source_bpm is left out.
TEST_F (DawSnapshotClips, ASourceOfNoLengthGivesBeatsButNoTempo)
{
    auto file = wav ("gone.wav");
    auto& clip = waveClip ("Gone", file, 0.0, 2.0);
    auto info = clip.getLoopInfo();
    info.setNumBeats (4.0);
    clip.setLoopInfo (info);
    clip.setAutoTempo (true);
    ASSERT_TRUE (file.deleteFile());
    // Tells the clip to look at its source again; without this it could go on using the length it
    // read while the file existed.
    clip.sourceMediaChanged();

    const auto r = record (clip);
    EXPECT_DOUBLE_EQ ((double) r["source_length_beats"], 4.0);
    EXPECT_FALSE (r.hasProperty ("source_bpm"));
}

TEST_F (DawSnapshotClips, AMidiClipRecord)
{
    auto& clip = midiClip ("Riff", 0.0, 2.0);
    auto* um = &edit->getUndoManager();
    // Notes are given in beats while the clip's bounds are in seconds: at two beats a second the
    // clip holds 4 beats, and the last note ends on beat 2. The 0 after the velocity is the note's
    // colour, which has no key in the record.
    clip.getSequence().addNote (60, te::BeatPosition::fromBeats (0.0), te::BeatDuration::fromBeats (1.0), 100, 0, um);
    clip.getSequence().addNote (64, te::BeatPosition::fromBeats (1.5), te::BeatDuration::fromBeats (0.5), 90, 0, um);

    EXPECT_EQ (json (record (clip)), expected (R"(
        {"index": 0, "name": "Riff", "start_s": 0.0, "length_s": 2.0, "offset_s": 0.0, "kind": "midi",
         "first_beat": 0.0, "note_count": 2,
         "notes": [{"index": 0, "pitch": 60, "start_beat": 0.0, "length_beats": 1.0, "velocity": 100},
                   {"index": 1, "pitch": 64, "start_beat": 1.5, "length_beats": 0.5, "velocity": 90}]})"));

    // An offset of 0.5 s is one beat in; a loop starts where its loop starts.
    clip.setOffset (te::TimeDuration::fromSeconds (0.5));
    EXPECT_DOUBLE_EQ ((double) record (clip)["first_beat"], 1.0);
    clip.setLoopRangeBeats ({ te::BeatPosition::fromBeats (2.0), te::BeatPosition::fromBeats (5.0) });
    const auto looped = record (clip);
    EXPECT_DOUBLE_EQ ((double) looped["first_beat"], 2.0);
    EXPECT_EQ (looped["loop"], juce::var (true));
    EXPECT_DOUBLE_EQ ((double) looped["loop_start_beats"], 2.0);
    EXPECT_DOUBLE_EQ ((double) looped["loop_length_beats"], 3.0);
}

TEST_F (DawSnapshotClips, DefaultAndEmptyClipNamesShowTheTrackName)
{
    track (0).setName ("Bass");
    struct Case { juce::String name; const char* title; };
    // The first two names are the engine's own defaults, fetched from it so that the table follows
    // their wording. A default or an empty name gives way to the track's name, while New MIDI Clip
    // 2, with its number, is a name to keep.
    const std::vector<Case> table {
        { te::TrackItem::getSuggestedNameForNewItem (te::TrackItem::Type::midi), "Bass" },
        { te::TrackItem::getSuggestedNameForNewItem (te::TrackItem::Type::step), "Bass" },
        { "",                 "Bass" },
        { "New MIDI Clip 2",  "New MIDI Clip 2" },
        { "Riff",             "Riff" },
    };

    auto& clip = midiClip ("x", 0.0, 1.0);
    for (const auto& c : table)
    {
        clip.setName (c.name);
        EXPECT_EQ (dawsession::clipTitle (clip), c.title) << c.name;
        EXPECT_EQ (record (clip)["name"].toString(), c.title) << c.name;
    }
}

TEST_F (DawSnapshotClips, NotesAreCutAt512AndTheCountStaysFull)
{
    auto& clip = midiClip ("Many", 0.0, 60.0);
    // 600 notes a quarter beat apart reach beat 150, while the 60 s clip ends at beat 120. Notes
    // from index 480 on (480 × 0.25 = 120) start at or past that end and are still counted and
    // listed, as index 511 shows.
    for (int i = 0; i < 600; ++i)
        clip.getSequence().addNote (36 + i % 48, te::BeatPosition::fromBeats (i * 0.25), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);

    const auto r = record (clip);
    EXPECT_EQ ((int) r["note_count"], 600);
    ASSERT_EQ (r["notes"].size(), 512);
    EXPECT_EQ ((int) r["notes"][511]["index"], 511);
    EXPECT_FALSE (r.hasProperty ("controllers"));
}

TEST_F (DawSnapshotClips, ControllerPointsAreCutAt256AndScaledByType)
{
    auto& clip = midiClip ("Cc", 0.0, 60.0);
    auto& seq = clip.getSequence();
    // Type 7 is added before type 1, so the order found below comes from sorting and not from
    // insertion. Its 300 points pass the limit of 256, while type 1 has exactly 256 and must not
    // be marked as truncated.
    for (int i = 0; i < 300; ++i)
        seq.addControllerEvent (te::BeatPosition::fromBeats (i * 0.1), 7, 64 * 128, nullptr);
    for (int i = 0; i < 256; ++i)
        seq.addControllerEvent (te::BeatPosition::fromBeats (i * 0.1), 1, 127 * 128, nullptr);
    const int wheel = te::MidiControllerEvent::pitchWheelType;
    seq.addControllerEvent (te::BeatPosition::fromBeats (0.123456), wheel, 16383, nullptr);
    seq.addControllerEvent (te::BeatPosition::fromBeats (1.0), wheel, 0, nullptr);
    seq.addControllerEvent (te::BeatPosition::fromBeats (2.0), wheel, 8192, nullptr);

    const auto controllers = record (clip)["controllers"];
    ASSERT_EQ (controllers.size(), 3);
    EXPECT_EQ ((int) controllers[0]["type"], 1);      // ascending by type
    EXPECT_EQ ((int) controllers[1]["type"], 7);
    EXPECT_EQ ((int) controllers[2]["type"], wheel);

    EXPECT_EQ ((int) controllers[0]["count"], 256);
    EXPECT_FALSE (controllers[0].hasProperty ("points_truncated"));
    EXPECT_EQ (controllers[0]["points"].size(), 256);
    EXPECT_EQ ((int) controllers[0]["points"][0][1], 127);     // 14 bits shifted down by 7

    EXPECT_EQ ((int) controllers[1]["count"], 300);
    EXPECT_EQ (controllers[1]["points_truncated"], juce::var (true));
    EXPECT_EQ (controllers[1]["points"].size(), 256);
    EXPECT_EQ (controllers[1]["name"].toString(), te::MidiControllerEvent::getControllerTypeName (7));

    // (16383 − 8192) / 8191 = 1; (0 − 8192) / 8191 = −1.000122… → −1.0001; beats to 4 decimals.
    EXPECT_EQ (json (controllers[2]["points"]), expected ("[[0.1235, 1.0], [1.0, -1.0001], [2.0, 0.0]]"));
}

TEST_F (DawSnapshotClips, OnlyAKnownNonEmptyGrooveShowsAndMovesNotes)
{
    auto& clip = midiClip ("Swung", 0.0, 4.0);
    clip.getSequence().addNote (60, te::BeatPosition::fromBeats (0.5), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);

    // This template has a name but is given no notes, so it can be found by name and still counts
    // as no groove.
    te::GrooveTemplate empty;
    empty.setName ("Flat");
    te::GrooveTemplate swing;
    swing.setName ("Swing");
    // Two notes to a beat put index 1 on the half beat, where the clip's note at 0.5 stands; the
    // lateness set on index 1 therefore moves that very note.
    swing.setNotesPerBeat (2);
    swing.setNumberOfNotes (2);
    swing.setLatenessProportion (1, 0.5f, 1.0f);
    auto& grooves = engine->getGrooveTemplateManager();
    // Index -1 matches no template in the list, so each call adds one; the clip refers to them by
    // name afterwards.
    grooves.updateTemplate (-1, empty);
    grooves.updateTemplate (-1, swing);

    for (auto* name : { "Unknown", "Flat" })
    {
        clip.setGrooveTemplate (name);
        const auto r = record (clip);
        EXPECT_FALSE (r.hasProperty ("groove")) << name;
        EXPECT_FALSE (r["notes"][0].hasProperty ("play_beat")) << name;
    }

    clip.setGrooveTemplate ("Swing");
    // A MIDI clip's strength is kept on its GROOVE child, not in the storedids property used for
    // audio clips, and the child is created here if the clip has none yet.
    clip.state.getOrCreateChildWithName (te::IDs::GROOVE, nullptr).setProperty (te::IDs::userStrength, 0.6, nullptr);
    const auto r = record (clip);
    EXPECT_EQ (json (r["groove"]), expected (R"({"template": "Swing", "strength": 0.6})"));
    // The off-beat eighth is played late by the groove.
    EXPECT_GT ((double) r["notes"][0]["play_beat"], 0.5);
}

TEST_F (DawSnapshotClips, StepChannelsListOnlyRowsWithStepsAndTheirVariationsWhenAny)
{
    track (0).setName ("Beat");
    auto* clip = dynamic_cast<te::StepClip*> (track (0).insertNewClip (te::TrackItem::Type::step, "Beat",
                                                                      { te::TimePosition(), te::TimePosition::fromSeconds (2.0) }));
    ASSERT_NE (clip, nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (clip->insertNewChannel (i));
    // Channels and patterns act as handles on the clip's state, so changes made through them reach
    // the clip without being set back.
    auto channels = clip->getChannels();
    channels[0].setNoteNumber (36);
    channels[0].setName ("Kick");
    channels[1].setNoteNumber (38);
    channels[1].setName ("Snare");
    channels[2].setNoteNumber (42);

    auto pattern = clip->getPattern (0);
    pattern.setNumNotes (16);
    pattern.setNote (0, 0, true);
    pattern.setNote (0, 8, true);
    pattern.setNote (1, 4, true);
    pattern.setNote (1, 12, true);
    // One velocity that differs from the default is enough to write all three lists for this row,
    // each with one entry per step: step 4 keeps 100 and step 12 has 80. The Kick row has only
    // defaults and gets none of them.
    pattern.setVelocity (1, 12, 80);

    EXPECT_EQ (json (record (*clip)), expected (R"(
        {"index": 0, "name": "Beat", "start_s": 0.0, "length_s": 2.0, "offset_s": 0.0, "kind": "step", "num_steps": 16,
         "channels": [{"note": 36, "name": "Kick", "steps": [0, 8]},
                      {"note": 38, "name": "Snare", "steps": [4, 12], "velocities": [100, 80],
                       "gates": [1.0, 1.0], "probabilities": [1.0, 1.0]}]})"));
}

TEST_F (DawSnapshotClips, TakesAndCompSegments)
{
    auto& clip = waveClip ("Vox", wav ("take1.wav"), 0.0, 2.0);
    EXPECT_FALSE (record (clip).hasProperty ("takes"));

    clip.addTake (wav ("take1.wav").getFullPathName());
    clip.addTake (wav ("take2.wav").getFullPathName());
    // Takes are counted from 0 here and in the index key, while their names count from 1, so the
    // current take 1 is the one named Take 2.
    clip.setCurrentTake (1);

    EXPECT_EQ (json (record (clip)["takes"]), expected (R"(
        {"count": 2, "current": 1, "is_comp": false, "showing": false,
         "list": [{"index": 0, "name": "Take 1"}, {"index": 1, "name": "Take 2"}]})"));

    // The comp is placed after the two takes, at index 2, and from then on counts as a take
    // itself, which makes the count 3.
    const int comp = clip.getCompManager().addNewComp();
    ASSERT_EQ (comp, 2);
    clip.setCurrentTake (comp);
    clip.setShowingTakes (true);
    const auto takes = record (clip)["takes"];
    EXPECT_EQ ((int) takes["count"], 3);
    EXPECT_EQ (takes["is_comp"], juce::var (true));
    EXPECT_EQ (takes["showing"], juce::var (true));
    // One section over the whole clip, playing the take that was current.
    EXPECT_EQ (json (takes["comp_segments"]), expected (R"([{"start_s": 0.0, "end_s": 2.0, "take": 1}])"));
}

// A return track is not among the listed tracks, so a clip on it cannot be given by track and
// index even when it is selected; the walk then leaves an empty name and -1.
TEST_F (DawSnapshotClips, TheSelectedClipIsFoundOnListedTracksOnly)
{
    track (0).setName ("return:verb");
    track (1).setName ("Keys");
    midiClip ("a", 0.0, 1.0, 1);
    auto& second = midiClip ("b", 2.0, 3.0, 1);
    auto& onReturn = midiClip ("r", 0.0, 1.0, 0);

    editsnapshot::Selection selection;
    selection.clip = &second;
    auto walk = editsnapshot::writeTracks (*edit, nullptr, selection, {}, {});
    EXPECT_EQ (walk.selectedClipTrack, "Keys");
    EXPECT_EQ (walk.selectedClipIndex, 1);

    selection.clip = &onReturn;
    walk = editsnapshot::writeTracks (*edit, nullptr, selection, {}, {});
    EXPECT_EQ (walk.selectedClipTrack, "");
    EXPECT_EQ (walk.selectedClipIndex, -1);
}

TEST_F (DawSnapshotClips, EachStepClipShowsItsOwnRows)
{
    // Both clips sit on the same track with one row each but different notes and steps, so reading
    // the wrong clip gives a wrong number. Starts of 0 and 2 with a length of 1 s keep them apart
    // and in order.
    auto makeStep = [this] (double start, int note, int step)
    {
        auto* clip = dynamic_cast<te::StepClip*> (track (0).insertNewClip (te::TrackItem::Type::step, "s",
                                                                          { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (start + 1.0) }));
        EXPECT_NE (clip, nullptr);
        EXPECT_TRUE (clip->insertNewChannel (0));
        clip->getChannels()[0].setNoteNumber (note);
        clip->getPattern (0).setNote (0, step, true);
        return clip;
    };

    auto* first = makeStep (0.0, 36, 2);
    auto* second = makeStep (2.0, 40, 5);

    // The track's query reads its first step clip; each record reads its own clip.
    const auto ofTrack = dawsession::stepPattern (track (0));
    ASSERT_EQ (ofTrack.size(), 1u);
    EXPECT_EQ (ofTrack[0].note, 36);
    EXPECT_EQ (dawsession::trackStepClip (track (0)), first);

    const auto channels = record (*second)["channels"];
    ASSERT_EQ (channels.size(), 1);
    EXPECT_EQ ((int) channels[0]["note"], 40);
    EXPECT_EQ (json (channels[0]["steps"]), "[5]");
}

TEST_F (DawSnapshotClips, KeptNoteRowsAreTheRowsReadAfreshUntilTheNotesChange)
{
    auto& clip = midiClip ("Keys", 0.0, 8.0);
    auto& sequence = clip.getSequence();
    auto* undo = &edit->getUndoManager();

    for (int n = 0; n < 20; ++n)
        sequence.addNote (48 + n, te::BeatPosition::fromBeats (n * 0.5), te::BeatDuration::fromBeats (0.25), 90, 0, undo);

    // Looks the note up by index at each call. Steps add, remove and clear notes, so a pointer
    // kept from an earlier step could be stale, and the same index may stand for another note.
    const auto note = [&] (int i) { return sequence.getNotes()[i]; };
    struct Step { const char* what; std::function<void()> change; };
    // The steps build on each other and their order matters: the undo takes back the removal just
    // before it, and the clearing comes last since the earlier steps need notes to change. The
    // colour step changes something the record does not show.
    const Step steps[] = {
        { "nothing", [] {} },
        { "a velocity", [&] { note (3)->setVelocity (20, undo); } },
        { "a pitch", [&] { note (4)->setNoteNumber (30, undo); } },
        { "a start and length", [&] { note (5)->setStartAndLength (te::BeatPosition::fromBeats (7.5), te::BeatDuration::fromBeats (1.0), undo); } },
        { "a new note", [&] { sequence.addNote (100, te::BeatPosition::fromBeats (1.0), te::BeatDuration::fromBeats (0.5), 64, 0, undo); } },
        { "a removed note", [&] { sequence.removeNote (*note (0), undo); } },
        { "an undo", [&] { undo->undo(); } },
        { "a colour only", [&] { note (6)->setColour (3, undo); } },
        { "a cleared list", [&] { sequence.clear (undo); } },
    };

    // Closes the transaction that holds the twenty notes, as the call inside the loop does for
    // each step, so that the undo step takes back one step and not the whole setup.
    undo->beginNewTransaction();

    for (const auto& step : steps)
    {
        step.change();
        undo->beginNewTransaction();
        // From the second step on, this reading may find rows kept from the pass before, so it
        // would show the old notes if the change went unnoticed. The next one follows with no
        // change between, and the third is read after the kept rows are dropped, which makes it
        // the one to compare with.
        const auto kept = json (record (clip));
        const auto again = json (record (clip));
        editsnapshot::forgetNoteRows();
        const auto fresh = json (record (clip));
        EXPECT_EQ (kept, fresh) << step.what;
        EXPECT_EQ (again, fresh) << step.what;
    }

    // The rows do follow the notes: the last step left none.
    EXPECT_EQ (record (clip)["notes"].size(), 0);
}
