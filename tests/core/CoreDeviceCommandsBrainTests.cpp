// The device-chain commands from the assistant on a headless session, through the brain's
// command entry and the real stand-in brain: each change is told to the brain once (a switch
// in the command's words, an add and a removal by the chain, a placement as one device order),
// and the assistant's device on the master goes in ahead of its limiter.

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "engine/model/PluginManager.h"
#include "tests/core/CoreDeviceFixture.h"
#include "tests/support/CoreStandInFixture.h"

namespace core_device_commands_brain_tests
{
    using namespace core_device_tests;

    // Each case scripts one chat turn whose steps are commands, runs it to its end, then reads the
    // replies by number, counted from 1 in the order of the steps.
    class CoreDeviceCommandsBrain : public qtest::WithStandInBrain<CoreDeviceSession>
    {
    protected:
        void SetUp() override
        {
            WithStandInBrain::SetUp();

            // A fatal assertion in the base SetUp returns from that function alone, so without
            // this check the next line would go on with a session that may not have been set up.
            if (HasFatalFailure())
                return;

            session->brainLink().brainStemNames.add ("Vox");   // the brain holds the stem, so its co-edits are sent
        }

        // `steps` is one or more JSON objects separated by commas, spliced into the script's array
        // as they stand. The errand has ended when this returns, so the replies can be read at
        // once.
        void runTurn (const juce::String& steps)
        {
            useScript (R"({"methods":{"chat":{"steps":[)" + steps + "]}}}");
            runErrandToEnd ("chat");
        }

        /** The co-edits the reply owns. */
        static juce::StringArray owned (const juce::var& reply)
        {
            juce::StringArray strings;

            // A reply without the list gives a null array and so an empty result, which lets a
            // case count zero co-edits without a special branch. An item is either the URL itself
            // or an object holding it under "url".
            if (auto* list = reply["coedits_own"].getArray())
                for (auto& item : *list)
                    strings.add (item.isString() ? item.toString() : item.getProperty ("url", {}).toString());

            return strings;
        }
    };
}

using namespace core_device_commands_brain_tests;

TEST_F (CoreDeviceCommandsBrain, ASwitchIsToldOnceInTheCommandsWords)
{
    setChain ("Vox", R"({"entries": [{"type": "comp"}, {"type": "width", "width": 1.4}]})");
    runTurn (R"(
        {"daw_request":"device.enable","args":{"track":"Vox","device":"comp","on":false},"turn":1},
        {"daw_request":"device.enable","args":{"track":"Vox","device":"width","on":false},"turn":1},
        {"daw_request":"device.enable","args":{"track":"Vox","device":"width","on":false},"turn":1}
    )");

    const auto comp = owned (replyTo (1));
    EXPECT_TRUE ((bool) replyTo (1)["ok"]) << juce::JSON::toString (replyTo (1));
    EXPECT_TRUE (comp.contains ("/api/device_enabled?device_type=comp&occurrence=0&enabled=false&stem=Vox"))
        << comp.joinIntoString ("\n");
    EXPECT_EQ (countContaining (comp, "device_enabled"), 1) << comp.joinIntoString ("\n");
    // The URL above is thus the single co-edit that mentions comp: no second one tells the same
    // change in another form.
    EXPECT_EQ (countContaining (comp, "comp"), 1) << comp.joinIntoString ("\n");

    const auto width = owned (replyTo (2));
    // The width is switched as a field of the stem (width_on=0), so a device_enabled co-edit for
    // it would tell the change twice.
    EXPECT_TRUE (width.contains ("/api/set_stem?width_on=0&stem=Vox")) << width.joinIntoString ("\n");
    EXPECT_EQ (countContaining (width, "width"), 1) << width.joinIntoString ("\n");
    EXPECT_EQ (countContaining (width, "device_enabled"), 0) << width.joinIntoString ("\n");

    // Unchanged: nothing to tell.
    EXPECT_TRUE ((bool) replyTo (3)["unchanged"]) << juce::JSON::toString (replyTo (3));
    EXPECT_EQ (countContaining (owned (replyTo (3)), "width"), 0);
    EXPECT_EQ (devicesOf ("Vox"), "comp:off width:off");
}

TEST_F (CoreDeviceCommandsBrain, TheAssistantsAddLandsAheadOfTheMastersLimiterAndEachChangeIsToldOnce)
{
    setChain ("Vox", R"({"entries": [{"type": "eq"}, {"type": "eq"}, {"type": "comp"}]})");
    // Closes the step that set up Vox's chain, so that the undo at the end takes back the turn and
    // not the setup.
    um().beginNewTransaction();
    runTurn (R"(
        {"daw_request":"device.add","args":{"track":"master","type":"comp","params":{"ratio":40}},"turn":1},
        {"daw_request":"device.remove","args":{"track":"Vox","device":"eq"},"turn":1},
        {"daw_request":"device.remove","args":{"track":"Vox","device":"comp"},"turn":1}
    )");

    const auto add = replyTo (1);
    EXPECT_TRUE ((bool) add["ok"]) << juce::JSON::toString (add);
    // The ratio of 40 is held at 10, the top of its range, and the reply reports the held value.
    EXPECT_DOUBLE_EQ ((double) add["applied"]["ratio"], 10.0) << juce::JSON::toString (add);
    EXPECT_EQ (devicesOf ("master"), "comp limiter");
    EXPECT_EQ (countContaining (owned (add), "add_device"), 1) << owned (add).joinIntoString ("\n");

    const auto bank = replyTo (2);
    EXPECT_EQ (bank["removed"].toString(), "eq (2 bands)") << juce::JSON::toString (bank);
    // The bare "eq" removes the whole bank, and each of its two bands is told by a removal of its
    // own.
    EXPECT_EQ (countContaining (owned (bank), "remove_device"), 2) << owned (bank).joinIntoString ("\n");

    const auto comp = replyTo (3);
    EXPECT_TRUE ((bool) comp["ok"]) << juce::JSON::toString (comp);
    EXPECT_EQ (countContaining (owned (comp), "remove_device"), 1) << owned (comp).joinIntoString ("\n");
    EXPECT_EQ (devicesOf ("Vox"), "");

    // The turn is one undo step.
    um().undo();
    // A single undo brings back the changes on both channels: the comp leaves the master, and both
    // bands and the comp return to Vox.
    EXPECT_EQ (devicesOf ("master"), "limiter");
    EXPECT_EQ (devicesOf ("Vox"), "eq eq comp");
}

TEST_F (CoreDeviceCommandsBrain, APlacementIsToldAsOneDeviceOrder)
{
    auto description = hosted_test::describeTestPlugin (*engine, "QTestGain");
    ASSERT_TRUE (description.has_value());
    // The plug-in has to be in the known list before plugin.add can be asked for it by name.
    engine->getPluginManager().knownPluginList.addType (*description);

    const auto added = run ("plugin.add", R"({"track": "Vox", "name": "QTestGain"})");
    ASSERT_TRUE ((bool) added["ok"]) << juce::JSON::toString (added);
    // Stays -1 when no plug-in of that name is on the track, which the assertion below turns into
    // a failure before the index is used.
    int gain = -1;

    for (int i = 0; i < vox->pluginList.size(); ++i)
        if (vox->pluginList[i]->getName() == "QTestGain")
            gain = i;

    ASSERT_GE (gain, 0);
    setChain ("Vox", R"({"entries": [{"type": "comp"}]})");
    // The index is spliced in as a bare number between two raw strings, since it is known at run
    // time only.
    runTurn (R"({"daw_request":"device.place","args":{"track":"Vox","device":"comp","after_plugin":)" + juce::String (gain)
             + R"(},"turn":1})");

    const auto reply = replyTo (1);
    EXPECT_TRUE ((bool) reply["changed"]) << juce::JSON::toString (reply);
    EXPECT_EQ (reply["plugin"].toString(), "QTestGain");
    EXPECT_EQ (countContaining (owned (reply), "/api/device_order?"), 1) << owned (reply).joinIntoString ("\n");
    // The command names the plug-in by index, but the entry keeps its item ID, which does not
    // change when the list around it does.
    EXPECT_EQ (chain ("Vox").getChainVar()["entries"][0]["after"].toString(), vox->pluginList[gain]->itemID.toString());
}
