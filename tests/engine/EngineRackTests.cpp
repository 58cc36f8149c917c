/*
 * Exercises racks at the level of the edit's model, without rendering any sound: wiring, run
 * order, macro mappings, saving, undo, copying and moving plug-ins. Each test starts from the
 * fixture's empty rack list, adds racks and plug-ins, then compares what the live objects report
 * with the value tree behind them or with figures worked out by hand. A default EditItemID in a
 * wire stands for the rack itself, as its input on the source side and its output on the
 * destination side. Pin 0 carries MIDI, pins 1 and 2 the stereo pair.
 */
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/racks/RackIdentifiers.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/LowPassPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/engine/EngineRackFixture.h"
#include "tests/engine/UndoSteps.h"

#include <cmath>
#include <functional>

namespace te = tracktion::engine;

namespace rack_tests
{
    // The plug-in comes from the edit's cache with an empty description and belongs to no track or
    // rack until a test places it.
    inline te::Plugin::Ptr newPlugin (te::Edit& edit, const char* type)
    {
        return edit.getPluginCache().createNewPlugin (juce::Identifier (type), {});
    }

    /** Wires input → a → b → output on the three pins (MIDI, left, right). */
    inline void wireSerial (te::RackType& rack, te::EditItemID a, te::EditItemID b)
    {
        // Three wires on each of three pins make nine, the count that the round-trip and copy
        // tests expect.
        for (int pin = 0; pin < te::RackType::numRackPins; ++pin)
        {
            EXPECT_TRUE (rack.addConnection ({}, pin, a, pin));
            EXPECT_TRUE (rack.addConnection (a, pin, b, pin));
            EXPECT_TRUE (rack.addConnection (b, pin, {}, pin));
        }
    }

    // Lists the types in the graph's node order, which is the order the plug-ins run in, so a
    // joined string checks content and order together.
    inline juce::StringArray nodeTypes (const te::RackWiredGraph& g)
    {
        juce::StringArray s;
        for (auto& n : g.nodes)
            s.add (n.plugin->getPluginType());
        return s;
    }

    /** The live objects agree with the tree: one rack type per "RACK", one plug-in per
        "PLUGININSTANCE", one macro per "MACROPARAMETER". */
    inline void expectObjectsMatchTree (te::Edit& edit)
    {
        // An edit without this child gives an invalid tree with no children, so an empty rack list
        // matches it. The ASSERT below leaves just this helper when it fails; the calling test
        // carries on.
        auto racks = edit.state.getChildWithName (te::IDs::RACKS);
        ASSERT_EQ (edit.getRackList().size(), racks.getNumChildren());
        for (int i = 0; i < racks.getNumChildren(); ++i)
        {
            auto type = edit.getRackList().getRackType (i);
            auto tree = racks.getChild (i);
            // Comparing ValueTrees with == asks whether both refer to the same node, not whether
            // their contents are alike. A rack object left holding a stale but identical copy
            // after an undo would fail here.
            EXPECT_EQ (type->state, tree);
            int places = 0;
            // A rack's tree also holds wires, macros and foreign children, so the plug-in places
            // have to be counted by type.
            for (auto c : tree)
                places += c.hasType (te::IDs::PLUGININSTANCE) ? 1 : 0;
            EXPECT_EQ (type->getPlugins().size(), places);
            EXPECT_EQ (type->getNumMacroParameters(), tree.getChildWithName (te::IDs::MACROPARAMETERS).getNumChildren());
        }
    }
}

// Builds a rack with every kind of content, saves it, destroys the edit and loads the file into a
// second one. The loaded tree is compared as a whole first, then the objects built from it one by
// one, since a correct tree does not prove that the objects were linked up again.
TEST_F (EngineRack, WiringMacrosAndForeignChildrenRoundTripThroughTheEditFile)
{
    auto& list = edit->getRackList();
    auto rack = list.addNewRackType();
    ASSERT_NE (rack, nullptr);
    rack->setName ("Bass");
    // The workstation marks its drum racks on the rack's tree; the engine keeps the mark.
    rack->state.setProperty ("qorDrumRack", true, nullptr);
    // A child type that belongs to the application, not to the rack model. It has to survive the
    // file untouched, just like the property above.
    juce::ValueTree chains ("QORCHAINS");
    chains.appendChild (juce::ValueTree ("CHAIN").setProperty ("name", "Low", nullptr), nullptr);
    rack->state.appendChild (chains, nullptr);

    auto filter = rack_tests::newPlugin (*edit, te::LowPassPlugin::xmlTypeName);
    auto tail = rack_tests::newPlugin (*edit, te::VolumeAndPanPlugin::xmlTypeName);
    ASSERT_TRUE (rack->addPlugin (filter, { 0.15f, 0.5f }, false));
    ASSERT_TRUE (rack->addPlugin (tail, { 0.85f, 0.5f }, false));
    rack_tests::wireSerial (*rack, filter->itemID, tail->itemID);
    EXPECT_TRUE (rack->getConnections().size() == 9) << "added without auto-connection: only the nine wires made here";

    auto macro = rack->createMacroParameter();
    ASSERT_NE (macro, nullptr);
    macro->macroName = "Cutoff";
    auto* lp = dynamic_cast<te::LowPassPlugin*> (filter.get());
    // With the knob's own value at the minimum, the 0.75 read after loading has to come from the
    // macro.
    lp->frequencyParam->setParameter (te::LowPassPlugin::minFrequency, juce::sendNotificationSync);
    // The arguments are amount, offset and curve: the macro moves the knob from 0.25 to 0.25 + 0.5
    // = 0.75 of its range, and curve 0.5 is a straight line.
    ASSERT_TRUE (macro->assignTo (*lp->frequencyParam, 0.5f, 0.25f, 0.5f));
    macro->setParameter (1.0f, juce::sendNotificationSync);

    ASSERT_NE (track->pluginList.insertPlugin (te::RackInstance::create (*rack), 0), nullptr);

    auto file = home().getChildFile ("racks/rack.tracktionedit");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (te::EditFileOperations (*edit).saveAs (file, false));
    // The wires and the tree are copied out here because the edit is destroyed before the
    // comparison. The tree is copied after saving, so anything the save itself wrote into it is
    // included, and createCopy is deep, so it shares no node with the old edit.
    auto wiresBefore = rack->getConnections();
    auto saved = edit->state.createCopy();
    auto id = edit->getProjectItemID();
    edit.reset();

    auto loaded = te::Edit::createEdit ({ *engine, te::loadEditFromFile (*engine, file, id), id });
    // isEquivalentTo compares types, properties and children all the way down; == would be false
    // here, as these are two separate trees.
    EXPECT_TRUE (loaded->state.isEquivalentTo (saved));
    ASSERT_EQ (loaded->getRackList().size(), 1);
    auto back = loaded->getRackList().getRackType (0);
    EXPECT_EQ (back->getName(), "Bass");
    EXPECT_TRUE ((bool) back->state["qorDrumRack"]);
    EXPECT_EQ (back->state.getChildWithName ("QORCHAINS").getChild (0)["name"].toString(), "Low");

    ASSERT_EQ (back->getPlugins().size(), 2);
    EXPECT_EQ (back->getPlugins()[0]->getPluginType(), "lowpass");
    EXPECT_EQ (back->getPlugins()[1]->getPluginType(), "volume");
    EXPECT_EQ (back->getPluginPosition (back->getPlugins()[0]), juce::Point<float> (0.15f, 0.5f));
    EXPECT_EQ (back->getPluginPosition (back->getPlugins()[1]), juce::Point<float> (0.85f, 0.5f));
    EXPECT_TRUE (back->getConnections() == wiresBefore);

    auto graph = back->getWiredGraph();
    EXPECT_EQ (rack_tests::nodeTypes (graph).joinIntoString (","), "lowpass,volume");
    // One wire per pin from the tail into the output. The next line counts the same three on the
    // input side, where the default ID means the rack's input.
    EXPECT_EQ (graph.getConnectionsInto ({}).size(), 3u) << "the tail feeds the output on all three pins";
    EXPECT_EQ (graph.getConnectionsFrom ({}).size(), 3u);

    // The instance on the track and the rack in the list are separate objects. The checks below
    // show that the instance found the loaded rack and takes its name from it.
    auto* instance = dynamic_cast<te::RackInstance*> (te::getAudioTracks (*loaded)[0]->pluginList[0]);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getRackType(), back);
    EXPECT_EQ (instance->getName(), "Bass");

    // The macro came back with its name, value and assignment, and still drives the knob:
    // 0.25 + 0.5 × 1 of the range.
    ASSERT_EQ (back->getNumMacroParameters(), 1);
    auto m = back->getMacroParameter (0);
    EXPECT_EQ (m->getParameterName(), "Cutoff");
    EXPECT_FLOAT_EQ (m->getCurrentValue(), 1.0f);
    auto* lpBack = dynamic_cast<te::LowPassPlugin*> (back->getPlugins()[0]);
    // The tolerance is in the parameter's own units, because both sides are values in its range
    // and not positions from 0 to 1.
    EXPECT_NEAR (lpBack->frequencyParam->getModifiedValue(), lpBack->frequencyParam->valueRange.convertFrom0to1 (0.75f), 0.01f);
    ASSERT_EQ (m->getAssignments().size(), 1u);
    // The mapping names its target by item ID, so it holds after loading only if the plug-in kept
    // the ID it was saved with.
    EXPECT_EQ (m->getAssignments()[0].pluginID, lpBack->itemID);
}

// Each step is a small edit that builds on the ones before it, so their order matters. After the
// steps the objects are compared with the tree through the last callback, while the one before it
// expects an empty rack list at the starting point.
TEST_F (EngineRack, UndoAndRedoRestoreTheExactTreeAndTheObjectsFollow)
{
    // Declared outside the steps because the lambdas capture them by reference: one step fills a
    // handle and later steps use it.
    te::RackType::Ptr rack;
    te::Plugin::Ptr a, b;
    te::MacroParameter::Ptr macro;
    auto& um = edit->getUndoManager();

    undo_steps::runUndoRedo (edit->state, um, {
        { "new rack", [&] { rack = edit->getRackList().addNewRackType(); } },
        { "add plug-ins", [&] {
              a = rack_tests::newPlugin (*edit, te::LowPassPlugin::xmlTypeName);
              b = rack_tests::newPlugin (*edit, te::VolumeAndPanPlugin::xmlTypeName);
              EXPECT_TRUE (rack->addPlugin (a, { 0.2f, 0.3f }, false));
              EXPECT_TRUE (rack->addPlugin (b, { 0.8f, 0.3f }, true));
              // Auto-connected: input → b → output on the stereo pins (b takes no MIDI).
              EXPECT_EQ (rack->getConnections().size(), 4u); } },
        { "wire", [&] {
              // Adds six wires to the four from auto-connecting. b then hears the input both
              // directly and through a, and its MIDI pin, which auto-connecting left out, is wired
              // by hand.
              for (int pin = 0; pin < te::RackType::numRackPins; ++pin)
              {
                  EXPECT_TRUE (rack->addConnection ({}, pin, a->itemID, pin));
                  EXPECT_TRUE (rack->addConnection (a->itemID, pin, b->itemID, pin));
              } } },
        { "move", [&] { rack->setPluginPosition (a, { 0.4f, 0.6f }); } },
        { "macro", [&] { macro = rack->createMacroParameter(); } },
        { "map", [&] { EXPECT_TRUE (macro->assignTo (*a->getAutomatableParameter (0), 0.8f, 0.1f, 0.3f)); } },
        { "turn", [&] { macro->setParameter (0.7f, juce::sendNotificationSync); } },
        { "rename", [&] { rack->setName ("Keys"); } },
        { "place", [&] { EXPECT_NE (track->pluginList.insertPlugin (te::RackInstance::create (*rack), 0), nullptr); } },
        { "unwire", [&] { EXPECT_TRUE (rack->removeConnection (a->itemID, 1, b->itemID, 1)); } },
        { "remove plug-in", [&] { rack->removePlugin (a); } },
        { "remove rack", [&] { edit->getRackList().removeRackType (rack); } },
    },
    [&] { EXPECT_EQ (edit->getRackList().size(), 0); },
    [&] (size_t) { rack_tests::expectObjectsMatchTree (*edit); });

    // After redoing everything the rack is gone again; undo the removal and check that
    // the instance finds the restored type and the mapping drives again.
    ASSERT_TRUE (um.undo());
    // The first undo brings back the rack as it was when removed, without a. This second one
    // reverses the removal of a, which has to return with its position and its macro mapping for
    // the checks below to hold.
    ASSERT_TRUE (um.undo());
    ASSERT_EQ (edit->getRackList().size(), 1);
    auto restored = edit->getRackList().getRackType (0);
    auto* instance = dynamic_cast<te::RackInstance*> (track->pluginList[0]);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getRackType(), restored);
    EXPECT_EQ (restored->getName(), "Keys");
    // Counts mappings that reach a live parameter, so it shows that the macro found the restored
    // plug-in again and not merely that the tree still lists the mapping.
    EXPECT_EQ (restored->getNumLiveMacroAssignments(), 1);
    // This is the position set by the "move" step, not the (0.2, 0.3) that a was added with.
    EXPECT_EQ (restored->getPluginPosition (restored->getPlugins()[0]), juce::Point<float> (0.4f, 0.6f));
    rack_tests::expectObjectsMatchTree (*edit);
}

// Tries everything a rack must turn down and checks each time that the refusal changed nothing.
TEST_F (EngineRack, RacksDoNotNestAndBadWiresAreRefused)
{
    auto outer = edit->getRackList().addNewRackType();
    auto inner = edit->getRackList().addNewRackType();
    auto instance = edit->getPluginCache().createNewPlugin (te::RackInstance::create (*inner));
    // Makes sure the cache really built a rack instance. Otherwise the refusals below could pass
    // on a null pointer, which is refused as well.
    ASSERT_NE (dynamic_cast<te::RackInstance*> (instance.get()), nullptr);

    EXPECT_FALSE (te::RackType::isPluginAllowed (instance));
    EXPECT_FALSE (te::RackType::isPluginAllowed (nullptr));
    // A plain ValueTree copy would share the node and compare equal whatever happened to it, so a
    // deep copy is needed.
    auto before = outer->state.createCopy();
    EXPECT_FALSE (outer->addPlugin (instance, { 0.5f, 0.5f }, true));
    EXPECT_TRUE (outer->state.isEquivalentTo (before)) << "a refused rack leaves the rack untouched";

    auto a = rack_tests::newPlugin (*edit, te::LowPassPlugin::xmlTypeName);
    auto b = rack_tests::newPlugin (*edit, te::LowPassPlugin::xmlTypeName);
    EXPECT_TRUE (te::RackType::isPluginAllowed (a));
    ASSERT_TRUE (outer->addPlugin (a, { 0.3f, 0.5f }, false));
    ASSERT_TRUE (outer->addPlugin (b, { 0.6f, 0.5f }, false));
    EXPECT_FALSE (outer->addPlugin (a, { 0.1f, 0.1f }, false)) << "already in the rack";
    // The table below relies on this wire: it is the one repeated in "the same wire twice" and the
    // one that the wire from b back to a turns into a loop.
    ASSERT_TRUE (outer->addConnection (a->itemID, 1, b->itemID, 1));

    auto stranger = rack_tests::newPlugin (*edit, te::LowPassPlugin::xmlTypeName);
    struct Case { const char* what; te::EditItemID src; int srcPin; te::EditItemID dst; int dstPin; };
    // Rack pins run from 0 to numRackPins - 1, so numRackPins is the first one past the end. The
    // loop row uses pin 2 although the existing wire is on pin 1, because a loop is judged between
    // plug-ins and not between pins.
    const Case refused[] = {
        { "a plug-in outside the rack", stranger->itemID, 1, b->itemID, 1 },
        { "a pin the rack's input lacks", {}, te::RackType::numRackPins, a->itemID, 1 },
        { "a negative pin", a->itemID, -1, b->itemID, 1 },
        { "a plug-in pin past its channels", a->itemID, 3, b->itemID, 1 },
        { "the same wire twice", a->itemID, 1, b->itemID, 1 },
        { "a plug-in into itself", a->itemID, 2, a->itemID, 2 },
        { "a wire closing a loop", b->itemID, 2, a->itemID, 2 },
    };
    for (auto& c : refused)
        EXPECT_FALSE (outer->addConnection (c.src, c.srcPin, c.dst, c.dstPin)) << c.what;
    // Still the one wire made above, so none of the refused calls left a trace.
    EXPECT_EQ (outer->getConnections().size(), 1u);
    // Both IDs are the default here, yet this is not a plug-in wired into itself: the source means
    // the rack's input and the destination its output.
    EXPECT_TRUE (outer->addConnection ({}, 0, {}, 0)) << "input straight to output is a wire";
}

// Looks first at the run order of a well-formed rack, then adds a loop behind the rack's back and
// checks that a usable graph still comes out.
TEST_F (EngineRack, WiredGraphRunsFeedersFirstAndDropsLoopsFromForeignFiles)
{
    auto rack = edit->getRackList().addNewRackType();
    te::Plugin::Ptr p[3];
    for (auto& plugin : p)
    {
        plugin = rack_tests::newPlugin (*edit, te::LowPassPlugin::xmlTypeName);
        ASSERT_TRUE (rack->addPlugin (plugin, { 0.5f, 0.5f }, false));
    }

    // input → p2 → p0 → output and input → p1 → output (MIDI too): p2 must run before p0.
    EXPECT_TRUE (rack->addConnection ({}, 1, p[2]->itemID, 1));
    EXPECT_TRUE (rack->addConnection (p[2]->itemID, 1, p[0]->itemID, 1));
    EXPECT_TRUE (rack->addConnection (p[0]->itemID, 1, {}, 1));
    EXPECT_TRUE (rack->addConnection ({}, 0, p[1]->itemID, 0));
    EXPECT_TRUE (rack->addConnection (p[1]->itemID, 2, {}, 2));

    // All three plug-ins are of the same type, so type names could not tell them apart. Nodes are
    // matched by pointer and named after their index in p, which is also their order in the rack.
    auto order = [&] (const te::RackWiredGraph& g)
    {
        juce::StringArray s;
        for (auto& n : g.nodes)
            for (int i = 0; i < 3; ++i)
                if (n.plugin == p[i])
                    s.add ("p" + juce::String (i));
        return s.joinIntoString (",");
    };

    auto g = rack->getWiredGraph();
    // p0 comes first in the list but waits for p2. p1 and p2 need nothing but the rack's input, so
    // they run before it, in list order.
    EXPECT_EQ (order (g), "p1,p2,p0");
    EXPECT_EQ (g.connections.size(), 5u);
    EXPECT_EQ (g.nodes[0].numInputPins, 3) << "MIDI plus a stereo pair";
    // The answer follows the order in which the wires were made, p2 before p1, and not the
    // plug-ins' order in the rack.
    EXPECT_EQ (rack->getPluginsWhichTakeInputFrom ({}), (juce::Array<te::EditItemID> { p[2]->itemID, p[1]->itemID }));
    // p0 feeds nothing but the rack's output, which is reported as the default ID.
    EXPECT_EQ (rack->getPluginsWhichTakeInputFrom (p[0]->itemID), (juce::Array<te::EditItemID> { te::EditItemID() }));

    // A file may hold a loop p0 → p2 (never made through addConnection): the loop-closing
    // wire into the first waiting plug-in in list order (p0 waits on p2; p2 on p0) is left
    // out, so p0 runs first and p2 after it.
    juce::ValueTree loop (te::IDs::CONNECTION);
    loop.setProperty (te::IDs::src, p[0]->itemID.toVar(), nullptr)
        .setProperty (te::IDs::srcPin, 2, nullptr)
        .setProperty (te::IDs::dst, p[2]->itemID.toVar(), nullptr)
        .setProperty (te::IDs::dstPin, 2, nullptr);
    // Appending to the tree directly bypasses the loop check in addConnection, just as loading a
    // file with such a wire would.
    rack->state.appendChild (loop, nullptr);
    auto looped = rack->getWiredGraph();
    EXPECT_EQ (order (looped), "p1,p0,p2");
    // The tree now holds six wires and one is left out, so the total equals that of the graph
    // without the loop. The next check is the one that shows which wire went.
    EXPECT_EQ (looped.connections.size(), 5u);
    EXPECT_EQ (looped.getConnectionsInto (p[0]->itemID).size(), 0u) << "the wire p2 → p0 closed the loop";
}

// Re-assigns one macro to one knob with different ends and curves and compares the resulting
// position with values worked out by hand.
TEST_F (EngineRack, MacroDrivesItsTargetFromOffsetToOffsetPlusValueAlongTheCurve)
{
    auto rack = edit->getRackList().addNewRackType();
    auto filter = rack_tests::newPlugin (*edit, te::LowPassPlugin::xmlTypeName);
    ASSERT_TRUE (rack->addPlugin (filter, { 0.5f, 0.5f }, true));
    auto& knob = *dynamic_cast<te::LowPassPlugin*> (filter.get())->frequencyParam;
    knob.setParameter (knob.valueRange.start, juce::sendNotificationSync);
    auto macro = rack->createMacroParameter();
    EXPECT_EQ (macro->getParameterName(), "Macro 1");

    // Expected normalised positions by hand: shape = x^(4^(1 − 2c)), so c = 1 gives
    // x^0.25 (0.5 → 0.840896), c = 0 gives x^4 (0.5 → 0.0625), c = 0.5 the line.
    struct Case { float lo, hi, curve, macroValue, expectedNormalised; };
    const Case cases[] = {
        { 0.0f, 1.0f, 0.5f, 0.0f, 0.0f },          // macro at 0: the minimum
        { 0.0f, 1.0f, 0.5f, 1.0f, 1.0f },          // macro at 1: the maximum
        { 0.0f, 1.0f, 0.0f, 1.0f, 1.0f },          // any curve keeps the ends
        { 0.0f, 1.0f, 1.0f, 0.0f, 0.0f },
        { 0.2f, 0.6f, 0.5f, 0.5f, 0.4f },          // 0.2 + 0.4 × 0.5
        { 0.2f, 0.6f, 1.0f, 0.5f, 0.536358f },     // 0.2 + 0.4 × 0.840896
        { 0.2f, 0.6f, 0.0f, 0.5f, 0.225f },        // 0.2 + 0.4 × 0.0625
        { 0.7f, 0.3f, 0.5f, 1.0f, 0.3f },          // a falling mapping ends at hi
    };

    for (auto& c : cases)
    {
        // addModifier takes an amount and an offset instead of two ends. For the falling row the
        // amount is 0.3 - 0.7 = -0.4 and the offset 0.7, so a macro at 1 gives 0.7 - 0.4 = 0.3.
        // The previous mapping is not removed between rows, which the count after the loop depends
        // on.
        ASSERT_TRUE (knob.addModifier (*macro, c.hi - c.lo, c.lo, c.curve));
        macro->setParameter (c.macroValue, juce::sendNotificationSync);
        // The parameter reports a value in its own range, so it is converted back to a position
        // before comparing.
        EXPECT_NEAR (knob.valueRange.convertTo0to1 (knob.getModifiedValue()), c.expectedNormalised, 2.0e-4f)
            << "lo " << c.lo << " hi " << c.hi << " curve " << c.curve << " macro " << c.macroValue;
    }

    EXPECT_EQ (macro->getAssignments().size(), 1u) << "re-assigning replaces the assignment";
    EXPECT_EQ (rack->getNumLiveMacroAssignments(), 1);
    EXPECT_TRUE (macro->isAssignedTo (knob));
    EXPECT_TRUE (knob.removeModifier (*macro));
    // Knob and macro are two ends of one mapping: once it is removed through the knob, the macro
    // has nothing left to remove and answers false.
    EXPECT_FALSE (macro->removeAssignmentFrom (knob));
    EXPECT_FLOAT_EQ (knob.getModifiedValue(), knob.valueRange.start) << "no macro drives it any more";
    // With the last mapping gone, the child that held the mappings disappears from the plug-in's
    // tree too, so no empty container is left in the saved state.
    EXPECT_FALSE (filter->state.getChildWithName (te::IDs::MACROASSIGNMENTS).isValid());

    // A parameter outside the rack cannot be driven.
    auto outside = rack_tests::newPlugin (*edit, te::LowPassPlugin::xmlTypeName);
    EXPECT_FALSE (macro->assignTo (*outside->getAutomatableParameter (0), 1.0f, 0.0f));
}

TEST_F (EngineRack, APlugInsCountOfMovedValuesStepsWithEachNewValueAndEachModifierTakenOrGiven)
{
    auto rack = edit->getRackList().addNewRackType();
    auto filter = rack_tests::newPlugin (*edit, te::LowPassPlugin::xmlTypeName);
    ASSERT_TRUE (rack->addPlugin (filter, { 0.5f, 0.5f }, true));
    auto& knob = *dynamic_cast<te::LowPassPlugin*> (filter.get())->frequencyParam;
    knob.setParameter (knob.valueRange.start, juce::sendNotificationSync);
    const auto high = knob.valueRange.convertFrom0to1 (0.75f), low = knob.valueRange.convertFrom0to1 (0.25f);
    auto macro = rack->createMacroParameter();

    // The rows run in order on the same knob and each starts from the value the last one left. The
    // first needs the knob at the start of its range, and "automation at the same value" needs the
    // row before it to have moved the knob to low.
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool moves;
        int modulated;
    };

    const Case cases[] = {
        { "the same value set again", [&] { knob.setParameter (knob.valueRange.start, juce::sendNotificationSync); }, false, 0 },
        { "another value set", [&] { knob.setParameter (high, juce::sendNotificationSync); }, true, 0 },
        { "automation moving it", [&] { knob.setValueFromAutomation (low); }, true, 0 },
        { "automation at the same value", [&] { knob.setValueFromAutomation (low); }, false, 0 },
        { "a macro driving it", [&] { ASSERT_TRUE (knob.addModifier (*macro, 1.0f, 0.0f, 0.5f)); }, true, 1 },
        { "the macro taken off", [&] { ASSERT_TRUE (knob.removeModifier (*macro)); }, true, 0 },
    };

    for (const auto& c : cases)
    {
        // Read just before each change and compared for being different, so the test does not
        // depend on how far the stamp steps.
        const auto before = filter->getValuesMovedStamp();
        c.change();
        EXPECT_EQ (filter->getValuesMovedStamp() != before, c.moves) << c.what;
        EXPECT_EQ (filter->getNumModulatedParameters(), c.modulated) << c.what;
    }
}

// Copies a rack's tree, gives the copy new IDs and adds it to the same edit. It then turns the
// copy's macro to show that nothing in the copy still refers to the original's plug-ins.
TEST_F (EngineRack, ACopyWithFreshIdsIsAnIndependentRackWithItsOwnWiresAndMappings)
{
    auto& list = edit->getRackList();
    auto rack = list.addNewRackType();
    auto filter = rack_tests::newPlugin (*edit, te::LowPassPlugin::xmlTypeName);
    auto tail = rack_tests::newPlugin (*edit, te::VolumeAndPanPlugin::xmlTypeName);
    ASSERT_TRUE (rack->addPlugin (filter, { 0.15f, 0.5f }, false));
    ASSERT_TRUE (rack->addPlugin (tail, { 0.85f, 0.5f }, false));
    rack_tests::wireSerial (*rack, filter->itemID, tail->itemID);
    auto& knob = *dynamic_cast<te::LowPassPlugin*> (filter.get())->frequencyParam;
    knob.setParameter (knob.valueRange.start, juce::sendNotificationSync);
    // Gives the knob an automation curve, so that there is one for createStateCopy to keep or
    // leave out.
    knob.getCurve().addPoint (te::TimePosition::fromSeconds (1.0), 500.0f, 0.0f);
    auto macro = rack->createMacroParameter();
    ASSERT_TRUE (knob.addModifier (*macro, 1.0f, 0.0f, 0.5f));

    auto countCurves = [] (const juce::ValueTree& v)
    {
        int n = 0;
        // A std::function, because a lambda held in an auto variable cannot call itself by name.
        // It visits the whole tree, as the curves sit below the plug-ins and not directly under
        // the rack.
        std::function<void (const juce::ValueTree&)> walk = [&] (const juce::ValueTree& t)
        {
            n += t.hasType (te::IDs::pluginCurve) ? 1 : 0;
            for (const auto& c : t)
                walk (c);
        };
        walk (v);
        return n;
    };
    rack->flushStateToValueTree();
    EXPECT_EQ (countCurves (rack->createStateCopy (true)), 1);
    // The argument decides whether automation curves go into the copy: with false the single curve
    // is left out.
    EXPECT_EQ (countCurves (rack->createStateCopy (false)), 0);

    // A copy given fresh ids (what a preset load does) becomes a rack of its own.
    auto copy = rack->createStateCopy (true);
    // Has to happen before the copy is added, as its rack and plug-ins still carry the original's
    // IDs. References are renamed along with the items they name, otherwise the nine wires and the
    // macro mapping checked below would not resolve within the copy.
    te::EditItemID::remapIDs (copy, nullptr, *edit);
    auto added = list.addRackTypeFrom (copy);
    ASSERT_NE (added, nullptr);
    EXPECT_NE (added, rack);
    EXPECT_NE (added->rackID, rack->rackID);
    ASSERT_EQ (added->getPlugins().size(), 2);
    EXPECT_FALSE (rack->containsPlugin (added->getPlugins()[0]));

    auto graph = added->getWiredGraph();
    EXPECT_EQ (graph.connections.size(), 9u) << "every wire names the copy's own plug-ins";
    EXPECT_EQ (graph.nodes[0].plugin, added->getPlugins()[0]);

    ASSERT_EQ (added->getNumMacroParameters(), 1);
    auto& copiedKnob = *added->getPlugins()[0]->getAutomatableParameterByID ("frequency");
    // Amount 1 and offset 0 were copied with the mapping, so the copy's macro at 1 takes its knob
    // to the end of the range. The original's macro is not touched, and its knob stays at the
    // start.
    added->getMacroParameter (0)->setParameter (1.0f, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (copiedKnob.getModifiedValue(), copiedKnob.valueRange.end) << "the copy's macro drives the copy";
    EXPECT_FLOAT_EQ (knob.getModifiedValue(), knob.valueRange.start) << "and not the original";

    // A tree that is not a rack is refused; a rack tree with an id already used gets a new one.
    EXPECT_EQ (list.addRackTypeFrom (juce::ValueTree ("PLUGIN")), nullptr);
    auto sameID = list.addRackTypeFrom (juce::ValueTree (te::IDs::RACK).setProperty (te::IDs::id, rack->rackID.toVar(), nullptr));
    ASSERT_NE (sameID, nullptr);
    EXPECT_NE (sameID->rackID, rack->rackID);
    // The original, the remapped copy and the rack that was given a new ID; the refused tree added
    // nothing.
    EXPECT_EQ (list.size(), 3);
}

// A plug-in lives in one place at a time. It is moved from the track to one rack and on to another
// without being removed by hand, and each former place is checked to have let go of it.
TEST_F (EngineRack, AddingAPluginTakesItOutOfItsTrackOrItsOtherRackWithItsWires)
{
    auto filter = rack_tests::newPlugin (*edit, te::LowPassPlugin::xmlTypeName);
    ASSERT_NE (track->pluginList.insertPlugin (filter, 0), nullptr);
    // Counted with the filter already inserted and including whatever else the track holds, so the
    // check after the move is relative.
    const int onTrack = track->pluginList.size();

    auto first = edit->getRackList().addNewRackType();
    auto second = edit->getRackList().addNewRackType();
    ASSERT_TRUE (first->addPlugin (filter, { 0.5f, 0.5f }, true));
    EXPECT_EQ (track->pluginList.size(), onTrack - 1);
    EXPECT_FALSE (track->pluginList.contains (filter.get()));
    EXPECT_TRUE (filter->isInRack());
    EXPECT_EQ (edit->getRackList().findRackTypeContaining (*filter), first);
    EXPECT_EQ (first->getConnections().size(), 4u) << "auto-connected on both stereo pins each way";

    // Added without auto-connecting, so the wires from the first rack are neither carried over nor
    // made anew here.
    ASSERT_TRUE (second->addPlugin (filter, { 0.2f, 0.2f }, false));
    EXPECT_EQ (first->getPlugins().size(), 0);
    EXPECT_EQ (first->getConnections().size(), 0u) << "its wires left with it";
    EXPECT_EQ (edit->getRackList().findRackTypeContaining (*filter), second);
    EXPECT_EQ (second->getPluginPosition (filter), juce::Point<float> (0.2f, 0.2f));

    // The local pointer is reference-counted and keeps the plug-in alive after the rack drops it,
    // so it can still be asked where it is.
    second->removePlugin (filter);
    EXPECT_FALSE (filter->isInRack());
    EXPECT_EQ (second->getPlugins().size(), 0);
}
