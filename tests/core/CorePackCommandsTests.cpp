// The sample-pack commands on a session with no window, in and outside an agent turn:
// refusals, listing with words, reading and removing, each through the pack store.
#include "daw/content/SamplePacks.h"
#include "tests/support/PackTestSupport.h"
#include "tests/support/CoreSessionFixture.h"

#include <gtest/gtest.h>

namespace core_pack_commands_tests
{
    // The helpers that run a command and check its outcome come from CommandRuns, laid over the
    // session fixture; this class tells them how a command is run.
    class CorePackCommands : public packtest::CommandRuns<qtest::SessionTest>
    {
    protected:
        // The pack store is reached through free functions and outlasts a single session, so it is
        // refreshed once the session is down, before the next test looks at it.
        void TearDown() override
        {
            SessionTest::TearDown();
            samplepacks::refresh();
        }

        // The arguments arrive parsed, so the command runs straight on the session with no window
        // in between.
        juce::var runCommand (const char* key, const juce::var& args) override   { return session->run (key, args); }
    };

    // The same arguments can be refused in two ways. In a turn the text names the field that is
    // wrong; outside one it says whom to ask instead.
    TEST_F (CorePackCommands, RefusalsInAndOutsideATurn)
    {
        struct Case { const char* key; const char* args; bool turn; const char* error; };
        // A name of spaces counts as no name, so it gets the same text as an empty call. A name
        // that could not be a file's name is refused with the rule, not changed to fit.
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

        // The root folder is absent too, so neither a refused create nor a listing or reading
        // makes it along the way.
        EXPECT_FALSE (samplepacks::userRoot().exists()) << "no refusal made anything";
    }

    // The reply cuts its lists short but still counts every match, so the test makes more packs
    // and more plain folders than the two lists can hold.
    TEST_F (CorePackCommands, ListingMatchesEveryWordAndCountsAllMatches)
    {
        // create answers with an empty text when it worked. The numbers are padded to three
        // digits, so the order by name is also the order by number.
        for (int i = 0; i < 205; ++i)
            ASSERT_EQ (samplepacks::create ("Dark " + juce::String (i).paddedLeft ('0', 3), "deep techno drums"), "");
        ASSERT_EQ (samplepacks::create ("Bright Keys", "techno chords"), "");
        ASSERT_EQ (samplepacks::create ("Drums Only", "house"), "");
        // These folders hold no manifest, which is what makes them folders and not packs in the
        // listing.
        for (int i = 0; i < 25; ++i)
            samplepacks::userRoot().getChildFile ("Folder " + juce::String (i)).createDirectory();

        const auto all = runOk ("pack.list", "{}");
        // 205 Dark packs, Bright Keys and Drums Only make 207. The list stops at 200 while the
        // total goes on counting, and of the 25 plain folders 20 are named.
        EXPECT_EQ ((int) all["total"], 207);
        EXPECT_EQ (all["packs"].size(), 200);
        EXPECT_EQ (all["not_packs"].size(), 20);
        EXPECT_EQ (all["folder"].toString(), samplepacks::userRoot().getFullPathName());
        EXPECT_EQ (packtest::keysOf (all).joinIntoString (","), "ok,packs,total,folder,not_packs");
        // Bright Keys was made after all the Dark packs and still comes first, so the list goes by
        // name and not by age.
        EXPECT_EQ (all["packs"][0]["pack"].toString(), "Bright Keys");

        // Spaces and case in the query do not count, but every word has to be found: Bright Keys
        // lacks "drums" and Drums Only lacks "techno", which leaves the 205.
        const auto techno = runOk ("pack.list", R"({"query": "  TECHNO   drums "})");
        EXPECT_EQ ((int) techno["total"], 205) << "both words, in the name or the description";
        EXPECT_EQ (techno["packs"].size(), 200);

        // The order of the words is free, and they may come from different places: "keys" is in
        // the name and "techno" in the description.
        const auto keys = runOk ("pack.list", R"({"query": "keys techno"})");
        ASSERT_EQ (keys["packs"].size(), 1);
        EXPECT_EQ (juce::JSON::toString (keys["packs"][0], true),
                   R"({"pack": "Bright Keys", "description": "techno chords", "one_shots": 0, "loops": 0, "instruments": 0})");

        for (int i = 0; i < 25; ++i)
            samplepacks::userRoot().getChildFile ("Folder " + juce::String (i)).deleteRecursively();
        // With the plain folders gone the field is left out altogether, not sent as an empty list.
        EXPECT_FALSE (runOk ("pack.list", R"({"query": "house"})").hasProperty ("not_packs"));
    }

    // The manifest is filled in by hand, so this test needs no rendering. The files hold a single
    // letter, which is enough since reading and removing do not decode them.
    TEST_F (CorePackCommands, ReadingAndRemovingGoThroughTheStore)
    {
        runOk ("pack.create", R"({"name": "Drum Hits"})");
        const auto folder = samplepacks::userRoot().getChildFile ("Drum Hits");
        juce::String error;
        auto manifest = samplepacks::readManifest (folder, error);
        // The var shares its object with this pointer, so the lists set here are in the manifest
        // that is written below.
        manifest.getDynamicObject()->setProperty ("sounds", juce::JSON::parse (R"([{"name": "Kick", "file": "Kick.wav"}])"));
        manifest.getDynamicObject()->setProperty ("instruments", juce::JSON::parse (R"([{"name": "Keys", "folder": "Instruments/Keys"}])"));
        ASSERT_TRUE (samplepacks::writeManifest (folder, manifest));
        ASSERT_TRUE (folder.getChildFile ("Kick.wav").replaceWithText ("x"));
        ASSERT_TRUE (folder.getChildFile ("Instruments/Keys").createDirectory());
        ASSERT_TRUE (folder.getChildFile ("Instruments/Keys/Keys_C3.wav").replaceWithText ("x"));

        // The name is trimmed and matched without regard to case, and the reply gives it back as
        // the pack spells it.
        const auto read = runOk ("pack.read", R"({"pack": " drum hits "})");
        EXPECT_EQ (read["pack"].toString(), "Drum Hits");
        EXPECT_EQ (read["sounds"][0]["name"].toString(), "Kick");
        // Kick.wav is named by its sound. The instrument's entry gives a folder but no zones, so
        // the WAV inside it is named by nothing and is reported.
        EXPECT_EQ (juce::JSON::toString (read["files_not_in_manifest"], true), R"(["Instruments/Keys/Keys_C3.wav"])");
        // Part of a name is not enough, so "Drum" does not find Drum Hits.
        EXPECT_EQ (errorOf ("pack.read", R"({"pack": "Drum"})"), "pack.read: no pack 'Drum' (packs: Drum Hits)");

        // A folder with a pack.json is found as a pack, so the complaint is about its manifest and
        // not that there is no such pack. It is made only now because the refusal above lists the
        // packs there are.
        ASSERT_TRUE (folder.getSiblingFile ("Broken").createDirectory());
        ASSERT_TRUE (folder.getSiblingFile ("Broken").getChildFile ("pack.json").replaceWithText ("{}"));
        EXPECT_EQ (errorOf ("pack.read", R"({"pack": "Broken"})"), "pack.read: 'Broken/pack.json' is not a sample pack's manifest");

        // Giving both and giving neither get the same text, since either way it is unclear what
        // should go.
        const juce::String one = "pack.remove: give ONE of sound (a sound's name) and instrument (an instrument's name) - pack.read lists both";
        EXPECT_EQ (errorOf ("pack.remove", R"({"pack": "Drum Hits", "sound": "Kick", "instrument": "Keys"})"), one);
        EXPECT_EQ (errorOf ("pack.remove", R"({"pack": "Drum Hits"})"), one);
        EXPECT_EQ (errorOf ("pack.remove", R"({"pack": "Drum Hits", "sound": "Snare"})"),
                   "pack.remove: no sound 'Snare' in the pack Drum Hits (it has: Kick)");

        // A sound of spaces counts as not given, so this call names only the instrument and
        // passes.
        const auto removed = runOk ("pack.remove", R"({"pack": "Drum Hits", "sound": "  ", "instrument": "Keys"})");
        EXPECT_EQ (removed["removed"].toString(), "Keys");
        // The instrument's whole folder goes, with the WAV that no entry named.
        EXPECT_FALSE (folder.getChildFile ("Instruments/Keys").exists());
        // The reply lists the files that went with the sound, as paths inside the pack.
        EXPECT_EQ (juce::JSON::toString (runOk ("pack.remove", R"({"pack": "Drum Hits", "sound": "Kick"})")["files"], true), R"(["Kick.wav"])");
        EXPECT_EQ (samplepacks::readManifest (folder, error)["sounds"].size(), 0);
    }

    // A pack made by hand is announced in the status line; one made in the assistant's turn is
    // not.
    TEST_F (CorePackCommands, MakingAPackSaysSoOutsideATurnAndOwesASnapshot)
    {
        const auto made = runOk ("pack.create", R"({"name": "Drum Hits", "description": "  tight one-shots "})", false);
        EXPECT_EQ (packtest::keysOf (made).joinIntoString (","), "ok,pack,folder,kinds") << "nothing shows a place to add";
        EXPECT_EQ (made["folder"].toString(), samplepacks::userRoot().getChildFile ("Drum Hits").getFullPathName());
        EXPECT_TRUE (host.saw ("made the sample pack \"Drum Hits\""));
        // One pack made so far, one snapshot owed.
        EXPECT_EQ (host.snapshotsOwed, 1);

        // runOk works within a turn unless told otherwise, which is the difference from the call
        // above.
        runOk ("pack.create", R"({"name": "Bass"})");
        EXPECT_FALSE (host.statusText().contains ("\"Bass\"")) << "no status line in the assistant's turn";
    }
}
