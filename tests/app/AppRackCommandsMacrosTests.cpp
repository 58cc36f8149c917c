// Rack macros in the session window: arming map-by-touch on the shown channel (the session's
// own macro commands and the macro target texts are tests/core/CoreRackMacrosTests.cpp).
#include "tests/app/AppRackCommandsFixture.h"

namespace app_rack_macros_tests
{
    using namespace app_rack_commands_tests;

    /** QTestGain's "Gain" at a normalised position heard as a gain factor (-60..12 dB). */
    float gainAt (float position)
    {
        return juce::Decibels::decibelsToGain (-60.0f + 72.0f * position);
    }
}

using namespace app_rack_commands_tests;
using namespace app_rack_macros_tests;

TEST_F (AppRackCommands, ArmingMapByTouchOnTheShownChannel)
{
    runOk ("plugin.add", R"({"track":"Bass","name":"QTestGain"})");
    runOk ("rack.create", R"({"track":"Bass","name":"Arm"})");
    const int rackSlot = rackIndexOn (*bass);
    // The chain holds the gain plug-in and the rack, and this test doesn't fix which comes first,
    // so the gain slot is worked out from the rack's: rack at 0 gives 1, otherwise 0.
    const int gainSlot = rackSlot == 0 ? 1 : 0;
    w->focusedNode = "Bass";
    auto& learn = w->getEngine().getMidiLearnState();
    ASSERT_FALSE (learn.isActive());

    EXPECT_EQ (w->rackAt (rackSlot), rackNamed ("Arm"));
    EXPECT_EQ (w->rackAt (gainSlot), nullptr);
    EXPECT_EQ (w->rackAt (99), nullptr);

    // A slot without a rack is refused before any state changes, so learn stays off and the armed
    // index stays at -1.
    w->armRackMacroMap (gainSlot, 2);
    EXPECT_EQ (status(), "No rack there to map");
    EXPECT_FALSE (learn.isActive()) << "MIDI learn stays as it was";
    EXPECT_EQ (w->macroArmIndex, -1);
    EXPECT_EQ (w->macroArmedRack(), nullptr);

    // The clock counts milliseconds and the deadline seconds: 5000 ms is 5.0 s, and the 600 s wait
    // makes 605.0. A fixed clock makes that exact.
    double now = 5000.0;
    DawComponent::clockHiResMs = [&now] { return now; };
    w->armRackMacroMap (rackSlot, 2);
    EXPECT_EQ (status(), "Touch a control in the plug-in's editor to map it");
    EXPECT_TRUE (learn.isActive());
    EXPECT_EQ (w->macroArmIndex, 2);
    EXPECT_EQ (w->macroArm.slot, rackSlot);
    EXPECT_NEAR (w->macroArm.deadline, 5.0 + 600.0, 1.0e-9);
    EXPECT_EQ (w->macroArmedRack(), rackNamed ("Arm"));

    // A macro index of -1 disarms, which also resets the slot and the deadline.
    w->armRackMacroMap (rackSlot, -1);
    EXPECT_EQ (status(), "Macro mapping cancelled");
    EXPECT_FALSE (learn.isActive());
    EXPECT_EQ (w->macroArmIndex, -1);
    EXPECT_EQ (w->macroArm.slot, -1);
    EXPECT_EQ (w->macroArm.deadline, 0.0);
    // The hook is static and its lambda refers to the local `now`, so it must be cleared before
    // the test returns.
    DawComponent::clockHiResMs = nullptr;
}
