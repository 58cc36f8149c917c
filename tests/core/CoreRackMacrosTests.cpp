// Rack macros mapped onto the knobs inside a rack on a headless session: a hosted plug-in's
// parameter and a built-in device's knob on a chain's device-chain plug-in (heard in the
// rendered sound as the macro moves), taking mappings off, the target texts that name a
// rack's macro, arming a macro to be mapped by touch on the focused channel, and the timer's
// look that maps it onto the control touched next or gives up after 600 s.
#include "tests/core/CoreRackSupport.h"

#include "daw/core/MacroArm.h"
#include "daw/core/RackOps.h"
#include "daw/devices/RackGrouping.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace core_rack_macros_tests
{
    using namespace core_rack_support;

    /** QTestGain's "Gain" at a normalised position heard as a gain factor (-60..12 dB). */
    float gainAt (float position)
    {
        return juce::Decibels::decibelsToGain (-60.0f + 72.0f * position);
    }
}

using namespace core_rack_support;
using namespace core_rack_macros_tests;

TEST_F (CoreRackCommands, AMappedMacroStartsWhereTheKnobStoodAndMovesItInTheSound)
{
    dcOnBass();
    runOk ("rack.create", R"({"track":"Bass","name":"M","plugins":["QTestGain"]})");
    auto* rack = rackNamed ("M");
    auto* gain = dawrack::deriveChains (*rack)[0].plugins[0];
    const int index = paramIndexNamed (*gain, "Gain");
    ASSERT_GE (index, 0);
    auto* knob = gain->getAutomatableParameters()[index];
    knob->setParameter (0.4f, juce::sendNotificationSync);
    EXPECT_NEAR (heard(), gainAt (0.4f), 1.0e-3f);

    const auto args = "{\"rack\":\"M\",\"macro\":0,\"chain\":0,\"slot\":0,\"param\":" + juce::String (index) + ",\"min\":0.2,\"max\":0.6}";
    runOk ("rack.macro_map", args);
    EXPECT_EQ (undoName(), "map rack macro");
    auto* macro = dawrack::macroAt (*rack, 0);
    EXPECT_NEAR (macro->getCurrentValue(), 0.5f, 1.0e-6f) << "the macro starts where the knob stood";
    EXPECT_NEAR (knob->getCurrentBaseValue(), 0.0f, 1.0e-6f) << "the knob's own value at its minimum";
    EXPECT_NEAR (knob->getCurrentValue(), 0.4f, 1.0e-5f);
    EXPECT_NEAR (heard(), gainAt (0.4f), 1.0e-3f) << "nothing jumps when the mapping starts";

    runOk ("rack.macro_set", R"({"rack":"M","macro":0,"value":1})");
    EXPECT_NEAR (heard(), gainAt (0.6f), 2.0e-3f) << "the macro at 1 puts the knob at max";
    runOk ("rack.macro_set", R"({"rack":"M","macro":0,"value":0})");
    EXPECT_NEAR (heard(), gainAt (0.2f), 1.0e-3f) << "the macro at 0 puts the knob at min";

    // Mapping the same macro again onto the knob replaces its assignment.
    runOk ("rack.macro_map", args);
    EXPECT_EQ (dawrack::macroTargets (*rack, 0).size(), 1u);

    // One undo restores the edit as it was before that mapping.
    edit().getUndoManager().undo();
    EXPECT_EQ (dawrack::macroTargets (*rack, 0).size(), 1u);
    EXPECT_NEAR (heard(), gainAt (0.2f), 1.0e-3f);
}

TEST_F (CoreRackCommands, WhereAMappingSeatsTheMacro)
{
    runOk ("rack.create", R"({"track":"Bass","name":"M","plugins":["QTestGain","QTestGain"]})");
    auto* rack = rackNamed ("M");
    const auto chains = dawrack::deriveChains (*rack);
    auto* first = chains[0].plugins[0];
    auto* second = chains[1].plugins[0];
    const int index = paramIndexNamed (*first, "Gain");
    first->getAutomatableParameters()[index]->setParameter (0.4f, juce::sendNotificationSync);
    second->getAutomatableParameters()[index]->setParameter (0.9f, juce::sendNotificationSync);
    auto* macro = dawrack::macroAt (*rack, 0);

    struct Row { int chain; float lo, hi; float macroBefore, macroAfter; float heardLo, heardHi; const char* why; };
    const Row rows[] = {
        { 0, 0.7f, 0.3f, 0.25f, 0.25f, 0.7f, 0.3f, "a falling mapping leaves the macro where it was" },
        { 1, 0.2f, 0.6f, 0.25f, 0.25f, 0.2f, 0.6f, "a second knob on the same macro does not move it" },
    };

    macro->setParameter (0.25f, juce::sendNotificationSync);
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.why);
        EXPECT_NEAR (macro->getCurrentValue(), row.macroBefore, 1.0e-6f);
        ASSERT_TRUE (dawrack::mapMacro (*rack, 0, *(row.chain == 0 ? first : second), index, row.lo, row.hi));
        EXPECT_NEAR (macro->getCurrentValue(), row.macroAfter, 1.0e-5f);
        const auto targets = dawrack::macroTargets (*rack, 0);
        ASSERT_EQ ((int) targets.size(), row.chain + 1);
        EXPECT_NEAR (targets.back().lo, row.heardLo, 1.0e-6f);
        EXPECT_NEAR (targets.back().hi, row.heardHi, 1.0e-6f);
    }

    // A span of nothing leaves a fresh macro where it was.
    auto* other = dawrack::macroAt (*rack, 1);
    other->setParameter (0.3f, juce::sendNotificationSync);
    ASSERT_TRUE (dawrack::mapMacro (*rack, 1, *first, paramIndexNamed (*first, "Key mix"), 0.5f, 0.5f));
    EXPECT_NEAR (other->getCurrentValue(), 0.3f, 1.0e-6f);

    EXPECT_FALSE (dawrack::mapMacro (*rack, 0, *first, 999, 0.0f, 1.0f));
    EXPECT_FALSE (dawrack::mapMacro (*rack, 42, *first, index, 0.0f, 1.0f));
}

TEST_F (CoreRackCommands, UnmappingLeavesTheKnobWhereItSoundedAndUndoTakesItBack)
{
    runOk ("rack.create", R"({"track":"Bass","name":"M","plugins":["QTestGain"]})");
    auto* rack = rackNamed ("M");
    auto* gain = dawrack::deriveChains (*rack)[0].plugins[0];
    const int index = paramIndexNamed (*gain, "Gain");
    auto* knob = gain->getAutomatableParameters()[index];
    knob->setParameter (0.4f, juce::sendNotificationSync);
    const auto args = "{\"rack\":\"M\",\"macro\":0,\"chain\":0,\"slot\":0,\"param\":" + juce::String (index) + "}";
    runOk ("rack.macro_map", args);
    runOk ("rack.macro_set", R"({"rack":"M","macro":0,"value":0.7})");

    runOk ("rack.macro_unmap", args);
    EXPECT_EQ (undoName(), "unmap rack macro");
    EXPECT_TRUE (dawrack::macroTargets (*rack, 0).empty());
    EXPECT_NEAR (knob->getCurrentBaseValue(), 0.7f, 1.0e-5f) << "where the macro held it";
    EXPECT_NEAR (knob->getCurrentValue(), 0.7f, 1.0e-5f);
    EXPECT_EQ (errorOf (run ("rack.macro_unmap", args)), "that macro isn't mapped to that param");

    edit().getUndoManager().undo();
    EXPECT_NEAR (knob->getCurrentBaseValue(), 0.0f, 1.0e-6f) << "back at its minimum, driven again";
    EXPECT_EQ (dawrack::macroTargets (*rack, 0).size(), 1u);
}

TEST_F (CoreRackCommands, MacroMapRefusals)
{
    runOk ("rack.create", R"({"track":"Bass","name":"M","plugins":["QTestGain"]})");
    runOk ("rack.chain_add", R"({"rack":"M"})");
    auto* rack = rackNamed ("M");
    auto* node = dawrack::ensureChainNativeNode (*rack, 1, 0);
    ASSERT_NE (node, nullptr);
    const auto dash = juce::String::fromUTF8 ("\xe2\x80\x94");
    const auto before = rack->state.toXmlString();

    struct Row { const char* key; const char* args; juce::String error; };
    const Row rows[] = {
        { "rack.macro_map", R"({"rack":"M","macro":9,"chain":0,"slot":0,"param":0})", "no macro 9 (0..7)" },
        { "rack.macro_map", R"({"rack":"M","chain":0,"slot":0,"param":0})", "no macro -1 (0..7)" },
        { "rack.macro_map", R"({"rack":"M","macro":0,"min":1.5})", "rack.macro_map: min 1.5 is outside 0..1" },
        { "rack.macro_map", R"({"rack":"M","macro":0,"max":-0.5})", "rack.macro_map: max -0.5 is outside 0..1" },
        { "rack.macro_map", R"({"rack":"M","macro":0,"chain":0,"slot":3,"param":0})", "no device at that chain/slot" },
        { "rack.macro_map", R"({"rack":"M","macro":0,"chain":0,"slot":0,"param":99})",
          "could not map macro 0 (param index? a plug-in's are its params[].index)" },
        { "rack.macro_map", R"({"rack":"M","macro":0,"chain":1,"slot":0,"param":0})",
          "that slot holds our own devices " + dash + " map one of their knobs by target: { rack, macro, chain, target: "
          "\"comp.threshold_db\" } (the device rows' own spelling, as device.set takes it)" },
        { "rack.macro_map", R"({"rack":"M","macro":0,"target":"instrument.cutoff"})",
          "a rack macro drives the devices inside its rack, and the track's instrument is not in one - automate the knob "
          "(automation.write {track, param: \"instrument.cutoff\"}) or learn a controller onto it (midi_learn.map {track, "
          "param: \"instrument.cutoff\"})" },
        { "rack.macro_map", R"({"rack":"Nope","macro":0})", "no rack (pass rack: <name> or track: <name>)" },
        { "rack.macro_unmap", R"({"rack":"M","macro":0,"chain":0,"slot":5})", "no device at that chain/slot" },
        { "rack.macro_unmap", R"({"rack":"M","macro":0,"chain":4,"target":"comp.ratio"})", "no chain 4 in M" },
    };

    for (auto& row : rows)
        EXPECT_EQ (errorOf (run (row.key, row.args)), row.error) << row.key << " " << row.args;

    EXPECT_EQ (rack->state.toXmlString(), before) << "a refusal changes nothing";
}

TEST_F (CoreRackCommands, MacrosMapOntoBuiltInDeviceKnobsByTarget)
{
    runOk ("rack.create", R"({"track":"Bass","name":"Dyn"})");
    runOk ("rack.chain_add", R"({"rack":"Dyn"})");
    auto* rack = rackNamed ("Dyn");
    auto* node = dawrack::ensureChainNativeNode (*rack, 0, 0);
    ASSERT_NE (node, nullptr);
    node->setChain (juce::JSON::parse (R"({"entries": [{"type": "comp", "threshold_db": -20, "ratio": 4}]})"));
    node->commitChainUndoable();
    edit().getUndoManager().clearUndoHistory();
    const auto dash = juce::String::fromUTF8 ("\xe2\x80\x94");

    struct Row { const char* args; juce::String error; };
    const Row rows[] = {
        { R"({"rack":"Dyn","macro":0,"chain":0,"target":"comp#1.ratio"})",
          "chain 0 has no comp#1 (comp#1.ratio) " + dash + " its devices are racks[].chains[].devices[]" },
        { R"({"rack":"Dyn","macro":0,"chain":0,"target":"comp.nonsense"})", "not a mappable device param: comp.nonsense" },
        { R"({"rack":"Dyn","macro":0,"chain":1,"target":"comp.ratio"})",
          "chain 1 has none of our own devices " + dash + " a plug-in's parameter maps by { slot, param } (its params[].index)" },
        { R"({"rack":"Dyn","macro":0,"chain":2,"target":"comp.ratio"})", "no chain 2 in Dyn" },
        { R"({"rack":"Dyn","macro":0,"target":"comp.ratio"})", "no chain -1 in Dyn" },
    };

    for (auto& row : rows)
        EXPECT_EQ (errorOf (run ("rack.macro_map", row.args)), row.error) << row.args;

    auto reply = runOk ("rack.macro_map", R"({"rack":"Dyn","macro":0,"chain":0,"target":"comp.threshold_db"})");
    EXPECT_EQ (reply["target"].toString(), "comp.threshold_db");
    EXPECT_EQ (reply["node"].toString(), "rack:Dyn#" + node->itemID.toString());
    EXPECT_EQ (undoName(), "map rack macro");
    const auto targets = dawrack::macroTargets (*rack, 0);
    ASSERT_EQ (targets.size(), 1u);
    EXPECT_EQ (targets[0].paramId, "comp.threshold_db");

    auto knob = node->scalarParamFor ("comp.threshold_db");
    ASSERT_NE (knob, nullptr);
    EXPECT_NEAR (knob->getCurrentBaseValue(), knob->valueRange.start, 1.0e-5f);
    const float held = knob->valueRange.convertTo0to1 (-20.0f);
    EXPECT_NEAR (dawrack::macroAt (*rack, 0)->getCurrentValue(), held, 1.0e-4f) << "the macro starts where the knob stood";
    EXPECT_NEAR (knob->getCurrentValue(), -20.0f, 1.0e-3f);

    EXPECT_EQ (errorOf (run ("rack.macro_unmap", R"({"rack":"Dyn","macro":1,"chain":0,"target":"comp.threshold_db"})")),
               "that macro isn't mapped to comp.threshold_db on chain 0");
    EXPECT_EQ (errorOf (run ("rack.macro_unmap", R"({"rack":"Dyn","macro":0,"chain":1,"target":"comp.threshold_db"})")),
               "that macro isn't mapped to comp.threshold_db on chain 1");
    runOk ("rack.macro_unmap", R"({"rack":"Dyn","macro":0,"chain":0,"target":"comp.threshold_db"})");
    EXPECT_EQ (undoName(), "unmap rack macro");
    EXPECT_TRUE (dawrack::macroTargets (*rack, 0).empty());
}

TEST_F (CoreRackCommands, AMacroOnABuiltInDeviceKnobIsHeard)
{
    dcOnBass();
    runOk ("rack.create", R"({"track":"Bass","name":"Dyn"})");
    runOk ("rack.device_add", R"({"rack":"Dyn","device":"gain"})");
    auto* node = dawrack::chainNativeNode (dawrack::deriveChains (*rackNamed ("Dyn"))[0]);
    ASSERT_NE (node, nullptr);
    auto knob = node->scalarParamFor ("gain.gain_db");
    ASSERT_NE (knob, nullptr);
    EXPECT_NEAR (heard(), 1.0f, 2.0e-3f);

    runOk ("rack.macro_map", R"({"rack":"Dyn","macro":0,"chain":0,"target":"gain.gain_db"})");
    for (float position : { 0.9f, 0.6f })
    {
        runOk ("rack.macro_set", "{\"rack\":\"Dyn\",\"macro\":0,\"value\":" + juce::String (position) + "}");
        const float db = knob->valueRange.convertFrom0to1 (position);
        EXPECT_NEAR (heard(), juce::Decibels::decibelsToGain (db), 2.0e-2f * juce::Decibels::decibelsToGain (db)) << db << " dB";
    }
}

TEST_F (CoreRackCommands, MovingAMacroCommitsTheBuiltInKnobsItDrivesToTheirChain)
{
    runOk ("rack.create", R"({"track":"Bass","name":"Dyn"})");
    runOk ("rack.device_add", R"({"rack":"Dyn","device":"utility"})");
    // utility.gain_db spans -24..24 dB: 0.25..0.75 of it is -12..+12 dB.
    runOk ("rack.macro_map", R"({"rack":"Dyn","macro":0,"chain":0,"target":"utility.gain_db","min":0.25,"max":0.75})");
    EXPECT_NEAR (dawrack::macroAt (*rackNamed ("Dyn"), 0)->getCurrentValue(), 0.5f, 1.0e-4f) << "where 0 dB stood";
    auto* node = dawrack::chainNativeNode (dawrack::deriveChains (*rackNamed ("Dyn"))[0]);
    ASSERT_NE (node, nullptr);

    // The chain the device plays from holds the value the macro puts the knob at.
    for (auto [value, db] : { std::pair { 1.0, 12.0 }, std::pair { 0.0, -12.0 }, std::pair { 0.5, 0.0 } })
    {
        runOk ("rack.macro_set", "{\"rack\":\"Dyn\",\"macro\":0,\"value\":" + juce::String (value) + "}");
        EXPECT_NEAR ((double) node->getChainVar()["entries"][0]["gain_db"], db, 1.0e-3) << value;
    }
}

TEST_F (CoreRackCommands, MacroTargetTextsNameAMacroOfARack)
{
    runOk ("rack.create", R"({"track":"Bass","name":"Drums"})");
    auto* rack = rackNamed ("Drums");

    struct Row { const char* text; int macro; };
    const Row rows[] = {
        { "macro:Drums#3", 3 }, { "macro:Drums#0", 0 }, { "macro:Drums", 0 }, { "macro:Drums#x", 0 },
        { "macro:Drums#8", -1 }, { "macro:Drums#-1", -1 }, { "Drums#3", -1 }, { "Macro:Drums#3", -1 },
        { "macro:Nope#3", -1 }, { "macro:#3", -1 },
    };

    for (auto& row : rows)
        EXPECT_EQ (dawcore::rackops::macroFromTarget (edit(), row.text), row.macro < 0 ? nullptr : dawrack::macroAt (*rack, row.macro)) << row.text;
}

TEST_F (CoreRackCommands, ArmingMapByTouchOnTheShownChannel)
{
    runOk ("plugin.add", R"({"track":"Bass","name":"QTestGain"})");
    runOk ("rack.create", R"({"track":"Bass","name":"Arm"})");
    const int rackSlot = rackIndexOn (*bass);
    const int gainSlot = rackSlot == 0 ? 1 : 0;
    session->selection().focused = "Bass";
    auto& learn = engine->getMidiLearnState();
    ASSERT_FALSE (learn.isActive());

    EXPECT_EQ (dawcore::rackops::rackAt (*session, session->selection().focused, rackSlot), rackNamed ("Arm"));
    EXPECT_EQ (dawcore::rackops::rackAt (*session, session->selection().focused, gainSlot), nullptr);
    EXPECT_EQ (dawcore::rackops::rackAt (*session, session->selection().focused, 99), nullptr);

    dawcore::macroarm::arm (*session, gainSlot, 2, 5.0);
    EXPECT_EQ (status(), "No rack there to map");
    EXPECT_FALSE (learn.isActive()) << "MIDI learn stays as it was";
    EXPECT_EQ (session->macroArm().macro, -1);
    EXPECT_EQ (dawcore::macroarm::armedRack (*session), nullptr);

    dawcore::macroarm::arm (*session, rackSlot, 2, 5.0);
    EXPECT_EQ (status(), "Touch a control in the plug-in's editor to map it");
    EXPECT_TRUE (learn.isActive());
    EXPECT_EQ (session->macroArm().macro, 2);
    EXPECT_EQ (session->macroArm().slot, rackSlot);
    EXPECT_NEAR (session->macroArm().deadline, 5.0 + 600.0, 1.0e-9);
    EXPECT_EQ (dawcore::macroarm::armedRack (*session), rackNamed ("Arm"));

    dawcore::macroarm::arm (*session, rackSlot, -1, 5.0);
    EXPECT_EQ (status(), "Macro mapping cancelled");
    EXPECT_FALSE (learn.isActive());
    EXPECT_EQ (session->macroArm().macro, -1);
    EXPECT_EQ (session->macroArm().slot, -1);
    EXPECT_EQ (session->macroArm().deadline, 0.0);
}

TEST_F (CoreRackCommands, AnArmedMacroMappingTakesOnlyAControlOfItsRackAndGivesUpAfter600s)
{
    auto rack = edit().getRackList().addNewRackType();
    rack->setName ("Keys");
    auto inside = edit().getPluginCache().createNewPlugin (juce::Identifier (te::VolumeAndPanPlugin::xmlTypeName), {});
    ASSERT_TRUE (rack->addPlugin (inside, { 0.5f, 0.5f }, false));
    auto placed = dawsession::placeRackInstance (*bass, *rack, 0);
    ASSERT_NE (placed, nullptr);
    const int slot = bass->pluginList.indexOf (placed.get());
    session->selection().focused = "Bass";
    const double start = 1000.0;

    dawcore::macroarm::arm (*session, slot, 0, start);
    ASSERT_EQ (session->macroArm().macro, 0);

    dawcore::macroarm::poll (*session, start + 1.0);
    EXPECT_EQ (session->macroArm().macro, 0) << "nothing touched yet";

    // A control outside the rack is refused; the mapping stays armed.
    auto& outside = *bass->getVolumePlugin()->volParam;
    outside.setParameter (outside.getCurrentValue(), juce::sendNotification);
    dawcore::macroarm::poll (*session, start + 2.0);
    EXPECT_EQ (status(), juce::String::fromUTF8 ("That control isn't in this rack \xe2\x80\x94 touch one of its plug-ins"));
    EXPECT_EQ (session->macroArm().macro, 0);

    // 600 s later it gives up.
    dawcore::macroarm::poll (*session, start + 600.0 + 0.001);
    EXPECT_EQ (status(), "Macro mapping cancelled (nothing touched)");
    EXPECT_EQ (session->macroArm().macro, -1);
    EXPECT_FALSE (engine->getMidiLearnState().isActive());

    // A control inside the rack ends the mapping with the map command's answer, naming the control.
    dawcore::macroarm::arm (*session, slot, 1, start + 700.0);
    auto* param = inside->getAutomatableParameter (0).get();
    ASSERT_NE (param, nullptr);
    param->setParameter (param->getCurrentValue(), juce::sendNotification);
    dawcore::macroarm::poll (*session, start + 701.0);
    EXPECT_EQ (session->macroArm().macro, -1);
    EXPECT_EQ (status(), juce::String::fromUTF8 ("Macro 2 \xe2\x86\x92 ") + param->getParameterName());
    EXPECT_EQ (dawrack::macroTargets (*rack, 1).size(), 1u) << "the macro drives the touched control";
}
