// The workstation's built-in devices inside rack chains on a headless session: adding,
// removing and moving them with everything that rides on them, and the rides toolkit.
#include "tests/core/CoreRackSupport.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/ChainJson.h"
#include "daw/session/DawRackRides.h"

namespace core_rack_devices_tests
{
    namespace te = tracktion::engine;

    // Holds the rack under test and reads it back as plain string lists, so a whole chain, its
    // lanes or its modulators can be checked in one comparison. A test calls makeRack() before the
    // other helpers, because nodeOf() and macroTargetsOf() dereference the rack without checking
    // it.
    class CoreRackDevices : public core_rack_support::RackSessionTest
    {
    protected:
        // Null until makeRack() has run. It is not owned here.
        te::RackType* rack = nullptr;

        /** A rack "R" on Bass with `chains` empty chains. */
        void makeRack (int chains)
        {
            // The new rack already has one chain, so the loop below starts at 1: makeRack (2) adds
            // one chain and ends with chains 0 and 1.
            runOk ("rack.create", R"({"track":"Bass","name":"R"})");
            for (int i = 1; i < chains; ++i)
                runOk ("rack.chain_add", R"({"rack":"R"})");
            rack = rackNamed ("R");
            ASSERT_NE (rack, nullptr);
        }

        // The node holding the built-in devices of a chain, or null when the index is out of range
        // or the chain has no such node. The chains are derived afresh on each call, so the answer
        // follows adds, removals, moves and undo.
        te::DeviceChainPlugin* nodeOf (int chain)
        {
            const auto chains = dawrack::deriveChains (*rack);
            return juce::isPositiveAndBelow (chain, (int) chains.size()) ? dawrack::chainNativeNode (chains[(size_t) chain]) : nullptr;
        }

        // Lists the chain's built-in devices in order as "type", or "type:tag" where an entry
        // carries a tag, such as "comp:a". A chain without a node gives an empty list.
        juce::StringArray typesOn (int chain)
        {
            juce::StringArray types;
            // The inner `chain` hides the index parameter once nodeOf() has used it. It keeps the
            // var alive while `entries` points into its array.
            if (auto* node = nodeOf (chain))
                if (const auto chain = node->getChainVar(); auto* entries = chain["entries"].getArray())
                    for (auto& e : *entries)
                        types.add (e["type"].toString() + (e.hasProperty ("tag") ? ":" + e["tag"].toString() : juce::String()));
            return types;
        }

        // The parameters the node's modulators aim at, sorted so that a comparison does not depend
        // on the order in which the node stores them.
        static juce::StringArray modulatorTargets (te::DeviceChainPlugin& node)
        {
            juce::StringArray targets;
            if (const auto all = node.getModifiersVar(); auto* mods = all.getArray())
                for (auto& m : *mods)
                    targets.add (m["target"].toString());
            targets.sort (false);
            return targets;
        }

        /** The targets on the node that macro `m` drives. */
        juce::StringArray macroTargetsOf (int m)
        {
            juce::StringArray targets;
            for (auto& t : dawrack::macroTargets (*rack, m))
                targets.add (t.paramId);
            return targets;
        }

        // Two automation points one second apart, the second one higher: points (5) runs from 5 to
        // 6. The first value therefore serves as a fingerprint that shows whose lane a target name
        // now refers to.
        static juce::var points (double value)
        {
            return juce::JSON::parse ("[{\"t_s\": 0, \"value\": " + juce::String (value) + "}, {\"t_s\": 1, \"value\": "
                                      + juce::String (value + 1) + "}]");
        }

        /** Three "comp" devices tagged a, b, c on chain 0, each with a macro mapping
            (macro = its occurrence), a lane and a modulator. */
        te::DeviceChainPlugin* threeRiddenComps()
        {
            for (int i = 0; i < 3; ++i)
                runOk ("rack.device_add", R"({"rack":"R","device":"comp","chain":0})");
            auto* node = nodeOf (0);
            // Copying a juce::var that holds an object shares that object, so the description is
            // deep-copied before it is edited. Tagging then happens on the copy and reaches the
            // node through setChain().
            auto description = node->getChainVar().clone();
            // The three devices are otherwise identical. The tags show which one went or moved,
            // which the type and position alone could not.
            const char* tags[] = { "a", "b", "c" };
            for (int i = 0; i < 3; ++i)
                description["entries"][i].getDynamicObject()->setProperty ("tag", tags[i]);
            node->syncChainProperty();
            node->setChain (description);
            // The tagged chain is committed before the transaction break below. The removal test
            // undoes its command and expects a, b and c to come back with their tags.
            node->commitChainUndoable();

            for (int i = 0; i < 3; ++i)
            {
                // The number after # counts devices of the same type from 0. For i = 1, macro 1
                // drives comp#1.threshold_db, the lane on comp#1.attack_ms starts at 11 and the
                // modulator aims at comp#1.ratio. Three different parameters keep the kinds of
                // ride apart in the checks.
                const auto head = "comp#" + juce::String (i);
                runOk ("rack.macro_map", "{\"rack\":\"R\",\"macro\":" + juce::String (i) + ",\"chain\":0,\"target\":\"" + head
                                             + ".threshold_db\"}");
                EXPECT_TRUE (node->writeAutomation (head + ".attack_ms", points (10 + i), te::DeviceChainPlugin::LaneWrite::wholeLane,
                                                    nullptr, true));
                EXPECT_TRUE (node->addModifier (juce::JSON::parse ("{\"target\": \"" + head + ".ratio\", \"depth\": 1}")));
            }
            // Closes the setup's undo step, so one undo in a test takes back the command under
            // test and leaves these rides in place.
            edit().getUndoManager().beginNewTransaction();
            return node;
        }
    };
}

using namespace core_rack_devices_tests;

// Pins the entry a new device starts with, and which names count as built-in types. A changed
// default, key or value type shows up here.
TEST (CoreRackDevicesEntries, NewDevicesStartFromTheirDefaults)
{
    struct Row { const char* type; const char* json; };
    const Row rows[] = {
        { "", R"({"type": "", "enabled": true})" },
        { "nope", R"({"type": "nope", "enabled": true})" },
        { "eq", R"({"type": "eq", "enabled": true})" },
        { "comp", R"({"type": "comp", "enabled": true, "threshold_db": -18.0, "ratio": 4.0, "attack_ms": 10.0, "release_ms": 100.0, "makeup_db": 0.0, "mix": 1.0})" },
        { "limiter", R"({"type": "limiter", "enabled": true, "gain_db": 0.0, "ceiling_dbtp": -1.0, "target_lufs_i": -14.0, "release_ms": 500.0, "lookahead_ms": 1.5, "channel_link": 1.0, "style": 0})" },
        { "mb_comp", R"({"type": "mb_comp", "enabled": true, "low": {"threshold_db": -24.0, "ratio": 2.0, "makeup_db": 0.0}, "mid": {"threshold_db": -24.0, "ratio": 2.0, "makeup_db": 0.0}, "high": {"threshold_db": -24.0, "ratio": 2.0, "makeup_db": 0.0}, "attack_ms": 2.0, "release_ms": 85.0, "crossover_lo_hz": 150.0, "crossover_hi_hz": 2000.0})" },
        { "utility", R"({"type": "utility", "enabled": true, "gain_db": 0.0, "width": 1.0, "mono": false, "invert": false, "invert_left": false, "invert_right": false, "bass_mono": false, "bass_mono_hz": 120.0, "dc_filter": false, "balance": 0.0})" },
        { "return_convolution", R"({"type": "return_convolution", "enabled": true, "ir": "hall", "decay_s": 2.0, "pre_delay_ms": 10.0, "tone": 0.5, "mix": 0.3})" },
    };

    // Both sides are compared as JSON text, so the order of the keys counts as well as their
    // values, and an integer 0 differs from 0.0. The first two rows show that an empty or unknown
    // type still yields an entry, with nothing but its type and enabled flag.
    for (auto& row : rows)
        EXPECT_EQ (juce::JSON::toString (defaultDeviceEntry (row.type), true), juce::JSON::toString (juce::JSON::parse (row.json), true))
            << row.type;

    const auto ott = defaultDeviceEntry ("ott");
    EXPECT_EQ ((double) ott["crossover_lo_hz"], 88.3);
    EXPECT_EQ ((double) ott["crossover_hi_hz"], 2500.0);
    // The three bands are nested objects with equal defaults. The check after the loop makes sure
    // that a flat key such as low_up is not present beside them.
    for (auto* half : { "low", "mid", "high" })
        EXPECT_EQ (juce::JSON::toString (ott[half], true), R"({"up": 1.0, "down": 1.0, "gain_db": 0.0, "threshold_pct": 100.0})") << half;
    EXPECT_FALSE (ott.hasProperty ("low_up"));
    // These look at the type the var holds. A cast to int would convert a double silently and hide
    // the difference.
    EXPECT_TRUE (defaultDeviceEntry ("limiter")["style"].isInt());
    EXPECT_TRUE (defaultDeviceEntry ("saturation")["curve"].isInt());
    EXPECT_TRUE (defaultDeviceEntry ("auto_filter")["key_stem_id"].isString());

    // The match is exact: a capital letter or a trailing space is enough to make a name unknown.
    for (auto* type : { "imager", "band_width", "Comp", "", "comp " })
        EXPECT_FALSE (isNativeDeviceType (type)) << type;
    for (auto* type : { "gain", "comp", "return_convolution", "spectrogram", "match_eq" })
        EXPECT_TRUE (isNativeDeviceType (type)) << type;
}

// Covers the arguments rack.device_add refuses, where it creates the node, and that a second add
// reuses that node.
TEST_F (CoreRackDevices, DeviceAddMakesTheChainNodeOnceAndAppendsToIt)
{
    makeRack (2);
    struct Row { const char* args; juce::String error; };
    // The chain may not be left out here because the rack has two; with a single chain, other
    // tests add a device without naming one. A blank type is reported as missing, not as an
    // unknown device.
    const Row rows[] = {
        { R"({"rack":"R","device":"comp"})", "rack.device_add needs chain: this rack has 2 chains (0-based)" },
        { R"({"rack":"R","device":"foo","chain":0})", "not a native device type: foo" },
        { R"({"rack":"R","device":" ","chain":0})", "rack.device_add needs a device type" },
        { R"({"rack":"R","device":"comp","chain":2})", "no chain 2" },
        { R"({"rack":"Nope","device":"comp"})", "no rack (pass rack: <name> or track: <name>)" },
    };
    for (auto& row : rows)
        EXPECT_EQ (errorOf (run ("rack.device_add", row.args)), row.error) << row.args;

    // A hosted plug-in goes onto the chain first, so that slot 0 differs from the end. Without it
    // the node would be at index 0 wherever it was inserted.
    runOk ("rack.plugin_add", R"({"rack":"R","name":"QTestGain","chain":1})");
    auto reply = runOk ("rack.device_add", R"({"rack":"R","device":"comp","chain":1,"slot":0})");
    EXPECT_EQ (undoName(), "add device to rack chain");
    auto* node = nodeOf (1);
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (reply["node"].toString(), "rack:R#" + node->itemID.toString());
    EXPECT_EQ (dawrack::deriveChains (*rack)[1].plugins.indexOf (node), 0) << "made at the slot asked for";
    // The stored entry must match the default one as text, so adding a device neither drops nor
    // changes a setting.
    EXPECT_EQ (juce::JSON::toString (node->getChainVar()["entries"][0], true), juce::JSON::toString (defaultDeviceEntry ("comp"), true));

    runOk ("rack.device_add", R"({"rack":"R","device":"eq","chain":1,"slot":1})");
    EXPECT_EQ (nodeOf (1), node) << "the same node, whatever slot says";
    EXPECT_EQ (typesOn (1), juce::StringArray ({ "comp", "eq" }));
    // Two items, the node and the plug-in: the eq became an entry inside the node and not a second
    // node beside it.
    EXPECT_EQ (dawrack::deriveChains (*rack)[1].plugins.size(), 2);

    // Each command is its own undo step, so this takes back the eq and leaves the comp.
    edit().getUndoManager().undo();
    EXPECT_EQ (typesOn (1), juce::StringArray ({ "comp" }));
}

// A refused add must not leave a partial change behind, either on the full chain or on its
// neighbour.
TEST_F (CoreRackDevices, AnAddThatDoesNotFitLeavesTheChainAsItWas)
{
    makeRack (2);
    // Four is the limit named in the refusal below, so these adds fill the chain exactly and the
    // fifth is the first that must fail.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE ((bool) run ("rack.device_add", R"({"rack":"R","device":"deess","chain":1})")["ok"]);
    ASSERT_NE (nodeOf (1), nullptr);
    const auto before = juce::JSON::toString (nodeOf (1)->getChainVar());

    // The message contains a dash outside ASCII, which has to be decoded as UTF-8 for the
    // comparison to work.
    EXPECT_EQ (errorOf (run ("rack.device_add", R"({"rack":"R","device":"deess","chain":1})")),
               juce::String::fromUTF8 ("chain 1 already holds 4 of the 4 De-essers a chain can run \xe2\x80\x94 remove one first"));
    EXPECT_EQ (juce::JSON::toString (nodeOf (1)->getChainVar()), before);
    EXPECT_EQ (nodeOf (0), nullptr) << "the other chain gained no node";
}

// Occurrence numbers close up after a removal, so the rides of later devices of that type need new
// target names. Taking out b leaves a as comp#0 and turns c from comp#2 into comp#1.
TEST_F (CoreRackDevices, RemovingADeviceKeepsTheRidesOfTheLaterOnesOnThem)
{
    makeRack (1);
    auto* node = threeRiddenComps();
    ASSERT_NE (node, nullptr);

    // The refusals run while the three devices are still in place; the counts checked further down
    // would show if one of them had changed something.
    EXPECT_EQ (errorOf (run ("rack.device_remove", R"({"rack":"R","chain":0,"device_index":5})")), "no device 5 in that chain");
    EXPECT_EQ (errorOf (run ("rack.device_remove", R"({"rack":"R","chain":3,"device_index":0})")), "no chain 3");

    runOk ("rack.device_remove", R"({"rack":"R","chain":0,"device_index":1})");
    EXPECT_EQ (undoName(), "remove device from rack chain");
    EXPECT_EQ (typesOn (0), juce::StringArray ({ "comp:a", "comp:c" }));
    EXPECT_EQ (macroTargetsOf (0), juce::StringArray ("comp#0.threshold_db"));
    EXPECT_TRUE (macroTargetsOf (1).isEmpty()) << "the removed device's mapping is gone";
    EXPECT_EQ (macroTargetsOf (2), juce::StringArray ("comp#1.threshold_db")) << "the former third, now occurrence 1";
    EXPECT_EQ (laneTargets (*node), juce::StringArray ({ "comp#0.attack_ms", "comp#1.attack_ms" }));
    // The name comp#1.attack_ms existed before the removal too, so the value decides whose lane it
    // is: c's starts at 10 + 2 = 12, while b's started at 11.
    EXPECT_EQ (node->lanePoints ("comp#1.attack_ms").front().value, 12.0f) << "the third's lane";
    EXPECT_EQ (modulatorTargets (*node), juce::StringArray ({ "comp#0.ratio", "comp#1.ratio" }));

    // One undo must bring back the device together with its macro mapping, lane and modulator.
    edit().getUndoManager().undo();
    EXPECT_EQ (typesOn (0), juce::StringArray ({ "comp:a", "comp:b", "comp:c" }));
    EXPECT_EQ (macroTargetsOf (1), juce::StringArray ("comp#1.threshold_db"));
    EXPECT_EQ (laneTargets (*node), juce::StringArray ({ "comp#0.attack_ms", "comp#1.attack_ms", "comp#2.attack_ms" }));
    EXPECT_EQ (modulatorTargets (*node), juce::StringArray ({ "comp#0.ratio", "comp#1.ratio", "comp#2.ratio" }));
    // Here 11 is b's starting value, so the name has gone back to its former owner.
    EXPECT_EQ (node->lanePoints ("comp#1.attack_ms").front().value, 11.0f);
}

// A chain does not keep an empty node. Once the node has gone, the refusal speaks of a chain with
// no native devices and not of a missing index.
TEST_F (CoreRackDevices, TheLastDeviceTakesTheNodeWithIt)
{
    makeRack (1);
    runOk ("rack.device_add", R"({"rack":"R","device":"gate"})");
    ASSERT_NE (nodeOf (0), nullptr);
    runOk ("rack.device_remove", R"({"rack":"R","chain":0,"device_index":0})");
    EXPECT_EQ (nodeOf (0), nullptr);
    EXPECT_EQ (errorOf (run ("rack.device_remove", R"({"rack":"R","chain":0,"device_index":0})")), "that chain has no native devices");
}

// Puts two lanes, a modulator, a MIDI controller mapping and a macro mapping on one comp, then
// checks that each arrives at the new node and no longer belongs to the old one.
TEST_F (CoreRackDevices, MovingADeviceCarriesEverythingThatRidesOnIt)
{
    makeRack (2);
    runOk ("rack.device_add", R"({"rack":"R","device":"comp","chain":0})");
    runOk ("rack.device_add", R"({"rack":"R","device":"eq","chain":0})");
    auto* source = nodeOf (0);
    const auto pts = points (5);
    // The chain holds a single comp, so these targets use the bare type name without an occurrence
    // number.
    ASSERT_TRUE (source->writeAutomation ("comp.attack_ms", pts, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    ASSERT_TRUE (source->writeAutomation ("comp.release_ms", pts, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    ASSERT_TRUE (source->addModifier (juce::JSON::parse (R"({"target": "comp.ratio", "depth": 1})")));
    dawsession::mapMidiControllerId (edit(), *source->scalarParamFor ("comp.makeup_db"), 65536 + 7, 1);
    runOk ("rack.macro_map", R"({"rack":"R","macro":0,"chain":0,"target":"comp.threshold_db"})");
    // Keeps the rides' setup out of the undo step of the move, since the undo below expects to
    // find them on the source again.
    edit().getUndoManager().beginNewTransaction();

    EXPECT_EQ (errorOf (run ("rack.device_move", R"({"rack":"R","from_chain":0,"from_device":0,"to_chain":5})")), "no such chain");
    EXPECT_EQ (errorOf (run ("rack.device_move", R"({"rack":"R","from_chain":1,"from_device":0,"to_chain":0})")),
               "that chain has no native devices");
    EXPECT_EQ (errorOf (run ("rack.device_move", R"({"rack":"R","from_chain":0,"from_device":4,"to_chain":1})")),
               "no device 4 in that chain");

    auto reply = runOk ("rack.device_move", R"({"rack":"R","from_chain":0,"from_device":0,"to_chain":1})");
    EXPECT_EQ (undoName(), "move rack device");
    // Five is two lanes, one modulator, one controller mapping and one macro mapping.
    EXPECT_EQ ((int) reply["rides_moved"], 5);
    auto* target = nodeOf (1);
    ASSERT_NE (target, nullptr);
    EXPECT_EQ (typesOn (0), juce::StringArray ("eq"));
    EXPECT_EQ (typesOn (1), juce::StringArray ("comp"));
    EXPECT_EQ (laneTargets (*target), juce::StringArray ({ "comp.attack_ms", "comp.release_ms" }));
    EXPECT_TRUE (laneTargets (*source).isEmpty());
    EXPECT_EQ (modulatorTargets (*target), juce::StringArray ("comp.ratio"));
    EXPECT_TRUE (modulatorTargets (*source).isEmpty());
    auto& mappings = edit().getParameterControlMappings();
    // Still one mapping, so it was carried over and not copied. The two assertions guard the reads
    // of mapping 0 and its parameter below them.
    ASSERT_EQ (mappings.getNumMappings(), 1);
    ASSERT_NE (mappings.getMapping (0).parameter, nullptr);
    EXPECT_EQ (mappings.getMapping (0).parameter->getPlugin(), target);
    EXPECT_EQ (mappings.getMapping (0).parameter->paramID, "comp.makeup_db");
    EXPECT_EQ (macroTargetsOf (0), juce::StringArray ("comp.threshold_db"));
    // The target text is the same on either chain, so it cannot show where the macro now points.
    // The index into the rack's plug-in list tells the two nodes apart.
    EXPECT_EQ (dawrack::macroTargets (*rack, 0)[0].pluginIndex, rack->getPlugins().indexOf (target));

    // One undo restores both chains and every ride.
    edit().getUndoManager().undo();
    EXPECT_EQ (typesOn (0), juce::StringArray ({ "comp", "eq" }));
    EXPECT_EQ (laneTargets (*source), juce::StringArray ({ "comp.attack_ms", "comp.release_ms" }));
    EXPECT_EQ (modulatorTargets (*source), juce::StringArray ("comp.ratio"));
    EXPECT_EQ (dawrack::macroTargets (*rack, 0)[0].pluginIndex, rack->getPlugins().indexOf (source));
    // Puts the moved state back, because the remaining steps start with the eq on chain 0 and the
    // comp on chain 1.
    edit().getUndoManager().redo();

    // Within one chain, to_index 0 makes it first and -1 last; a bare device carries nothing.
    runOk ("rack.device_add", R"({"rack":"R","device":"gate","chain":1})");
    EXPECT_EQ ((int) runOk ("rack.device_move", R"({"rack":"R","from_chain":1,"from_device":1,"to_chain":1,"to_index":0})")["rides_moved"], 0);
    EXPECT_EQ (typesOn (1), juce::StringArray ({ "gate", "comp" }));
    runOk ("rack.device_move", R"({"rack":"R","from_chain":1,"from_device":0,"to_chain":1,"to_index":-1})");
    EXPECT_EQ (typesOn (1), juce::StringArray ({ "comp", "gate" }));
    // The comp changed places twice within the chain, but it is still the only one of its type, so
    // its lane names stay the same.
    EXPECT_EQ (laneTargets (*target), juce::StringArray ({ "comp.attack_ms", "comp.release_ms" }));

    // Moving the only device out of a chain takes its node out.
    runOk ("rack.device_move", R"({"rack":"R","from_chain":0,"from_device":0,"to_chain":1})");
    EXPECT_EQ (nodeOf (0), nullptr);
    EXPECT_EQ (typesOn (1), juce::StringArray ({ "comp", "gate", "eq" }));
}

// Looks at the stored lane text as well as the lanes read from it: after a move it must equal a
// fresh serialisation, and after an undo the exact text from before.
TEST_F (CoreRackDevices, AMoveStoresTheLanesAsWrittenAfreshAndUndoGivesTheLineBack)
{
    makeRack (2);
    for (int i = 0; i < 3; ++i)
        runOk ("rack.device_add", R"({"rack":"R","device":"comp","chain":0})");
    auto* source = nodeOf (0);
    // The lanes start at -30.25, -29.25 and -28.25. Quarters are exact in binary floating point,
    // so the float values can be compared for equality below.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (source->writeAutomation ("comp#" + juce::String (i) + ".threshold_db", points (-30.25 + i),
                                              te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    edit().getUndoManager().beginNewTransaction();
    // Reads the raw property from the node's state, so a difference in the text is seen even where
    // the lanes would parse the same.
    const auto stored = [] (te::DeviceChainPlugin& node) { return node.state[te::DeviceChainPlugin::autoProp()].toString(); };
    const auto line = stored (*source);

    runOk ("rack.device_move", R"({"rack":"R","from_chain":0,"from_device":0,"to_chain":1})");
    auto* target = nodeOf (1);
    ASSERT_NE (target, nullptr);
    EXPECT_EQ (laneTargets (*source), juce::StringArray ({ "comp#0.threshold_db", "comp#1.threshold_db" }));
    // The target has a single comp, yet the lane keeps its #0: a name that had an occurrence
    // number still has one after the move.
    EXPECT_EQ (laneTargets (*target), juce::StringArray ("comp#0.threshold_db"));
    // The first comp left, so the former second lane is now #0 with -29.25 and the former third is
    // #1 with -28.25.
    EXPECT_EQ (source->lanePoints ("comp#0.threshold_db").front().value, -29.25f);
    EXPECT_EQ (source->lanePoints ("comp#1.threshold_db").front().value, -28.25f);
    EXPECT_EQ (target->lanePoints ("comp#0.threshold_db").front().value, -30.25f);

    // Both nodes are checked, because the move rewrites the lanes on the side it takes from and on
    // the side it adds to.
    for (auto* node : { source, target })
        EXPECT_EQ (stored (*node), chainjson::oneLine (node->serializeLanesUncapped()));

    edit().getUndoManager().undo();
    EXPECT_EQ (stored (*source), line);
    EXPECT_EQ (laneTargets (*source), juce::StringArray ({ "comp#0.threshold_db", "comp#1.threshold_db", "comp#2.threshold_db" }));
}

// Calls the ride functions directly, without the rack commands, to pin how each one renames its
// targets.
TEST_F (CoreRackDevices, TheRidesToolkitReKeysByOccurrence)
{
    makeRack (1);
    for (int i = 0; i < 3; ++i)
        runOk ("rack.device_add", R"({"rack":"R","device":"comp"})");
    auto* node = nodeOf (0);
    // ASSERT_TRUE can stand in this lambda because it returns nothing; a failure leaves the lambda
    // and not the test.
    const auto lane = [&] (const juce::String& target)
    {
        ASSERT_TRUE (node->writeAutomation (target, points (1), te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    };

    // Collected at one occurrence, applied at another; a bare target gains its mark.
    lane ("comp#1.threshold_db");
    auto rides = dawsession::collectNativeRides (*node, "comp", 1);
    // Collecting does not take the rides off the node; clearing is a separate step. Without it the
    // lane would remain at comp#1 beside the new one at comp#0.
    dawsession::clearNativeRides (*node, rides);
    EXPECT_EQ (dawsession::applyNativeRides (*node, rides, 0), 1);
    EXPECT_EQ (laneTargets (*node), juce::StringArray ("comp#0.threshold_db"));
    // Empties the lanes, so the next list shows the result of the next step alone.
    node->clearAutomation ({});
    lane ("comp.threshold_db");
    // A bare name counts as occurrence 0. Applied at occurrence 2, it comes back as
    // comp#2.threshold_db.
    rides = dawsession::collectNativeRides (*node, "comp", 0);
    dawsession::clearNativeRides (*node, rides);
    dawsession::applyNativeRides (*node, rides, 2);
    EXPECT_EQ (laneTargets (*node), juce::StringArray ("comp#2.threshold_db"));
    node->clearAutomation ({});

    // Removing occurrence 1 of three: 1's go, 2's move to 1.
    lane ("comp#0.ratio");
    lane ("comp#1.ratio");
    lane ("comp#2.ratio");
    lane ("comp#2.attack_ms");
    // comp#0.ratio lies below the removed occurrence and stays. The old comp#1.ratio goes, and the
    // ratio and attack_ms lanes of comp#2 take over its number.
    EXPECT_EQ (dawsession::rekeyNativeRidesAfterRemoval (*node, "comp", 1), 3);
    EXPECT_EQ (laneTargets (*node), juce::StringArray ({ "comp#0.ratio", "comp#1.attack_ms", "comp#1.ratio" }));

    // Inserting one at 0 of two: 1 moves to 2, then 0 to 1.
    EXPECT_EQ (dawsession::shiftNativeRidesForInsert (*node, "comp", 0, 1), 3);
    // The higher number has to move first, since both occurrences have a ratio lane: renaming
    // comp#0.ratio to comp#1.ratio earlier would meet the lane already there.
    EXPECT_EQ (laneTargets (*node), juce::StringArray ({ "comp#1.ratio", "comp#2.attack_ms", "comp#2.ratio" }));

    // A macro row lifted at occurrence 3 and put back with base -1 lands on 2.
    for (int i = 0; i < 2; ++i)
        runOk ("rack.device_add", R"({"rack":"R","device":"comp"})");
    // With the two just added there are five comps, so occurrence 3 exists. The range of 0.2 to
    // 0.7 is set so that its survival can be checked at the end.
    runOk ("rack.macro_map", R"({"rack":"R","macro":4,"chain":0,"target":"comp#3.ratio","min":0.2,"max":0.7})");
    auto rows = dawsession::takeNativeMacroRows (*rack, *node, "comp", 3);
    ASSERT_EQ (rows.size(), 1u);
    // The rows are keyed by the occurrence they were taken from, hence entry 3 in a collection of
    // one.
    ASSERT_EQ (rows[3].size(), 1u);
    EXPECT_EQ (rows[3][0].macro, 4);
    EXPECT_TRUE (macroTargetsOf (4).isEmpty());
    // The base is added to that key, so 3 + -1 gives comp#2. The return value counts the rows put
    // back.
    EXPECT_EQ (dawsession::putNativeMacroRows (*rack, *node, "comp", rows, -1), 1);
    EXPECT_EQ (macroTargetsOf (4), juce::StringArray ("comp#2.ratio"));
    // The range goes through text and float, so it is compared with a small tolerance.
    EXPECT_NEAR (dawrack::macroTargets (*rack, 4)[0].lo, 0.2f, 1.0e-6f);
    EXPECT_NEAR (dawrack::macroTargets (*rack, 4)[0].hi, 0.7f, 1.0e-6f);
}

// Checks that renaming also reaches high occurrence numbers, using a chain of 70 comps and a lane
// on the last.
TEST_F (CoreRackDevices, RidesOfOccurrencesPast63FollowTheirDevices)
{
    makeRack (1);
    runOk ("rack.device_add", R"({"rack":"R","device":"comp"})");
    auto* node = nodeOf (0);
    // The other 69 devices are added to a copy of the description and set in one go, instead of
    // one command each. The loop starts at 1 because the first comp is already there, which gives
    // occurrences 0 to 69.
    auto description = node->getChainVar().clone();
    for (int i = 1; i < 70; ++i)
        description["entries"].getArray()->add (defaultDeviceEntry ("comp"));
    node->setChain (description);
    ASSERT_TRUE (node->writeAutomation ("comp#69.threshold_db", points (-30), te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));

    runOk ("rack.device_remove", R"({"rack":"R","chain":0,"device_index":0})");
    // Removing the first comp moves the others down by one, so the lane on 69 has to end up on 68.
    EXPECT_EQ (laneTargets (*node), juce::StringArray ("comp#68.threshold_db"));
}
