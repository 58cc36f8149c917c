// A control surface's faders in the session window ride the gain lane by the automation mode,
// with the window's holds of a ridden channel. What the strips do on the session (their
// commands, notices, levels shown and holds) is tested headless
// (tests/core/CoreSurfaceStripsTests.cpp).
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

TEST_F (AppSurfaceStrips, MovesRideTheGainLaneByTheAutomationMode)
{
    auto* vox = chainOf ("Vox");
    auto& transport = w->getEdit()->getTransport();
    const juce::String lane ("gain.gain_db");

    // Mode off: the chain is told the hand moved its fader (a lane with points is overridden).
    ASSERT_TRUE (vox->writeAutomation (lane, juce::JSON::parse (R"([{"t_s": 0, "value": -12}, {"t_s": 60, "value": -12}])"),
                                       te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    track ("Vox")->setAutomationMode (te::AutomationMode::read);
    EXPECT_FALSE (vox->overriddenTargets().contains (lane));
    manager->userMovedFader (0, positionOf (-8.0), false);
    EXPECT_TRUE (vox->overriddenTargets().contains (lane));
    vox->clearAutomation (lane);

    // Stopped, touch: the level changes, no lane point.
    track ("Vox")->setAutomationMode (te::AutomationMode::touch);
    manager->userMovedFader (0, positionOf (-7.0), false);
    EXPECT_NEAR (vox->getStemGainDb(), -7.0f, 1.0e-4f);
    EXPECT_FALSE (vox->isRiding (lane));
    EXPECT_FALSE (vox->laneHasPoints (lane));

    transport.play (false);

    if (! transport.isPlaying())
        GTEST_SKIP() << "no playback on this machine";

    // Latch, playing: the ride begins and outlives the hold.
    track ("Vox")->setAutomationMode (te::AutomationMode::latch);
    manager->userMovedFader (0, positionOf (-4.0), false);
    EXPECT_TRUE (vox->isRiding (lane));
    clock->advance (DawComponent::surfaceHoldMs + 1);
    w->syncSurfaceFaders();
    EXPECT_TRUE (vox->isRiding (lane));
    EXPECT_FALSE (w->ridingTracks.contains ("Vox"));
    vox->endRide (lane, transport.getPosition().inSeconds(), 0.0, false);

    // Touch, playing: the ride ends at the first tick after the hold of the last move.
    track ("Vox")->setAutomationMode (te::AutomationMode::touch);
    manager->userMovedFader (0, positionOf (-2.0), false);
    EXPECT_TRUE (vox->isRiding (lane));
    clock->advance (DawComponent::surfaceHoldMs - 1);
    w->syncSurfaceFaders();
    EXPECT_TRUE (vox->isRiding (lane));
    clock->advance (1);
    w->syncSurfaceFaders();
    EXPECT_FALSE (vox->isRiding (lane));
    transport.stop (false, false);
}
