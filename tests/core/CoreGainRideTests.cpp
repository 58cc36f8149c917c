// A hand move of a channel's fader ridden into its chain's gain lane on a headless session: by
// the track's automation mode, held open while the session holds the fader (and for a group
// drag's followers while the group moves), ended on release unless latched; and, not writing,
// the hand taking the fader from its lane.
#include "daw/core/ChainNodes.h"
#include "daw/core/GainRide.h"
#include "daw/core/project/SessionClock.h"
#include "daw/session/DawBlankTrack.h"
#include "tests/core/CoreDeviceFixture.h"
#include "tests/support/GainRideCases.h"

#include "engine/model/Track.h"
#include "engine/playback/TransportControl.h"

namespace core_gain_ride_tests
{
    namespace te = tracktion::engine;
    using core_device_tests::CoreDeviceSession;

    // Fixture for the ride tests: the base session with a playback context, plus helpers that read
    // a chain's gain lane and steer the transport. The tests need real playback, since whether a
    // hand move rides depends on the transport as well as the mode.
    class CoreGainRide : public CoreDeviceSession
    {
    protected:
        void SetUp() override
        {
            CoreDeviceSession::SetUp();
            edit().getTransport().ensureContextAllocated (true);
        }

        // The transport is stopped while the edit still exists, before the base class takes the
        // session down.
        void TearDown() override
        {
            edit().getTransport().stop (false, false);
            CoreDeviceSession::TearDown();
        }

        // Asks the chain itself whether its gain lane is open, apart from the session's list of
        // held faders. The tests check both, because a latched ride outlives its hold.
        bool riding (const char* key) { return chain (key).isRiding (dawcore::gainride::laneName()); }

        // Gives 0 both when the chain has no gain lane and when the lane is there but empty, so a
        // caller can't tell the two apart.
        size_t lanePoints (const char* key)
        {
            for (const auto& lane : chain (key).getLanes())
                if (lane.param == dawcore::gainride::laneName())
                    return lane.points.size();

            return 0;
        }

        // Waits until the transport reports the wanted state, as the calls after it depend on that
        // state. A failed ASSERT here leaves only this helper, so the calling test still runs on.
        void setPlaying (bool on)
        {
            auto& transport = edit().getTransport();

            if (on)
                transport.play (false);
            else
                transport.stop (false, false);

            ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.isPlaying() == on; }, 5000));
        }

        // Writes an empty list over the whole lane, so points counted later come from the case
        // being run.
        void clearLane (const char* key)
        {
            chain (key).writeAutomation (dawcore::gainride::laneName(), juce::JSON::parse ("[]"),
                                         te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, false);
        }

        // The key must name an existing track exactly; the result of the lookup is used without a
        // check.
        void setMode (const char* key, te::AutomationMode mode) { session->tracks().trackByExactName (key)->setAutomationMode (mode); }
    };
}

using namespace core_gain_ride_tests;

TEST_F (CoreGainRide, AFaderRidesByTheModeHeldUntilReleasedUnlessLatched)
{
    for (const auto& c : qtest::gainride::cases)
    {
        setPlaying (false);
        // The ride is ended before the lane is cleared, so whatever ending it may write is wiped
        // as well.
        dawcore::chainnodes::endRide (*session, "Vox", 0.0);
        clearLane ("Vox");
        setMode ("Vox", c.mode);
        setPlaying (c.playing);

        if (c.held)
            dawcore::gainride::hold (*session, "Vox");

        EXPECT_EQ (session->gainRides().held.contains ("Vox"), c.held) << c.what;
        // Two moves, so the check below sees whether the ride is still open after a move that
        // follows another.
        dawcore::gainride::handMove (*session, "Vox", -8.0f);
        dawcore::gainride::handMove (*session, "Vox", -5.0f);
        EXPECT_EQ (riding ("Vox"), c.ridingWhileMoving) << c.what;

        // Release is called for the cases without a hold too, and must leave the held list without
        // Vox either way.
        dawcore::gainride::release (*session, "Vox", 0.0);
        EXPECT_EQ (riding ("Vox"), c.ridingAfterRelease) << c.what;
        EXPECT_FALSE (session->gainRides().held.contains ("Vox")) << c.what;

        // Closes what a latched case leaves open. The points are counted only after this, when no
        // ride on Vox is pending.
        dawcore::chainnodes::endRide (*session, "Vox", 0.0);
        EXPECT_FALSE (riding ("Vox")) << c.what;
        EXPECT_EQ (lanePoints ("Vox") > 0, c.pointsWritten) << c.what;
    }
}

TEST_F (CoreGainRide, NotWritingTheHandTakesTheFaderFromItsLane)
{
    auto& vox = chain ("Vox");
    auto points = juce::JSON::parse (R"([{"t_s": 0.0, "value": -6.0}, {"t_s": 4.0, "value": 0.0}])");
    ASSERT_TRUE (vox.writeAutomation (dawcore::gainride::laneName(), points, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, false));
    setMode ("Vox", te::AutomationMode::read);
    // Starts with no override, so the one found after the hand move can only come from that move.
    vox.clearOverrides();
    ASSERT_FALSE (vox.overriddenTargets().contains (dawcore::gainride::laneName()));

    EXPECT_FALSE (dawcore::gainride::handMove (*session, "Vox", -3.0f)) << "the lane takes no point";
    EXPECT_TRUE (vox.overriddenTargets().contains (dawcore::gainride::laneName()));
    // The same two points that were put in above, at 0 s and 4 s.
    EXPECT_EQ (lanePoints ("Vox"), 2u) << "nothing is written";

    // No chain, no ride.
    EXPECT_FALSE (dawcore::gainride::handMove (*session, "Keys", -3.0f));
    EXPECT_FALSE (dawcore::gainride::handMove (*session, "nobody", -3.0f));
}

TEST_F (CoreGainRide, AGroupDragKeepsTheFollowersRidesOpenUntilTheHandLetsGo)
{
    auto& lead = *dawsession::addBlankAudioTrack (edit(), "Lead", nullptr);
    // A hand move needs a chain to ride, so the new track must have its chain node before the drag
    // starts.
    ASSERT_NE (dawcore::devices::chainNode (session->tracks(), "Lead"), nullptr);
    juce::ignoreUnused (lead);

    // Bass and Lead differ only in mode, which decides what the end of the group drag does to
    // each: touch closes, latch stays open.
    setMode ("Vox", te::AutomationMode::touch);
    setMode ("Bass", te::AutomationMode::touch);
    setMode ("Lead", te::AutomationMode::latch);
    setPlaying (true);

    // The hand holds Vox's fader; Bass and Lead follow it.
    dawcore::gainride::hold (*session, "Vox");
    // Only Vox is held. The group drag is what keeps the followers' touch rides open between
    // moves.
    dawcore::gainride::beginGroupDrag (*session);

    for (const auto* key : { "Vox", "Bass", "Lead" })
        EXPECT_TRUE (dawcore::gainride::handMove (*session, key, -4.0f)) << key;

    EXPECT_TRUE (riding ("Vox"));
    EXPECT_TRUE (riding ("Bass")) << "a follower's ride stays open while the group moves";
    EXPECT_TRUE (riding ("Lead"));

    // The list names the followers and leaves out Vox, whose ride depends on its own hold and ends
    // with the release further down.
    dawcore::gainride::endGroupDrag (*session, { "Bass", "Lead" }, 0.0);
    EXPECT_FALSE (session->gainRides().groupDrag);
    EXPECT_FALSE (riding ("Bass")) << "the follower's ride ends with the group";
    EXPECT_TRUE (riding ("Lead")) << "a latched follower rides on";
    EXPECT_TRUE (riding ("Vox")) << "the hand still holds its own fader";

    dawcore::gainride::release (*session, "Vox", 0.0);
    EXPECT_FALSE (riding ("Vox"));
    EXPECT_TRUE (riding ("Lead"));

    // Neither the group's end nor Vox's release closes a latched ride, so Lead's is ended by name
    // before the points are counted.
    dawcore::chainnodes::endRide (*session, "Lead", 0.0);
    EXPECT_FALSE (riding ("Lead"));

    for (const auto* key : { "Vox", "Bass", "Lead" })
        EXPECT_GT (lanePoints (key), 0u) << key;
}

TEST_F (CoreGainRide, ASurfaceFaderMoveRidesUntilItsHoldEnds)
{
    setMode ("Vox", te::AutomationMode::touch);
    setPlaying (true);

    // No hold is called here: the surface move itself must put Vox in the held list.
    session->surfaces().movedFader ("Vox", &chain ("Vox"), 0.5f, false);
    EXPECT_TRUE (session->gainRides().held.contains ("Vox"));
    EXPECT_TRUE (riding ("Vox")) << "a surface move keeps its ride open";
    EXPECT_GT (host.automationRedraws, 0);

    // Called directly, so the test doesn't have to wait for the hold to run out.
    dawcore::gainride::surfaceRelease (*session, "Vox");
    EXPECT_FALSE (session->gainRides().held.contains ("Vox"));
    EXPECT_FALSE (riding ("Vox"));

    // A fader no hand holds releases nothing.
    dawcore::gainride::surfaceRelease (*session, "Bass");
    EXPECT_FALSE (riding ("Bass"));

    setPlaying (false);
    EXPECT_GT (lanePoints ("Vox"), 0u);
}

TEST_F (CoreGainRide, PlaybackStartsARideOnEveryTrackInWriteMode)
{
    te::DeviceChainPlugin* writing = nullptr;
    te::DeviceChainPlugin* reading = nullptr;
    auto* writer = dawsession::addBlankAudioTrack (edit(), "Writer", &writing);
    dawsession::addBlankAudioTrack (edit(), "Reader", &reading);
    ASSERT_NE (writing, nullptr);
    ASSERT_NE (reading, nullptr);
    // Both chains are entered under their track names, so the reader's missing ride comes from its
    // mode and not from the session not knowing its chain.
    session->mixResults().chainNodes["Writer"] = writing;
    session->mixResults().chainNodes["Reader"] = reading;
    writer->setAutomationMode (te::AutomationMode::write);
    writing->setStemGainDb (-7.5f);

    // The transport is not playing in this first half: the ride is begun by a direct call at 2 s
    // and ended at 3 s.
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (2.0));
    dawcore::gainride::beginWriteRides (*session);
    EXPECT_TRUE (writing->isRiding (dawcore::gainride::laneName()));
    EXPECT_FALSE (reading->isRiding (dawcore::gainride::laneName())) << "a track that reads its automation is not ridden";
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (3.0));
    dawcore::chainnodes::endAllRides (*session, 3.0);

    // Returns a copy of the gain lane's points, or an empty list when the chain has no such lane.
    const auto pointsOf = [] (te::DeviceChainPlugin& chain)
    {
        for (const auto& lane : chain.getLanes())
            if (lane.param == dawcore::gainride::laneName())
                return lane.points;

        return std::vector<te::DeviceChainPlugin::Point>();
    };

    // The ride starts at the playhead with the fader's level.
    const auto written = pointsOf (*writing);
    // Looks for a point on the playhead itself, within 1e-9 s, not merely near it; other points
    // may lie around it.
    const auto atStart = std::find_if (written.begin(), written.end(), [] (const auto& p) { return std::abs (p.time - 2.0) < 1.0e-9; });
    ASSERT_NE (atStart, written.end());
    EXPECT_NEAR (atStart->value, -7.5f, 1.0e-4f);
    EXPECT_TRUE (pointsOf (*reading).empty()) << "a track that reads its automation is not ridden";

    // A session no window holds starts and ends them from its own clock: the first tick that
    // sees the transport play starts the ride, the first that sees it stopped ends it.
    clearLane ("Writer");
    setPlaying (true);
    session->clock()->tick();
    EXPECT_TRUE (writing->isRiding (dawcore::gainride::laneName()));
    EXPECT_FALSE (reading->isRiding (dawcore::gainride::laneName()));
    setPlaying (false);
    session->clock()->tick();
    EXPECT_FALSE (writing->isRiding (dawcore::gainride::laneName()));
    // The lane was cleared before the second ride, so these points come from the ride the clock
    // started.
    EXPECT_FALSE (pointsOf (*writing).empty());
}
