// The clip clipboard's commands on the window's own view: copy, cut and paste of the clips of
// the lanes the view has selected (the view's own edits of its lanes), and whole tracks copied
// and pasted through the window's track clipboard. The same on a headless session's selected
// tracks, a paste with nothing copied and the clipboard by address are tested headless
// (tests/core/CoreClipLaneGroupTests.cpp, tests/core/CoreClipClipboardTests.cpp).
#include "tests/app/AppClipFixture.h"

#include "daw/session/DawTrackClipboard.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"

class AppClipClipboard : public AppClipFixture
{
protected:
    void SetUp() override
    {
        ArrangeView::sharedClipClipboard().clear();
        TrackClipboard::instance().clear();
        AppClipFixture::SetUp();
    }

    void TearDown() override
    {
        ArrangeView::sharedClipClipboard().clear();
        AppClipFixture::TearDown();
    }
};

TEST_F (AppClipClipboard, ClipsKeepTheirDistanceAndReturnToTheirTracks)
{
    addWave (0, 10.0, 11.0);
    addWave (0, 12.0, 13.0);
    view().selectedTracks = { "Audio 1", "Audio 2" };
    view().selectClipBox (view().clipBoxes[0]);
    expectOk (run ("clip.copy"));
    EXPECT_EQ (ArrangeView::sharedClipClipboard().size(), 2u);
    expectOk (run ("clip.paste", R"({"at_s": 30})"));
    EXPECT_EQ (spans (0), "10.000-11.000 12.000-13.000 30.000-31.000 32.000-33.000");
}

TEST_F (AppClipClipboard, ClipsCopiedFromTwoLanesRefuseAPasteOntoOneTrack)
{
    addWave (0, 1.0, 2.0);
    addWave (1, 1.0, 2.0);
    view().selectedTracks = { "Audio 1", "Audio 2" };
    view().selectClipBox (view().clipBoxes[0]);
    expectOk (run ("clip.copy"));
    EXPECT_EQ (errorOf (run ("clip.paste", R"({"track": "Audio 1"})")),
               "clip.paste: paste it without `track` - what was copied comes from 2 tracks, and each clip goes back to the "
               "track it was copied from (clip.copy {track, clip} copies one clip to paste anywhere)");
}

TEST_F (AppClipClipboard, CutWithTwoLanesTakesEveryClipOfBothInOneStep)
{
    addWave (0, 1.0, 2.0);
    addWave (0, 3.0, 4.0);
    addWave (1, 1.0, 2.0);
    view().selectedTracks = { "Audio 1", "Audio 2" };
    view().selectClipBox (view().clipBoxes[0]);
    const auto reply = run ("clip.cut");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "cut": "clip", "count": 3})");
    EXPECT_EQ (spans (0), "");
    EXPECT_EQ (spans (1), "");
    EXPECT_EQ (undoName(), "cut clips");
}

TEST_F (AppClipClipboard, AWholeTrackCopiedPastesAsANewTrackAndRefusesATimeOrTarget)
{
    addWave (0, 1.0, 2.0);
    expectOk (run ("clip.copy", R"({"track": "Audio 1", "clip": 0})"));
    const auto copied = run ("clip.copy", R"({"track": "Audio 1"})");
    EXPECT_EQ (juce::JSON::toString (copied, true), R"({"ok": true, "copied": "track", "count": 1, "tracks": ["Audio 1"]})");
    EXPECT_TRUE (ArrangeView::sharedClipClipboard().empty()) << "copying tracks empties the clip clipboard";

    EXPECT_EQ (errorOf (run ("clip.paste", R"({"at_s": 3})")),
               "clip.paste: paste it with no `track` or `at_s` - what was copied is 1 track, which pastes as new tracks");
    const auto pasted = run ("clip.paste");
    expectOk (pasted);
    EXPECT_EQ (pasted["pasted"].toString(), "track");
    // The copied track still exists: the paste is a copy right below it.
    ASSERT_EQ (te::getAudioTracks (edit()).size(), 3);
    EXPECT_EQ (te::getAudioTracks (edit())[1]->getName(), "Audio 3");
    EXPECT_EQ (te::getAudioTracks (edit())[1]->getClips().size(), 1);
    EXPECT_NE (te::getAudioTracks (edit())[1]->itemID, track (0).itemID);

    EXPECT_EQ (errorOf (run ("clip.copy", R"({"track": "master"})")),
               "clip.copy: master is not a track that can be copied (a regular track - not the master, a group, a return or a VCA)");
}
