// The clip commands' named forms ({ track, clip }) on a headless session: duplicating, copying,
// cutting and pasting clips by address, with no window and no view.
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
