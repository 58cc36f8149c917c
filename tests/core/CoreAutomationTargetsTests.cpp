// The automation targets a channel and a name resolve to on a headless session: a rack's
// macros (the rack made by its command), a hosted plug-in's parameters by list position and
// a send by its bus; and the ends of fader rides (where a ride ends, whether the lane's value
// comes back, every ride ended at once), which the window's `rideEnd` and `endAllRides` forward
// to with where its timer last saw the edit play.
#include "daw/core/AutomationOps.h"
#include "daw/core/ChainNodes.h"
#include "daw/core/DeviceOps.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackMacros.h"
#include "daw/session/DawBlankTrack.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/playback/TransportControl.h"

#include <stdexcept>

namespace core_automation_targets_tests
{
    namespace te = tracktion::engine;

    /** "Vox" and "Lead Vox", each with its device chain. */
    class CoreAutomationTargets : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            if (HasFatalFailure())
                return;

            for (auto* name : { "Vox", "Lead Vox" })
                ASSERT_NE (dawsession::addBlankAudioTrack (edit(), name, nullptr), nullptr);
        }
    };

    /** The two channels with a transport that can play, for the ends of fader rides. */
    class CoreRideEnds : public CoreAutomationTargets
    {
    protected:
        void SetUp() override
        {
            CoreAutomationTargets::SetUp();

            if (! HasFatalFailure())
                edit().getTransport().ensureContextAllocated (true);
        }

        void TearDown() override
        {
            edit().getTransport().stop (false, false);
            CoreAutomationTargets::TearDown();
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

using namespace core_automation_targets_tests;

TEST_F (CoreAutomationTargets, MacrosHostedParametersAndSendsResolveOnTheirChannels)
{
    auto& e = edit();
    auto& vox = *trackNamed ("Vox");

    // A rack "Drums" with its eight macros on Lead Vox.
    ok ("rack.create", R"({"track": "Lead Vox", "name": "Drums"})");
    te::RackType* drums = nullptr;

    for (auto* rack : e.getRackList().getTypes())
        if (rack->getName() == "Drums")
            drums = rack;

    ASSERT_NE (drums, nullptr);

    // The hosted test plug-in on Vox.
    const auto description = hosted_test::describeTestPlugin (e.engine, "QTestGain");
    ASSERT_TRUE (description.has_value());
    auto* hosted = hosted_test::host (e, vox, *description, 0);
    ASSERT_NE (hosted, nullptr);
    auto* level = hosted_test::paramNamed (*hosted, "Gain");
    ASSERT_NE (level, nullptr);
    const int hostedAt = vox.pluginList.indexOf (hosted);

    // A return "return:1" on bus 1 that Vox sends to.
    auto* ret = dawsession::addBlankAudioTrack (e, "return:1", nullptr);
    ASSERT_NE (ret, nullptr);
    auto aux = e.getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
    dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (1);
    ret->pluginList.insertPlugin (aux, 0);
    auto sendPlugin = e.getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
    auto* send = dynamic_cast<te::AuxSendPlugin*> (sendPlugin.get());
    send->setBusNumber (1);
    vox.pluginList.insertPlugin (sendPlugin, vox.pluginList.size());

    struct Row { const char* channel; juce::String name; te::AutomatableParameter* expected; };
    const Row rows[] = {
        { "Lead Vox", "macro:Drums#3", dawrack::macroAt (*drums, 3) },
        { "Lead Vox", "macro:Drums#8", nullptr },
        { "Vox", "plugin#" + juce::String (hostedAt) + "." + level->paramID, level },
        { "Vox", "plugin#" + juce::String (hostedAt + 1) + "." + level->paramID, nullptr },
        { "Vox", "send:1", send->gainParam.get() },
        { "Lead Vox", "send:1", nullptr },
        { "Nobody", "send:1", nullptr },
    };

    ASSERT_NE (rows[0].expected, nullptr);

    for (const auto& row : rows)
        EXPECT_EQ (dawcore::automatableParam (*session, row.channel, row.name).get(), row.expected) << row.channel << " " << row.name;
}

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
