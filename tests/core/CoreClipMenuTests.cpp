// What the arrangement's clip menu's choices do, on a headless session's edit with no view:
// the playhead split's margin, a clip that went while the menu was open, warp to tempo, warp
// markers and clearing warp, normalise, loop, clip effects and stretch quality, quantize,
// velocity and grooves on MIDI and audio clips. Each choice's status line and undo step are
// read, and the watch on a playback file rendering in the background. What the menu lists and
// the hand-over of the analyses are the window's tests (tests/app/AppArrangeClipMenu*Tests.cpp).
#include "tests/support/CoreClipFixture.h"

#include "daw/app/StoredIds.h"
#include "daw/core/ClipMenuChoices.h"
#include "daw/core/SelectionEdits.h"
#include "daw/session/DawClipEdits.h"
#include "daw/session/DawGrooveAudio.h"
#include "daw/session/DawGrooveMidi.h"
#include "daw/session/DawWarp.h"
#include "daw/snapshot/ClipQueries.h"

#include "engine/model/Engine.h"
#include "engine/model/groove/GrooveTemplate.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/midi/MidiList.h"

namespace core_clip_menu_tests
{
    namespace te = tracktion::engine;
    namespace ids = dawcore::clipmenu;

    /** A host that counts the clip changes whose playback file renders in the background. */
    struct MenuHost : qtest::KeepingHost
    {
        // Counts first and then passes the change on, so the keeping host still records it as it
        // would without this override.
        void clipsChanged (const dawcore::ClipChange& change) override
        {
            backgroundRenders += change.rendersInBackground ? 1 : 0;
            KeepingHost::clipsChanged (change);
        }

        // Runs on across choices, since nothing in the fixture sets it back: a test that reads it
        // puts 0 here right before the choice it measures.
        int backgroundRenders = 0;
    };
}

using namespace core_clip_menu_tests;

// Runs menu choices straight through the dispatcher. What a choice said is read from `shown`, what
// it left for the view from `left`, and what it changed from the edit and its undo manager.
class CoreClipMenu : public qtest::ClipSessionTest
{
protected:
    // The session reports to this host, so the status lines and clip changes of a choice land
    // where the tests read them.
    dawcore::SessionHost& hostForSession() override { return shown; }

    /** Chooses the entry on the menu of the clip of that id, with the playhead and the groove
        names the menu listed; answers the last status line it showed (empty: none). */
    juce::String chooseId (te::EditItemID clipId, int id, double playhead = 0.0, const juce::StringArray& grooves = {})
    {
        {
            // A scope of its own lets go of the lock before the choice runs and reports to the
            // same host. Clearing first means a choice that says nothing answers empty and not
            // with the line of the choice before.
            const juce::ScopedLock sl (shown.lock);
            shown.lines.clear();
        }

        // Kept in a local because the choice below works on the object it points to and needs it
        // for the whole call.
        auto ops = dawcore::selectionedits::clipOps (*session);
        // Filled in by the dispatcher, which looks the clip up from its id. The tests work with
        // their own pointers and do not read it.
        te::Clip* found = nullptr;
        // Kept in the member so that a test can read it after the status line has been returned.
        // The next choice overwrites it.
        left = dawcore::clipmenu::choose ({ *ops, playhead, grooves }, id, clipId, found);
        const juce::ScopedLock sl (shown.lock);
        return shown.lines.isEmpty() ? juce::String() : shown.lines[shown.lines.size() - 1];
    }

    // Reads the id from the clip, so the clip must still exist. For one that has been removed,
    // save its id beforehand and call chooseId.
    juce::String choose (te::Clip* clip, int id, double playhead = 0.0, const juce::StringArray& grooves = {})
    {
        return chooseId (clip->itemID, id, playhead, grooves);
    }

    te::MidiClip* addMidiClip (int trackIndex, double start, double end)
    {
        // Written without an undo manager, so that marking the track adds nothing to the history a
        // test reads afterwards.
        track (trackIndex).state.setProperty ("qorTrackKind", "midi", nullptr);
        return track (trackIndex).insertMIDIClip ("m", { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) }).get();
    }

    // Answers null for a clip that is no audio clip. The tests use the result unchecked, and pass
    // in only what addWave made.
    te::AudioClipBase* audio (te::Clip* c)  { return dynamic_cast<te::AudioClipBase*> (c); }

    /** The engine's groove pool holds exactly these names (plain templates with a little lateness). */
    void setPool (const juce::StringArray& names)
    {
        // The pool belongs to the engine and not to the edit, so it may hold other templates
        // already. It is emptied before the names go in.
        auto& pool = edit().engine.getGrooveTemplateManager();

        // Taking the last one each time keeps the index valid as the pool shrinks, down to zero.
        while (pool.getNumTemplates() > 0)
            pool.deleteTemplate (pool.getNumTemplates() - 1);

        for (auto& name : names)
        {
            te::GrooveTemplate t;
            t.setName (name);
            t.setLatenessProportion (1, 0.3f, 1.0f);
            // The index is one past the last template, so each name is appended and the pool keeps
            // the order of the list.
            pool.updateTemplate (pool.getNumTemplates(), t);
        }
    }

    // The note starts in beats of the clip's own sequence, to three decimals and in list order.
    // Notes hidden before the clip's offset are listed too.
    static juce::String starts (te::MidiClip* clip)
    {
        juce::StringArray out;

        for (auto* n : clip->getSequence().getNotes())
            out.add (juce::String (n->getStartBeat().inBeats(), 3));

        return out.joinIntoString (" ");
    }

    MenuHost shown;
    dawcore::clipmenu::Left left = dawcore::clipmenu::Left::nothing;
};

TEST_F (CoreClipMenu, ThePlayheadSplitKeepsAMarginFromTheClipsEnds)
{
    // The pairs fit the larger of 50 ms and a sixteenth of a beat. At 30 BPM a beat is 2 s, which
    // gives 0.125; at 60 BPM it is 1 s, which gives 0.0625; at 120 BPM the sixteenth is 0.03125,
    // so the 0.05 holds.
    const std::vector<std::pair<double, double>> margins { { 120.0, 0.05 }, { 30.0, 0.125 }, { 60.0, 0.0625 } };

    for (auto [bpm, margin] : margins)
    {
        setBpm (bpm);
        EXPECT_NEAR (dawcore::clipmenu::splitMargin (edit(), 1.0), margin, 1e-9) << bpm;
    }

    // The loop ended at 60 BPM, where the margin of 0.0625 would refuse the split at 2.06, only
    // 0.06 into the clip. The cases below count on 0.05.
    setBpm (120.0);
    struct Case { double playhead; int clipsAfter; juce::String status; };
    // With the clip at 2..4 and a margin of 0.05, a split is taken from about 2.05 to 3.95. The
    // first two cases lie 0.01 outside that range, at either end, and the last 0.01 inside it. An
    // empty status marks the split that goes through.
    const std::vector<Case> cases {
        { 2.04, 1, juce::String::fromUTF8 ("can't split \xe2\x80\x94 put the playhead inside the clip first") },
        { 3.96, 1, juce::String::fromUTF8 ("can't split \xe2\x80\x94 put the playhead inside the clip first") },
        { 2.06, 2, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.playhead);
        // Clears what the case before left, whole clip or two pieces, so that the clip count
        // starts from one.
        track (0).deleteRegion ({ te::TimePosition(), te::TimePosition::fromSeconds (100.0) }, nullptr);
        auto* clip = addWave (0, 2.0, 4.0);
        const auto status = choose (clip, ids::split, c.playhead);
        EXPECT_EQ (track (0).getClips().size(), c.clipsAfter);

        if (c.status.isNotEmpty())
            EXPECT_EQ (status, c.status);
        else
            EXPECT_EQ (undoName(), "split clip");
    }
}

TEST_F (CoreClipMenu, AClipThatWentAnswersEveryChoiceAndTheViewsOwnChoicesAreLeftToIt)
{
    auto* clip = addWave (0, 0.0, 2.0);
    // Read while the clip exists: after the region is deleted the pointer must not be followed,
    // and the id alone stands for the clip.
    const auto id = clip->itemID;
    track (0).deleteRegion ({ te::TimePosition(), te::TimePosition::fromSeconds (100.0) }, nullptr);

    // The answer is the same whatever the choice, so the clip has to be looked up before the
    // choice is acted on.
    for (int choice : { 1, 2, 3, 4, 7, 8, 11, 40, 124, 1000 })
    {
        EXPECT_EQ (chooseId (id, choice), "that clip is gone") << choice;
        EXPECT_EQ (left, dawcore::clipmenu::Left::nothing) << choice;
    }

    // The clip is still gone here, and yet nothing is said: a 0 has to be sorted out before the
    // lookup, or closing the menu would report a missing clip.
    EXPECT_EQ (chooseId (id, 0), "") << "a dismissed menu says nothing";

    // The consolidate of the view's lanes and the analyses are the view's to run.
    auto* kept = addWave (0, 0.0, 2.0);
    // The empty status and the value in `left` belong together: the dispatcher does no work and
    // says nothing, and hands the choice back for the caller to run.
    EXPECT_EQ (choose (kept, ids::consolidate), "");
    EXPECT_EQ (left, dawcore::clipmenu::Left::consolidate);

    for (int choice : { (int) ids::extractGroove, (int) ids::tuneNotes, (int) ids::matchKey })
    {
        EXPECT_EQ (choose (kept, choice), "") << choice;
        EXPECT_EQ (left, dawcore::clipmenu::Left::analysis) << choice;
    }

    EXPECT_EQ (spans (0), "0.000-2.000") << "none of them edited";
}

TEST_F (CoreClipMenu, WarpToTempoStretchesOnlyWithASourceTempo)
{
    // Half the tempo in the tagged file's name. Its 2 s at 120 BPM are 4 beats, and 4 beats at 60
    // BPM last 4 s, the "2.00s -> 4.00s" read below.
    setBpm (60.0);
    auto* plain = addWave (0, 0.0, 2.0);
    EXPECT_EQ (choose (plain, ids::warpToTempo),
               juce::String::fromUTF8 ("warp on, but nothing to stretch \xe2\x80\x94 no source tempo for this file (tag the filename, e.g. loop_120bpm.wav)"));
    // The length stays, but the switch itself was made: it is an undo step even when there is
    // nothing to stretch.
    EXPECT_NEAR (plain->getPosition().getLength().inSeconds(), 2.0, 1e-6);
    EXPECT_EQ (undoName(), "clip warp");

    // The tempo comes from the file's name. The audio is a plain sine with no beat to detect.
    const auto loop = home().getChildFile ("loop_120bpm.wav");
    ASSERT_TRUE (qtest::audio::write (loop, qtest::audio::sine (220.0, 0.5f, 2.0, 44100.0), 44100.0));
    const te::ClipPosition where { { te::TimePosition::fromSeconds (10.0), te::TimePosition::fromSeconds (12.0) }, {} };
    auto tagged = track (1).insertWaveClip ("loop_120bpm", loop, where, te::DeleteExistingClips::no);
    EXPECT_EQ (choose (tagged.get(), ids::warpToTempo), juce::String::fromUTF8 ("warped to the song tempo \xc2\xb7 2.00s -> 4.00s"));
    // The same entry switches back, so which way it goes depends on the clip's state and not on
    // the id.
    EXPECT_EQ (choose (tagged.get(), ids::warpToTempo), "warp off");
}

TEST_F (CoreClipMenu, WarpMarkersStayInsideTheClipAndItsWarpedRange)
{
    // The clip plays the whole 4 s file from 2 s: its ends map onto the warped ends.
    auto* clip = audio (addWave (0, 2.0, 6.0));
    auto& manager = clip->getWarpTimeManager();
    // Compares warped times to within a microsecond. That is far finer than the 1 ms inset checked
    // below, so a marker lying exactly on an end would not pass for one just inside it.
    const auto hasMarkerAt = [&manager] (double warp)
    {
        for (auto& m : manager.getMarkers())
            if (std::abs (m.warpTime.inSeconds() - warp) < 1e-6)
                return true;
        return false;
    };

    // The marker function is called directly here because it also answers whether it placed one,
    // which a menu choice does not.
    auto ops = dawcore::selectionedits::clipOps (*session);
    const auto lastStatus = [this]
    {
        const juce::ScopedLock sl (shown.lock);
        return shown.lines.isEmpty() ? juce::String() : shown.lines[shown.lines.size() - 1];
    };

    EXPECT_TRUE (dawcore::clipmenu::addWarpMarkerAt (*ops, *clip, 0.5)) << "before the clip's start";
    // The time asked for, 0.5, is held to the clip's start, and the status names the held time,
    // not the one asked for.
    EXPECT_EQ (lastStatus(), "warp marker added at 2.00s");
    EXPECT_EQ (undoName(), "add warp marker");
    EXPECT_TRUE (clip->warpTime.get());
    const double ws = manager.getWarpedStart().inSeconds(), we = manager.getWarpedEnd().inSeconds();
    EXPECT_TRUE (hasMarkerAt (ws + 0.001)) << "1 ms inside the warped start";

    // The menu's entry places it at the playhead.
    EXPECT_EQ (choose (clip, ids::warpMarker, 9.0), "warp marker added at 6.00s");
    // The playhead at 9.0 is past the clip's end at 6.0, so it is held to that end in the same
    // way.
    EXPECT_TRUE (hasMarkerAt (we - 0.001)) << "1 ms inside the warped end";

    EXPECT_TRUE (dawcore::clipmenu::addWarpMarkerAt (*ops, *clip, 3.25));
    // Inside the clip nothing is held: 3.25 on the timeline is 1.25 s after the clip's start at
    // 2.0, and the warped range has not been stretched yet.
    EXPECT_TRUE (hasMarkerAt (1.25));

    // Each flag is set alone and taken back before the next check, so a refusal can have only the
    // one cause its text names.
    clip->setIsReversed (true);
    EXPECT_FALSE (dawcore::clipmenu::addWarpMarkerAt (*ops, *clip, 3.0));
    EXPECT_EQ (lastStatus(), "can't add a warp marker to a reversed clip");
    clip->setIsReversed (false);
    clip->setAutoTempo (true);
    EXPECT_FALSE (dawcore::clipmenu::addWarpMarkerAt (*ops, *clip, 3.0));
    EXPECT_EQ (lastStatus(), "can't place a warp marker by hand while Warp to Tempo is on");
    clip->setAutoTempo (false);

    // Clearing takes the markers, the groove's properties and the warp flag.
    clip->state.setProperty (storedids::grooveName, "Basic 8th", nullptr);
    // The groove's properties are written by hand, so that clearing has something to remove
    // without a groove having been applied.
    clip->state.setProperty (storedids::grooveStrength, 0.5, nullptr);
    shown.backgroundRenders = 0;
    EXPECT_EQ (choose (clip, ids::clearWarp), "warp cleared");
    EXPECT_EQ (undoName(), "clear warp");
    EXPECT_EQ (manager.getNumMarkers(), 0);
    EXPECT_FALSE (clip->warpTime.get());
    EXPECT_FALSE (clip->state.hasProperty (storedids::grooveName));
    EXPECT_FALSE (clip->state.hasProperty (storedids::grooveStrength));
    EXPECT_EQ (shown.backgroundRenders, 1) << "the playback file renders again";
}

TEST_F (CoreClipMenu, TheAudioChoicesReportWhatTheyDid)
{
    auto* clip = audio (addWave (0, 0.0, 2.0));
    // The 0.5 peak sits at -6.0 dB: one more than 5 dB up to -1 dB.
    EXPECT_EQ (choose (clip, ids::normalise), juce::String::fromUTF8 ("normalized to -1 dB \xc2\xb7 +5.0 dB"));
    // 20 * log10 (0.5) is -6.02 dB, so reaching -1 dB takes +5.02 dB. The status rounds that to
    // +5.0, and the tolerance leaves room for the difference.
    EXPECT_NEAR (clip->getGainDB(), 5.0, 0.05);

    // Silence has no peak to measure a gain from, so the choice has to refuse it instead of
    // working one out.
    const auto quiet = home().getChildFile ("quiet.wav");
    ASSERT_TRUE (qtest::audio::write (quiet, qtest::audio::silence (1.0, 44100.0), 44100.0));
    auto silent = track (1).insertWaveClip ("quiet", quiet, { { te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (1.0) }, {} },
                                            te::DeleteExistingClips::no);
    EXPECT_EQ (choose (silent.get(), ids::normalise), juce::String::fromUTF8 ("can't normalize \xe2\x80\x94 that clip is silent or unreadable"));

    EXPECT_EQ (choose (clip, ids::loop), juce::String::fromUTF8 ("loop on \xe2\x80\x94 drag the clip's right edge out to repeat it"));
    EXPECT_TRUE (clip->isLooping());
    EXPECT_EQ (choose (clip, ids::loop), "loop off");
    EXPECT_FALSE (clip->isLooping());

    shown.backgroundRenders = 0;
    // The entries for effects are numbered from a first id, and the distance from it is the index:
    // the first of the list is the filter.
    EXPECT_EQ (choose (clip, ids::firstAddEffect), "clip effect added: filter");
    EXPECT_EQ (undoName(), "add clip effect");
    EXPECT_EQ (shown.backgroundRenders, 1);
    EXPECT_EQ (dawsession::listClipEffects (*clip).size(), 1);
    EXPECT_EQ (choose (clip, ids::firstRemoveEffect), "clip effect removed");
    EXPECT_EQ (undoName(), "remove clip effect");
    EXPECT_EQ (dawsession::listClipEffects (*clip).size(), 0);
    // The list is empty by now, so index 0 names no effect. The choice says so and carries on.
    EXPECT_EQ (choose (clip, ids::firstRemoveEffect), "couldn't remove that clip effect");

    const auto names = dawsession::stretchModeNames (edit().engine);
    // The check stops the test before names[1] is read from a list too short to have it.
    ASSERT_GE (names.size(), 2);
    EXPECT_EQ (choose (clip, ids::firstStretch + 1), "stretch quality: " + names[1]);
    EXPECT_EQ (undoName(), "clip stretch mode");
    EXPECT_EQ (clip->getTimeStretchMode(), *dawsession::stretchModeFromName (edit().engine, names[1]));

    // Takes show and hide.
    EXPECT_EQ (choose (clip, ids::takes), "showing takes");
    EXPECT_TRUE (clip->isShowingTakes());
    EXPECT_EQ (choose (clip, ids::takes), "takes hidden");

    // Audio-only ids do nothing on a MIDI clip.
    auto* midi = addMidiClip (1, 4.0, 6.0);
    // The empty status shows that these are passed over without even a refusal.
    for (int id : { (int) ids::normalise, (int) ids::warpToTempo, (int) ids::firstAddEffect, (int) ids::firstStretch })
        EXPECT_EQ (choose (midi, id), "") << id;
}

TEST_F (CoreClipMenu, QuantizeSwingsOddLinesAndLeavesHiddenNotes)
{
    // At this tempo a beat lasts 0.5 s, so the offset of 0.5 s below hides exactly the first beat.
    setBpm (120.0);
    auto* clip = addMidiClip (1, 0.0, 8.0);
    // The clip shows from its second beat: a note at 0.3 is hidden before it.
    clip->setOffset (te::TimeDuration::fromSeconds (0.5));
    auto& seq = clip->getSequence();
    seq.addNote (60, te::BeatPosition::fromBeats (0.3), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);
    seq.addNote (62, te::BeatPosition::fromBeats (1.55), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);
    seq.addNote (64, te::BeatPosition::fromBeats (2.05), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);

    EXPECT_EQ (choose (clip, ids::firstQuantize + 2), "quantized to 1/8 swing");
    EXPECT_EQ (starts (clip), "0.300 1.600 2.000") << "odd eighth 1.5 swung by 0.1, even 2.0 kept";
    EXPECT_EQ (undoName(), "quantize MIDI");

    EXPECT_EQ (choose (clip, ids::firstQuantize + 4), "quantized to 1/16 swing");

    // A triplet eighth is two thirds of an eighth: 1/3 beat.
    seq.addNote (65, te::BeatPosition::fromBeats (3.70), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);
    EXPECT_EQ (choose (clip, ids::firstQuantize + 5), "quantized to 1/8T");
    const auto* last = seq.getNotes().getLast();
    // The note at 3.70 lies 2.70 beats after the visible start, or 8.1 thirds. The nearest line is
    // the eighth, at 1 + 8/3 = 3.667.
    EXPECT_NEAR (last->getStartBeat().inBeats(), 1.0 + 8.0 / 3.0, 1e-6) << "the line 8 thirds after the visible start";
}

TEST_F (CoreClipMenu, VelocityEditsCountTheNotesTheyChanged)
{
    auto* clip = addMidiClip (1, 0.0, 8.0);
    auto& seq = clip->getSequence();
    struct Case { int id; std::vector<int> before, after; juce::String status; };
    // Velocities are held to 1..127, and a note already at the limit is not counted. In the first
    // case 120 + 12 is held to 127 and 60 becomes 72, while 127 stays: two notes changed out of
    // three. In the second, 5 - 12 is held to 1 and the 1 stays.
    const std::vector<Case> cases {
        { ids::firstVelocity + 1, { 120, 127, 60 }, { 127, 127, 72 }, "2 notes accented +12" },
        { ids::firstVelocity + 2, { 5, 1, 100 }, { 1, 1, 88 }, "2 notes softened -12" },
        { ids::firstVelocity + 0, { 127, 3 }, { 127, 127 }, "1 note full velocity" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.status.toStdString());
        seq.clear (nullptr);
        // One beat apart, so the notes keep the order of `before` in the sequence and can be
        // compared with `after` by index.
        for (size_t i = 0; i < c.before.size(); ++i)
            seq.addNote (60, te::BeatPosition::fromBeats ((double) i), te::BeatDuration::fromBeats (0.5), c.before[i], 0, nullptr);
        EXPECT_EQ (choose (clip, c.id), c.status);
        EXPECT_EQ (undoName(), "set MIDI velocity");
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ (seq.getNotes()[(int) i]->getVelocity(), c.after[i]) << i;
    }

    seq.clear (nullptr);
    for (int i = 0; i < 12; ++i)
        seq.addNote (60, te::BeatPosition::fromBeats (i * 0.5), te::BeatDuration::fromBeats (0.25), 90, 0, nullptr);
    // 90 + 12 stays under the limit, so no note is left out of the count.
    EXPECT_EQ (choose (clip, ids::firstVelocity + 1), "12 notes accented +12");

    // Humanize draws from one seed: the same clip gets the same velocities each time.
    const auto velocities = [&seq]
    {
        juce::StringArray v;
        for (auto* n : seq.getNotes())
            v.add (juce::String (n->getVelocity()));
        return v.joinIntoString (" ");
    };
    const auto before = velocities();
    choose (clip, ids::firstVelocity + 3);
    const auto once = velocities();
    EXPECT_NE (once, before);
    // The second run must start from the velocities the first one had. Without the undo it would
    // change notes that are already changed, and could not show that the draw repeats.
    edit().getUndoManager().undo();
    EXPECT_EQ (velocities(), before);
    choose (clip, ids::firstVelocity + 3);
    EXPECT_EQ (velocities(), once);
}

TEST_F (CoreClipMenu, AMidiClipsGrooveIsATemplateTheMenuListedItsAmountOrOff)
{
    const juce::StringArray names { "Swing 1", "Swing 2", "Swing 3", "Swing 4" };
    setPool (names);
    auto* clip = addMidiClip (1, 0.0, 4.0);

    // The id's distance from the first groove is an index into the names handed over with the
    // choice, so 1 is "Swing 2".
    EXPECT_EQ (choose (clip, ids::firstGroove + 1, 0.0, names), "groove: Swing 2");
    EXPECT_EQ (clip->getGrooveTemplate(), "Swing 2");
    EXPECT_EQ (undoName(), "set clip groove");
    EXPECT_EQ (choose (clip, ids::firstGrooveAmount + 1, 0.0, names), "groove amount 50%");
    EXPECT_NEAR (dawsession::clipGrooveUserStrength (*clip), 0.5, 1e-6);

    EXPECT_EQ (choose (clip, ids::grooveOff, 0.0, names), "groove off");
    EXPECT_TRUE (clip->getGrooveTemplate().isEmpty());

    // The names are the menu's as it was built: one the pool no longer holds is not loaded.
    setPool ({ "Other" });
    // Index 3 still finds "Swing 4" in the menu's list, so the refusal can name it though the pool
    // has only "Other".
    EXPECT_EQ (choose (clip, ids::firstGroove + 3, 0.0, names), "couldn't load the groove \"Swing 4\"");
}

TEST_F (CoreClipMenu, AnAudioClipsGrooveRidesItsWarp)
{
    setPool ({ "Push" });
    auto* clip = audio (addWave (0, 0.0, 4.0));

    shown.backgroundRenders = 0;
    // The clip has no warp switched on, so the groove is refused and taken back. The render is
    // reported all the same, which is why the counter reads 1 below.
    EXPECT_EQ (choose (clip, ids::firstGroove, 0.0, { "Push" }),
               juce::String::fromUTF8 ("turn Warp on for this clip first \xe2\x80\x94 a groove rides its warp"));
    EXPECT_TRUE (dawsession::audioClipGroove (*clip).isEmpty()) << "no change kept";
    EXPECT_EQ (shown.backgroundRenders, 1);

    // The refused groove left nothing behind, so there is neither an amount to scale nor a groove
    // to switch off, and each choice says which it missed.
    EXPECT_EQ (choose (clip, ids::firstGrooveAmount + 1, 0.0, { "Push" }), "no groove to scale");
    EXPECT_EQ (choose (clip, ids::grooveOff, 0.0, { "Push" }), "that clip had no groove");
}
