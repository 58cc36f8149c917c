// The device-chain commands through the window: the master's limiter kept last in the
// assistant's turn with the focus on the master, removing one device or a whole bank, moving
// devices to another channel, and the frame's frozen gate ahead of each.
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

//==============================================================================
TEST_F (AppDeviceCommands, TheBareEqRemovesTheWholeBankAndAnAddressOneBand)
{
    setChain ("Vox", R"({"entries": [{"type": "eq"}, {"type": "eq"}, {"type": "eq"}, {"type": "comp"}, {"type": "comp"}]})");
    um().clearUndoHistory();

    const auto one = runOk ("device.remove", R"({"track": "Vox", "device": " eq#2 "})");
    EXPECT_EQ (juce::JSON::toString (one, true),
               R"({"ok": true, "track": "Vox", "removed": "eq#2", "left": ["eq", "eq#1", "comp", "comp#1"]})");
    EXPECT_EQ (undoName(), "remove " + deviceLabel ("eq"));

    const auto bank = runOk ("device.remove", R"({"track": "Vox", "device": "eq"})");
    EXPECT_EQ (bank["removed"].toString(), "eq (2 bands)");
    EXPECT_EQ (juce::JSON::toString (bank["left"], true), R"(["comp", "comp#1"])");
    EXPECT_EQ (devicesOf ("Vox"), "comp comp");
    EXPECT_EQ (w->statusText, "removed " + deviceLabel ("eq") + " from Vox");

    um().undo();
    EXPECT_EQ (devicesOf ("Vox"), "eq eq comp comp") << "the whole bank came back in one step";

    runOk ("device.remove", R"({"track": "Vox", "device": "comp#1"})");
    EXPECT_EQ (devicesOf ("Vox"), "eq eq comp");
    EXPECT_EQ (undoName(), "remove " + deviceLabel ("comp"));
}

TEST_F (AppDeviceCommands, ARemovalThatCannotBeMadeSaysWhyAndLeavesTheChain)
{
    setChain ("Vox", R"({"entries": [{"type": "eq"}, {"type": "comp"}, {"type": "comp"}]})");
    um().clearUndoHistory();

    struct Case { const char* args; const char* error; };
    const Case cases[] = {
        { R"({"device": "comp"})", "device.remove needs a track: a name, master, bus:<id> or return:<id>" },
        { R"({"track": "Vox"})", "device.remove needs a device, e.g. \"comp\" or \"comp#1\"" },
        { R"({"track": "Vox", "device": "  "})", "device.remove needs a device, e.g. \"comp\" or \"comp#1\"" },
        { R"({"track": "Nope", "device": "comp"})", "there is no channel named 'Nope'" },
        { R"({"track": "Vox", "device": "comp#x"})", "device is \"<type>\" or \"<type>#<n>\", e.g. \"comp#1\" - not \"comp#x\"" },
        { R"({"track": "Vox", "device": "comp#"})", "device is \"<type>\" or \"<type>#<n>\", e.g. \"comp#1\" - not \"comp#\"" },
        { R"({"track": "Vox", "device": "comp#-1"})", "device is \"<type>\" or \"<type>#<n>\", e.g. \"comp#1\" - not \"comp#-1\"" },
        { R"({"track": "Vox", "device": "comp#2"})", "Vox has no comp#2 (its devices: eq, comp, comp#1)" },
        { R"({"track": "Vox", "device": "comp#99999999999"})", "Vox has no comp#99999999999 (its devices: eq, comp, comp#1)" },
        { R"({"track": "Vox", "device": "gate"})", "Vox has no gate (its devices: eq, comp, comp#1)" },
        { R"({"track": "Bass", "device": "dynamic_eq"})", "Bass has no dynamic_eq (its devices: none)" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (errorOf (run ("device.remove", c.args)), c.error) << c.args;
        EXPECT_EQ (devicesOf ("Vox"), "eq comp comp") << c.args;
        EXPECT_FALSE (um().canUndo()) << c.args;
    }
}

//==============================================================================
TEST_F (AppDeviceCommands, AMoveAnswersWhatWentAndARefusalIsTheMovesOwnText)
{
    setChain ("Vox", R"({"entries": [{"type": "eq"}, {"type": "eq"}, {"type": "comp"}]})");
    ASSERT_TRUE (chain ("Vox").writeAutomation ("comp.threshold_db", juce::JSON::parse (R"([{"t_s": 0, "value": -12}, {"t_s": 2, "value": -6}])"),
                                                te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    um().clearUndoHistory();

    const auto comp = runOk ("device.move_to_track", R"({"type": "comp", "from": "Vox", "to": "Bass"})");
    EXPECT_EQ (juce::JSON::toString (comp, true), R"({"ok": true, "rides_moved": 1})");
    EXPECT_EQ (devicesOf ("Vox"), "eq eq");
    EXPECT_EQ (devicesOf ("Bass"), "comp");
    EXPECT_EQ (undoName(), "move device");

    const auto eq = runOk ("device.move_to_track", R"({"type": "eq", "occ": 1, "from": "Vox", "to": "Bass", "copy": true})");
    EXPECT_EQ (juce::JSON::toString (eq, true),
               R"({"ok": true, "rides_moved": 0, "bands_moved": 2, "note": "the whole EQ went in this call - every band"})");
    EXPECT_EQ (devicesOf ("Vox"), "eq eq") << "a copy leaves the source";
    EXPECT_EQ (devicesOf ("Bass"), "comp eq eq");
    EXPECT_EQ (undoName(), "copy device");

    // A refusal is the move's own text, unchanged.
    struct Case { const char* args; const char* type; const char* from; const char* to; };
    const Case cases[] = {
        { R"({"from": "Vox", "to": "Bass"})", "", "Vox", "Bass" },
        { R"({"type": "comp", "from": "Vox"})", "comp", "Vox", "" },
        { R"({"type": "comp", "from": "Vox", "to": "Nope"})", "comp", "Vox", "Nope" },
        { R"({"type": "gate", "from": "Vox", "to": "Bass"})", "gate", "Vox", "Bass" },
        { R"({"type": "gain", "from": "Vox", "to": "Bass"})", "gain", "Vox", "Bass" },
    };

    for (const auto& c : cases)
    {
        const auto state = devicesOf ("Vox") + " / " + devicesOf ("Bass");
        const auto error = errorOf (run ("device.move_to_track", c.args));
        EXPECT_FALSE (error.isEmpty()) << c.args;
        EXPECT_EQ (error, w->moveDeviceToTrack (c.type, -1, c.from, c.to, false)) << c.args;
        EXPECT_EQ (devicesOf ("Vox") + " / " + devicesOf ("Bass"), state) << c.args;
    }
}

TEST_F (AppDeviceCommands, AFrozenTrackRefusesEachChangeOfItsChain)
{
    setChain ("Vox", R"({"entries": [{"type": "comp"}]})");
    vox->setFrozen (true, te::FreezeType::individualFreeze);
    um().clearUndoHistory();

    // The frame's frozen-content gate answers before the case's own frozen refusal.
    struct Case { const char* key; const char* args; };
    const Case cases[] = {
        { "device.add", R"({"track": "Vox", "type": "gate"})" },
        { "device.remove", R"({"track": "Vox", "device": "comp"})" },
        { "device.place", R"({"track": "Vox", "device": "comp", "after_plugin": -1})" },
    };

    for (const auto& c : cases)
    {
        const auto error = errorOf (run (c.key, c.args));
        EXPECT_TRUE (error.startsWith ("Vox is frozen") && error.contains ("Unfreeze it first")) << c.key << ": " << error;
        EXPECT_EQ (devicesOf ("Vox"), "comp") << c.key;
        EXPECT_FALSE (um().canUndo()) << c.key;
    }

    vox->setFrozen (false, te::FreezeType::individualFreeze);
}
