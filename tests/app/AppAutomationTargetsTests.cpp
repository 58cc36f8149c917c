// The window's automation targets: the key hint of the mode toggles, and the ends of fader
// rides (where they end and whether the lane's value comes back). The parameters a channel
// and a name resolve to and the preferred mode are tested headless.
#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawAutomationHold.h"
#include "daw/window/DawComponent.h"
#include "daw/window/KeyMappings.h"
#include "engine/model/AudioTrack.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"

namespace
{
    namespace te = tracktion::engine;

    class AppAutomationTargets : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = session_window_test::openWithTracks (folderInHome ("Song"), { "Vox", "Lead Vox" });
        }

        void TearDown() override
        {
            dawprefs::live().automationRecordMode = "latch";
            w.reset();
            TempHomeTest::TearDown();
        }

        te::AudioTrack& track (int index)           { return *te::getAudioTracks (*w->getEdit())[index]; }
        te::DeviceChainPlugin& node (const char* id) { return *w->nodeForTrack (id); }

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

TEST_F (AppAutomationTargets, ARideEndsAtThePlayheadWhilePlaying)
{
    auto& vox = node ("Vox");
    track (0).setAutomationMode (te::AutomationMode::latch);
    startRide ("Vox");
    w->lastPlayPositionSeconds = 9.0;   // not where a playing ride ends

    auto& transport = w->getEdit()->getTransport();
    transport.setPosition (te::TimePosition::fromSeconds (2.5));
    transport.play (false);
    ASSERT_TRUE (transport.isPlaying());
    const double before = transport.getPosition().inSeconds();
    w->rideEnd ("Vox");
    const double after = transport.getPosition().inSeconds();
    transport.stop (false, false);

    EXPECT_FALSE (vox.isRiding ("gain.gain_db"));
    const auto points = vox.lanePoints ("gain.gain_db");
    ASSERT_FALSE (points.empty());
    EXPECT_GE (points.back().time, before - 1.0e-9) << pointsText (points);
    EXPECT_LE (points.back().time, after + 1.0e-9) << pointsText (points);
    EXPECT_FLOAT_EQ (points.back().value, -3.0f) << "latch holds where the hand left it";
}

TEST_F (AppAutomationTargets, TheWindowsPreferredModeAndTheKeyHint)
{
    // The window's function forwards to the session's reading of the preference.
    dawprefs::live().automationRecordMode = "touch";
    EXPECT_EQ (w->prefAutomationMode(), 1);

    const auto id = dawcmd::idForKey ("vca.create");
    EXPECT_EQ (w->modeKeyHint (id, " switches it off"), "") << "no key, no hint";

    const juce::KeyPress chord ('j', juce::ModifierKeys::commandModifier, 0);
    w->commandManager.getKeyMappings()->addKeyPress (id, chord);
    EXPECT_EQ (w->modeKeyHint (id, " switches it off"), " - " + dawui::keyPressText (chord) + " switches it off");
    EXPECT_TRUE (w->modeKeyHint (id, "").contains ("J")) << w->modeKeyHint (id, "");
}

TEST_F (AppAutomationTargets, ARideEndsWhereThePlaybackStoppedAndReturnsOnlyInTouch)
{
    // Without a ride nothing changes.
    auto& vox = node ("Vox");
    vox.setLanes ({ { "gain.gain_db", { { 0.0, -6.0f, 0.0f } } } });
    const auto untouched = pointsText (vox.lanePoints ("gain.gain_db"));
    dawsession::rideEnd (*w, "Vox");
    EXPECT_EQ (pointsText (vox.lanePoints ("gain.gain_db")), untouched);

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
        ASSERT_FALSE (w->getEdit()->getTransport().isPlaying());
        w->lastPlayPositionSeconds = 3.0;   // where the session timer last saw it play

        dawsession::rideEnd (*w, "Vox");
        EXPECT_FALSE (vox.isRiding ("gain.gain_db"));
        const auto points = pointsText (vox.lanePoints ("gain.gain_db"));
        EXPECT_TRUE (points.endsWith (row.returns ? "2.00:-3.0 3.00:-3.0 3.25:-6.0" : "2.00:-3.0 3.00:-3.0"))
            << (int) row.mode << ": " << points;
    }

    // A channel without a node in the map, and a ride on another channel, are left alone.
    startRide ("Lead Vox");
    w->rideEnd ("Nobody");
    w->rideEnd ("Vox");
    EXPECT_TRUE (node ("Lead Vox").isRiding ("gain.gain_db"));
}

TEST_F (AppAutomationTargets, EndAllRidesEndsEveryRideOfTheNodeMap)
{
    startRide ("Vox");
    startRide ("Lead Vox");
    w->lastPlayPositionSeconds = 4.0;
    dawsession::endAllRides (*w);

    for (const auto* id : { "Vox", "Lead Vox" })
    {
        EXPECT_FALSE (node (id).isRiding ("gain.gain_db")) << id;
        EXPECT_TRUE (pointsText (node (id).lanePoints ("gain.gain_db")).contains ("4.00:-3.0")) << id;
    }
}
