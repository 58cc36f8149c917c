// The device chains through the window: the session finds every chain the window maps from the
// edit alone. (What the parameter and side-chain key commands report to the brain, and the
// assistant's new Duck giving the focus back, are tests/core/CoreDeviceParamCommandsBrainTests.cpp.)
#include "daw/app/StoredIds.h"
#include "daw/core/DeviceOps.h"
#include "daw/devices/ChainParams.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTurnState.h"
#include "tests/app/AppChannelFixture.h"
#include "tests/support/ChainReadings.h"

namespace device_param_commands_tests
{
    namespace te = tracktion::engine;

    using qtest::chains::setDevicesOf;
    const char* const voxDevices = qtest::chains::voxParamDevices;

    class AppDeviceParamCommands : public app_channel::ChannelTest
    {
    protected:
        void SetUp() override
        {
            ChannelTest::SetUp();
            setDevicesOf (chain ("Vox"), voxDevices);
        }

        te::DeviceChainPlugin& chain (const juce::String& id)   { return *w->nodeForTrack (id); }
    };
}

using namespace device_param_commands_tests;

//==============================================================================
TEST_F (AppDeviceParamCommands, TheSessionFindsEveryChainTheWindowMapsFromTheEditAlone)
{
    // A rack chain's own node beside the tracks, the return, the group and the master.
    app_channel::expectOk (run ("rack.create", R"({"track": "Kick", "name": "R"})"));
    const auto rackNode = run ("rack.device_add", R"({"rack": "R", "device": "comp", "chain": 0})")["node"].toString();
    ASSERT_TRUE (rackNode.startsWith ("rack:")) << rackNode;
    ASSERT_NE (w->nodeForTrack (rackNode), nullptr);

    auto& tracks = w->getSession().tracks();
    juce::StringArray mapped;

    for (const auto& [id, node] : w->trackedNodes)
    {
        if (node == nullptr)
            continue;

        mapped.add (id);
        EXPECT_EQ (dawcore::devices::chainNode (tracks, id), node) << id;
    }

    for (const char* id : { "Vox", "Kick", "return:A", "bus:Drums", "master" })
        EXPECT_TRUE (mapped.contains (id)) << id;

    EXPECT_EQ (dawcore::devices::chainChannelIds (tracks).joinIntoString (", "), mapped.joinIntoString (", "));

    for (const char* id : { "", "Nobody", "sink:null", "bus:none", "return:B", "rack:nothing#0" })
        EXPECT_EQ (dawcore::devices::chainNode (tracks, id), nullptr) << id;
}
