/*
 * Checks that snapshots built from clip records kept by an earlier build match ones written from
 * nothing, and that an untouched clip keeps the very same record object. The fixture lays out two
 * tracks with two clips each, and the tests then change the edit and build snapshots one after
 * another, so the kept records have to outlive each call. One test compares object addresses to
 * see reuse, the other compares JSON text to see that reused records are not stale.
 * forgetNoteRows() separates a kept build from a fresh one, and it also runs around each test so
 * that nothing carries over.
 */
#include "daw/app/StoredIds.h"
#include "daw/snapshot/EditSnapshot.h"
#include "daw/snapshot/SnapshotClips.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/LoopInfo.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/TrackItem.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "tests/support/AudioGen.h"
#include "tests/support/EditFixture.h"

#include <functional>

namespace te = tracktion::engine;

namespace app_snapshot_kept_clips_tests
{
    // Holds the other arguments of snapshot() constant, so two results can differ only through the
    // edit, the selected clip or the records kept between calls.
    juce::var buildSnapshot (te::Edit& edit, te::Clip* selectedClip = nullptr)
    {
        editsnapshot::Selection selection;
        selection.clip = selectedClip;
        return editsnapshot::snapshot (edit, nullptr, nullptr, nullptr, false, false, false, false, selection, {},
                                       false, false, false, false, false, false, false, false, false, false,
                                       0, 0, 1, false, false);
    }

    // Writes everything on one line. Objects keep their properties in the order they were added,
    // so comparing two texts compares key order as well as values.
    juce::String json (const juce::var& v)     { return juce::JSON::toString (v, true); }

    // Returns the address of the record itself, since a var shares its object instead of copying
    // it. Equal addresses therefore mean a reused record. Compare them only while both snapshots
    // are alive, because the address of a freed object can be given out again.
    const juce::DynamicObject* clipObject (const juce::var& snapshot, int track, int clip)
    {
        return snapshot["tracks"][track]["clips"][clip].getDynamicObject();
    }
}

/** Two tracks of a 120 BPM edit: MIDI clips on the first (one named as the engine names a
    new clip, so it shows the track's name; one with an offset and kept in seconds, so its
    first beat follows the tempo), two audio clips on the second (one following the tempo and
    kept in seconds, so its length in beats does too). */
class DawSnapshotKeptClips : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        // The kept records are not part of the fixture, so those of an earlier test in the same
        // process have to go before this edit is first read.
        editsnapshot::forgetNoteRows();
        track (0).setName ("Keys");
        track (1).setName ("Drums");

        riff = track (0).insertMIDIClip ("Riff", { te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (2.0) }).get();
        // At 120 BPM this is one beat. At 90 BPM the same 0.5 s is 0.75 beats, so the clip's first
        // beat changes although nothing stored in the clip does.
        riff->setOffset (te::TimeDuration::fromSeconds (0.5));
        // Kept in seconds through a tempo change: only what is read in beats moves.
        riff->setSyncType (te::Clip::syncAbsolute);

        // Eight half-beat notes fill 4 beats, the clip's 2 s at 120 BPM. Pitches run from 60 to 67
        // and velocities from 80 to 87, so each note can be told from the others.
        for (int n = 0; n < 8; ++n)
            riff->getSequence().addNote (60 + n, te::BeatPosition::fromBeats (n * 0.5), te::BeatDuration::fromBeats (0.5), 80 + n, 0, nullptr);

        unnamed = track (0).insertMIDIClip (te::TrackItem::getSuggestedNameForNewItem (te::TrackItem::Type::midi),
                                            { te::TimePosition::fromSeconds (4.0), te::TimePosition::fromSeconds (6.0) }).get();
        unnamed->getSequence().addNote (40, te::BeatPosition::fromBeats (1.0), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);

        loopFile = wav ("loop.wav", 2.0);
        loop = track (1).insertWaveClip ("Loop", loopFile, { { te::TimePosition::fromSeconds (0.0), te::TimeDuration::fromSeconds (2.0) }, {} },
                                         te::DeleteExistingClips::no).get();
        auto info = loop->getLoopInfo();
        // Four beats in a 2 s file is 120 BPM, the tempo of the edit. After a change to 90 BPM the
        // clip's 2 s span only 3 beats.
        info.setNumBeats (4.0);
        loop->setLoopInfo (info);
        loop->setAutoTempo (true);
        loop->setSyncType (te::Clip::syncAbsolute);

        hit = track (1).insertWaveClip ("Hit", wav ("hit.wav", 1.0), { { te::TimePosition::fromSeconds (3.0), te::TimeDuration::fromSeconds (1.0) }, {} },
                                        te::DeleteExistingClips::no).get();

        ASSERT_NE (riff, nullptr);
        ASSERT_NE (unnamed, nullptr);
        ASSERT_NE (loop, nullptr);
        ASSERT_NE (hit, nullptr);
        // Drops the setup from the history, so the undo step at the end of the table can only take
        // back what the test itself did.
        edit->getUndoManager().clearUndoHistory();
    }

    void TearDown() override
    {
        editsnapshot::forgetNoteRows();
        qtest::EditTest::TearDown();
    }

    // Uses EXPECT because a function that returns a value cannot use ASSERT. A failed write is
    // reported, but the caller still gets the file name and goes on.
    juce::File wav (const juce::String& name, double seconds)
    {
        auto f = home().getChildFile (name);
        EXPECT_TRUE (qtest::audio::write (f, qtest::audio::sine (220.0, 0.3f, seconds, 44100.0), 44100.0, 16));
        return f;
    }

    // The fixture holds no reference of its own to these clips, so a pointer is good only as long
    // as its clip stays in the edit.
    te::MidiClip* riff = nullptr;
    te::MidiClip* unnamed = nullptr;
    te::WaveAudioClip* loop = nullptr;
    te::WaveAudioClip* hit = nullptr;
    // Remembered so that a step can write different audio over the same path.
    juce::File loopFile;
};

TEST_F (DawSnapshotKeptClips, AnUnchangedClipKeepsItsRecordAndAChangedOneIsWrittenAgain)
{
    using namespace app_snapshot_kept_clips_tests;
    const auto first = buildSnapshot (*edit);
    const auto second = buildSnapshot (*edit);

    // All four addresses must match, as nothing changed between the two builds.
    for (int t = 0; t < 2; ++t)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (clipObject (first, t, c), clipObject (second, t, c)) << t << " " << c;

    // Only the changed clip may get a new record: its neighbour on the same track and the clips of
    // the other track keep theirs.
    riff->setMuted (true);
    const auto third = buildSnapshot (*edit);
    EXPECT_NE (clipObject (third, 0, 0), clipObject (second, 0, 0));
    EXPECT_EQ (third["tracks"][0]["clips"][0]["muted"], juce::var (true));
    EXPECT_EQ (clipObject (third, 0, 1), clipObject (second, 0, 1));
    EXPECT_EQ (clipObject (third, 1, 0), clipObject (second, 1, 0));
    // A track none of whose clips changed keeps its whole list.
    EXPECT_EQ (third["tracks"][1]["clips"].getArray(), second["tracks"][1]["clips"].getArray());
    // The list of a track is replaced as soon as one of its clips is. These checks compare the
    // addresses of the arrays, not their contents.
    EXPECT_NE (third["tracks"][0]["clips"].getArray(), second["tracks"][0]["clips"].getArray());
}

TEST_F (DawSnapshotKeptClips, ASnapshotFromKeptRecordsIsTheSnapshotWrittenAfresh)
{
    using namespace app_snapshot_kept_clips_tests;
    auto* undo = &edit->getUndoManager();
    // Looks the note up when the step runs, since earlier steps add and remove notes and an index
    // may by then mean another one.
    const auto note = [this] (int i) { return riff->getSequence().getNotes()[i]; };
    // Set by the step that adds the clip and used by the next one, so those two rows must stay in
    // this order.
    te::MidiClip* added = nullptr;
    // The steps capture this by reference. A step that changes it affects all three builds of its
    // round alike, so kept and fresh snapshots are compared for the same selection.
    te::Clip* selected = unnamed;

    struct Step { const char* what; std::function<void()> change; };
    // The steps add up: nothing is reset between rows, so each row works on the edit as the rows
    // before it left it.
    const Step steps[] = {
        { "nothing", [] {} },
        { "a clip moved", [&] { riff->setStart (te::TimePosition::fromSeconds (0.5), false, true); } },
        { "a clip renamed", [&] { riff->setName ("Lead"); } },
        { "a clip recoloured", [&] { riff->setColour (juce::Colours::red); } },
        { "a clip muted", [&] { hit->setMuted (true); } },
        { "a track muted, its clips as they were", [&] { track (1).setMute (true); } },
        { "another clip selected", [&] { selected = hit; } },
        { "the track of a clip shown by it renamed", [&] { track (0).setName ("Piano"); } },
        { "the other track renamed", [&] { track (1).setName ("Kit"); } },
        { "a clip of its own named as the engine names one", [&] { riff->setName (""); } },
        { "the tempo changed", [&] { edit->tempoSequence.getTempo (0)->setBpm (90.0); } },
        { "a tempo point added", [&] { edit->tempoSequence.insertTempo (te::BeatPosition::fromBeats (2.0), 150.0, 1.0f); } },
        { "a clip added in front", [&] { added = track (0).insertMIDIClip ("Intro", { te::TimePosition::fromSeconds (0.0),
                                                                                     te::TimePosition::fromSeconds (0.25) }).get(); } },
        { "that clip removed", [&] { added->removeFromParent(); } },
        { "a note's velocity", [&] { note (2)->setVelocity (20, undo); } },
        { "a note added", [&] { riff->getSequence().addNote (90, te::BeatPosition::fromBeats (3.0), te::BeatDuration::fromBeats (0.25), 64, 0, undo); } },
        { "a note removed", [&] { riff->getSequence().removeNote (*note (0), undo); } },
        { "an audio clip's gain", [&] { loop->setGainDB (-6.0f); } },
        { "an audio clip's fades", [&] { loop->setFadeIn (te::TimeDuration::fromSeconds (0.25)); loop->setFadeOut (te::TimeDuration::fromSeconds (0.5)); } },
        { "an audio clip's loop", [&] { hit->setLoopRange ({ te::TimePosition::fromSeconds (0.25), te::TimePosition::fromSeconds (0.75) }); } },
        { "an audio clip's groove", [&] { hit->state.setProperty (storedids::grooveName, "swing", nullptr); } },
        { "an audio file written again longer", [&]
          {
              // The path stays the same while the audio grows from 2 s to 3 s, and the clip is
              // then told about it. A failed ASSERT leaves only this lambda, so the loop over the
              // steps would go on.
              ASSERT_TRUE (qtest::audio::write (loopFile, qtest::audio::sine (220.0, 0.3f, 3.0, 44100.0), 44100.0, 16));
              loop->sourceMediaChanged();
          } },
        { "a MIDI clip given a groove template", [&] { unnamed->setGrooveTemplate ("Basic 8th Swing"); } },
        { "a clip moved to the other track", [&] { unnamed->moveTo (track (1)); } },
        { "the last changes undone", [&] { undo->undo(); undo->undo(); undo->undo(); } },
    };

    undo->beginNewTransaction();
    // Every step finds the records kept from the build before its change.
    buildSnapshot (*edit, selected);

    for (const auto& step : steps)
    {
        step.change();
        // Closes the transaction of the step, so each undo() in the last row takes back one group
        // of actions. A step that recorded nothing leaves no group behind.
        undo->beginNewTransaction();
        // The order of the three builds matters. The first finds the records from before the
        // change, the second finds those the first left, and only the third, after the reset,
        // writes them all anew. The third also fills the records that the next step will find.
        const auto kept = buildSnapshot (*edit, selected);
        const auto again = buildSnapshot (*edit, selected);
        editsnapshot::forgetNoteRows();
        const auto fresh = buildSnapshot (*edit, selected);
        // Without a selection the texts could agree and show nothing about the selected clip.
        EXPECT_TRUE (fresh["selection"].isObject()) << step.what;
        // The tracks hold the clip records (shown when they differ); the rest must match too.
        EXPECT_EQ (json (kept["tracks"]), json (fresh["tracks"])) << step.what;
        EXPECT_EQ (json (again["tracks"]), json (fresh["tracks"])) << step.what;
        // Compared as a bool, so a failure names the step without printing two whole snapshots.
        EXPECT_TRUE (json (kept) == json (fresh)) << step.what;
        EXPECT_TRUE (json (again) == json (fresh)) << step.what;
    }

    // The records did follow the changes.
    const auto last = buildSnapshot (*edit);
    // Builds that agree could still all have missed the same change, so two end values are checked
    // outright: the track name set to Piano and the loop's gain of -6 dB, both of which outlast
    // the undo step.
    EXPECT_EQ (last["tracks"][0]["clips"][0]["name"].toString(), "Piano");
    EXPECT_DOUBLE_EQ ((double) last["tracks"][1]["clips"][0]["gain_db"], -6.0);
}
