// The clip commands on the window's own view: the arrangement a reopened window shows, the
// view's lookup of a command's track through its lanes, the split and delete over the lanes
// the view has selected (the view's own edits of its lanes), and the view's own state. Split,
// delete and the time selection on the session, a headless session's selected tracks and the
// edits kept through a save are tested headless (tests/core/CoreClipCommandsSelectionTests.cpp,
// tests/core/CoreClipLaneGroupTests.cpp), as are trimming and moving a named clip
// (tests/core/CoreClipTrimMoveTests.cpp).
#include "tests/app/AppClipFixture.h"

#include "daw/session/DawClipOrder.h"
#include "engine/model/EditFileOperations.h"
#include "engine/playback/TransportControl.h"

namespace clip_commands_tests_detail
{
    juce::String sortedSpans (te::AudioTrack& track)  { return qtest::clipSpansByStart (track); }
}

using namespace clip_commands_tests_detail;

class AppClipCommands : public AppClipFixture {};

TEST_F (AppClipCommands, AReopenedWindowShowsTheClipsItsEditKept)
{
    setBpm (120.0);
    addWave (0, 0.0, 4.0);
    expectOk (run ("clip.split", R"({"track":"Audio 1","clip":0,"at_s":1.5})"));
    ASSERT_TRUE (w->saveSession());
    w.reset();

    w = std::make_unique<DawComponent> (home().getChildFile ("Song"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->arrangeView != nullptr && view().clipBoxes.size() == 2; }, 5000))
        << "the arrangement shows both pieces";
    EXPECT_EQ (sortedSpans (track (0)), "0.000-1.500 1.500-4.000");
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
