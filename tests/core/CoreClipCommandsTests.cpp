// The clip commands' named forms ({ track, clip }) on a headless session: duplicating a clip,
// and moving, gaining, splitting and deleting one, with no window and no view.
#include "tests/support/CoreClipFixture.h"

class CoreClipCommands : public qtest::ClipSessionTest {};

TEST_F (CoreClipCommands, TheCopyFollowsTheClipAndTrimsWhatItCovers)
{
    addWave (0, 4.0, 6.0);
    addWave (0, 7.0, 9.0, 0.0, "Later");
    expectOk (run ("clip.duplicate", R"({"track": "Audio 1", "clip": 0})"));
    EXPECT_EQ (sortedSpans (0), "4.000-6.000 6.000-8.000 8.000-9.000");
    EXPECT_EQ (undoName(), "duplicate clip");
    EXPECT_EQ (errorOf (run ("clip.duplicate", R"({"track": "Audio 1", "clip": 9})")), "clip not found");
}

TEST_F (CoreClipCommands, TheClipCommandsWorkWithNoView)
{
    addWave (0, 0.0, 4.0);

    expectOk (run ("clip.move", R"({"track":"Audio 1","clip":0,"start_s":2})"));
    EXPECT_NEAR (track (0).getClips()[0]->getPosition().getStart().inSeconds(), 2.0, 1e-9);
    expectOk (run ("clip.gain", R"({"track":"Audio 1","clip":0,"gain_db":-3})"));
    expectOk (run ("clip.split", R"({"track":"Audio 1","clip":0,"at_s":3})"));
    EXPECT_EQ (track (0).getClips().size(), 2);
    expectOk (run ("clip.delete", R"({"track":"Audio 1","clip":1})"));
    EXPECT_EQ (track (0).getClips().size(), 1);
    EXPECT_EQ (errorOf (run ("clip.move", R"({"track":"Audio 1","clip":5,"start_s":2})")), "clip not found");

    // The bare forms act on a view's selection: without one they say so.
    EXPECT_EQ (errorOf (run ("clip.split", "{}")), "no arrange view");
}
