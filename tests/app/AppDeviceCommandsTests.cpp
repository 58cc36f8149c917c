// The device-chain commands through the window: adding a device (the EQ bank kept together,
// the master's limiter kept last in the assistant's turn, held values, the limiter's loudness
// note), removing one device or a whole bank, moving devices to another channel, and the
// frame's frozen gate ahead of each.
#include "tests/app/AppDeviceCommandsFixture.h"

#include "daw/session/DawTurnState.h"

using namespace app_device_commands_tests;

class AppDeviceCommands : public AppDeviceCommandsWindow {};

namespace
{
    juce::String utf8 (const char* text)   { return juce::String::fromUTF8 (text); }
}

//==============================================================================
TEST_F (AppDeviceCommands, ANewEqBandJoinsTheBankAfterTheTiltAndTakesItsPlacement)
{
    const int gain = addTestGain ("Vox");
    ASSERT_GE (gain, 0);
    const auto gainId = vox->pluginList[gain]->itemID.toString();
    setChain ("Vox", R"({"entries": [{"type": "eq", "after": ")" + gainId + R"("}, {"type": "tilt", "after": ")" + gainId
                         + R"("}, {"type": "comp"}]})");
    um().clearUndoHistory();

    const auto reply = runOk ("device.add", R"({"track": "Vox", "type": "eq"})");
    EXPECT_EQ (devicesOf ("Vox"), "eq tilt eq comp");
    EXPECT_EQ (reply["device"].toString(), "eq#1");
    EXPECT_EQ ((int) reply["occ"], 1);
    EXPECT_FALSE (reply.hasProperty ("applied"));

    const auto band = entryAt ("Vox", 2);
    EXPECT_EQ (band["after"].toString(), gainId) << "the bank's placement";
    EXPECT_DOUBLE_EQ ((double) band["freq_hz"], 1000.0);
    EXPECT_DOUBLE_EQ ((double) band["gain_db"], 0.0);
    EXPECT_DOUBLE_EQ ((double) band["q"], 1.0);
    EXPECT_EQ (band["shape"].toString(), "peak");

    EXPECT_EQ (undoName(), "add " + deviceLabel ("eq"));
    EXPECT_EQ (w->statusText, "added " + deviceLabel ("eq") + utf8 (" \xe2\x86\x92 ") + "Vox");
    um().undo();
    EXPECT_EQ (devicesOf ("Vox"), "eq tilt comp") << "one undo step";

    // Any other device goes at the end, ahead of nothing placed.
    const auto comp = runOk ("device.add", R"({"track": "Vox", "type": "comp"})");
    EXPECT_EQ (devicesOf ("Vox"), "eq tilt comp comp");
    EXPECT_EQ (comp["device"].toString(), "comp#1");
    EXPECT_FALSE (entryAt ("Vox", 3).hasProperty ("after"));
}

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

TEST_F (AppDeviceCommands, AValueOutsideItsRangeIsHeldAndTheReplySaysWhatWasSet)
{
    struct Case { const char* params; double ratio; bool held; };
    const Case cases[] = {
        { R"({"ratio": 1000})", 10.0, true },
        { R"({"ratio": -3})", 1.0, true },
        { R"({"ratio": 4})", 4.0, false },
        { R"({"ratio": "4"})", 4.0, false },
    };

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto reply = runOk ("device.add", juce::String (R"({"track": "Vox", "type": "comp", "params": )") + c.params + "}");
        EXPECT_DOUBLE_EQ ((double) entryAt ("Vox", i)["ratio"], c.ratio) << c.params;
        EXPECT_EQ (reply.hasProperty ("applied"), c.held) << c.params << " " << juce::JSON::toString (reply);

        if (c.held)
            EXPECT_DOUBLE_EQ ((double) reply["applied"]["ratio"], c.ratio) << c.params;
    }

    // Words by their word list, switches as truth values.
    runOk ("device.add", R"({"track": "Vox", "type": "comp", "params": {"channel": " MID "}})");
    EXPECT_EQ (entryAt ("Vox", 4)["channel"].toString(), "mid");
    runOk ("device.add", R"({"track": "Vox", "type": "utility", "params": {"invert": 1, "gain_db": -3}})");
    const auto utility = entryAt ("Vox", 5);
    EXPECT_TRUE (utility["invert"].isBool());
    EXPECT_TRUE ((bool) utility["invert"]);
    EXPECT_TRUE (utility["mono"].isBool());
    EXPECT_DOUBLE_EQ ((double) utility["gain_db"], -3.0);

    // A convolution's response goes by its name, by index or by word.
    runOk ("device.add", R"({"track": "Vox", "type": "return_convolution", "params": {"ir": 2}})");
    EXPECT_EQ (entryAt ("Vox", 6)["ir"].toString(), "plate");
    const auto held = runOk ("device.add", R"({"track": "Vox", "type": "return_convolution", "params": {"ir": "hall"}})");
    EXPECT_EQ (entryAt ("Vox", 7)["ir"].toString(), "hall");
    EXPECT_FALSE (held.hasProperty ("applied"));
}

TEST_F (AppDeviceCommands, ALimiterOnTheMasterSaysItCarriesTheLoudnessTarget)
{
    setChain ("master", R"({"entries": []})");
    const auto bare = runOk ("device.add", R"({"track": "master", "type": "limiter"})");
    EXPECT_DOUBLE_EQ ((double) bare["target_lufs_i"], -14.0);
    EXPECT_TRUE (bare["note"].toString().startsWith ("this limiter carries the default loudness target, target_lufs_i "))
        << bare["note"].toString();
    EXPECT_TRUE (bare["note"].toString().contains ("target_lufs_i -14:")) << bare["note"].toString();

    // With a target of its own, or on a track, no note.
    const auto given = runOk ("device.add", R"({"track": "master", "type": "limiter", "params": {"target_lufs_i": -10}})");
    EXPECT_FALSE (given.hasProperty ("note"));
    EXPECT_FALSE (given.hasProperty ("target_lufs_i"));
    EXPECT_DOUBLE_EQ ((double) entryAt ("master", 1)["target_lufs_i"], -10.0);
    EXPECT_FALSE (runOk ("device.add", R"({"track": "Vox", "type": "limiter"})").hasProperty ("note"));
}

TEST_F (AppDeviceCommands, EveryRefusalOfAnAddNamesWhatToSendAndChangesNothing)
{
    const int gain = addTestGain ("Vox");
    ASSERT_GE (gain, 0);
    setChain ("Vox", R"({"entries": [{"type": "comp"}]})");
    juce::String full = R"({"entries": [)";

    for (int i = 0; i < 128; ++i)
        full << (i > 0 ? ", " : "") << R"({"type": "saturation"})";

    setChain ("Bass", full + "]}");
    const auto capacity = DeviceChainView::capacityRefusal (chain ("Bass").getChainVar(), "comp", 1, "Bass");
    ASSERT_TRUE (capacity.isNotEmpty());
    um().clearUndoHistory();

    const auto voxTypes = DeviceChainView::addableTypesFor ("Vox").joinIntoString (", ");
    const auto channels = [this]
    {
        juce::StringArray ids;
        for (const auto& [id, node] : w->trackedNodes)
            if (node != nullptr && ids.size() < 16)
                ids.add (id);
        return ids.joinIntoString (", ");
    }();

    struct Case { juce::String args, error; };
    const Case cases[] = {
        { R"({"type": "comp"})", "device.add needs a track: a name, master, bus:<id> or return:<id>" },
        { R"({"track": "Nope", "type": "comp"})", "there is no channel named 'Nope' (channels: " + channels + ")" },
        { R"({"track": "Vox"})", "device.add needs a type - on Vox: " + voxTypes },
        { R"({"track": "Vox", "type": "arp"})", "the Arpeggiator is a MIDI effect, not a chain device: track.set_arp" },
        { R"({"track": "Vox", "type": "nope"})", utf8 ("nope can\xe2\x80\x99t live on Vox - devices that can: ") + voxTypes },
        { R"({"track": "bus:none", "type": "comp"})", "there is no channel named 'bus:none' (channels: " + channels + ")" },
        { R"({"track": "Bass", "type": "comp"})", capacity },
        { R"({"track": "Vox", "type": "comp", "params": [1]})", R"(params is an object of the device's own fields, e.g. {"invert": true})" },
        { R"({"track": "Vox", "type": "comp", "params": 4})", R"(params is an object of the device's own fields, e.g. {"invert": true})" },
        { R"({"track": "Vox", "type": "comp", "params": {"comp.ratio": 4}})",
          "give a field by its own name (\"ratio\"), not with the device's: the device is `type`" },
        { R"({"track": "Vox", "type": "comp", "params": {"channel": "diagonal"}})", "comp's channel is one of stereo|mid|side" },
        { R"({"track": "Vox", "type": "comp", "params": {"channel": 1}})", "comp's channel is one of stereo|mid|side" },
        { R"({"track": "Vox", "type": "comp", "params": {"ratio": "lots"}})", "comp.ratio needs a number (or true / false)" },
        { R"({"track": "master", "type": "comp", "after_plugin": 0})",
          "the master's chain is not cut at a rack - its devices play ahead of every plug-in on it" },
        { R"({"track": "Vox", "type": "comp", "after_plugin": 99})",
          "after_plugin 99 is not a rack or hosted plug-in on Vox - tracks[].plugins lists them, by index" },
    };

    const auto before = devicesOf ("Vox") + " / " + devicesOf ("Bass") + " / " + devicesOf ("master");

    for (const auto& c : cases)
    {
        EXPECT_EQ (errorOf (run ("device.add", c.args)), c.error) << c.args;
        EXPECT_EQ (devicesOf ("Vox") + " / " + devicesOf ("Bass") + " / " + devicesOf ("master"), before) << c.args;
        EXPECT_FALSE (um().canUndo()) << c.args;
    }

    // A field the device does not have lists the ones it has.
    const auto unknown = errorOf (run ("device.add", R"({"track": "Vox", "type": "comp", "params": {"bogus": 1}})"));
    EXPECT_TRUE (unknown.startsWith (deviceLabel ("comp") + " has no field \"bogus\" - its fields: ")) << unknown;
    EXPECT_TRUE (unknown.contains ("ratio")) << unknown;
    EXPECT_TRUE (unknown.endsWith ("channel")) << unknown;

    // after_plugin on a hosted plug-in places the device after it.
    const auto placed = runOk ("device.add", "{\"track\": \"Vox\", \"type\": \"gate\", \"after_plugin\": " + juce::String (gain) + "}");
    EXPECT_EQ ((int) placed["after_plugin"], gain);
    EXPECT_EQ (entryAt ("Vox", 1)["after"].toString(), vox->pluginList[gain]->itemID.toString());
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
                                                te::MonitorChainPlugin::LaneWrite::wholeLane, nullptr, true));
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
