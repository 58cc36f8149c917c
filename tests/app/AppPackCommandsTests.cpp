// The sample-pack commands through the interpreter, in and outside an agent turn: making a
// pack (and the root's place in the browser), listing with words, reading and removing,
// each with its refusals; pack.remove waits for the user's yes when the assistant asks.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/content/SamplePacks.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "tests/app/AppPackTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StatusLines.h"

#include <gtest/gtest.h>

namespace pack_commands_tests
{
    class AppPackCommands : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
        }

        void TearDown() override
        {
            dawsession::agentTurnActiveFlag() = false;
            w.reset();
            TempHomeTest::TearDown();
            samplepacks::refresh();
        }

        juce::var run (const char* key, const juce::String& args, bool turn)
        {
            dawsession::agentTurnActiveFlag() = turn;
            const auto reply = w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
            dawsession::agentTurnActiveFlag() = false;
            return reply;
        }

        juce::var runOk (const char* key, const juce::String& args, bool turn = true)
        {
            const auto reply = run (key, args, turn);
            EXPECT_TRUE ((bool) reply["ok"]) << key << " " << juce::JSON::toString (reply, true);
            return reply;
        }

        juce::String errorOf (const char* key, const juce::String& args, bool turn = true)
        {
            const auto reply = run (key, args, turn);
            EXPECT_FALSE ((bool) reply["ok"]) << key << " " << args;
            return reply["error"].toString();
        }

        std::unique_ptr<DawComponent> w;
    };

    TEST_F (AppPackCommands, RefusalsInAndOutsideATurn)
    {
        struct Case { const char* key; const char* args; bool turn; const char* error; };
        const Case cases[] = {
            { "pack.create", R"({"name": "  "})", true, "pack.create: name: the pack's name" },
            { "pack.create", R"({"name": "  "})", false, "ask the engineer for a sample pack - it designs, renders and names the sounds" },
            { "pack.create", R"({})", true, "pack.create: name: the pack's name" },
            { "pack.create", R"({"name": "Kit", "description": 4})", true, "pack.create: description is a line of text" },
            { "pack.create", R"({"name": "a/b"})", true,
              "pack.create: a pack's name becomes a file's name: no / \\ : * ? \" < > | and no leading dot" },
            { "pack.list", R"({"query": 3})", true, "pack.list: query is text" },
            { "pack.read", R"({})", true, "pack.read: pack: the pack's name (pack.list says what there is)" },
            { "pack.read", R"({})", false, "ask the engineer about your sample packs - or open them in the browser's Samples tab" },
            { "pack.remove", R"({"pack": " "})", true, "pack.remove: pack: the pack's name (pack.list says what there is)" },
            { "pack.read", R"({"pack": "Nope"})", true, "pack.read: no pack 'Nope' - there are no packs yet (pack.create makes one)" },
        };

        for (const auto& c : cases)
            EXPECT_EQ (errorOf (c.key, c.args, c.turn), c.error) << c.key << " " << c.args << " turn " << (int) c.turn;

        EXPECT_FALSE (samplepacks::userRoot().exists()) << "no refusal made anything";
    }

    TEST_F (AppPackCommands, MakingAPackAddsTheRootToTheBrowserOnceAndSaysSo)
    {
        qtest::StatusLines lines (*w);
        const auto made = runOk ("pack.create", R"({"name": "Drum Hits", "description": "  tight one-shots "})", false);
        const auto root = samplepacks::userRoot();

        EXPECT_EQ (packtest::keysOf (made).joinIntoString (","), "ok,pack,folder,kinds,browser_place_added");
        EXPECT_EQ (made["pack"].toString(), "Drum Hits");
        EXPECT_EQ (made["folder"].toString(), root.getChildFile ("Drum Hits").getFullPathName());
        EXPECT_EQ (made["kinds"].toString(), samplepacks::kindList());
        EXPECT_TRUE ((bool) made["browser_place_added"]);
        EXPECT_TRUE (w->browser->places.contains (root));
        EXPECT_TRUE (lines.settled().contains ("made the sample pack \"Drum Hits\""));

        EXPECT_EQ (errorOf ("pack.create", R"({"name": "drum hits"})"),
                   "pack.create: 'Drum Hits' is already in the Sample Packs folder - pick another name (pack.list says what is there)");

        const auto second = runOk ("pack.create", R"({"name": "Bass"})");
        EXPECT_FALSE (second.hasProperty ("browser_place_added"));
        EXPECT_FALSE (lines.settled().joinIntoString (" | ").contains ("\"Bass\"")) << "no status line in the assistant's turn";
    }

    TEST_F (AppPackCommands, ListingMatchesEveryWordAndCountsAllMatches)
    {
        for (int i = 0; i < 205; ++i)
            ASSERT_EQ (samplepacks::create ("Dark " + juce::String (i).paddedLeft ('0', 3), "deep techno drums"), "");
        ASSERT_EQ (samplepacks::create ("Bright Keys", "techno chords"), "");
        ASSERT_EQ (samplepacks::create ("Drums Only", "house"), "");
        for (int i = 0; i < 25; ++i)
            samplepacks::userRoot().getChildFile ("Folder " + juce::String (i)).createDirectory();

        const auto all = runOk ("pack.list", "{}");
        EXPECT_EQ ((int) all["total"], 207);
        EXPECT_EQ (all["packs"].size(), 200);
        EXPECT_EQ (all["not_packs"].size(), 20);
        EXPECT_EQ (all["folder"].toString(), samplepacks::userRoot().getFullPathName());
        EXPECT_EQ (packtest::keysOf (all).joinIntoString (","), "ok,packs,total,folder,not_packs");
        EXPECT_EQ (all["packs"][0]["pack"].toString(), "Bright Keys");

        const auto techno = runOk ("pack.list", R"({"query": "  TECHNO   drums "})");
        EXPECT_EQ ((int) techno["total"], 205) << "both words, in the name or the description";
        EXPECT_EQ (techno["packs"].size(), 200);

        const auto keys = runOk ("pack.list", R"({"query": "keys techno"})");
        ASSERT_EQ (keys["packs"].size(), 1);
        EXPECT_EQ (juce::JSON::toString (keys["packs"][0], true),
                   R"({"pack": "Bright Keys", "description": "techno chords", "one_shots": 0, "loops": 0, "instruments": 0})");

        for (int i = 0; i < 25; ++i)
            samplepacks::userRoot().getChildFile ("Folder " + juce::String (i)).deleteRecursively();
        EXPECT_FALSE (runOk ("pack.list", R"({"query": "house"})").hasProperty ("not_packs"));
    }

    TEST_F (AppPackCommands, ReadingAndRemovingGoThroughTheStore)
    {
        runOk ("pack.create", R"({"name": "Drum Hits"})");
        const auto folder = samplepacks::userRoot().getChildFile ("Drum Hits");
        juce::String error;
        auto manifest = samplepacks::readManifest (folder, error);
        manifest.getDynamicObject()->setProperty ("sounds", juce::JSON::parse (R"([{"name": "Kick", "file": "Kick.wav"}])"));
        manifest.getDynamicObject()->setProperty ("instruments", juce::JSON::parse (R"([{"name": "Keys", "folder": "Instruments/Keys"}])"));
        ASSERT_TRUE (samplepacks::writeManifest (folder, manifest));
        ASSERT_TRUE (folder.getChildFile ("Kick.wav").replaceWithText ("x"));
        ASSERT_TRUE (folder.getChildFile ("Instruments/Keys").createDirectory());
        ASSERT_TRUE (folder.getChildFile ("Instruments/Keys/Keys_C3.wav").replaceWithText ("x"));

        const auto read = runOk ("pack.read", R"({"pack": " drum hits "})");
        EXPECT_EQ (read["pack"].toString(), "Drum Hits");
        EXPECT_EQ (read["sounds"][0]["name"].toString(), "Kick");
        EXPECT_EQ (juce::JSON::toString (read["files_not_in_manifest"], true), R"(["Instruments/Keys/Keys_C3.wav"])");
        EXPECT_EQ (errorOf ("pack.read", R"({"pack": "Drum"})"), "pack.read: no pack 'Drum' (packs: Drum Hits)");

        ASSERT_TRUE (folder.getSiblingFile ("Broken").createDirectory());
        ASSERT_TRUE (folder.getSiblingFile ("Broken").getChildFile ("pack.json").replaceWithText ("{}"));
        EXPECT_EQ (errorOf ("pack.read", R"({"pack": "Broken"})"), "pack.read: 'Broken/pack.json' is not a sample pack's manifest");

        const juce::String one = "pack.remove: give ONE of sound (a sound's name) and instrument (an instrument's name) - pack.read lists both";
        EXPECT_EQ (errorOf ("pack.remove", R"({"pack": "Drum Hits", "sound": "Kick", "instrument": "Keys"})"), one);
        EXPECT_EQ (errorOf ("pack.remove", R"({"pack": "Drum Hits"})"), one);
        EXPECT_EQ (errorOf ("pack.remove", R"({"pack": "Drum Hits", "sound": "Snare"})"),
                   "pack.remove: no sound 'Snare' in the pack Drum Hits (it has: Kick)");

        const auto removed = runOk ("pack.remove", R"({"pack": "Drum Hits", "sound": "  ", "instrument": "Keys"})");
        EXPECT_EQ (removed["removed"].toString(), "Keys");
        EXPECT_FALSE (folder.getChildFile ("Instruments/Keys").exists());
        EXPECT_EQ (juce::JSON::toString (runOk ("pack.remove", R"({"pack": "Drum Hits", "sound": "Kick"})")["files"], true), R"(["Kick.wav"])");
        EXPECT_EQ (samplepacks::readManifest (folder, error)["sounds"].size(), 0);
    }

    TEST_F (AppPackCommands, TheAssistantsRemovalWaitsForTheUsersYes)
    {
        const auto* row = dawcmd::specForId (dawcmd::idForKey ("pack.remove"));
        ASSERT_NE (row, nullptr);
        EXPECT_TRUE (row->needs_confirm);
        const auto args = juce::JSON::parse (R"({"pack": "Drum Hits", "sound": "Kick"})");
        EXPECT_TRUE (w->needsUserYes (*row, "pack.remove", args));
        const auto question = w->agentConfirmText (*row, "pack.remove", args);
        EXPECT_TRUE (question.contains ("Kick\" from the pack \"Drum Hits")) << question;
        EXPECT_TRUE (question.contains ("\n\nIts files go to the Trash.\n")) << question;

        for (auto* key : { "pack.create", "pack.list", "pack.read" })
            EXPECT_FALSE (dawcmd::specForId (dawcmd::idForKey (key))->needs_confirm) << key;
    }
}
