// The rack commands as steps of the edit's history on a headless session: one undo after each
// command that changes the edit puts everything back as it was, a refusal after the step
// opens leaves the edit and its history alone, and a scanned plug-in whose bundle is gone is
// refused before anything is made.
#include "tests/core/CoreRackSupport.h"

namespace core_rack_undo_tests
{
    using namespace core_rack_support;

    /** The undo history's step names, newest first. */
    juce::StringArray historyOf (te::Edit& e)
    {
        return e.getUndoManager().getUndoDescriptions();
    }
}

using namespace core_rack_support;
using namespace core_rack_undo_tests;

// The history and the XML are read once, before the loop, and compared after each refused command,
// so a trace left by one row would also fail the rows after it.
TEST_F (CoreRackCommands, ARefusalAfterTheStepOpensLeavesTheEditAndItsHistoryAlone)
{
    runOk ("rack.create", R"({"track":"Bass","name":"R","plugins":["QTestGain"]})");
    runOk ("rack.chain_add", R"({"rack":"R","name":"Second"})");
    // After this step chain 0 holds one QTestGain and chain 1 the compressor, so -1 and 2 in the
    // rows below lie just outside the valid chain numbers.
    runOk ("rack.device_add", R"({"rack":"R","device":"comp","chain":1})");
    const auto history = historyOf (edit());
    // With an empty history the comparisons below would hold between two empty lists and prove
    // little.
    ASSERT_FALSE (history.isEmpty());
    const auto before = edit().state.toXmlString();

    struct Row { const char* key; const char* args; const char* error; };
    // Macro 0 is never mapped here. The two unmap rows therefore name a chain and a device that
    // exist, one by target and one by slot and param, and are refused for the missing mapping
    // alone.
    const Row rows[] = {
        { "rack.chain_remove", R"({"rack":"R","chain":-1})", "no chain -1" },
        { "rack.chain_remove", R"({"rack":"R","chain":2})", "no chain 2" },
        { "rack.macro_unmap", R"({"rack":"R","macro":0,"chain":1,"target":"comp.ratio"})",
          "that macro isn't mapped to comp.ratio on chain 1" },
        { "rack.macro_unmap", R"({"rack":"R","macro":0,"chain":0,"slot":0,"param":0})", "that macro isn't mapped to that param" },
    };

    for (auto& row : rows)
    {
        EXPECT_EQ (errorOf (run (row.key, row.args)), row.error) << row.key << " " << row.args;
        EXPECT_EQ (edit().state.toXmlString(), before) << row.key << " " << row.args;
        EXPECT_EQ (historyOf (edit()), history) << row.key << " " << row.args;
    }

    // The next undo takes back the last real step: the compressor's chain node goes.
    ASSERT_NE (dawrack::chainNativeNode (dawrack::deriveChains (*rackNamed ("R"))[1]), nullptr);
    // Had a refused command left a step of its own on top, this undo would take that one back and
    // the compressor's node would still be found.
    edit().getUndoManager().undo();
    EXPECT_EQ (dawrack::chainNativeNode (dawrack::deriveChains (*rackNamed ("R"))[1]), nullptr);
}

// Each row runs on the same starting edit, because the row before it was undone. The rows can
// therefore reuse the same chain and slot numbers, even after one that removes chain 0 or renames
// the rack.
TEST_F (CoreRackCommands, OneUndoAfterEachRackCommandRestoresTheEdit)
{
    // Rack "R" on Bass: chain 0 with two QTestGain (macro 0 on the first one's parameter 0),
    // chain 1 with a compressor of our own; the preset "P" saved; two QTestGain on Keys.
    runOk ("rack.create", R"({"track":"Bass","name":"R","plugins":["QTestGain","QTestGain"],"parallel":false})");
    runOk ("rack.chain_add", R"({"rack":"R"})");
    runOk ("rack.device_add", R"({"rack":"R","device":"comp","chain":1})");
    // The row that unmaps macro 0 needs this mapping to be there; without it that command would be
    // refused.
    runOk ("rack.macro_map", R"({"rack":"R","macro":0,"chain":0,"slot":0,"param":0,"min":0.1,"max":0.9})");
    runOk ("rack.preset_save", R"({"rack":"R","name":"P"})");
    for (int i = 0; i < 2; ++i)
        runOk ("plugin.add", R"({"track":"Keys","name":"QTestGain"})");
    // The setup's own steps must go, or canUndo would still be true after a row's single undo and
    // the last check in the loop would fail.
    edit().getUndoManager().clearUndoHistory();

    struct Row { const char* key; const char* args; const char* step; };
    const Row rows[] = {
        { "rack.create", R"({"track":"Bass","name":"New","plugins":["QTestGain"]})", "create rack" },
        { "rack.wrap", R"({"track":"Keys"})", "wrap FX in rack" },
        { "rack.rename", R"({"rack":"R","name":"S"})", "rename rack" },
        { "rack.chain_add", R"({"rack":"R","name":"Third"})", "add rack chain" },
        { "rack.chain_remove", R"({"rack":"R","chain":0})", "remove rack chain" },
        { "rack.plugin_add", R"({"rack":"R","name":"QTestGain","chain":0,"slot":1})", "add plugin to rack chain" },
        { "rack.plugin_remove", R"({"rack":"R","chain":0,"slot":1})", "remove plugin from rack chain" },
        { "rack.plugin_move", R"({"rack":"R","from_chain":0,"from_slot":0,"to_chain":0,"to_slot":-1})", "move rack plugin" },
        { "rack.macro_add", R"({"rack":"R","name":"Drive"})", "name rack macro" },
        { "rack.macro_set", R"({"rack":"R","macro":0,"value":0.9,"name":"Tone"})", "set rack macro" },
        { "rack.macro_map", R"({"rack":"R","macro":1,"chain":0,"slot":1,"param":0,"min":0.2,"max":0.6})", "map rack macro" },
        { "rack.macro_map", R"({"rack":"R","macro":2,"chain":1,"target":"comp.threshold_db"})", "map rack macro" },
        { "rack.macro_unmap", R"({"rack":"R","macro":0,"chain":0,"slot":0,"param":0})", "unmap rack macro" },
        { "rack.preset_load", R"({"track":"Keys","name":"P"})", "load rack preset" },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.key) + " " + row.args);
        const auto before = edit().state.toXmlString();
        const int racks = edit().getRackList().size();

        runOk (row.key, row.args);
        EXPECT_EQ (undoName(), row.step);
        // A command that changed nothing would pass the comparison after the undo as well, so the
        // change itself has to be shown first.
        EXPECT_NE (edit().state.toXmlString(), before) << "the command changed the edit";

        // One call only: if a command split its work over two steps, the XML would still differ
        // from before and canUndo would stay true.
        edit().getUndoManager().undo();
        EXPECT_EQ (edit().getRackList().size(), racks);
        EXPECT_EQ (edit().state.toXmlString(), before);
        EXPECT_FALSE (edit().getUndoManager().canUndo()) << "one step, taken back whole";
    }
}

// The known list still holds the entry once the bundle is deleted, so the name is found and the
// commands fail at making the plug-in, not at looking it up.
TEST_F (CoreRackCommands, AScannedPlugInWhoseBundleWasDeletedIsNotInstantiated)
{
    // A copy of QTestGain's bundle, scanned under its own name, then deleted.
    auto gain = hosted_test::describeTestPlugin (*engine, "QTestGain");
    ASSERT_TRUE (gain.has_value());
    const auto bundle = home().getChildFile ("Plugins/QTestGone.vst3");
    ASSERT_TRUE (bundle.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (gain->fileOrIdentifier).copyDirectoryTo (bundle));
    auto gone = *gain;
    // Name, path and ids all differ from those of QTestGain, so the two entries stay apart in the
    // known list.
    gone.name = gone.descriptiveName = "QTestGone";
    gone.fileOrIdentifier = bundle.getFullPathName();
    gone.uniqueId = gone.deprecatedUid = 0x60e;
    engine->getPluginManager().knownPluginList.addType (gone);
    ASSERT_TRUE (bundle.deleteRecursively());

    // The rack.plugin_add row needs a rack that exists, and this one also gives the count of 1
    // checked at the end.
    runOk ("rack.create", R"({"track":"Bass","name":"R"})");
    edit().getUndoManager().clearUndoHistory();
    const auto before = edit().state.toXmlString();

    struct Row { const char* key; const char* args; };
    // The second row names a good plug-in before the missing one: a command that built as it went
    // would leave a rack holding QTestGain behind.
    const Row rows[] = {
        { "rack.create", R"({"track":"Bass","name":"New","plugins":["QTestGone"]})" },
        { "rack.create", R"({"track":"Bass","name":"New","plugins":["QTestGain","QTestGone"]})" },
        { "rack.plugin_add", R"({"rack":"R","name":"QTestGone"})" },
    };

    for (auto& row : rows)
        EXPECT_EQ (errorOf (run (row.key, row.args)), "could not instantiate QTestGone") << row.key << " " << row.args;

    EXPECT_EQ (edit().getRackList().size(), 1);
    EXPECT_EQ (edit().state.toXmlString(), before);
    EXPECT_FALSE (edit().getUndoManager().canUndo());
}
