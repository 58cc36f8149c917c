// Effect racks through the session window's interpreter: the plug-ins moved in and out of
// chains named on the window's crash-guard pedal (the session's own rack commands are
// tests/core/CoreRackCommandsTests.cpp).
#include "tests/app/AppRackCommandsFixture.h"

using namespace app_rack_commands_tests;

TEST_F (AppRackCommands, PlugInsGoIntoChainsMoveAndLeave)
{
    runOk ("rack.create", R"({"track":"Bass","name":"R"})");
    // No chain is named here, which is accepted while the rack offers no choice between chains;
    // the plug-in ends up in a single chain.
    runOk ("rack.plugin_add", R"({"rack":"R","name":"QTestGain"})");
    EXPECT_EQ (undoName(), "add plugin to rack chain");
    EXPECT_EQ (sizesOf (chainsOf ("R")), std::vector<int> { 1 });

    // The expected message holds a non-ASCII dash. It is spelled as bytes and read with fromUTF8,
    // because a plain char literal given to juce::String should be ASCII.
    const auto dash = juce::String::fromUTF8 ("\xe2\x80\x94");
    EXPECT_EQ (errorOf (run ("rack.plugin_add", R"({"rack":"R","name":"QTestSynth"})")),
               "QTestSynth is an instrument " + dash + " it goes on a MIDI track's instrument slot (plugin.add), not in a rack chain");
    EXPECT_EQ (errorOf (run ("rack.plugin_add", R"({"rack":"R","name":"Nope"})")), "plugin not found (scan first?): Nope");
    EXPECT_EQ (errorOf (run ("rack.plugin_add", R"({"rack":"R","name":"QTestGain","chain":3})")), "no chain 3");

    runOk ("rack.chain_add", R"({"rack":"R"})");
    // The command that worked above without a chain is now ambiguous, since a second chain exists.
    EXPECT_EQ (errorOf (run ("rack.plugin_add", R"({"rack":"R","name":"QTestGain"})")),
               "rack.plugin_add needs chain: this rack has 2 chains (0-based)");

    // Slot 0 goes first, 99 appends: mark each new plug-in by its id.
    auto* rack = rackNamed ("R");
    // All the plug-ins added here share one name, so only their item ids tell them apart.
    const auto firstId = dawrack::deriveChains (*rack)[0].plugins[0]->itemID;
    runOk ("rack.plugin_add", R"({"rack":"R","name":"QTestGain","chain":0,"slot":0})");
    // A derived chain list is a snapshot, so it is taken again after every edit that is checked.
    auto chains = dawrack::deriveChains (*rack);
    ASSERT_EQ (chains[0].plugins.size(), 2);
    const auto headId = chains[0].plugins[0]->itemID;
    EXPECT_NE (headId, firstId);
    EXPECT_EQ (chains[0].plugins[1]->itemID, firstId);
    runOk ("rack.plugin_add", R"({"rack":"R","name":"QTestGain","chain":0,"slot":99})");
    chains = dawrack::deriveChains (*rack);
    ASSERT_EQ (chains[0].plugins.size(), 3);
    const auto tailId = chains[0].plugins[2]->itemID;
    EXPECT_NE (tailId, firstId);

    // A target slot of -1 means the end: head, first, tail becomes first, tail, head.
    runOk ("rack.plugin_move", R"({"rack":"R","from_chain":0,"from_slot":0,"to_chain":0,"to_slot":-1})");
    EXPECT_EQ (undoName(), "move rack plugin");
    chains = dawrack::deriveChains (*rack);
    ASSERT_EQ (chains[0].plugins.size(), 3);
    EXPECT_EQ (chains[0].plugins[0]->itemID, firstId);
    EXPECT_EQ (chains[0].plugins[2]->itemID, headId);

    // Slot 1 of chain 0 now holds the plug-in appended last. Moving it leaves two there and one in
    // chain 1.
    runOk ("rack.plugin_move", R"({"rack":"R","from_chain":0,"from_slot":1,"to_chain":1})");
    EXPECT_EQ (sizesOf (dawrack::deriveChains (*rack)), (std::vector<int> { 2, 1 }));
    EXPECT_EQ (errorOf (run ("rack.plugin_move", R"({"rack":"R","from_chain":1,"from_slot":4,"to_chain":0})")),
               "no device at that from_chain/from_slot");

    // Chain 1 holds one plug-in, at slot 0, so slot 1 is already past the end.
    EXPECT_EQ (errorOf (run ("rack.plugin_remove", R"({"rack":"R","chain":1,"slot":1})")), "no device at that chain/slot");
    runOk ("rack.plugin_remove", R"({"rack":"R","chain":1,"slot":0})");
    EXPECT_EQ (undoName(), "remove plugin from rack chain");
    // Taking out the last plug-in leaves the chain in place, empty.
    EXPECT_EQ (sizesOf (dawrack::deriveChains (*rack)), (std::vector<int> { 2, 0 }));
    EXPECT_TRUE (plugin_guard_tests::pedalText().contains ("QTestGain")) << plugin_guard_tests::pedalText();
}
