// The rack commands as steps of the edit's history on a headless session: a refusal after the
// step opens leaves the edit and its history alone.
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

TEST_F (CoreRackCommands, ARefusalAfterTheStepOpensLeavesTheEditAndItsHistoryAlone)
{
    runOk ("rack.create", R"({"track":"Bass","name":"R","plugins":["QTestGain"]})");
    runOk ("rack.chain_add", R"({"rack":"R","name":"Second"})");
    runOk ("rack.device_add", R"({"rack":"R","device":"comp","chain":1})");
    const auto history = historyOf (edit());
    ASSERT_FALSE (history.isEmpty());
    const auto before = edit().state.toXmlString();

    struct Row { const char* key; const char* args; const char* error; };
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
    edit().getUndoManager().undo();
    EXPECT_EQ (dawrack::chainNativeNode (dawrack::deriveChains (*rackNamed ("R"))[1]), nullptr);
}
