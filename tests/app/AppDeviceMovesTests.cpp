// Built-in devices moved between channels through the session window, with its dock or none.
// What the move does to the chains, their rides, the keys of a moved ducker or auto filter and
// the undo history is the session's (tests/core/CoreDeviceMovesTests.cpp).
#include "tests/app/AppDeviceMovesFixture.h"

using namespace app_device_moves_tests;

TEST_F (AppDeviceMoves, WithoutADockTheSessionStillMoves)
{
    // The dock only shows the chains: the window's move is the session's either way.
    w->deviceView.reset();
    int rides = -1, moved = -1;
    EXPECT_EQ (w->moveDeviceToTrack ("comp", 1, "Vox", "Bass", false, &rides, &moved), "");
    EXPECT_EQ (moved, 1);
    EXPECT_EQ (rides, 3);
    EXPECT_EQ (devicesOf ("Vox"), "eq eq comp:2 comp:4 duck width");
    EXPECT_EQ (devicesOf ("Bass"), "comp:8 comp:3");
    EXPECT_EQ (um().getUndoDescription(), "move device");

    // A refusal is still the session's, and leaves both chains.
    const auto before = stateOf ("Vox", "Bass");
    EXPECT_EQ (w->moveDeviceToTrack ("gate", 0, "Vox", "Bass", false), "no " + deviceLabel ("gate") + " on Vox");
    EXPECT_EQ (stateOf ("Vox", "Bass"), before);
}
