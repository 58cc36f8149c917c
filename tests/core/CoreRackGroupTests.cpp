// Grouping a track's devices and plug-ins into a new effect rack and ungrouping a rack back
// onto its track, on a session with no window: the refusals, the built-in devices first with
// their rides, one undo step each, what an ungroup loses, a drum rack refused; and every rack
// device command has a case the session runs.
#include "tests/core/CoreRackSupport.h"

#include "daw/app/StoredIds.h"
#include "daw/core/DeviceOps.h"
#include "daw/session/DawTrackContents.h"
#include "tests/engine/HostedPluginTestSupport.h"

namespace core_rack_group_tests
{
    namespace te = tracktion::engine;

    // Works on the Bass track's own device chain as well as on a rack. Each test sets `rack`
    // itself once the rack exists, and must do so before it calls nodeOf().
    class CoreRackGroup : public core_rack_support::RackSessionTest
    {
    protected:
        te::RackType* rack = nullptr;

        // The node with a rack chain's built-in devices, or null if the chain is out of range or
        // has none. It dereferences `rack`, which starts as null.
        te::DeviceChainPlugin* nodeOf (int chain)
        {
            const auto chains = dawrack::deriveChains (*rack);
            return juce::isPositiveAndBelow (chain, (int) chains.size()) ? dawrack::chainNativeNode (chains[(size_t) chain]) : nullptr;
        }

        // Two points one second apart, from `value` to `value` + 1.
        static juce::var points (double value)
        {
            return juce::JSON::parse ("[{\"t_s\": 0, \"value\": " + juce::String (value) + "}, {\"t_s\": 1, \"value\": "
                                      + juce::String (value + 1) + "}]");
        }

        /** Bass's own device chain, with entries of these types (each tagged by its position). */
        te::DeviceChainPlugin* bassChainWith (const juce::StringArray& types)
        {
            // Null when the track's chain node cannot be had. The caller gets that null back and
            // decides whether to stop.
            auto* node = dawcore::devices::chainNode (session->tracks(), "Bass");

            if (node == nullptr)
                return nullptr;

            juce::Array<juce::var> entries;

            for (int i = 0; i < types.size(); ++i)
            {
                auto entry = defaultDeviceEntry (types[i]);
                // The position becomes the tag, so { eq, comp, eq, comp } reads back as eq:0,
                // comp:1, eq:2, comp:3 and keeps those labels wherever the entries go.
                entry.getDynamicObject()->setProperty ("tag", juce::String (i));
                entries.add (entry);
            }

            auto* chain = new juce::DynamicObject();
            chain->setProperty ("entries", entries);
            node->syncChainProperty();
            // The var takes over the reference-counted object, so nothing has to delete it. The
            // new description replaces the whole chain and is not appended to it.
            node->setChain (juce::var (chain));
            node->commitChainUndoable();
            return node;
        }

        // Lists entries as "type:tag", or just "type" where there is no tag, as with a device
        // added by rack.device_add. A null node gives an empty list, just like an empty chain.
        static juce::StringArray taggedTypes (te::DeviceChainPlugin* node)
        {
            juce::StringArray out;

            if (node != nullptr)
                if (const auto chain = node->getChainVar(); auto* entries = chain["entries"].getArray())
                    for (auto& e : *entries)
                        out.add (e["type"].toString() + (e.hasProperty ("tag") ? ":" + e["tag"].toString() : juce::String()));

            return out;
        }

        /** Hosts a test plug-in where plugin.add puts one on the track; its index there. */
        int hostWherePluginAddPutsIt (te::AudioTrack& track, const juce::String& name)
        {
            const auto description = hosted_test::describeTestPlugin (*engine, name);

            if (! description.has_value())
                return -1;

            auto* plugin = hosted_test::host (edit(), track, *description, dawsession::hostedInsertIndex (track));
            // indexOf() gives -1 for a plug-in that is not on the list, the same value as for a
            // missing description. Callers can therefore test for both with one check against 0.
            return track.pluginList.indexOf (plugin);
        }
    };
}

using namespace core_rack_group_tests;

// Goes through the refusals first, then groups by bare type, then by occurrence number, and undoes
// the last step.
TEST_F (CoreRackGroup, GroupTakesTheNamedDevicesIntoANewRack)
{
    // The instrument goes on Keys for the row that expects a refusal. Its index is known only at
    // run time, which is why the rows hold their arguments as strings.
    const int synthIndex = hostWherePluginAddPutsIt (*keys, "QTestSynth");
    ASSERT_GE (synthIndex, 0);
    auto* node = bassChainWith ({ "eq", "comp", "eq", "comp" });
    ASSERT_NE (node, nullptr);
    edit().getUndoManager().beginNewTransaction();

    struct Row { juce::String args; juce::String error; };
    // With two comps on Bass the valid names are comp#0 and comp#1, so comp#2 is the first beyond
    // the end. An item of blanks counts as nothing to group and not as an unknown name.
    const Row rows[] = {
        { R"({"track":"Bass"})", juce::String::fromUTF8 ("rack.group needs devices:[\xe2\x80\xa6] \xe2\x80\x94 select the devices to group") },
        { R"({"track":"Bass","devices":[]})", juce::String::fromUTF8 ("rack.group needs devices:[\xe2\x80\xa6] \xe2\x80\x94 select the devices to group") },
        { R"({"track":"Bass","devices":["comp#2"]})", "no comp#2 on Bass" },
        { R"({"track":"Bass","devices":["Nothing"]})", "no device or plug-in \"Nothing\" on Bass" },
        { R"({"track":"Bass","devices":["plugin:99"]})", "no plugin 99 on Bass" },
        { R"({"track":"Bass","devices":["  "]})", "nothing to group" },
        { "{\"track\":\"Keys\",\"devices\":[\"plugin:" + juce::String (synthIndex) + "\"]}",
          juce::String::fromUTF8 ("QTestSynth can\xe2\x80\x99t go in an effect rack (an instrument, MIDI FX or the track\xe2\x80\x99s own machinery)") },
        { R"({"track":"Nowhere","devices":["eq"]})", session->noChannel ("Nowhere") },
    };

    for (auto& row : rows)
        EXPECT_EQ (errorOf (run ("rack.group", row.args)), row.error) << row.args;

    // After all the refusals the chain must still hold its four entries in their first order.
    EXPECT_EQ (taggedTypes (node), juce::StringArray ({ "eq:0", "comp:1", "eq:2", "comp:3" }));

    // A bare type takes every device of that type, so both eqs go and the reply counts 2.
    auto reply = runOk ("rack.group", R"({"track":"Bass","devices":["eq"]})");
    EXPECT_EQ (undoName(), "group devices into rack");
    EXPECT_EQ (reply["rack"].toString(), "Audio Effect Rack");
    EXPECT_EQ ((int) reply["devices"], 2);
    EXPECT_EQ (status(), "Grouped 2 devices into Audio Effect Rack");
    EXPECT_EQ (taggedTypes (node), juce::StringArray ({ "comp:1", "comp:3" }));
    rack = rackNamed ("Audio Effect Rack");
    ASSERT_NE (rack, nullptr);
    EXPECT_EQ (taggedTypes (nodeOf (0)), juce::StringArray ({ "eq:0", "eq:2" }));
    EXPECT_EQ ((int) reply["plugin"], rackIndexOn (*bass));
    EXPECT_EQ (rackIndexOn (*bass), bass->pluginList.indexOf (node) + 1) << "entries only: right after the track's chain";
    EXPECT_TRUE (host.shownChannels.contains ("Bass"));

    // The comps left on the track are tagged 1 and 3. Occurrence numbers start at 0, so comp#1 is
    // the one tagged 3, and comp:1 stays behind.
    reply = runOk ("rack.group", R"({"track":"Bass","devices":["comp#1"],"name":"One"})");
    EXPECT_EQ ((int) reply["devices"], 1);
    EXPECT_EQ (status(), "Grouped 1 device into One");
    EXPECT_EQ (taggedTypes (node), juce::StringArray ({ "comp:1" }));

    // One undo restores the track's chain and takes the rack away.
    edit().getUndoManager().undo();
    EXPECT_EQ (taggedTypes (node), juce::StringArray ({ "comp:1", "comp:3" }));
    EXPECT_EQ (rackNamed ("One"), nullptr);
}

// The order inside the new rack follows fixed rules and not the order of the request: built-in
// devices first, then the plug-ins as they stood on the track.
TEST_F (CoreRackGroup, GroupPutsBuiltInDevicesFirstWithTheirRides)
{
    auto* node = bassChainWith ({ "comp" });
    ASSERT_TRUE (node->writeAutomation ("comp.attack_ms", points (3), te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    ASSERT_GE (hostWherePluginAddPutsIt (*bass, "QTestGain"), 0);
    ASSERT_GE (hostWherePluginAddPutsIt (*bass, "QTestGain"), 0);
    juce::Array<int> gains;

    // The indexes are looked up after both plug-ins are hosted, since adding the second may shift
    // the first.
    for (int i = 0; i < bass->pluginList.size(); ++i)
        if (bass->pluginList[i]->getName() == "QTestGain")
            gains.add (i);

    ASSERT_EQ (gains.size(), 2);
    // Grouping moves the plug-ins, so their old indexes no longer identify them. The item IDs do.
    const auto firstGain = bass->pluginList[gains[0]]->itemID, secondGain = bass->pluginList[gains[1]]->itemID;

    // An item that names a device type on the chain takes the device.
    auto reply = runOk ("rack.group", "{\"track\":\"Bass\",\"devices\":[\"plugin:" + juce::String (gains[1]) + "\",\"comp\",\"qtestgain\"]}");
    // The request names the second gain by index, then the comp, then "qtestgain" in lower case.
    // The name matches despite its case and yields the first gain, which makes three.
    EXPECT_EQ ((int) reply["devices"], 3);
    EXPECT_EQ ((int) reply["rides_moved"], 1);
    EXPECT_EQ (status(), "Grouped 3 devices into Audio Effect Rack");
    rack = rackNamed ("Audio Effect Rack");
    ASSERT_NE (rack, nullptr);
    const auto chains = dawrack::deriveChains (*rack);
    ASSERT_EQ (chains.size(), 1u);
    ASSERT_EQ (chains[0].plugins.size(), 3);
    EXPECT_NE (dynamic_cast<te::DeviceChainPlugin*> (chains[0].plugins[0]), nullptr) << "the built-in devices run first";
    EXPECT_EQ (chains[0].plugins[1]->itemID, firstGain);
    EXPECT_EQ (chains[0].plugins[2]->itemID, secondGain);
    // When plug-ins are grouped, the rack takes the place of the first of them. The test above
    // grouped built-in devices alone and found the rack directly after the track's chain.
    EXPECT_EQ (rackIndexOn (*bass), gains[0]) << "in the first plug-in's place";
    EXPECT_EQ ((int) reply["plugin"], gains[0]);
    EXPECT_EQ (laneTargets (*nodeOf (0)), juce::StringArray ("comp.attack_ms"));
    EXPECT_TRUE (laneTargets (*node).isEmpty());
    // The track keeps its own chain node even when grouping has emptied it, unlike a rack chain,
    // which loses its node with the last device.
    EXPECT_TRUE (taggedTypes (node).isEmpty());
}

// Builds a rack with something to return and something to lose: a plug-in and a comp with a lane
// go back to the track, while a chain volume and a macro mapping have no place there.
TEST_F (CoreRackGroup, UngroupPutsTheRackBackAndSaysWhatIsLost)
{
    auto* node = bassChainWith ({ "eq" });
    runOk ("rack.create", R"({"track":"Bass","name":"Fx","plugins":["QTestGain"]})");
    rack = rackNamed ("Fx");
    ASSERT_NE (rack, nullptr);
    runOk ("rack.device_add", R"({"rack":"Fx","device":"comp","chain":0})");
    auto* rackNode = nodeOf (0);
    ASSERT_NE (rackNode, nullptr);
    ASSERT_TRUE (rackNode->writeAutomation ("comp.attack_ms", points (7), te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    // Moves the chain's volume off its default so the ungroup has a mixer setting to report as
    // dropped.
    runOk ("rack.chain_set", R"({"rack":"Fx","chain":0,"volume_db":-6})");
    // This mapping names its target by slot and parameter number, where the other suite names a
    // device's parameter by text.
    runOk ("rack.macro_map", R"({"rack":"Fx","macro":0,"chain":0,"slot":0,"param":0})");
    edit().getUndoManager().beginNewTransaction();

    struct Row { const char* args; juce::String error; };
    const Row rows[] = {
        { R"({"rack":"Nope"})", "no rack (pass rack: <name>)" },
        { R"({})", "select a rack to ungroup" },
    };

    for (auto& row : rows)
        EXPECT_EQ (errorOf (run ("rack.ungroup", row.args)), row.error) << row.args;

    // Placed twice: refused, nothing changes.
    dawsession::placeRackInstance (*keys, *rack, 0);
    // The whole edit is captured as XML, so a change anywhere in it would show up after the
    // refusal.
    const auto before = edit().state.toXmlString();
    EXPECT_EQ (errorOf (run ("rack.ungroup", R"({"rack":"Fx"})")),
               juce::String::fromUTF8 ("the rack is placed 2 times \xe2\x80\x94 ungroup needs a single instance"));
    EXPECT_EQ (edit().state.toXmlString(), before);
    // Takes the second placement off Keys again, from index 0 where it was put, so the rack is
    // back to a single instance.
    keys->pluginList[0]->removeFromParent();
    // Separates that removal from the ungroup, so the undo at the end takes back the ungroup
    // alone.
    edit().getUndoManager().beginNewTransaction();

    auto reply = runOk ("rack.ungroup", R"({"rack":"Fx"})");
    EXPECT_EQ (undoName(), "ungroup rack");
    EXPECT_EQ (reply["track"].toString(), "Bass");
    EXPECT_EQ ((int) reply["plugins"], 1);
    EXPECT_EQ ((int) reply["devices"], 1);
    EXPECT_EQ ((int) reply["rides_moved"], 1);
    EXPECT_EQ ((int) reply["macro_knobs_held"], 1);
    // One chain mixer for the volume, one macro for the mapping, and no devices, because the comp
    // found its way back.
    EXPECT_EQ (juce::JSON::toString (reply["dropped"], true), R"({"chain_mixers": 1, "macros": 1, "devices": 0})");
    // The status counts plug-ins and built-in devices together, 1 + 1 = 2, while the reply lists
    // them separately.
    EXPECT_EQ (status(), juce::String::fromUTF8 ("Ungrouped Fx: 2 devices back on Bass \xe2\x80\x94 dropped 1 chain fader/pan/mute, "
                                                      "1 mapped macro (its knob stays where the macro held it)"));
    EXPECT_EQ (rackNamed ("Fx"), nullptr);
    // The returned comp has no tag because rack.device_add made it; the eq was tagged by
    // bassChainWith().
    EXPECT_EQ (taggedTypes (node), juce::StringArray ({ "eq:0", "comp" })) << "back at the end of the track's chain";
    EXPECT_EQ (laneTargets (*node), juce::StringArray ("comp.attack_ms"));

    edit().getUndoManager().undo();
    EXPECT_NE (rackNamed ("Fx"), nullptr);
    EXPECT_EQ (taggedTypes (node), juce::StringArray ({ "eq:0" }));
}

// Runs the ungroup without naming a rack, so the command has to find it through the host's focus
// and selection.
TEST_F (CoreRackGroup, UngroupWithNoWindowPutsTheDevicesBackAndASelectedRackIsTheHosts)
{
    runOk ("rack.create", R"({"track":"Bass","name":"Fx"})");
    rack = rackNamed ("Fx");
    ASSERT_NE (rack, nullptr);
    runOk ("rack.device_add", R"({"rack":"Fx","device":"comp"})");
    runOk ("rack.device_add", R"({"rack":"Fx","device":"gate"})");

    // With nothing named, the rack is the one the host has selected on its focused channel.
    host.focus = "Bass";
    // A focused channel is not enough: until a plug-in is selected as well, the command refuses.
    EXPECT_EQ (errorOf (run ("rack.ungroup")), "select a rack to ungroup");
    host.selectedPlugin = rackIndexOn (*bass);
    ASSERT_GE (host.selectedPlugin, 0);

    // No chain view is needed for the rack's built-in devices to come back.
    const auto reply = runOk ("rack.ungroup", "{}");
    EXPECT_EQ (reply["rack"].toString(), "Fx");
    EXPECT_EQ ((int) reply["devices"], 2);
    EXPECT_EQ ((int) reply["dropped"]["devices"], 0);
    // Nothing was lost, so the message ends after the track's name, without the part about dropped
    // items.
    EXPECT_EQ (status(), "Ungrouped Fx: 2 devices back on Bass");
    EXPECT_EQ (taggedTypes (dawcore::devices::chainNode (session->tracks(), "Bass")), juce::StringArray ({ "comp", "gate" }));
}

TEST_F (CoreRackGroup, UngroupRefusesADrumRack)
{
    runOk ("rack.create", R"({"track":"Bass","name":"Kit"})");
    // Turns an ordinary rack into a drum rack by setting the marker property directly. The null
    // undo manager keeps that change out of the undo history.
    rackNamed ("Kit")->state.setProperty (storedids::drumRack, true, nullptr);
    EXPECT_EQ (errorOf (run ("rack.ungroup", R"({"rack":"Kit"})")),
               juce::String::fromUTF8 ("that is the track\xe2\x80\x99s Drum Rack \xe2\x80\x94 ungroup is for effect racks"));
}

// The rack and track named here do not exist, so the commands can fail early in their own way.
// Whichever message comes back will do, as long as it is not the one for a command without a case.
TEST_F (CoreRackGroup, TheDeviceCommandsHaveCases)
{
    for (auto* key : { "rack.device_add", "rack.device_remove", "rack.device_move", "rack.group", "rack.ungroup" })
        EXPECT_FALSE (errorOf (run (key, R"({"rack":"Nope","track":"Nope"})")).endsWith ("is not available yet")) << key;
}
