// The clip commands on a headless session's own selection and status line: split's refusals
// and the piece it leaves selected, the bare split at the host's playhead, delete by address
// and on the selection, a time selection deleted on its lanes in one step, and the edits kept
// through a save and a reopen. The view's own lane lookup and state are the window's tests
// (tests/app/AppClipCommandsTests.cpp).
#include "tests/support/CoreClipFixture.h"

#include "engine/playback/TransportControl.h"

namespace core_clip_commands_selection_tests
{
    namespace te = tracktion::engine;

    const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");
}

using namespace core_clip_commands_selection_tests;

class CoreClipCommandsSelection : public qtest::ClipSessionTest
{
protected:
    dawcore::SessionHost& hostForSession() override { return shown; }

    dawcore::ClipSelection& selection()  { return session->arrangeSelection().clips; }

    /** The last status line shown; empty when none. */
    juce::String status() const
    {
        const juce::ScopedLock sl (shown.lock);
        return shown.lines.isEmpty() ? juce::String() : shown.lines[shown.lines.size() - 1];
    }

    qtest::PlayheadHost shown;
};

TEST_F (CoreClipCommandsSelection, SplitRefusesPiecesBelowTheMinimumAndKeepsTheLeftPieceSelected)
{
    setBpm (120.0);
    addWave (0, 2.0, 6.0);

    auto error = errorOf (run ("clip.split", R"({"track":"Audio 1","clip":0,"at_s":2.03})"));
    EXPECT_EQ (error, "clip.split: that split would leave a piece of 30.0 ms - too short to hear or grab; "
                      "cut at least 50 ms from either edge");
    EXPECT_EQ (status(), "couldn't split " + dash + " " + error.fromFirstOccurrenceOf ("clip.split: ", false, false));

    // The clip keeps its place in beats: at 60 BPM it starts at 4 s.
    setBpm (60.0);
    ASSERT_NEAR (track (0).getClips()[0]->getPosition().getStart().inSeconds(), 4.0, 1e-9);
    error = errorOf (run ("clip.split", R"({"track":"Audio 1","clip":0,"at_s":4.03})"));
    EXPECT_TRUE (error.endsWith ("cut at least 62.5 ms from either edge")) << error;

    setBpm (120.0);
    EXPECT_EQ (errorOf (run ("clip.split", R"({"track":"Audio 1","clip":0,"at_s":6})")),
               "clip.split: the split point is outside that clip (it runs 2.000s to 6.000s)");
    EXPECT_EQ (errorOf (run ("clip.split", R"({"track":"Audio 1","clip":1,"at_s":3})")), "clip.split: no clip 1 on Audio 1");
    EXPECT_EQ (errorOf (run ("clip.split", R"({"track":"Audio 1","clip":0})")),
               "clip.split: at_s is missing (seconds on the timeline)");
    EXPECT_EQ (spans (0), "2.000-6.000") << "refusals change nothing";

    auto* left = track (0).getClips()[0];
    expectOk (run ("clip.split", R"({"track":"Audio 1","clip":0,"at_s":3})"));
    EXPECT_EQ (spans (0), "2.000-3.000 3.000-6.000");
    EXPECT_EQ (status(), "split at 3.00s");
    EXPECT_EQ (undoName(), "split clip");
    EXPECT_EQ (selection().first (edit()), left) << "the left piece is selected";

    // The right piece plays on from where the cut was in the file.
    EXPECT_NEAR (track (0).getClips()[1]->getPosition().getOffset().inSeconds(), 1.0, 1e-9);
}

TEST_F (CoreClipCommandsSelection, TheBareSplitCutsTheSelectedClipAtTheShownPlayhead)
{
    setBpm (120.0);
    addWave (0, 2.0, 6.0);
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (0.0));
    selection().select (track (0).getClips()[0]);

    // The playhead outside the clip: the user gets a success, the assistant a refusal.
    expectOk (run ("clip.split"));
    EXPECT_EQ (errorOf (runAsAgent ("clip.split")),
               "clip.split: nothing was split - no selected clip lies under the playhead; name the cut: { track, clip, at_s }");
    EXPECT_EQ (spans (0), "2.000-6.000");

    // The playhead the host shows (held while the transport stands at 0) is where it cuts.
    shown.playhead = 4.5;
    expectOk (run ("clip.split"));
    EXPECT_EQ (spans (0), "2.000-4.500 4.500-6.000");
}

TEST_F (CoreClipCommandsSelection, DeleteNamesTheClipAndTheBareFormFollowsTheSelection)
{
    addWave (0, 0.0, 2.0, 0.0, "Kick");
    expectOk (run ("clip.delete", R"({"track":"Audio 1","clip":0})"));
    EXPECT_EQ (status(), juce::String::fromUTF8 ("deleted Kick \xc2\xb7 Ctrl+Z to undo"));
    EXPECT_EQ (undoName(), "delete clip");
    EXPECT_EQ (errorOf (run ("clip.delete", R"({"track":"Audio 1","clip":0})")), "clip not found");
    edit().getUndoManager().undo();
    EXPECT_EQ (spans (0), "0.000-2.000");

    // Nothing selected.
    shown.status ("before");
    EXPECT_EQ (juce::JSON::toString (run ("clip.delete"), true), R"({"ok": true})");
    EXPECT_EQ (status(), "nothing selected to delete: click a clip, a device, or a track header first");
    EXPECT_EQ (errorOf (runAsAgent ("clip.delete")), "clip.delete: nothing is selected - name the clip: { track, clip }");

    // The selected clip.
    selection().select (track (0).getClips()[0]);
    expectOk (run ("clip.delete"));
    EXPECT_EQ (spans (0), "");
    EXPECT_TRUE (selection().isEmpty());
}

TEST_F (CoreClipCommandsSelection, DeletingATimeSelectionCutsItsLaneRangeInOneStep)
{
    struct Case { int first, last; const char* expected[3]; };
    const Case cases[] = {
        { -3, 1, { "0.000-2.000 4.000-10.000", "0.000-2.000 4.000-10.000", "0.000-10.000" } },
        { 1, 9,  { "0.000-10.000", "0.000-2.000 4.000-10.000", "0.000-2.000 4.000-10.000" } },
    };

    for (const auto& c : cases)
    {
        setTrackCount (0);
        setTrackCount (3);

        for (int t = 0; t < 3; ++t)
            addWave (t, 0.0, 10.0);

        session->arrangeSelection().time = { true, 2.0, 4.0, c.first, c.last };
        expectOk (run ("clip.delete"));
        EXPECT_EQ (undoName(), "delete time selection");
        EXPECT_FALSE (session->arrangeSelection().time.active);

        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (sortedSpans (t), c.expected[t]) << "lanes " << c.first << ".." << c.last << ", track " << t;

        // One step takes it all back.
        edit().getUndoManager().undo();

        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (sortedSpans (t), "0.000-10.000");
    }
}

TEST_F (CoreClipCommandsSelection, ClipEditsSurviveASaveAndReopen)
{
    setBpm (120.0);
    addWave (0, 0.0, 4.0);
    expectOk (run ("clip.split", R"({"track":"Audio 1","clip":0,"at_s":1.5})"));
    expectOk (run ("clip.trim", R"({"track":"Audio 1","clip":1,"end_s":3.5})"));
    expectOk (run ("clip.move", R"({"track":"Audio 1","clip":0,"start_s":6})"));
    reopen();

    ASSERT_NE (session->edit(), nullptr);
    EXPECT_EQ (sortedSpans (0), "1.500-3.500 6.000-7.500");
    te::Clip* right = nullptr;

    for (auto* clip : track (0).getClips())
        if (std::abs (clip->getPosition().getStart().inSeconds() - 1.5) < 1e-6)
            right = clip;

    ASSERT_NE (right, nullptr);
    EXPECT_NEAR (right->getPosition().getOffset().inSeconds(), 1.5, 1e-6) << "the right piece's offset was saved";
}
