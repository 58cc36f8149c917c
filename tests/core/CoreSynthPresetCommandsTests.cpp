// The synth preset commands on a headless session: saving with tags and the overwrite
// rule, listing with category and words, renaming a preset a synth of the edit uses, and
// what the store refuses of the factory bank, and the user's yes that saving over a user
// preset waits for.
#include "tests/core/CoreInstrumentSupport.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/UserYes.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/instruments/SynthPresets.h"
#include "engine/plugins/FourOscPlugin.h"

namespace core_synth_preset_commands_tests
{
    using core_instrument_support::InstrumentSessionTest;
    namespace te = tracktion::engine;

    // Each test starts with a synth on the Keys track, put there by track.set_instrument, and
    // works through commands on that track. The preset store is reached through free functions and
    // not through the session, so the fixture refreshes it on both sides of the session's life.
    class CoreSynthPresetCommands : public InstrumentSessionTest
    {
    protected:
        void SetUp() override
        {
            // The base set-up comes first because the command below runs on the session it
            // prepares.
            InstrumentSessionTest::SetUp();
            vessompresets::refresh();
            runOk ("track.set_instrument", R"({"track": "Keys"})");
        }

        void TearDown() override
        {
            InstrumentSessionTest::TearDown();
            // Refreshed after the base tear-down, so that the next test does not start from what
            // this one had listed.
            vessompresets::refresh();
        }

        // Looks the instrument up again on each call. The cast gives null for another kind of
        // instrument and the result is dereferenced unchecked, so call it only while Keys holds
        // this synth.
        te::FourOscPlugin& synth()   { return *dynamic_cast<te::FourOscPlugin*> (dawsession::trackInstrument (*keys)); }

        // Refreshes before the lookup, so the tags come from a fresh reading of the store. The
        // error text is dropped: a failed lookup shows only in the tags the caller compares.
        juce::StringArray savedTags (const juce::String& id)
        {
            vessompresets::refresh();
            juce::String error;
            return vessompresets::find (id, error).tags;
        }
    };

    // Too many tags or too long a tag are cut and the save still succeeds, while a blank tag
    // refuses the whole save.
    TEST_F (CoreSynthPresetCommands, SaveKeepsTwelveTagsOfAtMostThirtyTwoLetters)
    {
        // Holds the tags already in JSON quotes, "t0" to "t14", so that joining them with commas
        // gives the body of the array.
        juce::StringArray fifteen;
        for (int i = 0; i < 15; ++i)
            fifteen.add ("\"t" + juce::String (i) + "\"");

        const auto reply = runOk ("instrument.preset_save", "{\"track\": \"Keys\", \"name\": \"Many\", \"category\": \"PAD\", \"tags\": ["
                                                                 + fifteen.joinIntoString (",") + "]}");
        EXPECT_EQ (reply["preset"].toString(), "PAD/Many");
        const auto tags = savedTags ("PAD/Many");
        ASSERT_EQ (tags.size(), 12);
        // The first twelve stay in the order given: t0 to t11 are kept, t12 to t14 dropped.
        EXPECT_EQ (tags[11], "t11");

        // Forty letters go in and 32 come back. They are all the same letter, so this proves the
        // length kept and not which end was cut.
        runOk ("instrument.preset_save", "{\"track\": \"Keys\", \"name\": \"Long\", \"category\": \"PAD\", \"tags\": [\""
                                             + juce::String::repeatedString ("a", 40) + "\"]}");
        EXPECT_EQ (savedTags ("PAD/Long")[0], juce::String::repeatedString ("a", 32));

        // One good word does not save the list: the blank beside "warm" is an error and is not
        // skipped.
        EXPECT_EQ (errorOf (run ("instrument.preset_save", R"({"track": "Keys", "name": "Blank", "tags": ["warm", " "]})")),
                   "tags is a list of words");
        EXPECT_EQ (errorOf (run ("instrument.preset_save", R"({"track": "Keys"})")),
                   "name required (and category?: BASS|KEYS|LEAD|PAD|PLUCK|DRUMS|FX or a new one)");
    }

    TEST_F (CoreSynthPresetCommands, SavingOverANameNeedsOverwrite)
    {
        runOk ("instrument.preset_save", R"({"track": "Keys", "name": "Mine", "category": "BASS"})");
        const auto error = errorOf (run ("instrument.preset_save", R"({"track": "Keys", "name": "Mine", "category": "BASS"})"));
        EXPECT_TRUE (error.contains ("already"));
        EXPECT_TRUE (error.endsWith (juce::String::fromUTF8 (" \xe2\x80\x94 pass overwrite:true to save over it, or another name")));

        // The sound changes between the two saves so that the file can tell them apart; with the
        // same sound, an overwrite that wrote nothing would pass too.
        runOk ("instrument.set_param", R"({"track": "Keys", "param": "filterFreq", "value": 40})");
        runOk ("instrument.preset_save", R"({"track": "Keys", "name": "Mine", "category": "BASS", "overwrite": true})");
        juce::String findError;
        const auto ref = vessompresets::find ("BASS/Mine", findError);
        const auto patch = vessompresets::patchOf (ref, findError);
        EXPECT_NEAR ((double) patch["knobs"]["filterFreq"], 40.0, 1.0e-3) << "the file holds the new sound";
    }

    // The filters narrow the rows only. The total stays at 58 factory presets plus the one saved
    // here, 59, in all three replies.
    TEST_F (CoreSynthPresetCommands, ListFiltersByCategoryAndWordsButCountsAll)
    {
        runOk ("instrument.preset_save", R"({"track": "Keys", "name": "Warm Glow", "category": "PAD"})");
        const auto all = runOk ("instrument.preset_list", "{}");
        const auto factory = runOk ("instrument.preset_list", R"({"category": "factory"})");
        EXPECT_EQ (factory["presets"].size(), 58);
        for (auto& row : *factory["presets"].getArray())
            EXPECT_EQ (row["bank"].toString(), "factory");

        // Both words must match, but they may sit in different fields: "Warm Glow" has one in its
        // name and the other in its category, PAD. The size check keeps the loop below from
        // passing on an empty list.
        const auto words = runOk ("instrument.preset_list", R"({"query": "warm, pad"})");
        ASSERT_GT (words["presets"].size(), 0);
        for (auto& row : *words["presets"].getArray())
        {
            // Lower-cased because the category is stored as "PAD" and the query says "pad".
            const auto text = (row["name"].toString() + " " + row["category"].toString() + " " + row["description"].toString() + " "
                               + juce::JSON::toString (row["tags"])).toLowerCase();
            EXPECT_TRUE (text.contains ("warm") && text.contains ("pad")) << row["name"].toString();
        }

        EXPECT_EQ ((int) all["total"], 59);
        EXPECT_EQ ((int) factory["total"], 59);
        EXPECT_EQ ((int) words["total"], 59);
    }

    TEST_F (CoreSynthPresetCommands, NeverMoreThanFourHundredRows)
    {
        runOk ("instrument.preset_save", R"({"track": "Keys", "name": "Seed", "category": "FX"})");
        const auto seed = vessompresets::fileFor ("FX", "Seed");
        // Copies the file on disk instead of saving 360 times. No refresh follows, so the list
        // command itself has to pick the new files up.
        for (int i = 0; i < 360; ++i)
            ASSERT_TRUE (seed.copyFileTo (seed.getSiblingFile ("Copy " + juce::String (i) + seed.getFileExtension())));

        const auto reply = runOk ("instrument.preset_list", "{}");
        EXPECT_EQ (reply["presets"].size(), 400);
        // The total is counted before the cap: 58 factory presets, Seed and its 360 copies make
        // 419, of which 400 are returned.
        EXPECT_EQ ((int) reply["total"], 58 + 361);
    }

    TEST_F (CoreSynthPresetCommands, RenamingMovesTheStampOfASynthThatUsesIt)
    {
        runOk ("instrument.preset_save", R"({"track": "Keys", "name": "Old", "category": "LEAD"})");
        const auto reply = runOk ("instrument.preset_rename", R"({"preset": "LEAD/Old", "name": "New"})");
        EXPECT_EQ (reply["preset"].toString(), "LEAD/New");
        EXPECT_EQ (reply["was"].toString(), "LEAD/Old");
        // The synth was never loaded again after the rename, so its stamp must have been rewritten
        // in place.
        EXPECT_EQ (synth().state[dawsession::synthstamp::name].toString(), "New");
        EXPECT_TRUE (synth().state[dawsession::synthstamp::ref].toString().endsWith ("LEAD/New"));
        EXPECT_TRUE (vessompresets::fileFor ("LEAD", "New").existsAsFile());

        EXPECT_EQ (errorOf (run ("instrument.preset_rename", R"({"name": "x"})")), "preset required: \"Category/Name\" (instrument.preset_list)");
        EXPECT_EQ (errorOf (run ("instrument.preset_rename", R"({"preset": "LEAD/New"})")),
                   "name or category required: what it should be called, or where it should go");

        // Takes whichever factory preset comes first, so the test does not depend on a particular
        // name.
        const auto factory = juce::String (vessompresets::factory().front().name);
        EXPECT_FALSE ((bool) run ("instrument.preset_rename", "{\"preset\": \"" + factory + "\", \"name\": \"Mine\"}")["ok"]);
        EXPECT_FALSE ((bool) run ("instrument.preset_delete", "{\"preset\": \"" + factory + "\"}")["ok"]);

        // The assistant's call waits for the user's yes: the row carries the confirmation.
        ASSERT_NE (dawcmd::specForId (dawcmd::idForKey ("instrument.preset_delete")), nullptr);
        EXPECT_TRUE (dawcmd::specForId (dawcmd::idForKey ("instrument.preset_delete"))->needs_confirm);
        // Runs straight through although the row asks for confirmation: the flag alone does not
        // stop a command run directly on the session.
        const auto deleted = runOk ("instrument.preset_delete", R"({"preset": "LEAD/New"})");
        EXPECT_EQ (deleted["deleted"].toString(), "LEAD/New");
        EXPECT_EQ (deleted["note"].toString(), "the file is in the Trash");
        EXPECT_FALSE (vessompresets::fileFor ("LEAD", "New").existsAsFile());
    }

    // The question is asked only when a save would really replace something: overwrite is true and
    // a preset already has that category and name.
    TEST_F (CoreSynthPresetCommands, SavingOverAUserPresetWaitsForTheUsersYesAsARackPresetDoes)
    {
        runOk ("instrument.preset_save", R"({"track": "Keys", "name": "Mine", "category": "BASS"})");
        const auto* row = dawcmd::specForId (dawcmd::idForKey ("instrument.preset_save"));
        ASSERT_NE (row, nullptr);

        // Only BASS/Mine exists. Without overwrite the save is refused anyway, "Other" and
        // PAD/Mine replace nothing, and a name with a path in it raises no question either.
        struct Case { const char* args; bool asks; };
        for (auto c : { Case { R"({"track": "Keys", "name": "Mine", "category": "BASS", "overwrite": true})", true },
                        Case { R"({"track": "Keys", "name": "Mine", "category": "BASS"})", false },
                        Case { R"({"track": "Keys", "name": "Other", "category": "BASS", "overwrite": true})", false },
                        Case { R"({"track": "Keys", "name": "Mine", "category": "PAD", "overwrite": true})", false },
                        Case { R"({"track": "Keys", "name": "../Mine", "category": "BASS", "overwrite": true})", false } })
            EXPECT_EQ (dawcmd::needsUserYes (*row, "instrument.preset_save", juce::JSON::parse (c.args)), c.asks) << c.args;

        const auto question = dawcmd::userYesQuestion (*row, "instrument.preset_save",
                                                       juce::JSON::parse (R"({"track": "Keys", "name": "Mine", "category": "BASS", "overwrite": true})"),
                                                       session->library().get());
        EXPECT_TRUE (question.contains ("Mine")) << question;
        EXPECT_TRUE (question.contains ("This replaces the preset already saved under that name.")) << question;
    }
}
