// A strip fader's hand moves ridden into the chain's gain lane through the strip's own fader
// and drag keys: by the track's automation mode, held open while the fader is held (and for a
// group drag's followers while the group moves), ended on release unless latched. (The
// session's rides, the hand taking the fader from its lane and a surface fader's ride are
// tests/core/CoreGainRideTests.cpp; the routes of the brain's group buses,
// tests/core/CoreMixResultApplyTests.cpp.)
#include "daw/session/DawAutomationHold.h"
#include "tests/app/AppMixerAnswersFixture.h"
#include "tests/support/GainRideCases.h"

#include "engine/model/Track.h"
#include "engine/playback/TransportControl.h"

using namespace app_mixer_answers;

class AppMixerSoloRides : public MixerAnswersWindow
{
protected:
    bool riding (const char* key)        { return chainOf (key)->isRiding ("gain.gain_db"); }

    size_t lanePoints (const char* key)
    {
        for (const auto& lane : chainOf (key)->getLanes())
            if (lane.param == "gain.gain_db")
                return lane.points.size();
        return 0;
    }

    void setPlaying (bool on)
    {
        auto& transport = w->getEdit()->getTransport();

        if (on)
            transport.play (false);
        else
            transport.stop (false, false);

        ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.isPlaying() == on; }, 5000));
    }

    void clearLane (const char* key)
    {
        chainOf (key)->writeAutomation ("gain.gain_db", juce::JSON::parse ("[]"),
                                        te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, false);
    }
};

TEST_F (AppMixerSoloRides, AFaderRidesByTheModeHeldUntilReleasedUnlessLatched)
{
    auto& kick = strip ("Kick");
    ASSERT_NE (kick.onRideGain, nullptr);

    for (const auto& c : qtest::gainride::cases)
    {
        w->getEdit()->getTransport().stop (false, false);
        dawsession::endAllRides (*w);
        clearLane ("Kick");
        w->trackByExactName ("Kick")->setAutomationMode (c.mode);
        setPlaying (c.playing);
        w->selectedTrackNames = { "Kick" };

        if (c.held)
            kick.onDragStart (false);

        kick.fader.setValue (-8.0, juce::sendNotificationSync);
        kick.fader.setValue (-5.0, juce::sendNotificationSync);
        EXPECT_EQ (riding ("Kick"), c.ridingWhileMoving) << c.what;

        if (c.held)
            kick.onDragEnd (false);
        else
            w->rideRelease ("Kick");

        EXPECT_EQ (riding ("Kick"), c.ridingAfterRelease) << c.what;
        EXPECT_FALSE (w->ridingTracks.contains ("Kick")) << c.what;

        dawsession::endAllRides (*w);
        EXPECT_EQ (lanePoints ("Kick") > 0, c.pointsWritten) << c.what;
    }

    w->getEdit()->getTransport().stop (false, false);
}

TEST_F (AppMixerSoloRides, AGroupDragKeepsTheFollowersRidesOpenUntilTheHandLetsGo)
{
    for (const auto* name : { "Kick", "Snare", "Bass" })
        w->trackByExactName (name)->setAutomationMode (te::AutomationMode::touch);

    w->trackByExactName ("Bass")->setAutomationMode (te::AutomationMode::latch);
    setPlaying (true);
    w->selectedTrackNames = { "Kick", "Snare", "Bass" };

    auto& kick = strip ("Kick");
    kick.onDragStart (false);
    kick.fader.setValue (-4.0, juce::sendNotificationSync);
    EXPECT_TRUE (riding ("Kick"));
    EXPECT_TRUE (riding ("Snare")) << "a follower's ride stays open while the group moves";
    EXPECT_TRUE (riding ("Bass"));

    kick.onDragEnd (false);
    EXPECT_FALSE (riding ("Kick"));
    EXPECT_FALSE (riding ("Snare")) << "the follower's ride ends with the hand's";
    EXPECT_TRUE (riding ("Bass")) << "a latched follower rides on";

    dawsession::endAllRides (*w);
    w->getEdit()->getTransport().stop (false, false);
    EXPECT_GT (lanePoints ("Snare"), 0u);
}
