// The synth preset commands in the session window: saving over a user preset waits for the
// user's yes (the session's own commands are tests/core/CoreSynthPresetCommandsTests.cpp).
#include "tests/app/AppInstrumentCommandsSupport.h"

#include "daw/instruments/SynthPatch.h"
#include "daw/instruments/SynthPresets.h"
#include "engine/plugins/FourOscPlugin.h"

namespace instrument_commands_tests
{
    // Gives each test a fresh preset list and a synth on the Keys track, which the save command
    // needs to have something to save.
    class AppSynthPresetCommands : public InstrumentCommandsFixture
    {
    protected:
        void SetUp() override
        {
            // The base set-up comes first because runOk() works on the session it prepares.
            InstrumentCommandsFixture::SetUp();
            vessompresets::refresh();
            runOk ("track.set_instrument", R"({"track": "Keys"})");
        }

        void TearDown() override
        {
            InstrumentCommandsFixture::TearDown();
            // Read again after the base teardown, so that the list does not carry this test's
            // presets into the next one.
            vessompresets::refresh();
        }
    };

    TEST_F (AppSynthPresetCommands, SavingOverAUserPresetWaitsForTheUsersYesAsARackPresetDoes)
    {
        // Puts Mine into BASS, so that the cases below have a preset to collide with.
        runOk ("instrument.preset_save", R"({"track": "Keys", "name": "Mine", "category": "BASS"})");
        const auto* row = dawcmd::specForId (dawcmd::idForKey ("instrument.preset_save"));
        ASSERT_NE (row, nullptr);

        struct Case { const char* args; bool asks; };
        // Each later case changes one thing in the first. Only overwrite together with a name
        // already taken in that same category asks: Mine in PAD is free, so it does not.
        for (auto c : { Case { R"({"track": "Keys", "name": "Mine", "category": "BASS", "overwrite": true})", true },
                        Case { R"({"track": "Keys", "name": "Mine", "category": "BASS"})", false },
                        Case { R"({"track": "Keys", "name": "Other", "category": "BASS", "overwrite": true})", false },
                        Case { R"({"track": "Keys", "name": "Mine", "category": "PAD", "overwrite": true})", false },
                        Case { R"({"track": "Keys", "name": "../Mine", "category": "BASS", "overwrite": true})", false } })
            EXPECT_EQ (w->needsUserYes (*row, "instrument.preset_save", juce::JSON::parse (c.args)), c.asks) << c.args;

        // Only parts of the question are compared, which leaves the rest of its wording free to
        // change.
        const auto question = w->agentConfirmText (*row, "instrument.preset_save",
                                                   juce::JSON::parse (R"({"track": "Keys", "name": "Mine", "category": "BASS", "overwrite": true})"));
        EXPECT_TRUE (question.contains ("Mine")) << question;
        EXPECT_TRUE (question.contains ("This replaces the preset already saved under that name.")) << question;
    }
}
