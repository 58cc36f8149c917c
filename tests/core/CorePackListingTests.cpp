// The sample-pack listing and the packs' lifecycle, with no window: the listing's order and
// its snapshot, background scans that overlap a change, finding a pack by name, making
// packs, and taking sounds and instruments out of them into the Trash.
#include "daw/content/SamplePacks.h"
#include "daw/platform/Trash.h"
#include "tests/support/PackTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace core_pack_listing_tests
{
    // Reads the cached listing and starts no scan of its own, so it shows what was last published.
    // That is what lets a test tell a stale result from a fresh one.
    juce::StringArray listingNames()
    {
        juce::StringArray names;
        for (const auto& pack : samplepacks::cached().packs)
            names.add (pack.name);
        return names;
    }

    // The two hooks and the cached listing belong to the process, not to the fixture object, so
    // they outlive a test unless TearDown resets them.
    class CorePackListing : public qtest::TempHomeTest
    {
    protected:
        void TearDown() override
        {
            // An empty function takes the hook out. Both hooks may hold lambdas that capture a
            // test's locals by reference, so they must not stay in place once the test body has
            // returned.
            trashcan::setRenameForTesting ({});
            samplepacks::setScanHookForTesting ({});
            TempHomeTest::TearDown();
            // Runs after the base class has torn down, so the listing is rebuilt without this
            // test's packs and the next test does not start with them in the cache.
            samplepacks::refresh();
        }

        // create answers with an empty string on success and with the error text otherwise. It
        // also leaves the listing refreshed, so tests read cached() straight after make without a
        // refresh of their own.
        static juce::File make (const juce::String& name, const juce::String& description = {})
        {
            juce::File folder;
            EXPECT_EQ (samplepacks::create (name, description, &folder), "") << name;
            return folder;
        }

        // Uses EXPECT because the ASSERT macros return without a value and so do not compile in a
        // function that returns one. After a failed read the caller still goes on with whatever
        // var came back.
        static juce::var manifestOf (const juce::File& folder)
        {
            juce::String error;
            auto manifest = samplepacks::readManifest (folder, error);
            EXPECT_EQ (error, "");
            return manifest;
        }

        /** Adds entries to a pack's manifest; each file that `present` names is written. */
        static void addEntries (const juce::File& folder, const char* list, const juce::String& json, juce::StringArray present = {})
        {
            // getArray gives a pointer into the manifest's own array, so adding through it changes
            // the manifest that is written below. The list must already be there as an array; a
            // new pack has both "sounds" and "instruments".
            auto manifest = manifestOf (folder);
            auto* entries = manifest[list].getArray();
            const auto parsed = juce::JSON::parse (json);
            for (auto& entry : *parsed.getArray())
                entries->add (entry);
            // A failed ASSERT leaves only this helper. The test that called it carries on, with
            // the failure recorded.
            ASSERT_TRUE (samplepacks::writeManifest (folder, manifest));

            // The files are given apart from the entries so that a test can have an entry whose
            // file is missing, or a file that no entry mentions.
            for (auto& path : present)
            {
                const auto file = folder.getChildFile (path);
                file.getParentDirectory().createDirectory();
                // Each file's text holds its own path within the pack, so a test can tell which
                // file arrived in the Trash and not only that one did.
                ASSERT_TRUE (file.replaceWithText ("audio of " + path));
            }
        }

        // The freedesktop.org Trash layout: the item itself lies under files, and a record with
        // the same name plus .trashinfo under info. The name may lead on into a trashed folder, as
        // in "Keys/Keys_C3.wav".
        static juce::File trashed (const juce::String& name)   { return trashcan::trashFolder().getChildFile ("files/" + name); }
        static juce::File trashInfo (const juce::String& name) { return trashcan::trashFolder().getChildFile ("info/" + name + ".trashinfo"); }
    };

    TEST_F (CorePackListing, PacksAreListedByNameAndTheSnapshotCarriesAtMost32)
    {
        // Made out of order, so the expected "Alpha,beta,gamma" cannot come from the order of
        // creation.
        for (auto* name : { "beta", "Alpha", "gamma" })
            make (name);

        const auto root = samplepacks::userRoot();
        // Neither folder has a manifest. The hidden one must appear nowhere, while the visible one
        // is reported in notPacks. Both are made directly on disk, so the listing learns of them
        // only through the refresh that follows.
        ASSERT_TRUE (root.getChildFile (".hidden").createDirectory());
        ASSERT_TRUE (root.getChildFile ("Notes").createDirectory());
        samplepacks::refresh();
        EXPECT_EQ (listingNames().joinIntoString (","), "Alpha,beta,gamma");
        EXPECT_EQ (samplepacks::cached().notPacks.joinIntoString (","), "Notes");

        struct Case { int packs; int listed; bool total; };
        // With no packs the list must still be an empty array, and exactly 32 packs fit without a
        // total. With 40 packs 32 names are listed and total says 40, so the property's presence
        // is itself the sign that names were left out.
        const Case cases[] = { { 0, 0, false }, { 32, 32, false }, { 40, 32, true } };

        for (const auto& c : cases)
        {
            // Each case starts without a root folder, so the case with no packs also covers a scan
            // of a root that does not exist.
            root.deleteRecursively();
            for (int i = 0; i < c.packs; ++i)
                make ("Pack " + juce::String (i).paddedLeft ('0', 2));
            samplepacks::refresh();

            const auto snapshot = samplepacks::snapshotVar();
            EXPECT_EQ (snapshot["list"].size(), c.listed) << c.packs;
            EXPECT_TRUE (snapshot["list"].isArray()) << c.packs;
            EXPECT_EQ (snapshot.hasProperty ("total"), c.total) << c.packs;
            if (c.total)
                EXPECT_EQ ((int) snapshot["total"], c.packs);
            // Two padded digits make name order equal to number order, since "Pack 02" sorts
            // before "Pack 10". With 40 packs the last listed index is 31, so the name must be
            // "Pack 31".
            if (c.listed > 0)
                EXPECT_EQ (snapshot["list"][c.listed - 1].toString(), "Pack " + juce::String (c.listed - 1).paddedLeft ('0', 2));
        }

        // The 40 packs of the last case are still there. Comparing the JSON text shows that an
        // entry is a plain string and not an object with a name in it.
        EXPECT_EQ (juce::JSON::toString (samplepacks::snapshotVar()["list"][0]), "\"Pack 00\"");
    }

    // The agreement is needed in one direction only. Whatever skimManifest accepts, readManifest
    // must accept too and give the same record; skimManifest may decline text that is valid JSON,
    // such as the description with raw UTF-8 bytes.
    TEST_F (CorePackListing, TheScansQuickReadAgreesWithTheManifestReader)
    {
        const auto folder = samplepacks::userRoot().getChildFile ("Skimmed");
        ASSERT_TRUE (folder.createDirectory());

        // quick says whether the skim is expected to take the text. False means that it declines,
        // not that the manifest is broken.
        struct Case { const char* json; bool quick; };
        const Case cases[] = {
            { R"({"quorvel": "sample-pack", "format": 1, "description": "  \"Dusty\" drums\n\t", "sounds": [
                   {"name": "a", "loop": true, "notes": [[36, 0, 0.5, 100]], "finish": {"gain_db": -1.5e+1}},
                   {"name": "b", "loop": false}, {"name": "c"}], "instruments": [{"zones": []}, {}], "finished": {"at": "x"}})", true },
            { R"({"quorvel": "sample-pack", "description": "caf\u00e9 \/ b\u00F6se"})", true },
            { R"({"quorvel": "sample\u002dpack", "sounds": [1, "x", [true], {"loop": null}, {"loop": true, "loop": false}]})", true },
            { R"({"quorvel": "sample-pack", "sounds": 3, "instruments": {"a": 1}, "finished": true, "x": -0.25e-3, "y": [null, {}]})", true },
            { R"({"sounds": [{"loop": true}], "quorvel": "sample-pack", "sounds": [{"loop": true}, {"loop": true}]})", true },
            { R"({"quorvel": "sample-pack", "sounds": [{"lo\u006fp": true}, {"loop\n": true}]})", true },
            { R"({"quorvel": "sample-pack", "sounds": [{"loop": 1}]})", false },
            { R"({"quorvel": "sample-pack", "description": 5})", false },
            { R"({"quorvel": "sample-pack", "": 1})", false },
            { R"({"quorvel": "sample-pack", "sounds": [{"loop": true},]})", false },
            { R"({"quorvel": "sample-pack"} trailing)", false },
            { R"({"quorvel": "sample-pack", "quorvel": "other"})", false },
            { "{\"quorvel\": \"sample-pack\", \"description\": \"caf\xc3\xa9\"}", false },
            { R"({"quorvel": "sample-pack", "x": 01})", false },
            { R"({"quorvel": "sample-pack", "x": "\u0000"})", false },
            { R"({"quorvel": "sample-pack", "x": 'single'})", false },
            { R"(["quorvel", "sample-pack"])", false },
            { "", false },
        };

        for (const auto& c : cases)
        {
            // fromUTF8 is needed for the case with bytes above 127, as juce::String's plain
            // constructor expects ASCII. The last case leaves an empty file, which must still load
            // as zero bytes.
            ASSERT_TRUE (folder.getChildFile ("pack.json").replaceWithText (juce::String::fromUTF8 (c.json)));
            juce::MemoryBlock bytes;
            ASSERT_TRUE (folder.getChildFile ("pack.json").loadFileAsData (bytes));

            samplepacks::Info quick;
            // No count of sounds can be -7, so finding it afterwards shows that a declined skim
            // wrote nothing to this field, even if it had counted some sounds before it gave up.
            quick.oneShots = -7;
            const bool skimmed = samplepacks::skimManifest (bytes, quick);
            EXPECT_EQ (skimmed, c.quick) << c.json;

            juce::String error;
            // Also called for text the skim declined, but the result is then not compared, because
            // declining says nothing about what the reader makes of it.
            const auto manifest = samplepacks::readManifest (folder, error);

            if (! skimmed)
            {
                EXPECT_EQ (quick.oneShots, -7) << "a record that is left as it was: " << c.json;
                continue;
            }

            ASSERT_FALSE (manifest.isVoid()) << "only what the reader reads is read quickly: " << c.json;
            const auto slow = samplepacks::infoOf (folder, manifest);
            EXPECT_EQ (quick.description, slow.description) << c.json;
            EXPECT_EQ (quick.oneShots, slow.oneShots) << c.json;
            EXPECT_EQ (quick.loops, slow.loops) << c.json;
            EXPECT_EQ (quick.instruments, slow.instruments) << c.json;
            EXPECT_EQ (quick.finished, slow.finished) << c.json;
        }

        // The first case as the listing has it.
        ASSERT_TRUE (folder.getChildFile ("pack.json").replaceWithText (cases[0].json));
        samplepacks::refresh();
        ASSERT_EQ (samplepacks::cached().packs.size(), 1u);
        const auto& pack = samplepacks::cached().packs[0];
        // The JSON value has spaces before and a newline and tab after the text, and all of them
        // are trimmed while the escaped quotes stay.
        EXPECT_EQ (pack.description, "\"Dusty\" drums");
        // Of the three sounds only "a" has loop set to true. "b" says false and "c" says nothing,
        // and both count as one-shots, which gives 1 and 2.
        EXPECT_EQ (pack.loops, 1);
        EXPECT_EQ (pack.oneShots, 2);
        EXPECT_EQ (pack.instruments, 2);
        EXPECT_TRUE (pack.finished);
    }

    TEST_F (CorePackListing, DescriptionsAreStoredAt400AndListedAt200)
    {
        // The spaces must be trimmed before the text is cut. Cutting first would keep two spaces
        // and 398 letters, and the manifest would not hold 400 letters.
        const auto folder = make ("Long", "  " + juce::String::repeatedString ("d", 500) + "  ");
        EXPECT_EQ (manifestOf (folder)["description"].toString(), juce::String::repeatedString ("d", 400));
        ASSERT_EQ (samplepacks::cached().packs.size(), 1u);
        // The listing shortens its own copy; the manifest still holds all 400 letters.
        EXPECT_EQ (samplepacks::cached().packs[0].description, juce::String::repeatedString ("d", 200));

        const auto summary = samplepacks::infoVar (samplepacks::cached().packs[0]);
        // The counts are present although the pack has no sounds, but finished is left out while
        // it is false. The record below shows the other half: an empty description is left out and
        // finished appears.
        EXPECT_EQ (packtest::keysOf (summary).joinIntoString (","), "pack,description,one_shots,loops,instruments");
        samplepacks::Info finished;
        finished.name = "Done";
        finished.finished = true;
        EXPECT_EQ (packtest::keysOf (samplepacks::infoVar (finished)).joinIntoString (","), "pack,one_shots,loops,instruments,finished");
    }

    TEST_F (CorePackListing, AScanThatStartedBeforeANewPackNeverHidesIt)
    {
        make ("First");

        // The background scan has read the root; its result is held until the new pack is
        // made and the listing refreshed.
        juce::WaitableEvent scanned, release;
        // The hook tells the test that the scan has got this far, then holds it until release is
        // signalled. The time limits keep a broken run from hanging for ever.
        samplepacks::setScanHookForTesting ([&] { scanned.signal(); release.wait (20000); });
        bool called = false;
        samplepacks::refreshSoon ([&called] { called = true; });
        // Cleared so that later scans do not stop in the hook. The scan just started must already
        // have taken it when refreshSoon returned, or scanned would never be signalled.
        samplepacks::setScanHookForTesting ({});
        ASSERT_TRUE (scanned.wait (20000));

        make ("Second");
        // Both names are listed while the old scan is still held. That scan saw only "First", so
        // publishing its result later would drop "Second" again.
        EXPECT_EQ (listingNames().joinIntoString (","), "First,Second");
        release.signal();

        // The test pumps the message loop while it waits, so that the callback can be delivered;
        // simply blocking here would hold it up.
        ASSERT_TRUE (qtest::pumpUntil ([&called] { return called; }, 20000)) << "a result that is not published still calls back";
        EXPECT_EQ (listingNames().joinIntoString (","), "First,Second");

        // Two background scans: the later one's result stands whatever order they arrive in.
        int done = 0;
        samplepacks::refreshSoon ([&done] { ++done; });
        samplepacks::refreshSoon ([&done] { ++done; });
        // Waiting for two calls shows that each request is answered, also when the other one's
        // result is the one that stands.
        ASSERT_TRUE (qtest::pumpUntil ([&done] { return done == 2; }, 20000));
        EXPECT_EQ (listingNames().joinIntoString (","), "First,Second");
    }

    TEST_F (CorePackListing, FindingAPackIgnoresCapitalsAndSpacesButNotPrefixes)
    {
        juce::String error;
        // With no packs at all the error points to pack.create instead of giving a list of names.
        EXPECT_EQ (samplepacks::find ("X", error), juce::File());
        EXPECT_EQ (error, "no pack 'X' - there are no packs yet (pack.create makes one)");

        const auto drums = make ("Drum Hits");
        make ("Bass Lines");
        // A folder without a manifest can neither be found by name nor appear among the packs that
        // the error offers.
        samplepacks::userRoot().getChildFile ("Notes").createDirectory();

        struct Case { const char* name; bool found; const char* error; };
        // Errors quote the trimmed name, so "  Drum  " is reported as 'Drum'. The packs are named
        // in listing order, with Bass Lines first although it was made second. A blank name gets a
        // reminder of the parameter and no search result.
        const Case cases[] = {
            { " drum HITS ", true, "" },
            { "Drum Hits", true, "" },
            { "Drum", false, "no pack 'Drum' (packs: Bass Lines, Drum Hits)" },
            { "  Drum  ", false, "no pack 'Drum' (packs: Bass Lines, Drum Hits)" },
            { "Notes", false, "no pack 'Notes' (packs: Bass Lines, Drum Hits)" },
            { "  ", false, "pack: the pack's name" },
        };

        for (const auto& c : cases)
        {
            // Emptied so that the text of an earlier case cannot be mistaken for this one's. A
            // successful find is expected to leave it empty.
            error.clear();
            const auto folder = samplepacks::find (c.name, error);
            EXPECT_EQ (folder, c.found ? drums : juce::File()) << c.name;
            EXPECT_EQ (error, c.error) << c.name;
        }
    }

    TEST_F (CorePackListing, MakingAPackRefusesTakenNamesAndUndoesAFailedManifest)
    {
        const auto root = samplepacks::userRoot();
        ASSERT_FALSE (root.exists());
        // The spaces around the name are dropped before it becomes a folder name, as the
        // comparison with "Drum Hits" below shows.
        const auto drums = make ("  Drum Hits ");
        EXPECT_TRUE (root.isDirectory()) << "the first pack makes the root";
        EXPECT_EQ (drums, root.getChildFile ("Drum Hits"));
        EXPECT_EQ (listingNames().joinIntoString (","), "Drum Hits");

        const auto manifest = manifestOf (drums);
        EXPECT_EQ (packtest::keysOf (manifest).joinIntoString (","), "quorvel,format,name,description,created,sounds,instruments");
        EXPECT_EQ ((int) manifest["format"], 1);
        EXPECT_EQ (manifest["name"].toString(), "Drum Hits");
        const auto created = juce::Time::fromISO8601 (manifest["created"].toString());
        // The two minutes leave room for a slow run, yet a time written in the wrong zone would be
        // off by far more.
        EXPECT_LT (std::abs ((juce::Time::getCurrentTime() - created).inSeconds()), 120.0) << manifest["created"].toString();
        // The pattern is split into pieces because two question marks followed by a hyphen form a
        // trigraph, which some compiler modes turn into a tilde. It asks for milliseconds and lets
        // any zone suffix follow.
        EXPECT_TRUE (manifest["created"].toString().matchesWildcard ("????" "-" "??" "-" "??T??:??:??.???*", false)) << manifest["created"].toString();

        // Not a pack but a plain file, which takes its name in the root all the same.
        ASSERT_TRUE (root.getChildFile ("Old Kit.zip").replaceWithText ("zip"));
        const juce::String taken = "' is already in the Sample Packs folder - pick another name (pack.list says what is there)";

        struct Case { const char* name; juce::String error; };
        // Taken names are matched without regard to capitals, and the error quotes the name as it
        // is on disk: "old kit.ZIP" is answered with 'Old Kit.zip'.
        const Case cases[] = {
            { "drum hits", "'Drum Hits" + taken },
            { "old kit.ZIP", "'Old Kit.zip" + taken },
            { "..", "a pack's name becomes a file's name: no / \\ : * ? \" < > | and no leading dot" },
            { " ", "a pack needs a name" },
        };

        for (const auto& c : cases)
            EXPECT_EQ (samplepacks::create (c.name, {}), c.error) << c.name;

        // A manifest that cannot be written takes its new folder with it.
        juce::String error;
        {
            // Writes are made to fail only while this object lives. The inner block ends it before
            // the checks, and error is declared outside so that it survives.
            packtest::FullDisk full;
            error = samplepacks::create ("Full", "no room");
        }
        EXPECT_EQ (error, "could not write " + root.getChildFile ("Full/pack.json").getFullPathName());
        EXPECT_FALSE (root.getChildFile ("Full").exists());
        EXPECT_TRUE (drums.getChildFile ("pack.json").existsAsFile());
    }

    TEST_F (CorePackListing, RemovingASoundMovesItsFilesToTheTrashAndClearsTheStamp)
    {
        const auto folder = make ("Drum Hits");
        // Kick has no preset in its entry although a Presets/Kick.vessom is written, and neither
        // of Gone's two files exists. The removals below depend on both.
        addEntries (folder, "sounds", R"([
            {"name": "Kick", "file": "One Shots/Kicks/Kick.wav"},
            {"name": "Snare", "file": "One Shots/Snares/Snare.wav", "preset": "Presets/Snare.vessom"},
            {"name": "Gone", "file": "One Shots/Kicks/Gone.wav", "preset": "Presets/Gone.vessom"}])",
                    { "One Shots/Kicks/Kick.wav", "One Shots/Snares/Snare.wav", "Presets/Snare.vessom", "Presets/Kick.vessom" });
        auto manifest = manifestOf (folder);
        // getDynamicObject returns the object that the var refers to, so the property is set on
        // the manifest written in the next step.
        manifest.getDynamicObject()->setProperty ("finished", juce::JSON::parse (R"({"at": "then"})"));
        ASSERT_TRUE (samplepacks::writeManifest (folder, manifest));
        samplepacks::refresh();
        // The stamp has to be seen in the listing first, or the later check that it has gone would
        // prove nothing.
        ASSERT_TRUE (samplepacks::cached().packs[0].finished);

        juce::var reply;
        // The sound's name is matched without its spaces and capitals, and when it is given the
        // instrument argument is not used. The reply spells the name as the entry does.
        ASSERT_EQ (samplepacks::remove (folder, " kick ", "ignored", reply), "");
        EXPECT_EQ (juce::JSON::toString (reply, true),
                   R"({"ok": true, "pack": "Drum Hits", "removed": "Kick", "files": ["One Shots/Kicks/Kick.wav"], "note": "the files are in the Trash"})");
        EXPECT_FALSE (folder.getChildFile ("One Shots/Kicks/Kick.wav").exists());
        EXPECT_TRUE (folder.getChildFile ("Presets/Kick.vessom").existsAsFile()) << "an entry without a preset moves only its file";
        EXPECT_EQ (trashed ("Kick.wav").loadFileAsString(), "audio of One Shots/Kicks/Kick.wav");
        EXPECT_TRUE (trashInfo ("Kick.wav").loadFileAsString().startsWith ("[Trash Info]\nPath="));
        EXPECT_FALSE (manifestOf (folder).hasProperty ("finished"));
        EXPECT_FALSE (samplepacks::cached().packs[0].finished) << "the listing was refreshed";

        ASSERT_EQ (samplepacks::remove (folder, "Snare", {}, reply), "");
        // The sound's file comes first and its preset second, with paths relative to the pack.
        EXPECT_EQ (juce::JSON::toString (reply["files"], true), R"(["One Shots/Snares/Snare.wav", "Presets/Snare.vessom"])");
        EXPECT_TRUE (trashed ("Snare.vessom").existsAsFile());
        EXPECT_TRUE (trashInfo ("Snare.vessom").existsAsFile());

        // Files that are already missing do not stop the removal: the entry goes, and files is an
        // empty array rather than being left out.
        ASSERT_EQ (samplepacks::remove (folder, "Gone", {}, reply), "");
        EXPECT_EQ (reply["files"].size(), 0);
        EXPECT_TRUE (reply["files"].isArray());
        EXPECT_EQ (manifestOf (folder)["sounds"].size(), 0);

        // All three sounds are gone by now, so the error has no names to offer. Once Hat and Ride
        // are added, the same request lists them.
        EXPECT_EQ (samplepacks::remove (folder, "Kick", {}, reply), "no sound 'Kick' in the pack Drum Hits");
        addEntries (folder, "sounds", R"([{"name": "Hat"}, {"name": "Ride"}])");
        EXPECT_EQ (samplepacks::remove (folder, "Kick", {}, reply), "no sound 'Kick' in the pack Drum Hits (it has: Hat, Ride)");
        EXPECT_EQ (samplepacks::remove (folder, {}, "Keys", reply), "no instrument 'Keys' in the pack Drum Hits");
    }

    TEST_F (CorePackListing, RemovingAnInstrumentMovesItsWholeFolderAlsoAcrossFileSystems)
    {
        const auto folder = make ("Keys Pack");
        addEntries (folder, "instruments", R"([
            {"name": "Keys", "folder": "Instruments/Keys", "zones": [{"file": "Instruments/Keys/Keys_C3.wav", "root_note": 60}]},
            {"name": "Pad", "folder": "Instruments/Pad"}])",
                    { "Instruments/Keys/Keys_C3.wav", "Instruments/Keys/Keys.vessom", "Instruments/Keys/sub/.hidden",
                      "Instruments/Pad/Pad_C3.wav", "Instruments/Pad/deep/Pad_C4.wav" });

        juce::var reply;
        // A sound name of nothing but spaces counts as not given, so the instrument is looked up.
        ASSERT_EQ (samplepacks::remove (folder, "  ", "keys", reply), "");
        // The folder moves as one item: one path in the reply and one record in the Trash. Files
        // that the manifest does not mention, such as the hidden one in sub, go with it.
        EXPECT_EQ (juce::JSON::toString (reply["files"], true), R"(["Instruments/Keys"])");
        EXPECT_FALSE (folder.getChildFile ("Instruments/Keys").exists());
        EXPECT_TRUE (trashed ("Keys/Keys_C3.wav").existsAsFile());
        EXPECT_TRUE (trashed ("Keys/sub/.hidden").existsAsFile());
        EXPECT_TRUE (trashInfo ("Keys").existsAsFile());

        // On another file system the folder is copied whole, then removed.
        int renames = 0;
        // Returning false stands for a rename that the system refuses, as it does between file
        // systems, and so sends the move down its copying path.
        trashcan::setRenameForTesting ([&renames] (const juce::File&, const juce::File&) { ++renames; return false; });
        ASSERT_EQ (samplepacks::remove (folder, {}, "Pad", reply), "");
        // One attempt for the whole folder; the files inside are not renamed one by one after it
        // fails.
        EXPECT_EQ (renames, 1);
        EXPECT_FALSE (folder.getChildFile ("Instruments/Pad").exists());
        EXPECT_EQ (trashed ("Pad/deep/Pad_C4.wav").loadFileAsString(), "audio of Instruments/Pad/deep/Pad_C4.wav");
        EXPECT_TRUE (trashed ("Pad/Pad_C3.wav").existsAsFile());
        // The record keeps the place the folder came from, percent-encoded, so the space in "Keys
        // Pack" is written as %20.
        EXPECT_TRUE (trashInfo ("Pad").loadFileAsString().contains ("Path=" + folder.getChildFile ("Instruments/Pad").getFullPathName().replace (" ", "%20")));
        EXPECT_EQ (manifestOf (folder)["instruments"].size(), 0);
    }

    TEST_F (CorePackListing, ATrashMoveThatFailsLeavesFilesAndManifestAsTheyWere)
    {
        const auto folder = make ("Stuck");
        addEntries (folder, "sounds", R"([{"name": "Kick", "file": "Kick.wav"}])", { "Kick.wav" });
        addEntries (folder, "instruments", R"([{"name": "Keys", "folder": "Instruments/Keys"}])", { "Instruments/Keys/a.wav" });
        // Compared as text at the end, so even a manifest rewritten with the same entries but
        // another layout would be noticed.
        const auto before = folder.getChildFile ("pack.json").loadFileAsString();

        const auto trash = trashcan::trashFolder();
        ASSERT_TRUE (trash.getParentDirectory().createDirectory());
        // A plain file where the Trash folder belongs means that no files or info folder can be
        // made below it, so each move fails before anything has left the pack.
        ASSERT_TRUE (trash.replaceWithText ("in the way"));

        juce::var reply;
        EXPECT_EQ (samplepacks::remove (folder, "Kick", {}, reply), "could not move the sound's files to the Trash");
        EXPECT_EQ (samplepacks::remove (folder, {}, "Keys", reply), "could not move the instrument's folder to the Trash");
        EXPECT_TRUE (folder.getChildFile ("Kick.wav").existsAsFile());
        EXPECT_TRUE (folder.getChildFile ("Instruments/Keys/a.wav").existsAsFile());
        EXPECT_EQ (folder.getChildFile ("pack.json").loadFileAsString(), before);

        // A copy across file systems that fails part-way is taken back out of the Trash.
        trash.deleteFile();
        // A named pipe is not a regular file, so copying the folder cannot be completed, whether
        // or not a.wav was copied before it.
        ASSERT_EQ (::mkfifo (folder.getChildFile ("Instruments/Keys/pipe").getFullPathName().toRawUTF8(), 0600), 0);
        // Without the failed rename the folder would move in one step, pipe included, and the copy
        // would never be tried.
        trashcan::setRenameForTesting ([] (const juce::File&, const juce::File&) { return false; });
        EXPECT_EQ (samplepacks::remove (folder, {}, "Keys", reply), "could not move the instrument's folder to the Trash");
        // The source may be removed only after the whole copy has succeeded, so the pack's own
        // file must still be here.
        EXPECT_TRUE (folder.getChildFile ("Instruments/Keys/a.wav").existsAsFile());
        EXPECT_FALSE (trashed ("Keys").exists());
        // The record has to go along with the partial copy, or the Trash would list an item that
        // it does not hold.
        EXPECT_FALSE (trashInfo ("Keys").exists());
        EXPECT_EQ (folder.getChildFile ("pack.json").loadFileAsString(), before);
    }
}
