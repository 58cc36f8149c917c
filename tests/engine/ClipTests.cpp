// Clips in an edit: position verbs, looping in seconds and beats, moves between tracks,
// audio-clip settings, takes and comps, MIDI and step clips, the clip factory.
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/ArrangerClip.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/ClipFactory.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "tests/support/AudioGen.h"
#include "tests/support/EditFixture.h"

#include <functional>
#include <vector>

namespace te = tracktion::engine;
namespace IDs = tracktion::engine::IDs;

namespace clip_tests
{
    // These wrappers keep seconds and beats as separate types, so a beat value passed where the
    // engine wants seconds doesn't compile.
    inline te::TimePosition clipSecs (double s)     { return te::TimePosition::fromSeconds (s); }
    inline te::TimeDuration dur (double s)      { return te::TimeDuration::fromSeconds (s); }
    inline te::BeatPosition beat (double b)     { return te::BeatPosition::fromBeats (b); }
    inline te::BeatDuration beats (double b)    { return te::BeatDuration::fromBeats (b); }
    // Takes a start and an end. The loop calls below take a start and a length instead: range
    // (1.0, 3.0) lasts 2 s, while { clipSecs (1.0), dur (3.0) } would last 3 s.
    inline te::TimeRange range (double s, double e) { return { clipSecs (s), clipSecs (e) }; }
}

using namespace clip_tests;

// Base fixture for all the clip suites. It gives them a typed insert, a check that a change can be
// undone and redone to the exact same tree, and real audio files on disk for the tests that need a
// source.
class EngineClip : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        // Every conversion in these tests rests on this tempo: 120 BPM is 2 beats a second, so 1
        // beat is 0.5 s. A fatal failure in SetUp stops the test body from running, so a different
        // default tempo shows up here and not as many wrong positions.
        ASSERT_EQ (edit->tempoSequence.getBpmAt (clipSecs (0)), 120.0);
    }

    // Inserts a clip on an audio track and returns it as its concrete type. The function returns a
    // value, so it checks with EXPECT, because the ASSERT macros only work in functions returning
    // void.
    template <typename ClipType>
    ClipType& insert (te::TrackItem::Type type, te::TimeRange r, int trackIndex = 0)
    {
        auto* c = track (trackIndex).insertNewClip (type, {}, r);
        EXPECT_NE (c, nullptr);
        auto* typed = dynamic_cast<ClipType*> (c);
        EXPECT_NE (typed, nullptr);
        // Clears the history of the whole edit, not only the insertion. A later undo can then
        // never take the new clip away, and the first undoable step is the test's own change.
        edit->getUndoManager().clearUndoHistory();
        return *typed;
    }

    /** Runs a change as one transaction; undo must give back the edit's tree as it was
        and redo the tree after the change, exactly. */
    template <typename Fn>
    void expectUndoRedoExact (Fn&& change)
    {
        auto& um = edit->getUndoManager();
        // The copies are deep, so they keep the tree as it was while the live one goes on
        // changing. Comparing against edit->state itself would compare the tree with itself.
        auto before = edit->state.createCopy();
        // Puts everything done inside change() into one undo step, apart from anything recorded
        // earlier. Several verbs called in one lambda are therefore undone by the single undo()
        // below.
        um.beginNewTransaction ("clip verb");
        change();
        auto after = edit->state.createCopy();
        // Guards against an empty pass: a change that did nothing would also match after undo and
        // redo. Values given to the verbs must therefore differ from what the clip already holds.
        // An ASSERT here leaves only this helper, so the calling test carries on.
        ASSERT_FALSE (after.isEquivalentTo (before)) << "the change changed nothing";

        ASSERT_TRUE (um.undo());
        EXPECT_TRUE (edit->state.isEquivalentTo (before)) << "undo";
        // Redo comes last, so the edit is left in its changed state and callers can check the
        // result straight after the helper returns. Those checks then cover the redone state, not
        // just the first run of the change.
        ASSERT_TRUE (um.redo());
        EXPECT_TRUE (edit->state.isEquivalentTo (after)) << "redo";
    }

    juce::File writeWav (const juce::String& name, double seconds, double rate = 44100.0)
    {
        // The folder matters to the tests that store a relative path: a file written here is
        // expected to read as ./audio/<name> in the clip's source property. Writing the same name
        // again replaces the file, which the source length test uses to change a file behind the
        // clip's back.
        auto f = home().getChildFile ("songs/audio").getChildFile (name);
        f.getParentDirectory().createDirectory();
        EXPECT_TRUE (qtest::audio::write (f, qtest::audio::sine (220.0, 0.25f, seconds, rate, 2), rate, 16));
        return f;
    }
};

//==============================================================================
class EngineClipPosition : public EngineClip {};

TEST_F (EngineClipPosition, StartEndAndLengthVerbs)
{
    auto& clip = insert<te::MidiClip> (te::TrackItem::Type::midi, range (2.0, 6.0));

    // The expected numbers show three rules. Trimming the head by 1 s with the content staying put
    // adds 1 s to the offset: 0.5 becomes 1.5. Extending it by 1 s would give 0.5 - 1 = -0.5,
    // which is held at 0. A range of -1..3 s is shifted to 0..4 s, so its length of 4 s survives
    // while its start is held at zero.
    struct Case { const char* what; std::function<void()> verb; double start, end, offset; };
    // Each row starts from the clip at 2..6 s, offset 0.5 s.
    const Case cases[] = {
        { "move keeping length",         [&] { clip.setStart (clipSecs (3.0), false, true); },  3.0, 7.0, 0.5 },
        { "trim head, content stays",    [&] { clip.setStart (clipSecs (3.0), true, false); },  3.0, 6.0, 1.5 },
        { "trim head, content follows",  [&] { clip.setStart (clipSecs (3.0), false, false); }, 3.0, 6.0, 0.5 },
        { "extend head past content",    [&] { clip.setStart (clipSecs (1.0), true, false); },  1.0, 6.0, 0.0 },
        { "end",                         [&] { clip.setEnd (clipSecs (4.5), true); },           2.0, 4.5, 0.5 },
        { "end before start",            [&] { clip.setEnd (clipSecs (1.0), true); },           2.0, 2.0, 0.5 },
        { "length",                      [&] { clip.setLength (dur (1.25), true); },        2.0, 3.25, 0.5 },
        { "position below zero",         [&] { clip.setPosition ({ range (-1.0, 3.0), dur (-2.0) }); }, 0.0, 4.0, 0.0 },
    };

    for (auto& c : cases)
    {
        // Every row is put back to the same start, so the rows don't depend on their order. The
        // history is cleared after this reset so that only the verb itself is left to undo.
        clip.setPosition ({ range (2.0, 6.0), dur (0.5) });
        edit->getUndoManager().clearUndoHistory();
        expectUndoRedoExact (c.verb);

        auto p = clip.getPosition();
        EXPECT_DOUBLE_EQ (p.getStart().inSeconds(), c.start) << c.what;
        EXPECT_DOUBLE_EQ (p.getEnd().inSeconds(), c.end) << c.what;
        EXPECT_DOUBLE_EQ (p.getOffset().inSeconds(), c.offset) << c.what;
    }
}

TEST_F (EngineClipPosition, IdentityNameColourSyncAndRemoval)
{
    auto& clip = insert<te::MidiClip> (te::TrackItem::Type::midi, range (0.0, 2.0));
    EXPECT_EQ (clip.getTrack(), &track (0));
    EXPECT_EQ (clip.getClipTrack(), &track (0));
    EXPECT_EQ (clip.getUndoManager(), &edit->getUndoManager());
    EXPECT_EQ (clip.getSyncType(), te::Clip::syncBarsBeats);
    // This clip sits on a track's timeline and not in a slot, so the three getters that belong to
    // launching return null. Callers have to test for that before using them.
    EXPECT_EQ (clip.getLaunchHandle(), nullptr);
    EXPECT_EQ (clip.getClipSlot(), nullptr);
    EXPECT_EQ (clip.getFollowActions(), nullptr);

    expectUndoRedoExact ([&] { clip.setName ("Bass"); });
    expectUndoRedoExact ([&] { clip.setColour (juce::Colours::orange); });
    expectUndoRedoExact ([&] { clip.setSyncType (te::Clip::syncAbsolute); });
    EXPECT_EQ (clip.getName(), "Bass");
    EXPECT_EQ (clip.getColour(), juce::Colours::orange);
    // Checks the raw number as well as the enum, because the number is what the tree holds.
    // Renumbering the sync types would change the meaning of trees that already store it.
    EXPECT_EQ ((int) clip.state[IDs::sync], 1);

    // Holds a reference, so the object outlives its removal from the track and can still be asked
    // for its track afterwards. The plain reference clip keeps nothing alive.
    te::Clip::Ptr held (&clip);
    expectUndoRedoExact ([&] { held->removeFromParent(); });
    EXPECT_EQ (track (0).getNumClips(), 0);
    EXPECT_EQ (held->getTrack(), nullptr) << "a removed clip has no track";
    edit->getUndoManager().undo();
    ASSERT_EQ (track (0).getNumClips(), 1);
    // The restored clip is read through the track and not through held, since undoing a removal
    // may put a newly built object there. The name is what shows that it is the same clip.
    EXPECT_EQ (track (0).getClips()[0]->getName(), "Bass");
}

TEST_F (EngineClipPosition, MoveToAnotherTrackKeepsTheObjectAndItsTimes)
{
    auto& clip = insert<te::MidiClip> (te::TrackItem::Type::midi, range (1.0, 3.0));
    // A non-zero offset, so that the position check after the move also proves the offset travels
    // with the clip.
    clip.setOffset (dur (0.25));
    edit->getUndoManager().clearUndoHistory();
    te::Clip::Ptr held (&clip);

    // The transaction is written out here instead of using expectUndoRedoExact, because object
    // identity has to be checked right after the move. The helper would undo and redo first, and
    // that rebuilds the clip objects.
    auto before = edit->state.createCopy();
    edit->getUndoManager().beginNewTransaction ("move");
    EXPECT_TRUE (held->moveTo (track (1)));
    auto after = edit->state.createCopy();
    ASSERT_EQ (track (1).getNumClips(), 1);
    EXPECT_EQ (track (1).getClips()[0], held.get()) << "the moved clip is the same object";
    EXPECT_EQ (held->getClipTrack(), &track (1));
    EXPECT_EQ (track (0).getNumClips(), 0);
    EXPECT_EQ (held->getPosition(), (te::ClipPosition { range (1.0, 3.0), dur (0.25) }));

    // Undo and redo rebuild the clip objects from the tree, in the right track.
    edit->getUndoManager().undo();
    EXPECT_TRUE (edit->state.isEquivalentTo (before));
    ASSERT_EQ (track (0).getNumClips(), 1);
    // Compares ids and not pointers: after the undo the track may hold a different object for the
    // same clip, and the item id is what stays the same.
    EXPECT_EQ (track (0).getClips()[0]->itemID, held->itemID);
    EXPECT_EQ (track (0).getClips()[0]->getClipTrack(), &track (0));
    edit->getUndoManager().redo();
    EXPECT_TRUE (edit->state.isEquivalentTo (after));
    ASSERT_EQ (track (1).getNumClips(), 1);
    // Takes the clip object that the redo put on the second track. The one held from before the
    // undo need no longer be the track's clip, so the next move has to start from this one.
    held = track (1).getClips()[0];

    auto* markers = edit->ensureMarkerTrack();
    ASSERT_NE (markers, nullptr);
    EXPECT_FALSE (held->moveTo (*markers))
        << "a MIDI clip does not go onto the marker track";
    // A refused move must leave the clip where it was, not drop it between the two tracks.
    EXPECT_EQ (held->getClipTrack(), &track (1));
}

TEST_F (EngineClipPosition, TempoChangeKeepsBeatsOrSecondsBySyncType)
{
    // At 120 BPM, 2..4 s is beats 4..8 and an offset of 0.5 s is 1 beat.
    auto& beatsClip = insert<te::MidiClip> (te::TrackItem::Type::midi, range (2.0, 4.0));
    beatsClip.setOffset (dur (0.5));
    auto& timeClip = insert<te::MidiClip> (te::TrackItem::Type::midi, range (2.0, 4.0), 1);
    timeClip.setSyncType (te::Clip::syncAbsolute);

    auto& ts = edit->tempoSequence;
    // Order matters: the state is saved while the old tempo is still in force, then the tempo
    // changes, then the clips are remapped. Saving after setBpm would measure 2 s as beat 2
    // instead of beat 4, and the clip would not move to 4 s.
    beatsClip.saveStateForTempoChange (ts);
    timeClip.saveStateForTempoChange (ts);
    ts.getTempo (0)->setBpm (60.0);
    beatsClip.remapAfterTempoChange (ts);
    timeClip.remapAfterTempoChange (ts);

    // At 60 BPM a beat is a second: beats 4..8 are 4..8 s and the offset 1 s.
    EXPECT_EQ (beatsClip.getPosition(), (te::ClipPosition { range (4.0, 8.0), dur (1.0) }));
    // The absolute clip ignores the tempo and keeps its seconds, although it went through the same
    // save and remap calls as the other one.
    EXPECT_EQ (timeClip.getPosition(), (te::ClipPosition { range (2.0, 4.0), dur (0.0) }));
}

//==============================================================================
class EngineClipLooping : public EngineClip {};

TEST_F (EngineClipLooping, MidiClipLoopsInBeatsAndReportsSeconds)
{
    auto& clip = insert<te::MidiClip> (te::TrackItem::Type::midi, range (0.0, 4.0));
    EXPECT_TRUE (clip.canLoop());
    EXPECT_TRUE (clip.beatBasedLooping());
    EXPECT_FALSE (clip.isLooping());

    // The braces hold a start and a length, so this loop covers beats 1 to 5.
    expectUndoRedoExact ([&] { clip.setLoopRangeBeats ({ beat (1.0), beats (4.0) }); });
    EXPECT_TRUE (clip.isLooping());
    // 120 BPM: 2 beats a second, so beats 1..5 are 0.5..2.5 s of content.
    EXPECT_DOUBLE_EQ (clip.getLoopStart().inSeconds(), 0.5);
    EXPECT_DOUBLE_EQ (clip.getLoopLength().inSeconds(), 2.0);
    // Reads the stored property itself, to show that a MIDI clip's loop is kept in beats and that
    // the seconds above are worked out from the tempo.
    EXPECT_DOUBLE_EQ ((double) clip.state[IDs::loopStartBeats], 1.0);

    // A range in seconds on a beat-based clip is kept in beats.
    expectUndoRedoExact ([&] { clip.setLoopRange ({ clipSecs (1.0), dur (1.5) }); });
    // At 2 beats a second, a start of 1.0 s becomes beat 2 and a length of 1.5 s becomes 3 beats.
    EXPECT_DOUBLE_EQ (clip.getLoopStartBeats().inBeats(), 2.0);
    EXPECT_DOUBLE_EQ (clip.getLoopLengthBeats().inBeats(), 3.0);

    expectUndoRedoExact ([&] { clip.disableLooping(); });
    EXPECT_FALSE (clip.isLooping());
}

TEST_F (EngineClipLooping, NumberOfLoopsLoopsWhatTheClipShows)
{
    // 1..2 s at 120 BPM is 2 beats; offset 0.25 s is half a beat into the content.
    auto& clip = insert<te::MidiClip> (te::TrackItem::Type::midi, range (1.0, 2.0));
    clip.setOffset (dur (0.25));
    edit->getUndoManager().clearUndoHistory();

    expectUndoRedoExact ([&] { clip.setNumberOfLoops (3); });
    // What the clip showed, beats 0.5 to 2.5 of its content, becomes the loop. The half beat now
    // lives in the loop start, so the offset goes back to zero. Left at 0.25 s, it would be
    // counted twice.
    EXPECT_DOUBLE_EQ (clip.getLoopStartBeats().inBeats(), 0.5);
    EXPECT_DOUBLE_EQ (clip.getLoopLengthBeats().inBeats(), 2.0);
    EXPECT_DOUBLE_EQ (clip.getStart().inSeconds(), 1.0);
    EXPECT_DOUBLE_EQ (clip.getEnd().inSeconds(), 4.0);   // 3 × 2 beats = 6 beats = 3 s
    EXPECT_DOUBLE_EQ (clip.getOffset().inSeconds(), 0.0);
}

TEST_F (EngineClipLooping, AudioLoopsInSecondsUntilItFollowsTheTempo)
{
    auto& clip = insert<te::WaveAudioClip> (te::TrackItem::Type::wave, range (0.0, 4.0));
    EXPECT_TRUE (clip.canLoop());
    EXPECT_FALSE (clip.beatBasedLooping());

    expectUndoRedoExact ([&] { clip.setLoopRange ({ clipSecs (1.0), dur (2.0) }); });
    EXPECT_TRUE (clip.isLooping());
    // Until it follows the tempo, an audio clip stores its loop in seconds, under other properties
    // than a beat-based clip uses. The beat getters below convert from them.
    EXPECT_DOUBLE_EQ ((double) clip.state[IDs::loopStart], 1.0);
    EXPECT_DOUBLE_EQ ((double) clip.state[IDs::loopLength], 2.0);
    EXPECT_DOUBLE_EQ (clip.getLoopStartBeats().inBeats(), 2.0);   // 1 s at 2 beats a second
    EXPECT_DOUBLE_EQ (clip.getLoopLengthBeats().inBeats(), 4.0);

    // A beat range makes the clip follow the tempo, so its loop is then the beat range.
    expectUndoRedoExact ([&] { clip.setLoopRangeBeats ({ beat (0.0), beats (8.0) }); });
    EXPECT_TRUE (clip.autoTempo.get());
    EXPECT_TRUE (clip.beatBasedLooping());
    // 8 beats at 2 beats a second last 4 s. The earlier 2 s loop in seconds no longer decides the
    // answer.
    EXPECT_DOUBLE_EQ (clip.getLoopLength().inSeconds(), 4.0);

    expectUndoRedoExact ([&] { clip.disableLooping(); });
    EXPECT_FALSE (clip.isLooping());

    auto li = clip.getLoopInfo();
    li.setOneShot (true);
    clip.setLoopInfo (li);
    EXPECT_FALSE (clip.canLoop());
    // Looping was already switched off above, so the check that follows shows the new beat range
    // being refused, not an old loop being cleared.
    clip.setLoopRangeBeats ({ beat (0.0), beats (4.0) });
    EXPECT_FALSE (clip.isLooping()) << "a one-shot does not loop";
}

TEST_F (EngineClipLooping, StepAndSectionClipsDoNotLoop)
{
    auto& step = insert<te::StepClip> (te::TrackItem::Type::step, range (0.0, 2.0));
    EXPECT_FALSE (step.canLoop());
    // The call is allowed on a clip that can't loop, and it must not make isLooping() true.
    step.setLoopRangeBeats ({ beat (0.0), beats (2.0) });
    EXPECT_FALSE (step.isLooping());
}

TEST_F (EngineClipLooping, WhetherAClipLoopsFollowsItsTreeWhateverWritesIt)
{
    // The answer is kept beside the clip for views that ask it of every slot on every tick:
    // after each write it must be what the stored lengths say, read afresh from the tree.
    auto& audio = insert<te::WaveAudioClip> (te::TrackItem::Type::wave, range (0.0, 4.0));
    auto& midi = insert<te::MidiClip> (te::TrackItem::Type::midi, range (0.0, 4.0), 1);
    auto& um = edit->getUndoManager();

    // Works out the expected answer from the tree alone. The clip's mode picks the property, beats
    // or seconds, and only a length above zero counts as looping. A missing property reads as 0,
    // so it means no loop, as does -1.0, while the text "1.5" converts to a number and does loop.
    auto fromTree = [] (const te::Clip& c)
    {
        return (double) c.state.getProperty (c.beatBasedLooping() ? IDs::loopLengthBeats : IDs::loopLength, 0.0) > 0.0;
    };

    struct Write { const char* what; std::function<void()> apply; };
    // The writes build on each other, so their order is part of the test. With 2.0 s stored,
    // switching autoTempo on moves the question to the length in beats, 4.0 beats then answers
    // yes, and switching it off goes back to the 2.0 s still in the tree. Most rows write the
    // property directly, so the clip has to notice changes that pass none of its verbs.
    const std::vector<Write> writes {
        { "audio length in seconds",          [&] { audio.state.setProperty (IDs::loopLength, 2.0, &um); } },
        { "audio follows the tempo",          [&] { audio.state.setProperty (IDs::autoTempo, true, &um); } },
        { "audio length in beats",            [&] { audio.state.setProperty (IDs::loopLengthBeats, 4.0, &um); } },
        { "audio back to seconds",            [&] { audio.state.setProperty (IDs::autoTempo, false, &um); } },
        { "audio length as text",             [&] { audio.state.setProperty (IDs::loopLength, "1.5", &um); } },
        { "audio length negative",            [&] { audio.state.setProperty (IDs::loopLength, -1.0, &um); } },
        { "audio length removed",             [&] { audio.state.removeProperty (IDs::loopLength, &um); } },
        { "midi length in beats",             [&] { midi.state.setProperty (IDs::loopLengthBeats, 2.0, &um); } },
        { "midi length in seconds only",      [&] { midi.state.setProperty (IDs::loopLengthBeats, 0.0, &um);
                                                    // The beat length has just been set to zero, and a
                                                    // MIDI clip takes its answer from beats alone. The
                                                    // 3.0 s written here must not make it loop.
                                                    midi.state.setProperty (IDs::loopLength, 3.0, &um); } },
        { "midi written outside the undo",    [&] { midi.state.setProperty (IDs::loopLength, 0.0, nullptr);
                                                    // Passing nullptr records nothing, so these two
                                                    // writes can't be undone. The undo loop further down
                                                    // therefore runs until canUndo() is false and
                                                    // doesn't count on one step for each row.
                                                    midi.state.setProperty (IDs::loopLengthBeats, 1.0, nullptr); } },
        { "midi looping through its verb",    [&] { midi.setLoopRangeBeats ({ beat (0.0), beats (2.0) }); } },
        { "midi looping off through its verb", [&] { midi.disableLooping(); } },
    };

    um.clearUndoHistory();

    for (const auto& w : writes)
    {
        // A transaction for each write, so that the undo loop later steps back through them one at
        // a time and can check the answer at each stop.
        um.beginNewTransaction();
        w.apply();

        // Both clips are checked after every write, not only the one written to, so a change in
        // one clip that disturbs the kept answer of the other is caught too.
        for (auto* c : { (te::Clip*) &audio, (te::Clip*) &midi })
            EXPECT_EQ (c->isLooping(), fromTree (*c)) << w.what << " (" << c->state.getType().toString() << ")";
    }

    // Undo walks the writes back (the clips were made before the history was cleared, so they
    // stay), and the answers follow each step.
    for (int i = 1; um.canUndo(); ++i)
    {
        um.undo();

        for (auto* c : { (te::Clip*) &audio, (te::Clip*) &midi })
            EXPECT_EQ (c->isLooping(), fromTree (*c)) << "after undo " << i;
    }

    // With all its writes taken back, the audio clip must end as it began, without a loop. The
    // MIDI clip gets no such check because one of its rows bypassed the undo manager.
    EXPECT_FALSE (audio.isLooping()) << "every write to the audio clip went through the undo";
}

//==============================================================================
class EngineAudioClip : public EngineClip {};

TEST_F (EngineAudioClip, FadesGainAndSwitchesUndoExactly)
{
    auto& clip = insert<te::WaveAudioClip> (te::TrackItem::Type::wave, range (0.0, 4.0));

    // The two fades share the clip's 4 s. After a fade-out of 1 s, asking for a 5 s fade-in gives
    // 3 s and still returns true. A fade-out of 2 s is then turned down with false, since 3 + 1
    // already fills the clip.
    expectUndoRedoExact ([&] { EXPECT_TRUE (clip.setFadeOut (dur (1.0))); });
    expectUndoRedoExact ([&] { EXPECT_TRUE (clip.setFadeIn (dur (5.0))); });
    EXPECT_DOUBLE_EQ (clip.getFadeIn().inSeconds(), 3.0) << "fades together fit the clip: 4 − 1";
    EXPECT_FALSE (clip.setFadeOut (dur (2.0))) << "no room is left for a longer fade-out";
    expectUndoRedoExact ([&] { clip.setFadeInType (te::AudioFadeCurve::sCurve); });
    EXPECT_EQ (clip.getFadeInType(), te::AudioFadeCurve::sCurve);
    // Setting the curve of one fade leaves the other at its own value.
    EXPECT_EQ (clip.getFadeOutType(), te::AudioFadeCurve::linear);

    expectUndoRedoExact ([&] { clip.setGainDB (-6.0f); });
    // The setter takes decibels and the getter returns a linear factor: -6 dB is about 0.501.
    EXPECT_NEAR (clip.getGain(), std::pow (10.0, -6.0 / 20.0), 1e-6);

    expectUndoRedoExact ([&] { clip.autoTempo = true; });
    expectUndoRedoExact ([&] { clip.setPitchChange (2.5f); clip.setTranspose (-3); });
    expectUndoRedoExact ([&] { clip.setTimeStretchMode (4); clip.setSpeedRatio (1.5); });
    expectUndoRedoExact ([&] { clip.setIsReversed (true); clip.setAutoPitch (true); });
    // False is the value that changes something here, so an audio clip allows a proxy unless told
    // otherwise. The MIDI clip test has to pass true to get a change.
    expectUndoRedoExact ([&] { clip.setUsesProxy (false); });
    EXPECT_FALSE ((bool) clip.state[IDs::proxyAllowed]);
    EXPECT_EQ ((float) clip.state[IDs::pitchChange], 2.5f);
    EXPECT_EQ ((int) clip.state[IDs::elastiqueMode], 4);
}

TEST_F (EngineAudioClip, SourceFileLengthsAndMaximumLength)
{
    auto wav = writeWav ("loop.wav", 2.0, 48000.0);
    auto& clip = insert<te::WaveAudioClip> (te::TrackItem::Type::wave, range (1.0, 3.0));

    // With true as the second argument the path is stored relative to the edit, as the next check
    // shows. getOriginalFile() must still resolve it to the full file.
    expectUndoRedoExact ([&] { clip.getSourceFileReference().setToDirectFileReference (wav, true); });
    EXPECT_EQ (clip.state[IDs::source].toString(), "./audio/loop.wav");
    EXPECT_EQ (clip.getOriginalFile(), wav);
    EXPECT_TRUE (clip.getAudioFile().isValid());
    EXPECT_EQ (clip.getAudioFile().getSampleRate(), 48000.0);
    EXPECT_NEAR (clip.getSourceLength(), 2.0, 1e-9);

    clip.setSpeedRatio (2.0);
    // Speed divides the length: 2 s / 2.0 = 1 s.
    EXPECT_NEAR (clip.getMaximumLength().inSeconds(), 1.0, 1e-9) << "2 s of file at double speed";

    // Following the tempo, the file lasts its loop info's beats: 8 beats at 120 BPM = 4 s.
    te::LoopInfo li;
    li.setNumBeats (8.0);
    clip.setLoopInfo (li);
    clip.autoTempo = true;
    // The speed ratio of 2.0 is still set but no longer counts: once the clip follows the tempo,
    // only the beats decide the length. Otherwise the answer would be 2 s.
    EXPECT_NEAR (clip.getMaximumLength().inSeconds(), 4.0, 1e-9);

    // A file rewritten on disk is read again once the clip is told.
    writeWav ("loop.wav", 3.0, 48000.0);
    // The old length is still reported although the file on disk is now 3 s long. The clip keeps
    // what it read and doesn't watch the file, so code that rewrites a source has to call
    // sourceMediaChanged().
    EXPECT_NEAR (clip.getSourceLength(), 2.0, 1e-9);
    clip.sourceMediaChanged();
    EXPECT_NEAR (clip.getSourceLength(), 3.0, 1e-9);
}

TEST_F (EngineAudioClip, AnAdoptedHeaderOfItsSourceSparesTheClipItsOwnRead)
{
    auto wav = writeWav ("adopted.wav", 2.0, 48000.0);
    auto other = writeWav ("other.wav", 3.0, 48000.0);
    // Both are made while the files still exist, because the files are deleted further down,
    // before the clip is handed either of them.
    const te::AudioFile header (wav), otherHeader (other);
    ASSERT_NEAR (header.getLength(), 2.0, 1e-9);

    auto& clip = insert<te::WaveAudioClip> (te::TrackItem::Type::wave, range (0.0, 2.0));
    // The clip is not asked for its length before the files go. Asking here would let it read and
    // keep the header itself, and the checks below would then prove nothing about the adopted one.
    clip.getSourceFileReference().setToDirectFileReference (wav, false);

    // With the files gone, only a header the clip was handed can give a length.
    ASSERT_TRUE (wav.deleteFile());
    ASSERT_TRUE (other.deleteFile());
    clip.adoptSourceHeader (otherHeader);
    // The header handed over must belong to the clip's own source. One for another file is
    // ignored, so the length stays 0 and doesn't become 3 s.
    EXPECT_EQ (clip.getSourceLength(), 0.0) << "another file's header is not the source's";

    clip.adoptSourceHeader (header);
    EXPECT_NEAR (clip.getSourceLength(), 2.0, 1e-9);
    EXPECT_EQ (clip.getAudioFile().getSampleRate(), 48000.0);

    // Told the file changed, the clip reads it again.
    clip.sourceMediaChanged();
    // The adopted header is dropped along with everything else kept about the file. Reading again
    // finds no file, hence a length of 0.
    EXPECT_EQ (clip.getSourceLength(), 0.0);
}

TEST_F (EngineAudioClip, WarpTimeMarkersAndEffects)
{
    auto wav = writeWav ("w.wav", 2.0);
    auto& clip = insert<te::WaveAudioClip> (te::TrackItem::Type::wave, range (0.0, 2.0));
    clip.getSourceFileReference().setToDirectFileReference (wav, false);
    edit->getUndoManager().clearUndoHistory();

    expectUndoRedoExact ([&] { clip.setWarpTime (true); });
    auto markers = clip.getWarpTimeManager().getMarkers();
    // Switching warping on creates the two end markers. The source has to be set before this,
    // because the second marker is placed from the file's length.
    ASSERT_EQ (markers.size(), 2);
    EXPECT_NEAR (markers[1].sourceTime.inSeconds(), 2.0, 1e-9) << "the second marker sits at the file's end";

    expectUndoRedoExact ([&] { clip.enableEffects (true, false); });
    EXPECT_TRUE (clip.effectsEnabled());
    expectUndoRedoExact ([&] { te::ClipEffect::createEffectAndAddToValueTree (*edit, clip.getClipEffectsState(),
                                                                              te::ClipEffect::EffectType::stepVolume, -1); });
    EXPECT_EQ (clip.getClipEffectsState().getChild (0)[IDs::effectType].toString(), "stepVolume");
    // The count is read just before the call, since the earlier steps may have raised it. Only the
    // difference of one is promised.
    auto dirty = clip.getDirtyCount();
    clip.markAsDirty();
    EXPECT_EQ (clip.getDirtyCount(), dirty + 1);
    expectUndoRedoExact ([&] { clip.enableEffects (false, false); });
    EXPECT_FALSE (clip.effectsEnabled());
}

//==============================================================================
class EngineClipTakes : public EngineClip
{
protected:
    // The clip starts at 10 s on purpose: times inside a comp count from the clip's start, and a
    // clip at 0 s would hide a mix-up with edit time. Each take file is 4 s, the same as the clip.
    // The file names repeat from call to call, so a second call in one test writes take0.wav and
    // the rest again.
    te::WaveAudioClip& clipWithTakes (int n)
    {
        auto& clip = insert<te::WaveAudioClip> (te::TrackItem::Type::wave, range (10.0, 14.0));

        for (int i = 0; i < n; ++i)
            clip.addTake (writeWav ("take" + juce::String (i) + ".wav", 4.0).getFullPathName());

        edit->getUndoManager().clearUndoHistory();
        return clip;
    }
};

TEST_F (EngineClipTakes, TakesCountCurrentTakeAndDescriptions)
{
    auto& clip = clipWithTakes (3);
    EXPECT_TRUE (clip.hasAnyTakes());
    EXPECT_EQ (clip.getNumTakes (false), 3);

    // Takes are counted from zero, so 2 is the third file, take2.wav. The descriptions checked
    // further down count from one.
    expectUndoRedoExact ([&] { clip.setCurrentTake (2); });
    EXPECT_EQ (clip.getCurrentTake(), 2);
    EXPECT_EQ (clip.getOriginalFile().getFileName(), "take2.wav");

    // The new comp comes after the three takes, so its index is 3, and it becomes the current take
    // at once. It is counted only when getNumTakes is passed true.
    expectUndoRedoExact ([&] { EXPECT_EQ (clip.getCompManager().addNewComp(), 3); });
    EXPECT_EQ (clip.getNumTakes (true), 4);
    EXPECT_EQ (clip.getNumTakes (false), 3);
    EXPECT_TRUE (clip.isCurrentTakeComp());
    EXPECT_TRUE (clip.getCompManager().isTakeComp (3));
    EXPECT_EQ (clip.getTakeDescriptions(), juce::StringArray ({ "Take 1", "Take 2", "Take 3", "Comp 1" }));

    expectUndoRedoExact ([&] { clip.setShowingTakes (true); });
    EXPECT_TRUE (clip.isShowingTakes());
}

TEST_F (EngineClipTakes, CompSectionsSplitChangeAndMove)
{
    auto& clip = clipWithTakes (3);
    auto& cm = clip.getCompManager();
    cm.addNewComp();
    edit->getUndoManager().clearUndoHistory();

    // One section over the whole 4 s clip; split at 1 and 2 s and give 1..2 s to take 2.
    expectUndoRedoExact ([&] {
        // Splitting leaves both halves on the same take, so the two splits give three sections on
        // take 0. Only the middle one, found by a time inside it, is then switched to take 2.
        EXPECT_TRUE (cm.splitSectionAtTime (clipSecs (1.0)));
        EXPECT_TRUE (cm.splitSectionAtTime (clipSecs (2.0)));
        cm.changeSectionIndexAtTime (clipSecs (1.5), 2);
    });
    EXPECT_FALSE (cm.splitSectionAtTime (clipSecs (2.0))) << "a boundary is not split again";

    // A ValueTree is a handle on shared data, so comp goes on showing the sections as they are
    // after the later moves and needn't be fetched again.
    auto comp = cm.getCurrentCompState();
    ASSERT_EQ (comp.getNumChildren(), 3);

    struct Expected { double start, end; int take; };
    const Expected expected[] = { { 0.0, 1.0, 0 }, { 1.0, 2.0, 2 }, { 2.0, 4.0, 0 } };

    for (int i = 0; i < 3; ++i)
    {
        auto times = cm.getSectionTimes (comp.getChild (i));
        EXPECT_DOUBLE_EQ (times.getStart().inSeconds(), expected[i].start) << i;
        EXPECT_DOUBLE_EQ (times.getEnd().inSeconds(), expected[i].end) << i;
        EXPECT_EQ ((int) comp.getChild (i)[IDs::takeIndex], expected[i].take) << i;
    }

    expectUndoRedoExact ([&] { cm.moveSectionEndTime (comp.getChild (0), clipSecs (1.4)); });
    // Neighbours share a boundary: moving the end of the first section from 1.0 to 1.4 s also
    // moves the start of the second, so no gap or overlap appears.
    EXPECT_DOUBLE_EQ (cm.getSectionTimes (comp.getChild (1)).getStart().inSeconds(), 1.4);

    // Held between the section's start and the next section's end.
    cm.moveSectionEndTime (comp.getChild (1), clipSecs (9.0));
    EXPECT_DOUBLE_EQ (cm.getSectionTimes (comp.getChild (1)).getEnd().inSeconds(), 4.0);
    cm.moveSectionEndTime (comp.getChild (1), clipSecs (0.5));
    EXPECT_DOUBLE_EQ (cm.getSectionTimes (comp.getChild (1)).getEnd().inSeconds(), 1.4);
}

TEST_F (EngineClipTakes, FlattenAndDeleteUnusedTakesKeepTheFiles)
{
    auto& clip = clipWithTakes (3);
    // Picked before the comp is made, because the new comp's single section plays the take that is
    // current at that moment. That is why flattening ends on take1.wav.
    clip.setCurrentTake (1);
    auto& cm = clip.getCompManager();

    EXPECT_EQ (cm.addNewComp(), 3);
    edit->getUndoManager().clearUndoHistory();
    EXPECT_FALSE (cm.deleteAllUnusedTakes (false)) << "refused while a comp plays";

    // A comp of one section plays one take, so it flattens to that take's file.
    expectUndoRedoExact ([&] { EXPECT_TRUE (cm.flattenTake (3, false)); });
    EXPECT_FALSE (clip.hasAnyTakes());
    EXPECT_EQ (clip.getOriginalFile().getFileName(), "take1.wav");
    EXPECT_TRUE (home().getChildFile ("songs/audio/take0.wav").existsAsFile());

    // A new clip with no comp, so its current take is a plain one and the call refused above is
    // accepted here. It writes take0.wav again, so the last check applies to this deletion as
    // well.
    auto& other = clipWithTakes (2);
    other.setCurrentTake (1);
    edit->getUndoManager().clearUndoHistory();
    expectUndoRedoExact ([&] { EXPECT_TRUE (other.getCompManager().deleteAllUnusedTakes (false)); });
    // The take in use is not kept as a list of one. It becomes the clip's source and the list is
    // emptied.
    EXPECT_EQ (other.getNumTakes (true), 0);
    EXPECT_EQ (other.getOriginalFile().getFileName(), "take1.wav");
    EXPECT_TRUE (home().getChildFile ("songs/audio/take0.wav").existsAsFile());
}

//==============================================================================
class EngineMidiClip : public EngineClip {};

TEST_F (EngineMidiClip, SettingsAndGrooveUndoExactly)
{
    auto& clip = insert<te::MidiClip> (te::TrackItem::Type::midi, range (0.0, 2.0));
    EXPECT_EQ (clip.getAudioTrack(), &track (0));

    expectUndoRedoExact ([&] { clip.setMPEMode (true); });
    expectUndoRedoExact ([&] { clip.setVolumeDb (-3.0f); });
    expectUndoRedoExact ([&] { clip.setMuted (true); });
    expectUndoRedoExact ([&] { clip.setUsesProxy (true); });
    expectUndoRedoExact ([&] { clip.setGrooveTemplate ("Swing 16"); });
    expectUndoRedoExact ([&] { clip.grooveStrength = 0.6f; });

    EXPECT_TRUE (clip.getMPEMode());
    EXPECT_EQ (clip.getVolumeDb(), -3.0f);
    EXPECT_TRUE (clip.isMuted());
    // The name of the groove is stored in a GROOVE child of the clip's tree, while its strength is
    // a property of the clip itself.
    EXPECT_EQ (clip.state.getChildWithName (IDs::GROOVE)[IDs::current].toString(), "Swing 16");
    EXPECT_EQ ((float) clip.state[IDs::grooveStrength], 0.6f);
}

TEST_F (EngineMidiClip, ExtendStartKeepsNotesInPlace)
{
    auto& clip = insert<te::MidiClip> (te::TrackItem::Type::midi, range (2.0, 4.0));
    // Added with nullptr as the undo manager, so the note is part of the starting state and no
    // undo can remove it.
    auto* note = clip.getSequence().addNote (60, beat (1.0), beats (1.0), 100, 0, nullptr);
    ASSERT_NE (note, nullptr);
    edit->getUndoManager().clearUndoHistory();

    // The note sounds at 2 s + 1 beat = 2.5 s. Starting the clip 1 s (2 beats) earlier
    // puts the note 2 beats later in the content, so it still sounds at 2.5 s.
    expectUndoRedoExact ([&] { clip.extendStart (clipSecs (1.0)); });
    EXPECT_DOUBLE_EQ (clip.getStart().inSeconds(), 1.0);
    EXPECT_DOUBLE_EQ (clip.getEnd().inSeconds(), 4.0);
    // The same note object is read after an undo and a redo, so this also relies on the note
    // staying in the sequence while its start beat is rewritten: 1 + 2 = 3 beats.
    EXPECT_DOUBLE_EQ (note->getStartBeat().inBeats(), 3.0);
    EXPECT_DOUBLE_EQ (clip.getContentStartBeat().inBeats(), 2.0);   // 1 s at 2 beats a second
}

//==============================================================================
class EngineStepClip : public EngineClip {};

TEST_F (EngineStepClip, ChannelsStopAtSixtyRows)
{
    auto& clip = insert<te::StepClip> (te::TrackItem::Type::step, range (0.0, 2.0));
    EXPECT_EQ (clip.getNumChannels(), 0);

    expectUndoRedoExact ([&] { EXPECT_TRUE (clip.insertNewChannel (-1)); });
    auto channels = clip.getChannels();
    ASSERT_EQ (channels.size(), 1u);
    // 60 is the default note number and has nothing to do with the limit of 60 rows. It is
    // returned when the property is missing, so a new row adds nothing to the tree for it.
    EXPECT_EQ (channels[0].getNoteNumber(), 60);
    EXPECT_FALSE (channels[0].state.hasProperty (IDs::note)) << "the default is not written";

    // Starts at 1 because one row exists already, which brings the clip exactly to its limit. The
    // insert after the loop must be refused and leave the count alone.
    for (int i = 1; i < te::StepClip::maxNumChannels; ++i)
        ASSERT_TRUE (clip.insertNewChannel (i));

    EXPECT_EQ (clip.getNumChannels(), 60);
    EXPECT_FALSE (clip.insertNewChannel (60));
    EXPECT_EQ (clip.getNumChannels(), 60);
}

TEST_F (EngineStepClip, RowsFollowChannelsAndTheClipFitsItsPatterns)
{
    auto& clip = insert<te::StepClip> (te::TrackItem::Type::step, range (1.0, 2.0));
    clip.insertNewChannel (-1);
    clip.insertNewChannel (-1);
    clip.getChannels()[1].setNoteNumber (38);
    // The pattern is read again after rows are inserted and removed, and it must show the clip's
    // current rows, not a copy from this moment.
    auto pattern = clip.getPattern (0);
    pattern.setNote (1, 3, true);
    edit->getUndoManager().clearUndoHistory();

    // A row inserted in front moves the snare's row down with its channel.
    expectUndoRedoExact ([&] { clip.insertNewChannel (0); });
    EXPECT_EQ (clip.getChannels()[2].getNoteNumber(), 38);
    EXPECT_TRUE (pattern.getNote (2, 3));
    // The reverse case: removing the front row brings the set step back from row 2 to row 1, so
    // rows and channels stay paired in both directions.
    expectUndoRedoExact ([&] { clip.removeChannel (0); });
    EXPECT_TRUE (pattern.getNote (1, 3));

    // 32 steps of 0.25 beat = 8 beats = 4 s at 120 BPM, from the clip's start at 1 s.
    pattern.setNumNotes (32);
    edit->getUndoManager().clearUndoHistory();
    expectUndoRedoExact ([&] { clip.resizeClipForPatternInstances(); });
    EXPECT_DOUBLE_EQ (clip.getStart().inSeconds(), 1.0);
    EXPECT_DOUBLE_EQ (clip.getEnd().inSeconds(), 5.0);

    clip.insertNewPattern();
    clip.getPattern (1).setNumNotes (8);
    // The sequence plays pattern 0 and then pattern 1: 32 + 8 = 40 steps, or 10 beats, or 5 s.
    // From the start at 1 s that ends at 6 s. The clip is resized by the separate call below, once
    // the sequence is set.
    clip.setPatternSequence ({ 0, 1 });
    clip.resizeClipForPatternInstances();
    EXPECT_DOUBLE_EQ (clip.getEnd().inSeconds(), 6.0);    // 8 + 2 beats
}

//==============================================================================
TEST_F (EngineClip, FactoryMakesEachKindAndTheSuggestedNames)
{
    using T = te::TrackItem::Type;
    struct Case { T type; const char* xml; };
    const Case cases[] = { { T::wave, "AUDIOCLIP" }, { T::midi, "MIDICLIP" }, { T::step, "STEPCLIP" },
                           { T::chord, "CHORDCLIP" }, { T::marker, "MARKERCLIP" }, { T::arranger, "ARRANGERCLIP" } };

    for (auto& c : cases)
    {
        // A bare tree with only its type name, so everything the clip needs beyond that has to
        // come from the factory.
        juce::ValueTree v (c.xml);
        EXPECT_TRUE (te::Clip::isClipState (v)) << c.xml;
        auto clip = te::createClipObject (v, track (0));
        ASSERT_NE (clip, nullptr) << c.xml;
        EXPECT_EQ (clip->type, c.type) << c.xml;
        EXPECT_TRUE (clip->itemID.isValid()) << "a clip tree without an id gets one";
        // The new id is written back into the tree as well, so the object and its saved state name
        // the same clip.
        EXPECT_EQ (te::EditItemID::fromID (v), clip->itemID);
    }

    EXPECT_FALSE (te::Clip::isClipState (juce::ValueTree ("PLUGIN")));
    // A tree of a foreign type gives null and no clip, so callers have to check the result.
    EXPECT_EQ (te::createClipObject (juce::ValueTree ("PLUGIN"), track (0)), nullptr);

    EXPECT_EQ (te::TrackItem::getSuggestedNameForNewItem (T::midi), "New MIDI Clip");
    EXPECT_EQ (te::TrackItem::getSuggestedNameForNewItem (T::step), "New Step Clip");
}

TEST_F (EngineClip, CopiedClipsGetNewIDsInside)
{
    auto& clip = insert<te::MidiClip> (te::TrackItem::Type::midi, range (0.0, 2.0));
    juce::ValueTree modifier ("MODIFIER");
    edit->createNewItemID().writeID (modifier, nullptr);
    clip.state.appendChild (modifier, nullptr);

    // Taken after the modifier is added, so the copy starts with the same ids as the original,
    // both for the clip and for the modifier inside it.
    auto copy = clip.state.createCopy();
    auto clipID = te::EditItemID::fromID (copy);
    te::assignNewIDsToAutomationCurveModifiers (*edit, copy);
    EXPECT_EQ (te::EditItemID::fromID (copy), clipID) << "the clip's own id is the caller's";
    EXPECT_NE (te::EditItemID::fromID (copy.getChildWithName ("MODIFIER")), te::EditItemID::fromID (modifier));

    // The helper leaves the clip's own id alone, so the caller has to write a new one before
    // inserting. Without this step, two clips in the edit would share an id.
    edit->createNewItemID().writeID (copy, nullptr);
    auto* inserted = te::insertClipWithState (track (1), copy);
    ASSERT_NE (inserted, nullptr);
    EXPECT_EQ (inserted->getTrack(), &track (1));
    EXPECT_EQ (track (1).getNumClips(), 1);
}

TEST_F (EngineClip, ChordClipHoldsItsProgression)
{
    auto* chords = edit->ensureChordTrack();
    ASSERT_NE (chords, nullptr);
    auto* clip = dynamic_cast<te::ChordClip*> (chords->insertNewClip (te::TrackItem::Type::chord, "Progression", range (0.0, 8.0)));
    ASSERT_NE (clip, nullptr);
    edit->getUndoManager().clearUndoHistory();

    auto* gen = clip->getPatternGenerator();
    expectUndoRedoExact ([&] { gen->setChordProgressionFromChordNames ({ "I", "V", "vi", "IV" }); });
    EXPECT_EQ (gen->getNumItems(), 4);
    expectUndoRedoExact ([&] { for (auto& item : gen->getChordProgression()) item.setLengthInBeats (2.0); });
    // Four chords of 2 beats each make 8 beats.
    EXPECT_EQ (gen->getProgressionLengthInBeats(), 8.0);
}

TEST_F (EngineClip, ReloadedClipsMatchTheirTreesAndChangeNothing)
{
    auto wav = writeWav ("r.wav", 1.0);
    auto& audio = insert<te::WaveAudioClip> (te::TrackItem::Type::wave, range (0.0, 1.0));
    audio.getSourceFileReference().setToDirectFileReference (wav, true);
    audio.addTake (wav.getFullPathName());
    audio.getCompManager().addNewComp();
    audio.setWarpTime (true);
    audio.enableEffects (true, false);
    // The clips are made in time order on the first track, audio at 0 s and MIDI at 1 s, and the
    // indices used after the reload depend on that. Each one carries some nested content, such as
    // takes, notes or steps, because building those parts could also write to the tree.
    auto& midi = insert<te::MidiClip> (te::TrackItem::Type::midi, range (1.0, 2.0));
    midi.getSequence().addNote (64, beat (0.5), beats (0.5), 90, 0, nullptr);
    midi.setLoopRangeBeats ({ beat (0.0), beats (2.0) });
    auto& step = insert<te::StepClip> (te::TrackItem::Type::step, range (2.0, 3.0), 1);
    step.insertNewChannel (-1);
    step.getPattern (0).setNote (0, 1, true);
    edit->ensureChordTrack()->insertNewClip (te::TrackItem::Type::chord, "Progression", range (0.0, 4.0));

    auto saved = edit->state.createCopy();
    // The new edit gets a copy of its own. Given saved itself, it would share the tree, and
    // anything written while loading would alter both sides of the comparison below.
    te::Edit::Options o { *engine, saved.createCopy(), edit->getProjectItemID() };
    // The audio source was stored as a relative path, so the reloaded edit needs to know where its
    // file is before it can find the wav. The file is captured by value because the edit keeps
    // this function.
    o.editFileRetriever = [f = editFile] { return f; };
    auto reloaded = te::Edit::createEdit (std::move (o));

    EXPECT_TRUE (reloaded->state.isEquivalentTo (saved)) << "making the clip objects changed the tree";

    auto tracks = te::getAudioTracks (*reloaded);
    ASSERT_EQ (tracks[0]->getNumClips(), 2);
    auto* a = dynamic_cast<te::WaveAudioClip*> (tracks[0]->getClips()[0]);
    auto* m = dynamic_cast<te::MidiClip*> (tracks[0]->getClips()[1]);
    auto* s = dynamic_cast<te::StepClip*> (tracks[1]->getClips()[0]);
    // The casts give null for a clip of the wrong type, so this has to stop the test before the
    // pointers are used.
    ASSERT_TRUE (a != nullptr && m != nullptr && s != nullptr);
    EXPECT_EQ (a->getOriginalFile(), wav);
    EXPECT_TRUE (a->isCurrentTakeComp());
    EXPECT_EQ (a->getWarpTimeManager().getNumMarkers(), 2);
    EXPECT_TRUE (m->isLooping());
    EXPECT_EQ (m->getSequence().getNumNotes(), 1);
    EXPECT_TRUE (s->getPattern (0).getNote (0, 1));
    EXPECT_EQ (m->getPosition(), midi.getPosition());
}

TEST_F (EngineClip, TheClipListKeepsItsObjectsInTreeOrderThroughMovesRemovalsAndUndo)
{
    auto& t = track (1);
    juce::Array<te::Clip*> made;
    for (int i = 0; i < 6; ++i)
        made.add (t.insertNewClip (te::TrackItem::Type::midi, "c" + juce::String (i), range (i, i + 1.0)));

    // Returns the names in order, and on the way checks that the list of ids matches the clips one
    // for one and that looking up each id finds the very same object. Every later call repeats
    // these checks for the new order.
    auto namesAndIds = [&t]
    {
        juce::StringArray out;
        for (int i = 0; i < t.getNumClips(); ++i)
        {
            auto* clip = t.getClips()[i];
            EXPECT_EQ (t.getClipItemIDs()[i], clip->itemID.getRawID()) << "ids kept beside the clips, in order";
            EXPECT_EQ (t.findClipForID (clip->itemID), clip);
            out.add (clip->getName());
        }
        return out.joinIntoString (",");
    };

    ASSERT_EQ (namesAndIds(), "c0,c1,c2,c3,c4,c5");

    // Moving a clip's tree (last to first, middle to end) keeps every object.
    auto& um = edit->getUndoManager();
    um.beginNewTransaction();
    // Positions are looked up in the track's tree each time, because an index among the tree's
    // children need not equal an index in the clip list, and each move shifts the others.
    const int first = t.state.indexOf (made[0]->state);
    t.state.moveChild (t.state.indexOf (made[5]->state), first, &um);
    t.state.moveChild (t.state.indexOf (made[2]->state), t.state.indexOf (made[4]->state), &um);
    EXPECT_EQ (namesAndIds(), "c5,c0,c1,c3,c4,c2");
    // The pointers taken at creation must still be on the track: reordering the tree sorts the
    // existing objects and doesn't make new ones.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (t.containsClip (made[i])) << i;

    // A removal in the middle, then undo of everything, brings the first order back.
    um.beginNewTransaction();
    t.state.removeChild (made[3]->state, &um);
    EXPECT_EQ (namesAndIds(), "c5,c0,c1,c4,c2");
    // Removing c3 shifts c4 from index 4 to 3 in the clip list. Looking it up by id shows that the
    // lookup follows the shift.
    EXPECT_EQ (t.findClipForID (made[4]->itemID), made[4]);
    // The first undo brings c3 back, and the second takes back both moves, which share one
    // transaction. From here on only names and ids are compared, since the restored c3 may be a
    // new object.
    um.undo();
    um.undo();
    EXPECT_EQ (namesAndIds(), "c0,c1,c2,c3,c4,c5");
    EXPECT_EQ (t.findClipForID (te::EditItemID::fromRawID (987654321)), nullptr);
}
