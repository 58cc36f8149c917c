// The clip clipboard's commands on the window's own view: copy, cut and paste of the clips of
// the lanes the view has selected (the view's own edits of its lanes). The same on a headless
// session's selected tracks, whole tracks copied and pasted, a paste with nothing copied and
// the clipboard by address are tested headless (tests/core/CoreClipLaneGroupTests.cpp,
// tests/core/CoreClipClipboardTests.cpp, tests/core/CoreTrackClipboardTests.cpp).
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
