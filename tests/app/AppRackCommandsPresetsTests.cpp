// Rack presets in the session window: the snapshot's list and the question asked before saving
// over a preset (the session's own preset commands are tests/core/CoreRackPresetsTests.cpp).
#include "tests/app/AppRackCommandsFixture.h"

namespace app_rack_presets_tests
{
    using namespace app_rack_commands_tests;

    /** A rack preset file written as it stands. */
    void writePresetText (const juce::String& name, const juce::String& text)
    {
        dawrack::presetDir().createDirectory();
        ASSERT_TRUE (dawrack::presetFile (name).replaceWithText (text));
    }
}

using namespace app_rack_commands_tests;
using namespace app_rack_presets_tests;

TEST_F (AppRackCommands, TheSnapshotListsSavedPresetsAndSavingOverOneAsksFirst)
{
    runOk ("rack.create", R"({"track":"Bass","name":"Glue"})");
    EXPECT_FALSE (w->buildEditSnapshot (true).hasProperty ("rack_presets"));
    runOk ("rack.preset_save", R"({"rack":"Glue","name":"Wide"})");
    EXPECT_EQ (juce::JSON::toString (w->buildEditSnapshot (true)["rack_presets"], true), R"(["Wide"])");

    const auto* row = dawcmd::specForId (dawcmd::idForKey ("rack.preset_save"));
    ASSERT_NE (row, nullptr);
    EXPECT_TRUE (w->needsUserYes (*row, "rack.preset_save", juce::JSON::parse (R"({"rack":"Glue","name":"Wide"})")));
    EXPECT_FALSE (w->needsUserYes (*row, "rack.preset_save", juce::JSON::parse (R"({"rack":"Glue","name":"Narrow"})")));
    EXPECT_TRUE (w->agentConfirmText (*row, "rack.preset_save", juce::JSON::parse (R"({"rack":"Glue","name":"Wide"})"))
                     .contains ("\n\nThis replaces the preset already saved under that name."));
}
