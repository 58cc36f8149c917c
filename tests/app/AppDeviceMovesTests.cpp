// Built-in devices moved between channels through the session window: the dock the move needs,
// and the key commands a moved ducker or auto filter runs through the window's frame. What the
// move does to the chains, their rides and the undo history is the session's
// (tests/core/CoreDeviceMovesTests.cpp).
#include "tests/app/AppDeviceMovesFixture.h"

using namespace app_device_moves_tests;

TEST_F (AppDeviceMoves, WithoutADockNothingMoves)
{
    const auto before = stateOf ("Vox", "Bass");
    w->deviceView.reset();
    EXPECT_EQ (w->moveDeviceToTrack ("comp", 0, "Vox", "Bass", false), "no device dock");
    EXPECT_EQ (stateOf ("Vox", "Bass"), before);
    EXPECT_FALSE (um().canUndo());
}

TEST_F (AppDeviceMoves, AMovedDuckerKeepsItsKeyAndOneWithoutAKeyRunsNothing)
{
    EXPECT_EQ (w->moveDeviceToTrack ("duck", 0, "Vox", "Bass", false), "");
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].first, "duck.set_key");
    EXPECT_EQ (seen[0].second, R"({"stem": "Bass", "key": "Kick"})");
    EXPECT_EQ (devicesOf ("Bass"), "comp:8 duck");

    seen.clear();
    setChain ("Kick", R"({"entries": [{"type": "duck", "key_stem_id": ""}, {"type": "auto_filter", "key_stem_id": "Vox"}]})");
    EXPECT_EQ (w->moveDeviceToTrack ("duck", 0, "Kick", "Vox", false), "");
    EXPECT_TRUE (seenKeys().isEmpty()) << "an empty key is no trigger";

    EXPECT_EQ (w->moveDeviceToTrack ("auto_filter", 0, "Kick", "Bass", false), "");
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].first, "auto_filter.set_key");
    EXPECT_EQ (seen[0].second, R"({"track": "Bass", "key": "Vox"})");
}
