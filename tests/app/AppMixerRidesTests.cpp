// A strip fader's hand moves ridden into the chain's gain lane: by the track's automation
// mode, held open while the fader is held (and for a group drag's followers while the group
// moves), ended on release unless latched (the session's rides and a surface fader's are
// tests/core/CoreGainRideTests.cpp); and the routes of the group buses the mixer's output
// menus read, as the brain's routing plan gives them.
#include "daw/session/DawAutomationHold.h"
#include "tests/app/AppMixerAnswersFixture.h"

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
    struct Case
    {
        const char* what;
        te::AutomationMode mode;
        bool playing, held;
        bool ridingWhileMoving, ridingAfterRelease, pointsWritten;
    };

    const Case cases[] = {
        { "touch, a single move", te::AutomationMode::touch, true, false, false, false, true },
        { "touch, held", te::AutomationMode::touch, true, true, true, false, true },
        { "write, held", te::AutomationMode::write, true, true, true, false, true },
        { "latch, a single move", te::AutomationMode::latch, true, false, true, true, true },
        { "latch, held", te::AutomationMode::latch, true, true, true, true, true },
        { "touch, stopped", te::AutomationMode::touch, false, true, false, false, false },
        { "read, playing", te::AutomationMode::read, true, true, false, false, false },
    };

    auto& kick = strip ("Kick");
    ASSERT_NE (kick.onRideGain, nullptr);

    for (const auto& c : cases)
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

TEST_F (AppMixerSoloRides, NotWritingTheHandTakesTheFaderFromItsLane)
{
    auto* chain = chainOf ("Kick");
    auto points = juce::JSON::parse (R"([{"t_s": 0.0, "value": -6.0}, {"t_s": 4.0, "value": 0.0}])");
    ASSERT_TRUE (chain->writeAutomation ("gain.gain_db", points, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, false));
    w->trackByExactName ("Kick")->setAutomationMode (te::AutomationMode::read);
    chain->clearOverrides();
    ASSERT_FALSE (chain->overriddenTargets().contains ("gain.gain_db"));

    strip ("Kick").fader.setValue (-3.0, juce::sendNotificationSync);
    EXPECT_TRUE (chain->overriddenTargets().contains ("gain.gain_db"));
    EXPECT_EQ (lanePoints ("Kick"), 2u) << "nothing is written";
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

TEST_F (AppMixerSoloRides, TheBrainsBusOutputsAreTheRoutesTheOutputMenusRead)
{
    const int before = w->mixResultsApplied;
    w->applyChainsAndReadout (juce::JSON::parse (R"({"buses": {"Drums": ["Kick", "Snare"], "Perc": ["Bass"]},
                                                     "bus_outputs": {"Perc": "Drums"}})"),
                              {}, false, false, 0, {});
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->mixResultsApplied > before; }, 5000));

    EXPECT_EQ (w->busCurrentTarget ("Perc"), "Drums");
    EXPECT_EQ (w->busCurrentTarget ("Drums"), "");
    EXPECT_FALSE (w->busRouteTargets ("Drums").contains ("Perc")) << "Perc goes into Drums: offering it would close a loop";
    EXPECT_TRUE (w->busRouteTargets ("Perc").contains ("Drums"));
}
