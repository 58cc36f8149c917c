// Built-in devices moved between channels through the session window: the dock the move needs.
// What the move does to the chains, their rides, the keys of a moved ducker or auto filter and
// the undo history is the session's (tests/core/CoreDeviceMovesTests.cpp).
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
