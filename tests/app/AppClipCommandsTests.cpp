// The clip commands on the window's selection and lanes (split, delete, the lane lookup and the
// view's own state) run through the interpreter on a real edit with clips of a real WAV file;
// each test reads the edit, the reply and the status line. Trimming and moving a named clip
// are tested headless (tests/core/CoreClipTrimMoveTests.cpp).
#include "tests/app/AppClipFixture.h"

#include "daw/session/DawClipOrder.h"
#include "engine/model/EditFileOperations.h"
#include "engine/playback/TransportControl.h"

namespace clip_commands_tests_detail
{
    juce::String sortedSpans (te::AudioTrack& track)  { return qtest::clipSpansByStart (track); }

    const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");
}

using namespace clip_commands_tests_detail;

class AppClipCommands : public AppClipFixture {};

TEST_F (AppClipCommands, SplitRefusesPiecesBelowTheMinimumAndKeepsTheLeftPieceSelected)
{
    setBpm (120.0);
    addWave (0, 2.0, 6.0);

    auto error = errorOf (run ("clip.split", R"({"track":"Audio 1","clip":0,"at_s":2.03})"));
    EXPECT_EQ (error, "clip.split: that split would leave a piece of 30.0 ms - too short to hear or grab; "
                      "cut at least 50 ms from either edge");
    EXPECT_EQ (w->statusText, "couldn't split " + dash + " " + error.fromFirstOccurrenceOf ("clip.split: ", false, false));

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
    EXPECT_EQ (w->statusText, "split at 3.00s");
    EXPECT_EQ (undoName(), "split clip");
    ASSERT_NE (view().selectedBox, nullptr);
    EXPECT_EQ (view().selectedBox->clip, left);

    // The right piece plays on from where the cut was in the file.
    EXPECT_NEAR (track (0).getClips()[1]->getPosition().getOffset().inSeconds(), 1.0, 1e-9);
}

TEST_F (AppClipCommands, TheBareSplitCutsTheSelectedClipAtTheFrozenPlayhead)
{
    setBpm (120.0);
    addWave (0, 2.0, 6.0);
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (0.0));
    view().reselect (track (0).getClips()[0]);

    // The playhead outside the clip: the user gets a success, the assistant a refusal.
    expectOk (run ("clip.split"));
    EXPECT_EQ (errorOf (runAsAgent ("clip.split")),
               "clip.split: nothing was split - no selected clip lies under the playhead; name the cut: { track, clip, at_s }");

    view().setFrozenPlayhead (4.5);
    EXPECT_DOUBLE_EQ (view().playheadSeconds(), 4.5);
    expectOk (run ("clip.split"));
    EXPECT_EQ (spans (0), "2.000-4.500 4.500-6.000");
}

TEST_F (AppClipCommands, DeleteNamesTheClipAndTheBareFormFollowsTheSelection)
{
    addWave (0, 0.0, 2.0, 0.0, "Kick");
    expectOk (run ("clip.delete", R"({"track":"Audio 1","clip":0})"));
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("deleted Kick \xc2\xb7 Ctrl+Z to undo"));
    EXPECT_EQ (undoName(), "delete clip");
    EXPECT_EQ (errorOf (run ("clip.delete", R"({"track":"Audio 1","clip":0})")), "clip not found");
    edit().getUndoManager().undo();
    EXPECT_EQ (spans (0), "0.000-2.000");

    // Nothing selected.
    view().resyncIfEditChanged();
    w->statusText = "before";
    EXPECT_EQ (juce::JSON::toString (run ("clip.delete"), true), R"({"ok": true})");
    EXPECT_EQ (w->statusText, "nothing selected to delete: click a clip, a device, or a track header first");
    EXPECT_EQ (errorOf (runAsAgent ("clip.delete")), "clip.delete: nothing is selected - name the clip: { track, clip }");

    // The selected clip.
    view().reselect (track (0).getClips()[0]);
    expectOk (run ("clip.delete"));
    EXPECT_EQ (spans (0), "");
    EXPECT_EQ (view().selectedBox, nullptr);
}

TEST_F (AppClipCommands, DeletingATimeSelectionCutsItsLaneRangeInOneStep)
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

        view().timeSelection = { true, 2.0, 4.0, c.first, c.last };
        expectOk (run ("clip.delete"));
        EXPECT_EQ (undoName(), "delete time selection");
        EXPECT_FALSE (view().timeSelection.active);

        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (sortedSpans (track (t)), c.expected[t]) << "lanes " << c.first << ".." << c.last << ", track " << t;

        // One step takes it all back.
        edit().getUndoManager().undo();

        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (sortedSpans (track (t)), "0.000-10.000");
    }
}

TEST_F (AppClipCommands, ClipEditsSurviveASaveAndReload)
{
    setBpm (120.0);
    addWave (0, 0.0, 4.0);
    expectOk (run ("clip.split", R"({"track":"Audio 1","clip":0,"at_s":1.5})"));
    expectOk (run ("clip.trim", R"({"track":"Audio 1","clip":1,"end_s":3.5})"));
    expectOk (run ("clip.move", R"({"track":"Audio 1","clip":0,"start_s":6})"));
    ASSERT_TRUE (w->saveSession());
    w.reset();

    w = std::make_unique<DawComponent> (home().getChildFile ("Song"));
    qtest::pumpFor (30);
    EXPECT_EQ (sortedSpans (track (0)), "1.500-3.500 6.000-7.500");
    EXPECT_NEAR (track (0).getClips()[1]->getPosition().getOffset().inSeconds(), 1.5, 1e-6) << "the right piece's offset was saved";
    ASSERT_NE (w->arrangeView, nullptr);
    EXPECT_EQ (view().clipBoxes.size(), 2);
}

TEST_F (AppClipCommands, TrackTextsResolveToLanesThenPlainTracksButNeverRoutingTracks)
{
    setTrackCount (4);
    track (1).setName ("Audio 1");              // a repeated lane name: the first lane wins
    track (2).setName ("return:Verb");
    view().rebuildClips();
    track (3).setName ("Late");                 // no lane of that name yet: found among the tracks

    EXPECT_EQ (view().commandTrack ("Audio 1"), &track (0));
    EXPECT_EQ (view().commandTrack ("Late"), &track (3));
    EXPECT_EQ (view().commandTrack ("Nobody"), nullptr);
    EXPECT_EQ (view().laneIndexOf ("Late"), -1);

    // A return is only reached through its lane; once it has none, nothing resolves.
    EXPECT_EQ (view().commandTrack ("return:Verb"), &track (2));
    view().laneNames.set (view().laneIndexOf ("return:Verb"), "renamed");
    EXPECT_EQ (view().commandTrack ("return:Verb"), nullptr);
    view().rebuildClips();

    // Clip indices: -1 and the clip count name nothing.
    setBpm (120.0);
    addWave (3, 0.0, 10.0);
    addWave (3, 20.0, 22.0);
    EXPECT_EQ (view().clipAt ("Late", -1), nullptr);
    EXPECT_EQ (view().clipAt ("Late", 2), nullptr);

    // A track without a lane of its name: the moved clip's own track is cleaned.
    track (3).setName ("Later");
    ASSERT_EQ (view().laneIndexOf ("Later"), -1);
    expectOk (run ("clip.move", R"({"track":"Later","clip":1,"start_s":4})"));
    EXPECT_EQ (sortedSpans (track (3)), "0.000-4.000 4.000-6.000 6.000-10.000");
}

TEST_F (AppClipCommands, SelectedLanesSplitAndDeleteTogether)
{
    setBpm (120.0);
    setTrackCount (3);
    addWave (0, 0.0, 4.0);
    addWave (1, 1.0, 3.0);
    addWave (2, 3.0, 4.0);                      // not under the playhead
    view().setFrozenPlayhead (2.0);
    view().selectedTracks = { "Audio 1", "Audio 2", "Audio 3" };
    view().selectedLane = 1;

    view().splitSelectedAtPlayhead();
    EXPECT_EQ (undoName(), "split clips");
    EXPECT_EQ (w->statusText, "split 2 clips at 2.00s");
    EXPECT_EQ (sortedSpans (track (0)), "0.000-2.000 2.000-4.000");
    EXPECT_EQ (sortedSpans (track (1)), "1.000-2.000 2.000-3.000");
    ASSERT_NE (view().selectedBox, nullptr);
    EXPECT_EQ (view().selectedBox->lane, 1) << "the piece on the focused lane is selected";
    edit().getUndoManager().undo();
    EXPECT_EQ (sortedSpans (track (0)), "0.000-4.000") << "one step for all lanes";
    EXPECT_EQ (sortedSpans (track (1)), "1.000-3.000");
    view().resyncIfEditChanged();

    // Two lanes with clips: the delete takes every clip of them.
    view().selectedTracks = { "Audio 1", "Audio 2" };
    view().reselect (track (0).getClips()[0]);
    expectOk (run ("clip.delete"));
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("deleted 2 clips \xc2\xb7 Ctrl+Z to undo"));
    EXPECT_EQ (spans (0) + "|" + spans (1) + "|" + spans (2), "||3.000-4.000");

    // Two empty lanes selected with a clip elsewhere selected: that clip alone goes.
    view().reselect (track (2).getClips()[0]);
    expectOk (run ("clip.delete"));
    EXPECT_EQ (spans (2), "");
    EXPECT_EQ (undoName(), "delete clip");
}

TEST_F (AppClipCommands, ViewStateSettersAndTheAutomationSwitch)
{
    view().lastDuplicated = { { nullptr, 0.0, 0, 1.0 } };
    view().setSelectedTrack ("Audio 2");
    EXPECT_TRUE (view().lastDuplicated.empty()) << "another track forgets the last duplicate";
    EXPECT_EQ (view().selectedLane, 1);

    view().lastDuplicated = { { nullptr, 0.0, 0, 1.0 } };
    view().setSelectedTrack ("Audio 2");
    EXPECT_EQ (view().lastDuplicated.size(), 1u) << "the same only track keeps it";

    addWave (0, 0.0, 1.0);
    view().reselect (track (0).getClips()[0]);
    view().setSelectedTrack ("no such lane");
    EXPECT_EQ (view().selectedLane, -1);
    EXPECT_EQ (view().selectedBox, nullptr);

    view().autoHoverLabel = "volume -3 dB";
    view().clearAutoHover();
    EXPECT_TRUE (view().autoHoverLabel.isEmpty());

    view().drawMode = true;
    view().toggleAutomationEdit();
    EXPECT_TRUE (view().automationEdit);
    EXPECT_TRUE (view().drawMode);
    view().toggleAutomationEdit();
    EXPECT_FALSE (view().automationEdit);
    EXPECT_FALSE (view().drawMode) << "switching automation off ends draw mode";

    // The frozen playhead reads back, and clearing it falls back to the transport.
    view().setFrozenPlayhead (3.25);
    EXPECT_DOUBLE_EQ (view().playheadSeconds(), 3.25);
    view().setFrozenPlayhead (std::nullopt);
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (1.5));
    EXPECT_DOUBLE_EQ (view().playheadSeconds(), 1.5);

    // Small queries: the audio clip at an address, and the ids the glow compares.
    EXPECT_EQ (view().warpClip ("Audio 1", 0), track (0).getClips()[0]);
    EXPECT_EQ (view().warpClip ("Audio 1", 1), nullptr);
    const auto id = track (0).getClips()[0]->itemID.toString();
    EXPECT_EQ (view().allClipIds(), juce::StringArray (id));
    EXPECT_TRUE (view().hasClipWithId (id));
    EXPECT_FALSE (view().hasClipWithId ("12345678"));

    juce::Array<juce::uint64> ids;
    for (auto* c : track (0).getClips())
        ids.add (c->itemID.getRawID());
    EXPECT_EQ (track (0).getClipItemIDs(), ids) << "the track's id list follows its clips";
}
