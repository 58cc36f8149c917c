// The arrangement's time-range edits and the six time commands on a headless session: by their
// arguments, and on the session's time selection and time clipboard.
#include "tests/support/CoreClipFixture.h"

#include "daw/core/ArrangeSelection.h"
#include "daw/core/ClipClipboard.h"

#include "engine/model/EditTracksSpecial.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/playback/TransportControl.h"

namespace core_time_range_detail
{
    namespace te = tracktion::engine;

    // Runs the time commands on a headless session and reads the outcome as clip spans in seconds,
    // undo step names and the state of the session's arrangement selection. That selection holds
    // both the time range (time) and the copied material (timeCopy), so a paste depends on an
    // earlier copy or cut in the same test. A paste, in turn, leaves the range on what it brought.
    // Refusals are read from the command's reply.
    class CoreTimeRange : public qtest::ClipSessionTest
    {
    protected:
        // Replaces the base fixture's wav once its own set-up has run. The longest clip in these
        // tests, 2 to 10 s, needs 8 s of source, which 12 s covers.
        void SetUp() override
        {
            ClipSessionTest::SetUp();
            // A longer source, so that clips of several seconds play real material.
            wav = home().getChildFile ("tone12s.wav");
            // A fatal failure here keeps googletest from running the test body, so no test goes on
            // without its source file.
            ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 12.0, 44100.0), 44100.0));
        }

        dawcore::ArrangeSelection& selection()          { return session->arrangeSelection(); }
        // The index follows the order of the track's clip list, which need not be the order in
        // time.
        te::Clip* clipOf (int trackIndex, int index)    { return track (trackIndex).getClips()[index]; }
        // Where in its source the clip starts to play, in seconds; it tells a copied piece from
        // one that starts at the head of the file.
        static double offsetOf (te::Clip* c)            { return c->getPosition().getOffset().inSeconds(); }

        /** The undo steps from the newest back, joined with " < ", as far as they go. */
        juce::String undoSteps (int count)
        {
            // Reads the names by really undoing and then redoing as many steps, so the edit ends
            // as it began. With two steps in the history a count of 3 gives two names, which lets
            // a test show that there is no third.
            auto& undo = edit().getUndoManager();
            juce::StringArray names;

            for (int i = 0; i < count && undo.canUndo(); ++i)
            {
                // The name has to be read before the undo, since it describes the step that undo()
                // takes back next.
                names.add (undo.getUndoDescription());
                undo.undo();
            }

            for (int i = 0; i < names.size(); ++i)
                undo.redo();

            return names.joinIntoString (" < ");
        }
    };
}

using namespace core_time_range_detail;

TEST_F (CoreTimeRange, PastingTimeInsertsTheSpanWithTheCopiedMaterial)
{
    addWave (0, 2.0, 10.0);
    // Ends half a millisecond inside the copied span of 4 to 8 s, so the test also holds the copy
    // to a tolerance: so small an overlap counts as touching.
    addWave (1, 1.0, 4.0005);   // only touches the span: not copied
    auto marker = edit().getMarkerManager().createMarker (1, te::TimePosition::fromSeconds (6.0), te::TimeDuration::fromSeconds (1.0), nullptr);
    // The section covers the whole span, yet it must not be copied: the arranger track still has
    // one clip after the paste.
    edit().ensureArrangerTrack()->insertNewClip (te::TrackItem::Type::arranger, "Verse",
                                                te::TimeRange (te::TimePosition::fromSeconds (3.0), te::TimePosition::fromSeconds (9.0)));

    expectOk (run ("time.copy", R"({"start_s": 4, "end_s": 8})"));
    EXPECT_EQ (selection().timeCopy.entries.size(), 2u) << "the long clip and the marker; neither the touching clip nor the section";
    expectOk (run ("time.paste", R"({"at_s": 20})"));
    EXPECT_EQ (undoName(), "paste time");

    // The paste lies past every clip, so nothing has to move, and the 4 s copied from the long
    // clip land at 20 to 24 s.
    EXPECT_EQ (spans (0), "2.000-10.000 20.000-24.000");
    // The source clip starts at 2 s with its file's beginning, so the piece cut at 4 s starts 4 -
    // 2 = 2 s into the file.
    EXPECT_NEAR (offsetOf (clipOf (0, 1)), 2.0, 1e-6) << "it plays the material of 4..8 s";
    EXPECT_EQ (track (1).getClips().size(), 1);

    juce::StringArray markers;
    for (auto* m : edit().getMarkerManager().getMarkers())
        markers.add (juce::String (m->getPosition().getStart().inSeconds(), 3) + "+" + juce::String (m->getPosition().time.getLength().inSeconds(), 3));
    // The marker at 6 s is 2 s into the copied span, so it lands at 20 + 2 = 22 s. It is expected
    // 1 ms long although it was created with 1 s.
    EXPECT_TRUE (markers.contains ("22.000+0.001")) << markers.joinIntoString (" ");
    EXPECT_EQ (edit().getArrangerTrack()->getClips().size(), 1);
    EXPECT_TRUE (selection().time.active);
    EXPECT_NEAR (selection().time.start, 20.0, 1e-9);
    EXPECT_NEAR (selection().time.end, 24.0, 1e-9);
    EXPECT_GE (host.clipRefreshes, 1) << "the views rebuild their clips";
    juce::ignoreUnused (marker);
}

TEST_F (CoreTimeRange, PastingWithNothingCopiedLeavesTheEditAlone)
{
    addWave (0, 2.0, 6.0);
    // A ValueTree only refers to shared data, so it takes a deep copy to compare the edit with its
    // earlier state.
    const auto before = edit().state.createCopy();
    const auto lanes = dawcore::ClipClipboard::Lanes::ofEdit (edit());
    const dawcore::ClipOps ops (edit());
    // Calls pasteTime directly, since the time.paste command answers an empty clipboard with an
    // error of its own. The lambda finds a lane's track by its name.
    EXPECT_FALSE (selection().pasteTime (edit(), 3.0, lanes.tracks, [&ops] (const juce::String& name) { return ops.track (name); }));
    EXPECT_TRUE (edit().state.isEquivalentTo (before));
}

TEST_F (CoreTimeRange, DuplicatingTimeRepeatsTheSpanAndSelectsItOnAllLanes)
{
    addWave (0, 0.0, 4.0);
    addWave (1, 5.0, 6.0);
    expectOk (run ("time.duplicate", R"({"start_s": 0, "end_s": 4})"));
    EXPECT_EQ (undoName(), "duplicate time");
    // The copy of 0 to 4 s is inserted at 4 s, and what lay behind moves on by the same 4 s: the
    // other track's clip goes from 5 to 9 s.
    EXPECT_EQ (spans (0), "0.000-4.000 4.000-8.000");
    EXPECT_EQ (spans (1), "9.000-10.000");
    EXPECT_TRUE (selection().time.active);
    EXPECT_NEAR (selection().time.start, 4.0, 1e-9);
    EXPECT_NEAR (selection().time.end, 8.0, 1e-9);
    // The command named no lanes, so the new selection runs from the first of the two tracks to
    // the last.
    EXPECT_EQ (selection().time.firstLane, 0);
    EXPECT_EQ (selection().time.lastLane, 1);
}

TEST_F (CoreTimeRange, InsertAndDeleteAreOneNamedStepEach)
{
    addWave (0, 5.0, 6.0);
    // Just above the one millisecond that the command refuses as nothing to insert. The clip moves
    // to 5.0011 s, which shows as 5.001.
    expectOk (run ("time.insert", R"({"start_s": 4, "length_s": 0.0011})"));
    EXPECT_EQ (undoName(), "insert silence");
    EXPECT_EQ (spans (0), "5.001-6.001");
    expectOk (run ("time.delete", R"({"start_s": 1, "end_s": 3})"));
    EXPECT_EQ (undoName(), "delete time");
    // The deleted 2 s lie wholly before the clip, so it only moves: 5.0011 - 2 = 3.0011 s.
    EXPECT_EQ (spans (0), "3.001-4.001");
    edit().getUndoManager().undo();
    // One undo takes back the delete alone; the inserted silence is still there.
    EXPECT_EQ (spans (0), "5.001-6.001");
}

TEST_F (CoreTimeRange, CommandRefusals)
{
    // With no window the user is told what the assistant is: no arrangement shows a selection to drag.
    struct Case { const char* key; const char* args; bool agent; const char* error; };
    // All the cases share one session with nothing selected or copied. The range 5 to 5 has no
    // length, and -3 to -1 has none left once it is limited to start at zero. The same empty paste
    // is worded differently for the user and for the assistant.
    const Case cases[] = {
        { "time.insert", R"({"start_s": 4, "length_s": 0.001})", false, "time.insert: nothing to insert - length_s must be more than a millisecond" },
        { "time.insert", R"({"start_s": 4})", false, "time.insert needs length_s (with start_s)" },
        { "time.insert", R"({"length_s": 4})", false, "time.insert needs start_s (with length_s)" },
        { "time.insert", R"({"start_s": -1, "length_s": 4})", false, "time.insert: start_s is before the start of the timeline" },
        { "time.insert", "{}", false, "time.insert needs a time selection (or start_s + length_s)" },
        { "time.insert", "{}", true, "time.insert needs a time selection (or start_s + length_s)" },
        { "time.delete", R"({"start_s": 5, "end_s": 5})", false, "empty time range" },
        { "time.cut", R"({"start_s": -3, "end_s": -1})", false, "empty time range" },
        { "time.copy", R"({"end_s": 5})", false, "time.copy needs start_s (with end_s)" },
        { "time.delete", "{}", false, "time edits need a time selection (or start_s + end_s)" },
        { "time.duplicate", "{}", true, "time edits need a time selection (or start_s + end_s)" },
        { "time.paste", R"({"at_s": -1})", false, "time.paste: at_s is before the start of the timeline" },
        { "time.paste", "{}", false, "nothing to paste - copy or cut a time range first" },
        { "time.paste", "{}", true, "nothing to paste \xe2\x80\x94 time.copy or time.cut a range first" },
    };

    // The texts go through fromUTF8 because one of them holds a dash outside ASCII, which a String
    // made straight from a char pointer would not read rightly.
    for (auto& c : cases)
        EXPECT_EQ (errorOf (c.agent ? runAsAgent (c.key, c.args) : run (c.key, c.args)), juce::String::fromUTF8 (c.error))
            << c.key << " " << c.args;
}

TEST_F (CoreTimeRange, PasteWithoutAtPastesAtThePlayhead)
{
    addWave (0, 0.0, 2.0);
    expectOk (run ("time.copy", R"({"start_s": 0, "end_s": 2})"));
    // The playhead is moved after the copy, so the 2 s of material must land where it stands at
    // the paste, at 5 to 7 s.
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (5.0));
    expectOk (run ("time.paste"));
    EXPECT_EQ (spans (0), "0.000-2.000 5.000-7.000");
}

TEST_F (CoreTimeRange, DeleteBeforeZeroActsFromZeroAndNothingMovesBeforeIt)
{
    addWave (0, 2.0, 3.0);
    expectOk (run ("time.delete", R"({"start_s": -2, "end_s": 1})"));
    // The range is limited to 0 to 1 s, so the clip moves back by 1 s. Closing the full 3 s asked
    // for would have put it at -1 s.
    EXPECT_EQ (spans (0), "1.000-2.000");
}

TEST_F (CoreTimeRange, CopyPassesAFrozenTrackWhileCutIsRefused)
{
    addWave (0, 0.0, 2.0);
    track (0).setFrozen (true, te::FreezeType::individualFreeze);
    // Without a track that is really frozen, the copy that passes below would prove nothing.
    ASSERT_TRUE (track (0).isFrozen (te::FreezeType::anyFreeze));

    expectOk (run ("time.copy", R"({"start_s": 0, "end_s": 1})"));
    const auto refusal = errorOf (run ("time.cut", R"({"start_s": 0, "end_s": 1})"));
    EXPECT_TRUE (refusal.startsWith ("Audio 1 is frozen")) << refusal;
    // The refusal reaches the user's status line as well as the command's reply.
    EXPECT_TRUE (host.saw ("Audio 1 is frozen")) << host.statusText();
    EXPECT_EQ (spans (0), "0.000-2.000") << "the refused cut changes nothing";
}

TEST_F (CoreTimeRange, CutAndPasteOfTheTimeSelectionByKey)
{
    addWave (0, 0.0, 6.0);
    addWave (1, 3.0, 5.0);
    // Drops the steps that adding the clips may have left, so that the count of steps at the end
    // sees only the cut and the paste.
    edit().getUndoManager().clearUndoHistory();
    // An active range of 2 to 4 s over lanes 0 and 1; the commands below get no arguments and take
    // it from here.
    selection().time = { true, 2.0, 4.0, 0, 1 };
    const int refreshesBefore = host.clipRefreshes;

    expectOk (run ("time.cut"));
    EXPECT_EQ (sortedSpans (0), "0.000-2.000 2.000-4.000") << "2..4 s cut out and the gap closed";
    // This clip lay at 3 to 5 s. Its first second falls in the cut, and the rest, 4 to 5 s, moves
    // back by 2 s.
    EXPECT_EQ (sortedSpans (1), "2.000-3.000");
    EXPECT_FALSE (selection().time.active) << "the cut span is no longer there to select";
    EXPECT_NEAR (selection().timeCopy.length, 2.0, 1e-9);
    EXPECT_GT (host.clipRefreshes, refreshesBefore);
    EXPECT_GE (host.selectionShows, 1) << "the views show the selection the cut let go";

    edit().getTransport().setPosition (te::TimePosition::fromSeconds (6.0));
    expectOk (run ("time.paste"));
    EXPECT_EQ (sortedSpans (0), "0.000-2.000 2.000-4.000 6.000-8.000") << "the cut material back at the playhead";
    // The piece cut from this track began 1 s into the span, so it comes back 1 s after the
    // playhead, at 7 s.
    EXPECT_EQ (sortedSpans (1), "2.000-3.000 7.000-8.000");
    EXPECT_TRUE (selection().time.isLive()) << "what came is selected";
    EXPECT_NEAR (selection().time.start, 6.0, 1e-9);
    EXPECT_NEAR (selection().time.end, 8.0, 1e-9);

    // Three steps are asked for to show that there are just two; the cut's step carries the name
    // of a delete. The helper redoes both, so the two undos below start from the pasted state.
    EXPECT_EQ (undoSteps (3), "paste time < delete time");
    edit().getUndoManager().undo();
    edit().getUndoManager().undo();
    EXPECT_EQ (sortedSpans (0), "0.000-6.000") << "two undos take the paste and the cut back";
    EXPECT_EQ (sortedSpans (1), "3.000-5.000");
}
