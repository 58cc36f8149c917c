// A control surface's fader ridden through the session window: the hold of a ridden channel
// runs on the window's clock and ends at the window's sync of the faders. (The rides by the
// automation mode and what the strips do on the session, headless:
// tests/core/CoreSurfaceStripsTests.cpp.)
#include "tests/app/AppSurfaceWindowFixture.h"

#include "engine/model/Track.h"

namespace app_surface_strips_tests
{
    using namespace app_surface_window;

    float positionOf (double db)
    {
        return (float) te::decibelsToVolumeFaderPosition (db);
    }
}

using namespace app_surface_strips_tests;

class AppSurfaceStrips : public SurfaceWindow {};

TEST_F (AppSurfaceStrips, AFaderRideEndsOnTheWindowsClockAtTheFirstSyncAfterItsHold)
{
    auto* vox = chainOf ("Vox");
    auto& transport = w->getEdit()->getTransport();
    const juce::String lane ("gain.gain_db");

    transport.play (false);

    if (! transport.isPlaying())
        GTEST_SKIP() << "no playback on this machine";

    // Touch, playing: the window holds the ridden channel until its clock passes the hold of
    // the last move, and its sync of the faders then ends the ride.
    track ("Vox")->setAutomationMode (te::AutomationMode::touch);
    manager->userMovedFader (0, positionOf (-2.0), false);
    EXPECT_TRUE (vox->isRiding (lane));
    EXPECT_TRUE (w->ridingTracks.contains ("Vox"));
    clock->advance (DawComponent::surfaceHoldMs - 1);
    w->syncSurfaceFaders();
    EXPECT_TRUE (vox->isRiding (lane));
    clock->advance (1);
    w->syncSurfaceFaders();
    EXPECT_FALSE (vox->isRiding (lane));
    EXPECT_FALSE (w->ridingTracks.contains ("Vox"));
    transport.stop (false, false);
}
