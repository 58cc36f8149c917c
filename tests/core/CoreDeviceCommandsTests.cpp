// The device-chain commands a session runs with no window: switching a device with its one
// co-edit, placing devices after a hosted plug-in, and the frame refusing a frozen track's chain.
#include "tests/core/CoreDeviceFixture.h"

using namespace core_device_tests;

class CoreDeviceCommands : public CoreDeviceSession {};

//==============================================================================
TEST_F (CoreDeviceCommands, ASwitchTogglesWithoutOnAndAnUnchangedOneOpensNoStep)
{
    setChain ("Vox", R"({"entries": [{"type": "comp"}, {"type": "comp", "enabled": false}, {"type": "width", "width": 1.5}]})");
    um().clearUndoHistory();
    const int queued = host.coedits.size();

    auto off = runOk ("device.enable", R"({"track": "Vox", "device": "comp"})");
    EXPECT_EQ (juce::JSON::toString (off, true), R"({"ok": true, "device": "comp", "enabled": false})");
    EXPECT_EQ (devicesOf ("Vox"), "comp:off comp:off width");
    EXPECT_EQ (undoName(), "bypass comp");

    auto on = runOk ("device.enable", R"({"track": "Vox", "device": "comp#1"})");
    EXPECT_TRUE ((bool) on["enabled"]);
    EXPECT_EQ (devicesOf ("Vox"), "comp:off comp width");
    EXPECT_EQ (undoName(), "enable comp#1");

    // Each switch told once, in the command's words; the width as the strip's width.
    runOk ("device.enable", R"({"track": "Vox", "device": "width", "on": false})");
    EXPECT_EQ (coeditsSince (queued).joinIntoString ("\n"),
               "/api/device_enabled?device_type=comp&occurrence=0&enabled=false&stem=Vox\n"
               "/api/device_enabled?device_type=comp&occurrence=1&enabled=true&stem=Vox\n"
               "/api/set_stem?width_on=0&stem=Vox");

    // Equal to the state: unchanged, no step, nothing told.
    um().clearUndoHistory();
    const int before = host.coedits.size();
    const auto same = runOk ("device.enable", R"({"track": "Vox", "device": "comp#1", "on": true})");
    EXPECT_EQ (juce::JSON::toString (same, true), R"({"ok": true, "device": "comp#1", "enabled": true, "unchanged": true})");
    EXPECT_FALSE (um().canUndo());
    EXPECT_EQ (host.coedits.size(), before);

    // One undo takes one switch back.
    runOk ("device.enable", R"({"track": "Vox", "device": "comp#1", "on": false})");
    um().undo();
    EXPECT_EQ (devicesOf ("Vox"), "comp:off comp width:off");
}

TEST_F (CoreDeviceCommands, ASwitchOfAMissingDeviceIsRefused)
{
    setChain ("Vox", R"({"entries": [{"type": "comp"}]})");
    chain ("Bass").setChainStep (juce::JSON::parse ("{}"));
    um().clearUndoHistory();

    struct Case { const char* args; const char* error; };
    const Case cases[] = {
        { R"({"device": "comp"})", "device.enable needs a track" },
        { R"({"track": "Vox", "device": " "})", "device.enable needs a device, e.g. \"comp\" or \"comp#1\"" },
        { R"({"track": "Nope", "device": "comp"})", "no device chain on Nope" },
        { R"({"track": "Bass", "device": "comp"})", "no devices on Bass" },
        { R"({"track": "Vox", "device": "comp#1"})", "Vox has no comp#1" },
        { R"({"track": "Vox", "device": "comp#-1"})", "Vox has no comp#-1" },
        { R"({"track": "Vox", "device": "gate"})", "Vox has no gate" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (errorOf (run ("device.enable", c.args)), c.error) << c.args;
        EXPECT_EQ (devicesOf ("Vox"), "comp") << c.args;
        EXPECT_FALSE (um().canUndo()) << c.args;
    }

    // An occurrence that is no number reads as the first.
    EXPECT_FALSE ((bool) runOk ("device.enable", R"({"track": "Vox", "device": "comp#x"})")["enabled"]);
}

//==============================================================================
TEST_F (CoreDeviceCommands, ADevicePlacedAfterAHostedPlugInPlaysThereAndIsToldOnce)
{
    const int gain = addTestGain (*vox);
    ASSERT_GE (gain, 0);
    const auto gainId = vox->pluginList[gain]->itemID.toString();
    setChain ("Vox", R"({"entries": [{"type": "comp"}, {"type": "eq"}, {"type": "eq"}, {"type": "width"}]})");
    um().clearUndoHistory();
    const int queued = host.coedits.size();

    const auto reply = runOk ("device.place", "{\"track\": \"Vox\", \"device\": \"comp\", \"after_plugin\": " + juce::String (gain) + "}");
    EXPECT_EQ (juce::JSON::toString (reply, true),
               "{\"ok\": true, \"track\": \"Vox\", \"device\": \"comp\", \"after_plugin\": " + juce::String (gain)
                   + ", \"changed\": true, \"plugin\": \"QTestGain\"}");
    EXPECT_EQ (entryAt ("Vox", 0)["after"].toString(), gainId);
    EXPECT_EQ (undoName(), "place " + deviceLabel ("comp"));
    EXPECT_EQ (countContaining (coeditsSince (queued), "/api/device_order?"), 1) << coeditsSince (queued).joinIntoString ("\n");

    // Already there: unchanged, no step.
    um().clearUndoHistory();
    const auto again = runOk ("device.place", "{\"track\": \"Vox\", \"device\": \"comp\", \"after_plugin\": " + juce::String (gain) + "}");
    EXPECT_FALSE ((bool) again["changed"]);
    EXPECT_FALSE (again.hasProperty ("plugin"));
    EXPECT_FALSE (um().canUndo());

    // The bare eq places the whole bank; -1 takes the placement away.
    runOk ("device.place", "{\"track\": \"Vox\", \"device\": \"eq\", \"after_plugin\": " + juce::String (gain) + "}");
    EXPECT_EQ (entryAt ("Vox", 1)["after"].toString(), gainId);
    EXPECT_EQ (entryAt ("Vox", 2)["after"].toString(), gainId);
    const auto back = runOk ("device.place", R"({"track": "Vox", "device": "eq#1", "after_plugin": -1})");
    EXPECT_TRUE ((bool) back["changed"]);
    EXPECT_FALSE (back.hasProperty ("plugin"));
    EXPECT_EQ (entryAt ("Vox", 1)["after"].toString(), gainId);
    EXPECT_FALSE (entryAt ("Vox", 2).hasProperty ("after"));

    um().undo();
    EXPECT_EQ (entryAt ("Vox", 2)["after"].toString(), gainId) << "one placement, one undo step";
}

TEST_F (CoreDeviceCommands, APlacementThatCannotBeMadeSaysWhy)
{
    const int gain = addTestGain (*vox);
    ASSERT_GE (gain, 0);
    setChain ("Vox", R"({"entries": [{"type": "comp"}, {"type": "width"}]})");
    const int node = vox->pluginList.indexOf (&chain ("Vox"));
    ASSERT_GE (node, 0);
    um().clearUndoHistory();

    struct Case { juce::String args, error; };
    const Case cases[] = {
        { R"({"device": "comp", "after_plugin": -1})", "device.place needs a track" },
        { R"({"track": "Vox", "after_plugin": -1})", "device.place needs a device, e.g. \"comp\" or \"comp#1\"" },
        { R"({"track": "Vox", "device": "comp"})",
          "device.place needs after_plugin: a rack's or hosted plug-in's index from tracks[].plugins[].index, or -1 for ahead of every plug-in" },
        { R"({"track": "master", "device": "comp", "after_plugin": -1})",
          "the master's chain is not cut at a rack - its devices play ahead of every plug-in on it" },
        { R"({"track": "Nope", "device": "comp", "after_plugin": -1})", session->noChannel ("Nope") },
        { R"({"track": "Vox", "device": "comp#one", "after_plugin": -1})",
          "device is \"<type>\" or \"<type>#<n>\", e.g. \"comp#1\" - not \"comp#one\"" },
        { R"({"track": "Vox", "device": "comp", "after_plugin": -2})", "after_plugin is a plug-in's index, or -1 for ahead of every plug-in" },
        { "{\"track\": \"Vox\", \"device\": \"comp\", \"after_plugin\": " + juce::String (node) + "}",
          "after_plugin " + juce::String (node) + " is not a rack or hosted plug-in on Vox - tracks[].plugins lists them, by index (an instrument leads the chain)" },
        { R"({"track": "Vox", "device": "gate", "after_plugin": -1})", "no gate on Vox (its chain's devices are in tracks[].devices)" },
        { R"({"track": "Vox", "device": "comp#1", "after_plugin": -1})", "no comp#1 on Vox (its chain's devices are in tracks[].devices)" },
        { R"({"track": "Vox", "device": "width", "after_plugin": -1})",
          "a track's Width is its channel strip's width and plays last, whatever is placed - it takes no place" },
        { "{\"track\": \"Vox\", \"device\": \"width\", \"after_plugin\": " + juce::String (gain) + "}",
          "a track's Width is its channel strip's width and plays last, whatever is placed - it takes no place" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (errorOf (run ("device.place", c.args)), c.error) << c.args;
        EXPECT_FALSE (entryAt ("Vox", 0).hasProperty ("after")) << c.args;
        EXPECT_FALSE (um().canUndo()) << c.args;
    }
}


//==============================================================================
TEST_F (CoreDeviceCommands, AFrozenTrackRefusesEachChangeOfItsChainAsTheWindowsFrameDoes)
{
    setChain ("Vox", R"({"entries": [{"type": "comp"}]})");
    vox->setFrozen (true, te::FreezeType::individualFreeze);
    um().clearUndoHistory();

    // The session's frame refuses ahead of the case, and says so.
    struct Case { const char* key; const char* args; };
    const Case cases[] = {
        { "device.enable", R"({"track": "Vox", "device": "comp"})" },
        { "device.place", R"({"track": "Vox", "device": "comp", "after_plugin": -1})" },
        { "device.set", R"({"track": "Vox", "target": "comp.ratio", "value": 2})" },
    };

    for (const auto& c : cases)
    {
        const auto error = errorOf (run (c.key, c.args));
        EXPECT_TRUE (error.startsWith ("Vox is frozen") && error.contains ("Unfreeze it first")) << c.key << ": " << error;
        EXPECT_TRUE (host.saw (error)) << c.key;
        EXPECT_EQ (devicesOf ("Vox"), "comp") << c.key;
        EXPECT_FALSE (um().canUndo()) << c.key;
    }

    // Another track's chain is no frozen content.
    setChain ("Bass", R"({"entries": [{"type": "comp"}]})");
    EXPECT_FALSE ((bool) runOk ("device.enable", R"({"track": "Bass", "device": "comp"})")["enabled"]);
    vox->setFrozen (false, te::FreezeType::individualFreeze);
}
