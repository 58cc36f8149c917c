// The sample-pack store: reading and writing the manifest, pack.read's answer with its
// audit of missing and unlisted audio, manifest paths and links that lead out of the pack,
// the name rule and the copy of an entry without some keys.
#include "daw/content/SampleFinish.h"
#include "daw/content/SamplePacks.h"
#include "daw/platform/Trash.h"
#include "tests/support/PackTestSupport.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <future>

namespace pack_store_tests
{
    using packtest::keysOf;
    using packtest::textsOf;

    /** A short 24-bit WAV written by the finishing writer. */
    void writeWav (const juce::File& file)
    {
        // The finishing writer is given a path whose folders may not exist yet, such as
        // "Instruments/Keys".
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> buffer (1, 64);
        for (int i = 0; i < 64; ++i)
            buffer.setSample (0, i, 0.25f * std::sin ((float) i * 0.3f));
        // ASSERT leaves only this helper on failure; the calling test is marked failed but runs
        // on.
        ASSERT_TRUE (samplefinish::writeWav24 (file, buffer, 44100.0, {})) << file.getFullPathName();
    }

    /** A file that only has to be there. */
    void touch (const juce::File& file)
    {
        // The file holds no audio, which is enough wherever the store goes by names and existence.
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("x"));
    }

    juce::var soundEntry (const juce::String& name, const juce::String& file)
    {
        // The object is reference counted and passes to the var returned at the end, so nothing
        // deletes it here.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", name);
        entry->setProperty ("kind", "kick");
        entry->setProperty ("file", file);
        entry->setProperty ("loop", false);
        entry->setProperty ("length_s", 0.5);
        entry->setProperty ("channels", 1);
        // The notes and the added time are there to be left out: the summaries in pack.read's
        // answer must not carry them.
        entry->setProperty ("notes", juce::Array<juce::var>());
        entry->setProperty ("added", "2025-03-01T14:05:09.120+01:00");
        return juce::var (entry);
    }

    // Each test gets a temporary home from the base class, and the packs, the outside files and
    // the trash are looked for there.
    class DawPackStore : public qtest::TempHomeTest
    {
    protected:
        /** A pack made by the store, with these sound entries. */
        juce::File makePack (const juce::String& name, const juce::Array<juce::var>& sounds = {})
        {
            juce::File folder;
            // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a
            // value. The folder is filled in by create.
            EXPECT_EQ (samplepacks::create (name, "test pack", &folder), "");
            // The store's own manifest is read back and only its sounds replaced, so its tag and
            // other keys stay as create wrote them. The entries' files are not made: a test has to
            // put them there itself, or they count as missing.
            auto manifest = read (folder);
            manifest.getDynamicObject()->setProperty ("sounds", sounds);
            EXPECT_TRUE (samplepacks::writeManifest (folder, manifest));
            return folder;
        }

        static juce::var read (const juce::File& folder)
        {
            juce::String error;
            auto manifest = samplepacks::readManifest (folder, error);
            // readManifest leaves the error alone on success, so an empty string here means the
            // manifest was accepted.
            EXPECT_EQ (error, "");
            return manifest;
        }

        /** pack.read's answer, on a thread of its own so that a walk that never ends fails
            the test instead of hanging it. */
        static juce::var readAnswer (const juce::File& folder)
        {
            auto manifest = read (folder);
            // Folder and manifest are captured by value, so the thread does not depend on this
            // function's locals.
            auto answer = std::async (std::launch::async, [folder, manifest] { return samplepacks::readVar (folder, manifest); });
            if (answer.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
            {
                ADD_FAILURE() << "pack.read did not answer";
                // The process is ended on the spot because the future of std::async waits in its
                // destructor until the task is done: returning from here would hang on the very
                // walk that did not end.
                std::_Exit (1);
            }
            return answer.get();
        }
    };

    TEST_F (DawPackStore, ManifestsAreReadByTheirTagAlone)
    {
        const auto root = samplepacks::userRoot();
        ASSERT_TRUE (root.createDirectory());

        // A null json leaves the folder without a pack.json; an empty error means the manifest is
        // accepted.
        struct Case { const char* folder; const char* json; const char* error; };
        // The tag's value is compared with its capitals, so "Sample-Pack" is refused, while a
        // format of 2 or none at all is accepted. "BadLists" has an object and a text where lists
        // belong and is still read, with lists in their place. "Garbage" and "List" get the same
        // message as a missing tag, so a caller cannot tell bad JSON from another program's file.
        const Case cases[] = {
            { "Capitals", R"({"quorvel": "Sample-Pack", "sounds": []})", "'Capitals/pack.json' is not a sample pack's manifest" },
            { "Untagged", R"({"format": 1, "sounds": []})", "'Untagged/pack.json' is not a sample pack's manifest" },
            { "Garbage", "this is { not json", "'Garbage/pack.json' is not a sample pack's manifest" },
            { "List", R"(["quorvel", "sample-pack"])", "'List/pack.json' is not a sample pack's manifest" },
            { "Empty", nullptr, "'Empty' has no pack.json" },
            { "Format2", R"({"quorvel": "sample-pack", "format": 2, "sounds": [], "instruments": []})", "" },
            { "NoFormat", R"({"quorvel": "sample-pack", "sounds": [{"name": "a", "file": "a.wav"}]})", "" },
            { "BadLists", R"({"quorvel": "sample-pack", "sounds": {"a": 1}, "instruments": "none"})", "" },
        };

        for (const auto& c : cases)
        {
            const auto folder = root.getChildFile (c.folder);
            ASSERT_TRUE (folder.createDirectory());
            if (c.json != nullptr)
                ASSERT_TRUE (folder.getChildFile ("pack.json").replaceWithText (c.json));

            // A value no message would have, so that a success which cleared the error would be
            // noticed too.
            juce::String error = "untouched";
            const auto manifest = samplepacks::readManifest (folder, error);

            if (juce::String (c.error).isEmpty())
            {
                EXPECT_EQ (error, "untouched") << c.folder;
                ASSERT_TRUE (manifest.isObject()) << c.folder;
                // Both lists are arrays after reading even where the file had none, as "NoFormat"
                // has no instruments, so later code can go through them without a check.
                EXPECT_TRUE (manifest["sounds"].isArray()) << c.folder;
                EXPECT_TRUE (manifest["instruments"].isArray()) << c.folder;
                EXPECT_EQ (samplepacks::readVar (folder, manifest)["instruments"].size(), 0) << c.folder;
            }
            else
            {
                EXPECT_EQ (error, c.error) << c.folder;
                // Void and not an empty object, so a refused manifest cannot be taken for a pack
                // without sounds.
                EXPECT_TRUE (manifest.isVoid()) << c.folder;
            }
        }

        // A folder named pack.json is no manifest either.
        const auto odd = root.getChildFile ("Odd");
        ASSERT_TRUE (odd.getChildFile ("pack.json").createDirectory());
        juce::String error;
        EXPECT_TRUE (samplepacks::readManifest (odd, error).isVoid());
        EXPECT_EQ (error, "'Odd' has no pack.json");
    }

    TEST_F (DawPackStore, AWrittenManifestIsMultiLineWithOneNewlineAndAFailedWriteKeepsTheOldFile)
    {
        const auto folder = makePack ("Shape", { soundEntry ("Kick Punchy", "One Shots/Kicks/Kick_Punchy.wav") });
        const auto file = folder.getChildFile ("pack.json");
        const auto text = file.loadFileAsString();

        // The text must be spread over lines, as JSON written on a single line would give only two
        // here.
        EXPECT_GT (juce::StringArray::fromLines (text).size(), 10);
        EXPECT_TRUE (text.endsWith ("}\n"));
        EXPECT_FALSE (text.endsWith ("\n\n"));
        // JUCE writes "\r\n" by default when it saves text, so the store has to ask for plain
        // newlines.
        EXPECT_FALSE (text.containsChar ('\r'));
        // The order of keys is checked after two writes, create's and makePack's, with a read in
        // between: the round trip must not shuffle them.
        EXPECT_EQ (keysOf (juce::JSON::parse (text)).joinIntoString (","), "quorvel,format,name,description,created,sounds,instruments");

        juce::MemoryBlock before;
        ASSERT_TRUE (file.loadFileAsData (before));
        auto manifest = read (folder);
        manifest.getDynamicObject()->setProperty ("description", "changed");

        // Starts as true so that the false expected below has to come from writeManifest.
        bool written = true;
        {
            // FullDisk lives for this one write; the braces end it before the file is read back.
            packtest::FullDisk full;
            written = samplepacks::writeManifest (folder, manifest);
        }

        EXPECT_FALSE (written);
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        // A writer that emptied or half filled pack.json before failing would show here, since
        // every byte is compared.
        EXPECT_TRUE (before == after) << "the old manifest stays byte for byte";
    }

    TEST_F (DawPackStore, ReadingAPackOf250SoundsSummarisesTheFirst200AndNamesEveryMissingFile)
    {
        juce::Array<juce::var> sounds;
        juce::StringArray missing;
        const auto root = samplepacks::userRoot();

        for (int i = 0; i < 250; ++i)
        {
            const auto path = "One Shots/Kicks/Kick_" + juce::String (i).paddedLeft ('0', 3) + ".wav";
            sounds.add (soundEntry ("Kick " + juce::String (i), path));
            // Every seventh sound from number 3 on has no file: 36 of the 250, the last being 248.
            // Seven of them, 206 to 248, lie past the 200 summaries, so the audit is seen to go
            // through the whole list.
            if (i % 7 == 3)
                missing.add (path);
        }

        const auto folder = makePack ("Big", sounds);

        // The files can be made only now, since the pack's folder is known once makePack has
        // returned.
        for (int i = 0; i < 250; ++i)
            if (i % 7 != 3)
                touch (folder.getChildFile (sounds[i]["file"].toString()));

        const auto answer = readAnswer (folder);
        ASSERT_EQ (answer["sounds"].size(), 200);
        // The total appears only when the list was cut; the complete pack in the next test has no
        // such key.
        EXPECT_EQ ((int) answer["sounds_total"], 250);
        EXPECT_EQ (textsOf (answer["files_missing"]), missing) << "every missing file of all 250, in manifest order";

        for (int i = 0; i < 200; ++i)
        {
            const auto& summary = answer["sounds"][i];
            EXPECT_EQ (summary["name"].toString(), "Kick " + juce::String (i));
            // A summary has the key "missing" only when its file is not there, so callers test for
            // its presence and not for false.
            EXPECT_EQ (summary.hasProperty ("missing"), i % 7 == 3) << i;
        }

        const auto first = answer["sounds"][0];
        EXPECT_EQ (keysOf (first).joinIntoString (","), "name,kind,file,loop,length_s,channels") << "notes and added stay out";
        // No key for unlisted audio here, as each file on disk has its entry.
        EXPECT_EQ (keysOf (answer).joinIntoString (","), "ok,pack,folder,description,sounds,sounds_total,instruments,files_missing,kinds");
        EXPECT_EQ (answer["kinds"].toString(), samplepacks::kindList());
        EXPECT_EQ (answer["folder"].toString(), root.getChildFile ("Big").getFullPathName());
    }

    TEST_F (DawPackStore, ACompletePackHasNoAuditKeysAndInstrumentsCountTheirZones)
    {
        const auto folder = makePack ("Clean", { soundEntry ("Kick", "One Shots/Kicks/Kick.wav") });
        writeWav (folder.getChildFile ("One Shots/Kicks/Kick.wav"));

        auto manifest = read (folder);
        const auto keysEntry = juce::JSON::parse (R"({"name": "Keys", "folder": "Instruments/Keys", "preset": "Instruments/Keys/Keys.vessom",
            "source": "patch", "channels": 2, "gain_db": -3.5, "zones": [
              {"file": "Instruments/Keys/Keys_C2.wav", "root_note": 48}, {"file": "Instruments/Keys/Keys_C3.wav", "root_note": 60},
              {"file": "Instruments/Keys/Keys_C4.wav", "root_note": 72}], "added": "now"})");
        const auto lead = juce::JSON::parse (R"({"name": "Lead", "folder": "Instruments/Lead", "zones": [
              {"file": "Instruments/Lead/Lead_C3.wav", "root_note": 60}]})");
        // Set on the manifest after makePack, which fills only the sounds.
        manifest.getDynamicObject()->setProperty ("instruments", juce::Array<juce::var> { keysEntry, lead });
        ASSERT_TRUE (samplepacks::writeManifest (folder, manifest));
        // Keys_C3.wav is left out for now, so one zone of three is missing.
        writeWav (folder.getChildFile ("Instruments/Keys/Keys_C2.wav"));
        writeWav (folder.getChildFile ("Instruments/Keys/Keys_C4.wav"));
        writeWav (folder.getChildFile ("Instruments/Lead/Lead_C3.wav"));

        auto answer = readAnswer (folder);
        const auto& instruments = answer["instruments"];
        ASSERT_EQ (instruments.size(), 2);
        // In the answer "zones" is a count, not the list the manifest holds; the root notes keep
        // one number for each zone, in order.
        EXPECT_EQ (keysOf (instruments[0]).joinIntoString (","), "name,zones,root_notes,folder,preset,source,channels,gain_db,zones_missing");
        EXPECT_EQ ((int) instruments[0]["zones"], 3);
        EXPECT_EQ (juce::JSON::toString (instruments[0]["root_notes"], true), "[48, 60, 72]");
        EXPECT_EQ ((int) instruments[0]["zones_missing"], 1);
        EXPECT_FALSE (instruments[1].hasProperty ("zones_missing"));
        // Only the zone is named. The preset Keys.vessom is not on disk either, but the audit does
        // not report it.
        EXPECT_EQ (textsOf (answer["files_missing"]).joinIntoString ("|"), "Instruments/Keys/Keys_C3.wav");

        // With the zone there, nothing is missing, nothing unlisted and nothing finished.
        writeWav (folder.getChildFile ("Instruments/Keys/Keys_C3.wav"));
        answer = readAnswer (folder);
        // Clean results leave their keys out altogether instead of giving empty lists.
        EXPECT_FALSE (answer.hasProperty ("files_missing"));
        EXPECT_FALSE (answer.hasProperty ("files_not_in_manifest"));
        EXPECT_FALSE (answer.hasProperty ("finished"));
        EXPECT_FALSE (answer.hasProperty ("sounds_total"));
        EXPECT_EQ (keysOf (answer).joinIntoString (","), "ok,pack,folder,description,sounds,instruments,kinds");

        manifest = read (folder);
        manifest.getDynamicObject()->setProperty ("finished", juce::JSON::parse (R"({"at": "then", "files": 5})"));
        ASSERT_TRUE (samplepacks::writeManifest (folder, manifest));
        answer = readAnswer (folder);
        // The finished object is handed on from the manifest as it stands, without counting the
        // files again.
        EXPECT_EQ ((int) answer["finished"]["files"], 5);
        const auto answerKeys = keysOf (answer);
        // The kinds stay the last key even when an optional key joins the answer.
        EXPECT_EQ (answerKeys[answerKeys.size() - 1], "kinds");
    }

    TEST_F (DawPackStore, TheAuditListsUnnamedAudioIgnoringCaseAndNothingElse)
    {
        // The entry is in small letters while the file below has capitals, so the match has to
        // ignore case.
        const auto folder = makePack ("Audit", { soundEntry ("Named", "loops/bass/named.wav") });

        struct Case { const char* path; bool listed; };
        // Audio is told by its extension in any case, at any depth. Names with a leading dot are
        // passed over even when they end in .wav, and the file called "wav" has no extension at
        // all.
        const Case cases[] = {
            { "Loops/Bass/Named.WAV", false },  // the entry names it in other capitals
            { "Loops/Bass/x.WAV", true },
            { "b.aif", true }, { "c.AIFF", true }, { "d.flac", true }, { "e.mp3", true }, { "f.ogg", true },
            { "README.txt", false }, { ".hidden.wav", false }, { "Loops/.incoming.wav", false },
            { "notes.txt", false }, { "groove.mid", false }, { "Presets/x.vessom", false }, { "wav", false },
        };

        for (const auto& c : cases)
            touch (folder.getChildFile (c.path));

        const auto unlisted = samplepacks::strays (folder, read (folder));
        // A plain comparison of bytes would put "Loops" first, because capitals come before small
        // letters; ignoring case it follows "f.ogg".
        EXPECT_EQ (unlisted.joinIntoString ("|"), "b.aif|c.AIFF|d.flac|e.mp3|f.ogg|Loops/Bass/x.WAV") << "sorted ignoring case";

        for (const auto& c : cases)
            EXPECT_EQ (unlisted.contains (c.path), c.listed) << c.path;

        EXPECT_FALSE (unlisted.contains ("pack.json"));
        // pack.read must give the very list strays gives, in the same order.
        EXPECT_EQ (textsOf (readAnswer (folder)["files_not_in_manifest"]), unlisted);
    }

    TEST_F (DawPackStore, ManifestPathsLeadingOutOfThePackNameNoFile)
    {
        const auto folder = makePack ("Paths");
        touch (folder.getChildFile ("Loops/a.wav"));
        // One target lies in the home folder and one, "other", right beside the pack: a
        // neighbouring pack's folder counts as outside too.
        const auto outside = home().getChildFile ("outside");
        touch (outside.getChildFile ("x.wav"));
        touch (folder.getSiblingFile ("other").getChildFile ("x.wav"));
        // createSymbolicLink is called on the target and takes the link to be made, so this puts
        // Loops/out.wav in the pack, pointing outside it.
        ASSERT_TRUE (outside.getChildFile ("x.wav").createSymbolicLink (folder.getChildFile ("Loops/out.wav"), true));
        ASSERT_TRUE (outside.createSymbolicLink (folder.getChildFile ("Away"), true));
        ASSERT_TRUE (folder.getChildFile ("Loops").createSymbolicLink (folder.getChildFile ("Alias"), true));

        // An empty `inside` means that the path names no file.
        struct Case { juce::String path; juce::String inside; };
        // A path need not exist to be accepted, as not-yet.wav shows, but Away/missing.wav is
        // refused because the folder it goes through resolves outside. "Loops/../../other/x.wav"
        // climbs from Loops to the pack, then to the packs' folder, and so leaves. "." and
        // "Loops/.." end at the pack's own folder, which is no file. Alias/a.wav comes back as
        // written, not turned into Loops/a.wav.
        const Case cases[] = {
            { "Loops/a.wav", "Loops/a.wav" },
            { "./Loops//a.wav", "Loops/a.wav" },
            { "Loops/../Loops/a.wav", "Loops/a.wav" },
            { "Alias/a.wav", "Alias/a.wav" },          // a link that stays inside
            { "Loops/not-yet.wav", "Loops/not-yet.wav" },
            { "", {} },
            { ".", {} },
            { "Loops/..", {} },
            { outside.getChildFile ("x.wav").getFullPathName(), {} },
            { "/tmp/elsewhere.wav", {} },
            { "~/x.wav", {} },
            { "../other/x.wav", {} },
            { "Loops/../../other/x.wav", {} },
            { "Loops/out.wav", {} },                    // a link to a file outside
            { "Away/x.wav", {} },                       // through a link to a folder outside
            { "Away/missing.wav", {} },
        };

        for (const auto& c : cases)
            EXPECT_EQ (samplepacks::packFile (folder, c.path),
                       c.inside.isEmpty() ? juce::File() : folder.getChildFile (c.inside)) << c.path;
    }

    TEST_F (DawPackStore, LinksInThePackNeitherLoopNorReachOutside)
    {
        const auto outsideWav = home().getChildFile ("elsewhere.wav");
        touch (outsideWav);
        // The key is taken out altogether, which is a different case from an empty path.
        auto fileless = soundEntry ("Fileless", {});
        fileless.getDynamicObject()->removeProperty ("file");
        const auto folder = makePack ("Linked", { soundEntry ("Abs", outsideWav.getFullPathName()),
                                                  soundEntry ("Up", "../other/x.wav"),
                                                  soundEntry ("Real", "Loops/real.wav"), fileless });
        touch (folder.getChildFile ("Loops/real.wav"));
        touch (folder.getSiblingFile ("other").getChildFile ("x.wav"));
        const auto farFolder = home().getChildFile ("far");
        for (auto* name : { "far1.wav", "far2.wav", "deep/far3.wav" })
            touch (farFolder.getChildFile (name));

        // Links of each kind that could trap a walk: to the pack itself, to its parent, to the
        // home that holds them both, to a folder outside, and to a sibling folder within the pack.
        ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("Loops/self"), true));
        ASSERT_TRUE (folder.getParentDirectory().createSymbolicLink (folder.getChildFile ("parent"), true));
        ASSERT_TRUE (home().createSymbolicLink (folder.getChildFile ("Loops/home"), true));
        ASSERT_TRUE (farFolder.createSymbolicLink (folder.getChildFile ("far"), true));
        ASSERT_TRUE (folder.getChildFile ("Loops").createSymbolicLink (folder.getChildFile ("Alias"), true));
        touch (folder.getChildFile ("Loops/stray.wav"));

        // The answer is fetched on its own thread, so a walk going round these links ends the run
        // after 20 seconds.
        const auto answer = readAnswer (folder);
        const auto unlisted = textsOf (answer["files_not_in_manifest"]);
        // Names are compared by path, not by the file behind them: Loops/real.wav has an entry,
        // but the same file reached as Alias/real.wav is listed as unnamed.
        EXPECT_EQ (unlisted.joinIntoString ("|"), "Alias/real.wav|Alias/stray.wav|Loops/stray.wav")
            << "the link inside the pack is followed once; none outside is";
        // elsewhere.wav exists, yet it counts as missing because its path leads out of the pack.
        // The path is reported as the manifest wrote it.
        EXPECT_EQ (textsOf (answer["files_missing"]).joinIntoString ("|"), outsideWav.getFullPathName() + "|../other/x.wav|")
            << "an entry without a file is missing with an empty path";
        EXPECT_TRUE ((bool) answer["sounds"][3]["missing"]);
        EXPECT_TRUE ((bool) answer["sounds"][0]["missing"]);
        EXPECT_TRUE ((bool) answer["sounds"][1]["missing"]);
        EXPECT_FALSE (answer["sounds"][2].hasProperty ("missing"));

        // Removing them moves nothing outside the pack, and takes their entries out.
        for (auto* name : { "Abs", "Up", "Fileless" })
        {
            juce::var reply;
            EXPECT_EQ (samplepacks::remove (folder, name, {}, reply), "") << name;
            // No file is reported as moved, since none of the three entries names one inside the
            // pack.
            EXPECT_EQ (reply["files"].size(), 0) << name;
        }

        EXPECT_TRUE (outsideWav.existsAsFile());
        EXPECT_TRUE (folder.getSiblingFile ("other").getChildFile ("x.wav").existsAsFile());
        // The trash's folder for files was not even made, so nothing went there, from inside the
        // pack or outside.
        EXPECT_FALSE (trashcan::trashFolder().getChildFile ("files").exists());
        EXPECT_EQ (read (folder)["sounds"].size(), 1);
        EXPECT_EQ (read (folder)["sounds"][0]["name"].toString(), "Real");
    }

    TEST_F (DawPackStore, NamesAreCheckedTrimmedByOneRule)
    {
        // The part of the message that follows the kind of thing named, so each case gives only
        // its own beginning.
        const juce::String fileName = "'s name becomes a file's name: no / \\ : * ? \" < > | and no leading dot";

        struct Case { juce::String name; const char* what; juce::String problem; };
        // The name is trimmed before it is measured: 40 letters with a blank at each end make 42
        // characters and pass, while 41 letters do not. Blanks alone trim to nothing and get the
        // message for an empty name. The characters , # @ ; ^ are refused with the same text,
        // though it does not list them.
        const Case cases[] = {
            { "  Drum Hits  ", "a pack", {} },
            { juce::String::repeatedString ("s", 40), "a sound", {} },
            { juce::String::repeatedString ("s", 41), "a sound", "a sound's name is at most 40 characters" },
            { " " + juce::String::repeatedString ("s", 40) + " ", "a sound", {} },
            { ".hidden", "a pack", "a pack" + fileName },
            { "a/b", "a pack", "a pack" + fileName },
            { "a,b", "a pack", "a pack" + fileName },
            { "a#b", "a pack", "a pack" + fileName },
            { "a@b", "a pack", "a pack" + fileName },
            { "a\\b", "an instrument", "an instrument" + fileName },
            { "a;b", "a pack", "a pack" + fileName },
            { "a^b", "a pack", "a pack" + fileName },
            { "", "a pack", "a pack needs a name" },
            { "   ", "a pack", "a pack needs a name" },
        };

        for (const auto& c : cases)
            EXPECT_EQ (samplepacks::nameProblem (c.name, c.what), c.problem) << c.name;
    }

    TEST_F (DawPackStore, WithoutCopiesEveryOtherKeyInOrder)
    {
        const auto object = juce::JSON::parse (R"({"a": 1, "pack": 2, "b": 3})");
        // The keys that stay keep their order around the gap.
        const auto less = samplepacks::without (object, { "pack" });
        EXPECT_EQ (keysOf (less).joinIntoString (","), "a,b");
        // Key names are matched with their capitals, so "Pack" takes out nothing.
        EXPECT_EQ (keysOf (samplepacks::without (object, { "Pack" })).joinIntoString (","), "a,pack,b");
        EXPECT_TRUE (object.hasProperty ("pack")) << "the object itself is left as it was";
        // A value that is not an object gives a result without keys, so callers need not check
        // what they pass in.
        EXPECT_EQ (keysOf (samplepacks::without (juce::var ("text"), {})).size(), 0);
    }
}
