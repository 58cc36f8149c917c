// The ends of fader rides on a headless session: where a ride ends (the playhead while the
// edit plays, else where playback stopped), whether the lane's value comes back (touch only),
// and every ride of the chains ended at once. The window's `rideEnd` and `endAllRides` forward
// here with where its timer last saw the edit play.
#include "daw/core/ChainNodes.h"
#include "daw/core/DeviceOps.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/playback/TransportControl.h"

#include <stdexcept>

namespace core_ride_ends_tests
{
    namespace te = tracktion::engine;

    /** "Vox" and "Lead Vox", each with its device chain. */
    class CoreRideEnds : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            if (HasFatalFailure())
                return;

            for (auto* name : { "Vox", "Lead Vox" })
                ASSERT_NE (dawsession::addBlankAudioTrack (edit(), name, nullptr), nullptr);

            edit().getTransport().ensureContextAllocated (true);
        }

        void TearDown() override
        {
            edit().getTransport().stop (false, false);
            qtest::SessionTest::TearDown();
        }

        te::AudioTrack& track (int index) { return *te::getAudioTracks (edit())[index]; }

        te::DeviceChainPlugin& node (const char* id)
        {
            auto* chain = dawcore::devices::chainNode (session->tracks(), id);

            if (chain == nullptr)
                throw std::runtime_error ("no chain node");

            return *chain;
        }

        /** A fader lane holding -6 dB from 0 s, and a ride on it from 1 s that the hand moved
            to -3 dB at 2 s. */
        void startRide (const char* id)
        {
            auto& chain = node (id);
            chain.setLanes ({ { "gain.gain_db", { { 0.0, -6.0f, 0.0f } } } });
            ASSERT_TRUE (chain.beginRide ("gain.gain_db", 1.0, -6.0f, -6.0f));
            chain.ridePoint ("gain.gain_db", 2.0, -3.0f);
            ASSERT_TRUE (chain.isRiding ("gain.gain_db"));
        }

        static juce::String pointsText (const std::vector<te::DeviceChainPlugin::Point>& points)
        {
            juce::StringArray texts;

            for (const auto& p : points)
                texts.add (juce::String (p.time, 2) + ":" + juce::String (p.value, 1));

            return texts.joinIntoString (" ");
        }
    };
}

using namespace core_ride_ends_tests;

TEST_F (CoreRideEnds, ARideEndsAtThePlayheadWhilePlaying)
{
    auto& vox = node ("Vox");
    track (0).setAutomationMode (te::AutomationMode::latch);
    startRide ("Vox");

    auto& transport = edit().getTransport();
    transport.setPosition (te::TimePosition::fromSeconds (2.5));
    transport.play (false);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.isPlaying(); }, 5000));
    const double before = transport.getPosition().inSeconds();
    dawcore::chainnodes::endRide (*session, "Vox", 9.0);   // 9 s: not where a playing ride ends
    const double after = transport.getPosition().inSeconds();
    transport.stop (false, false);

    EXPECT_FALSE (vox.isRiding ("gain.gain_db"));
    const auto points = vox.lanePoints ("gain.gain_db");
    ASSERT_FALSE (points.empty());
    EXPECT_GE (points.back().time, before - 1.0e-9) << pointsText (points);
    EXPECT_LE (points.back().time, after + 1.0e-9) << pointsText (points);
    EXPECT_FLOAT_EQ (points.back().value, -3.0f) << "latch holds where the hand left it";
}

TEST_F (CoreRideEnds, ARideEndsWhereThePlaybackStoppedAndReturnsOnlyInTouch)
{
    // Without a ride nothing changes.
    auto& vox = node ("Vox");
    vox.setLanes ({ { "gain.gain_db", { { 0.0, -6.0f, 0.0f } } } });
    const auto untouched = pointsText (vox.lanePoints ("gain.gain_db"));
    const auto redrawsBefore = host.automationRedraws;
    dawcore::chainnodes::endRide (*session, "Vox", 3.0);
    EXPECT_EQ (pointsText (vox.lanePoints ("gain.gain_db")), untouched);
    EXPECT_EQ (host.automationRedraws, redrawsBefore) << "nothing ended, nothing to redraw";

    struct Row { te::AutomationMode mode; bool returns; };
    const Row rows[] = {
        { te::AutomationMode::touch, true },
        { te::AutomationMode::latch, false },
        { te::AutomationMode::write, false },
    };

    for (const auto& row : rows)
    {
        track (0).setAutomationMode (row.mode);
        startRide ("Vox");
        ASSERT_FALSE (edit().getTransport().isPlaying());

        dawcore::chainnodes::endRide (*session, "Vox", 3.0);   // where playback last stood
        EXPECT_FALSE (vox.isRiding ("gain.gain_db"));
        const auto points = pointsText (vox.lanePoints ("gain.gain_db"));
        EXPECT_TRUE (points.endsWith (row.returns ? "2.00:-3.0 3.00:-3.0 3.25:-6.0" : "2.00:-3.0 3.00:-3.0"))
            << (int) row.mode << ": " << points;
    }

    // A channel without a node, and a ride on another channel, are left alone.
    startRide ("Lead Vox");
    dawcore::chainnodes::endRide (*session, "Nobody", 3.0);
    dawcore::chainnodes::endRide (*session, "Vox", 3.0);
    EXPECT_TRUE (node ("Lead Vox").isRiding ("gain.gain_db"));
}

TEST_F (CoreRideEnds, EndAllRidesEndsEveryRideOfTheChains)
{
    startRide ("Vox");
    startRide ("Lead Vox");
    dawcore::chainnodes::endAllRides (*session, 4.0);

    for (const auto* id : { "Vox", "Lead Vox" })
    {
        EXPECT_FALSE (node (id).isRiding ("gain.gain_db")) << id;
        EXPECT_TRUE (pointsText (node (id).lanePoints ("gain.gain_db")).contains ("4.00:-3.0")) << id;
    }
}
