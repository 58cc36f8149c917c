// A device parameter command on a frozen track: the level of a track that plays its freeze
// file is refused and its chain stays as it was.
#include "tests/core/CoreChannelFixture.h"
#include "tests/support/ChainReadings.h"

namespace core_device_param_frozen_tests
{
    using namespace core_channel;

    class CoreDeviceParamCommandsFrozen : public ChannelSessionTest
    {
    protected:
        void SetUp() override
        {
            ChannelSessionTest::SetUp();

            if (! HasFatalFailure())
                qtest::chains::setDevicesOf (chainOf ("Vox"), qtest::chains::voxParamDevices);
        }
    };
}

using namespace core_device_param_frozen_tests;

TEST_F (CoreDeviceParamCommandsFrozen, AFrozenTracksLevelIsRefused)
{
    expectOk (run ("track.freeze", R"({"track": "Vox"})"));
    const auto before = chainOf ("Vox").storedChainJson();

    const auto error = errorOf (run ("device.set", R"({"track": "Vox", "params": {"comp.ratio": 2, "gain.gain_db": -6}})"));
    EXPECT_TRUE (error.startsWith ("Vox is frozen")) << error;
    EXPECT_EQ (chainOf ("Vox").storedChainJson(), before);
}
