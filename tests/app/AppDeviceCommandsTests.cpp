// The device-chain commands through the window: the master's limiter kept last in the
// assistant's turn with the window's focus on the master.
#include "tests/app/AppDeviceCommandsFixture.h"

#include "daw/session/DawTurnState.h"

using namespace app_device_commands_tests;

class AppDeviceCommands : public AppDeviceCommandsWindow {};

//==============================================================================
TEST_F (AppDeviceCommands, OnTheMasterTheAssistantsDeviceLandsAheadOfTheLastLimiter)
{
    dawsession::agentTurnActiveFlag() = true;
    const auto inTurn = run ("device.add", R"({"track": "master", "type": "comp"})");
    dawsession::agentTurnActiveFlag() = false;
    EXPECT_TRUE ((bool) inTurn["ok"]) << juce::JSON::toString (inTurn);
    EXPECT_EQ (devicesOf ("master"), "comp limiter");
    EXPECT_EQ ((int) inTurn["occ"], 0);
    EXPECT_EQ (inTurn["device"].toString(), "comp");

    runOk ("device.add", R"({"track": "master", "type": "comp"})");
    EXPECT_EQ (devicesOf ("master"), "comp limiter comp") << "outside a turn at the end";
    EXPECT_EQ (w->focusedNode, "master");
}
