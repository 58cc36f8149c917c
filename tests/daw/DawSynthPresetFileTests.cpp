/*
 * Runs user presets through their life on disk: saved from a synth, found, applied, moved and put
 * in the Trash. Each test checks the returned message, the files and, where it matters, the
 * synth's stamp or the cached listing. The preset and Trash calls return an empty string on
 * success and a message otherwise, and a Ref filled in by one call is passed on to the next. The
 * listing and the rename hook outlive a test, so the fixture resets them.
 */
#include "daw/instruments/SynthInit.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/platform/Trash.h"
#include "tests/engine/FourOscTestSupport.h"

#include <sys/stat.h>

// Gives each test a preset root, a fresh listing and a synth in its default state.
class DawSynthPresetFile : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because the root is looked up after it has set up the test's
        // home. The refresh then replaces whatever listing an earlier test left.
        TempHomeTest::SetUp();
        root = vessompresets::userRoot();
        vessompresets::refresh();
        rig = std::make_unique<fourosc_test::Rig> (dawsession::defaultSynthState());
    }

    void TearDown() override
    {
        // Removes a rename hook even when an assertion ended the test early. The hook used below
        // captures a local variable by reference, so it must not be called after its test.
        trashcan::setRenameForTesting ({});
        rig.reset();
        TempHomeTest::TearDown();
        // Refreshing after the base class has finished keeps this test's files out of the listing
        // the next user sees.
        vessompresets::refresh();
    }

    tracktion::engine::FourOscPlugin& synth()   { return rig->synth(); }

    juce::File root;
    // Held by pointer so that it can be built in SetUp, after the home is ready, and destroyed in
    // TearDown before the base class cleans up.
    std::unique_ptr<fourosc_test::Rig> rig;
};

namespace preset_file_test
{
    // A file that cannot be read gives an empty block, so comparisons of bytes go together with
    // checks that the file exists.
    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return b;
    }
}

TEST_F (DawSynthPresetFile, SaveWritesTheFileFormatAndStampsTheSynth)
{
    // The value has more digits than the file keeps, which the check on filterFreq below makes use
    // of.
    synth().getKnob ("filterFreq")->setParameter (97.123456f, juce::sendNotificationSync);
    vessompresets::Meta meta { "Ann", "a wobbly bass", { "bass", "moving" } };
    vessompresets::Ref saved;
    // "bass" lands in the BASS folder. This is not plain upper-casing: a category such as Chords,
    // in the move test, keeps its letters.
    ASSERT_EQ (vessompresets::save (synth(), "bass", "Wobble", false, meta, &saved), "");

    const auto file = root.getChildFile ("BASS/Wobble.vessom");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (saved.file, file);
    EXPECT_EQ (saved.id(), "BASS/Wobble");

    const auto bytes = preset_file_test::bytesOf (file);
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    ASSERT_GT (bytes.getSize(), 3u);
    // The byte order mark is looked for in the raw bytes because loading the file as a string
    // would drop it. The size check above covers the three reads.
    EXPECT_FALSE (data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf);
    const auto text = file.loadFileAsString();
    EXPECT_FALSE (text.containsChar ('\r'));
    EXPECT_TRUE (text.endsWith ("}\n"));
    EXPECT_FALSE (text.endsWith ("\n\n"));

    const auto parsed = juce::JSON::parse (text);
    auto& props = parsed.getDynamicObject()->getProperties();
    juce::StringArray keys;
    for (auto& p : props)
        keys.add (p.name.toString());
    // Properties keep the order in which they were parsed, so this fixes the order of the keys in
    // the file as well as their names.
    EXPECT_EQ (keys.joinIntoString (","), "quorvel,format,author,description,tags,patch");
    EXPECT_EQ (parsed["quorvel"].toString(), "vessom-preset");
    EXPECT_EQ ((int) parsed["format"], 1);
    EXPECT_EQ (parsed["author"].toString(), "Ann");
    EXPECT_EQ (parsed["tags"].size(), 2);

    auto& knobs = parsed["patch"]["knobs"].getDynamicObject()->getProperties();
    // The file holds all 68 knobs, not just the changed one, and in a fixed order: index 0 is
    // tune1 and index 67 is masterLevel.
    EXPECT_EQ (knobs.size(), 68);
    EXPECT_EQ (knobs.getName (0).toString(), "tune1");
    EXPECT_EQ (knobs.getName (67).toString(), "masterLevel");
    // 97.123456 is rounded to 97.1235 on writing.
    EXPECT_DOUBLE_EQ ((double) knobs["filterFreq"], 97.1235);
    EXPECT_FALSE (parsed["patch"]["set"].getDynamicObject()->hasProperty ("preset"));

    EXPECT_EQ (synth().state[dawsession::synthstamp::ref].toString(), "user:BASS/Wobble");
    EXPECT_EQ (synth().state[dawsession::synthstamp::name].toString(), "Wobble");
    // Saving stamps the synth with the new preset, so it counts as unedited even though the file
    // holds a rounded filterFreq.
    EXPECT_FALSE (dawsession::synthPatchEdited (synth()));
    // save() brings the cached listing up to date itself; no refresh() is called here.
    ASSERT_EQ (vessompresets::cached().refs.size(), 1);

    // Saving again needs overwrite; with it the file keeps the letters of its name.
    EXPECT_EQ (vessompresets::save (synth(), "BASS", "Wobble", false, {}), "a preset called 'Wobble' is already in BASS");
    EXPECT_EQ (vessompresets::save (synth(), "Bass", "WOBBLE", true, {}, &saved), "");
    // "WOBBLE" finds the existing Wobble.vessom and overwrites it, so the folder still holds one
    // file.
    EXPECT_EQ (saved.file, file);
    EXPECT_EQ (root.getChildFile ("BASS").getNumberOfChildFiles (juce::File::findFiles), 1);

    // An empty category is the root itself.
    ASSERT_EQ (vessompresets::save (synth(), " ", "Top", false, {}), "");
    EXPECT_TRUE (root.getChildFile ("Top.vessom").existsAsFile());
    // A preset in the root has an id without a slash, and the category " " is trimmed to empty.
    EXPECT_EQ (synth().state[dawsession::synthstamp::ref].toString(), "user:Top");
    EXPECT_EQ (vessompresets::save (synth(), "", "Top", false, {}), "a preset called 'Top' is already in the presets folder");
}

TEST_F (DawSynthPresetFile, SavedPresetLoadsBackAndUnknownKnobsAreSkipped)
{
    synth().getKnob ("ampRelease")->setParameter (1.25f, juce::sendNotificationSync);
    ASSERT_EQ (vessompresets::save (synth(), "PAD", "Slow", false, {}), "");

    // A second synth that never had the changed release shows that the value comes from the file.
    fourosc_test::Rig other (dawsession::defaultSynthState());
    juce::String error;
    // find() takes a bare name without its category and reports trouble through the second
    // argument.
    auto ref = vessompresets::find ("Slow", error);
    ASSERT_EQ (error, "");
    EXPECT_EQ (vessompresets::apply (other.synth(), ref, nullptr), "");
    EXPECT_FLOAT_EQ (other.synth().getKnob ("ampRelease")->getCurrentValue(), 1.25f);
    // Equal hashes show that the whole patch survived the trip through the file, not just the knob
    // checked above.
    EXPECT_EQ (dawsession::synthPatchHash (other.synth()), dawsession::synthPatchHash (synth()));

    const auto odd = root.getChildFile ("PAD/Odd.vessom");
    // This file has a patch and nothing else: no format, author or tags are needed for it to load.
    odd.replaceWithText (R"({"patch":{"knobs":{"foo":1,"masterLevel":-7}}})");
    juce::StringArray skipped;
    // The Ref is made straight from the file, without find(). Given a list to fill, apply() puts
    // the unknown knob "foo" there, sets masterLevel all the same and still reports success.
    EXPECT_EQ (vessompresets::apply (other.synth(), vessompresets::refForFile (odd), nullptr, &skipped), "");
    EXPECT_EQ (skipped.joinIntoString (","), "foo");
    EXPECT_FLOAT_EQ (other.synth().getKnob ("masterLevel")->getCurrentValue(), -7.0f);
}

TEST_F (DawSynthPresetFile, FactoryPresetsCannotBeMovedOrDeleted)
{
    juce::String error;
    auto warm = vessompresets::find ("WARM PAD", error);
    EXPECT_EQ (vessompresets::move (warm, "PAD", "Mine"), "'WARM PAD' is a factory preset: it cannot be renamed or moved");
    EXPECT_EQ (vessompresets::trash (warm), "'WARM PAD' is a factory preset: it cannot be deleted");
    // A factory name is refused whatever its case and even with overwrite on; the message quotes
    // the letters as typed.
    EXPECT_EQ (vessompresets::save (synth(), "PAD", "warm pad", true, {}), "'warm pad' is a factory preset's name");
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles, "*.vessom"), 0);
    // The refusal comes before anything is written, so not even the category folder is made.
    EXPECT_FALSE (root.getChildFile ("PAD").exists());
}

TEST_F (DawSynthPresetFile, MoveRenamesAndRefusesToOverwrite)
{
    vessompresets::Ref wobble, lead;
    ASSERT_EQ (vessompresets::save (synth(), "BASS", "Wobble", false, {}, &wobble), "");
    ASSERT_EQ (vessompresets::save (synth(), "LEAD", "Wobble", false, {}, &lead), "");
    const auto leadBytes = preset_file_test::bytesOf (lead.file);

    // An empty name keeps the present one, and "lead" means the LEAD folder, so the target is the
    // other Wobble.
    EXPECT_EQ (vessompresets::move (wobble, "lead", ""), "a preset called 'Wobble' is already there");
    EXPECT_TRUE (wobble.file.existsAsFile());
    EXPECT_EQ (preset_file_test::bytesOf (lead.file), leadBytes);

    vessompresets::Ref moved;
    // An empty category means the root here, not the present category, so this both moves and
    // renames the file.
    ASSERT_EQ (vessompresets::move (wobble, "", "Wub", &moved), "");
    EXPECT_FALSE (wobble.file.exists());
    EXPECT_EQ (moved.file, root.getChildFile ("Wub.vessom"));
    EXPECT_EQ (moved.id(), "Wub");
    EXPECT_TRUE (moved.file.existsAsFile());

    // Only the letter case changes: the file takes the new letters.
    ASSERT_EQ (vessompresets::move (moved, "", "WUB", &moved), "");
    // The file name is compared as text to be sure that the new letters reached the disk. A target
    // that is the same preset in other letters does not count as taken.
    EXPECT_EQ (moved.file.getFileName(), "WUB.vessom");
    EXPECT_TRUE (moved.file.existsAsFile());

    EXPECT_EQ (vessompresets::move (moved, "Chords", "", &moved), "");
    EXPECT_EQ (moved.id(), "Chords/WUB");

    // Names are checked before the disk is touched, so a path such as "../Escape" cannot lead out
    // of the presets folder.
    EXPECT_EQ (vessompresets::move (moved, "", "../Escape"), "a preset's name is a file name: no / \\ : * ? \" < > | and no leading dot");
    EXPECT_EQ (vessompresets::move (moved, "../..", ""), "a category's name is a file name: no / \\ : * ? \" < > | and no leading dot");
    EXPECT_TRUE (moved.file.existsAsFile());

    // Deleting the file directly leaves the Ref pointing at nothing; move() and trash() both
    // notice this and name the preset by its id.
    moved.file.deleteFile();
    EXPECT_EQ (vessompresets::move (moved, "", "Gone"), "'Chords/WUB' is no longer on the disk");
    EXPECT_EQ (vessompresets::trash (moved), "'Chords/WUB' is no longer on the disk");
}

// On a case-sensitive disk Wobble.vessom and wobble.vessom are two presets: renaming one to
// the other's name is refused and both keep their bytes.
TEST_F (DawSynthPresetFile, RenamingOntoANameDifferingOnlyInCaseKeepsBothFiles)
{
    const auto folder = root.getChildFile ("BASS");
    folder.createDirectory();
    const auto upper = folder.getChildFile ("Wobble.vessom");
    const auto lower = folder.getChildFile ("wobble.vessom");
    // The two levels differ so that comparing the bytes later would show one file replacing the
    // other. The files are written directly because save() would match an existing name in other
    // letters.
    upper.replaceWithText (R"({"patch":{"knobs":{"masterLevel":-1}}})" "\n");
    lower.replaceWithText (R"({"patch":{"knobs":{"masterLevel":-2}}})" "\n");
    const auto upperBytes = preset_file_test::bytesOf (upper);
    const auto lowerBytes = preset_file_test::bytesOf (lower);
    vessompresets::refresh();

    // An exact match of the letters wins over one that ignores case, so each name leads to its own
    // file.
    EXPECT_EQ (vessompresets::fileFor ("BASS", "wobble"), lower);
    EXPECT_EQ (vessompresets::fileFor ("BASS", "Wobble"), upper);

    EXPECT_EQ (vessompresets::move (vessompresets::refForFile (upper), "BASS", "wobble"), "a preset called 'wobble' is already there");
    EXPECT_EQ (vessompresets::move (vessompresets::refForFile (lower), "BASS", "Wobble"), "a preset called 'Wobble' is already there");
    EXPECT_EQ (preset_file_test::bytesOf (upper), upperBytes);
    EXPECT_EQ (preset_file_test::bytesOf (lower), lowerBytes);
}

TEST_F (DawSynthPresetFile, TrashFollowsTheDesktopLayout)
{
    vessompresets::Ref wobble;
    ASSERT_EQ (vessompresets::save (synth(), "BASS", "Wobble", false, {}, &wobble), "");
    const auto bytes = preset_file_test::bytesOf (wobble.file);

    ASSERT_EQ (vessompresets::trash (wobble), "");
    EXPECT_FALSE (wobble.file.exists());
    // Trashing the last preset leaves its category folder in place, while the listing becomes
    // empty without a refresh() call.
    EXPECT_TRUE (root.getChildFile ("BASS").isDirectory());
    EXPECT_TRUE (vessompresets::cached().refs.isEmpty());

    const auto trash = juce::File (juce::String (std::getenv ("XDG_DATA_HOME"))).getChildFile ("Trash");
    EXPECT_EQ (trashcan::trashFolder(), trash);
    const auto inTrash = trash.getChildFile ("files/Wobble.vessom");
    ASSERT_TRUE (inTrash.existsAsFile());
    EXPECT_EQ (preset_file_test::bytesOf (inTrash), bytes);
    const auto info = trash.getChildFile ("info/Wobble.vessom.trashinfo").loadFileAsString();
    // Just the start is compared because the deletion date changes with each run. The path is
    // where the preset stood before, which a desktop needs to restore it.
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + wobble.file.getFullPathName() + "\nDeletionDate=")) << info;

    // A second preset of the same file name gets a free name beside the first.
    ASSERT_EQ (vessompresets::save (synth(), "BASS", "Wobble", false, {}, &wobble), "");
    ASSERT_EQ (vessompresets::trash (wobble), "");
    // The number goes before the extension, so the file remains a .vessom file, and its info file
    // takes the same new name.
    EXPECT_TRUE (trash.getChildFile ("files/Wobble.2.vessom").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/Wobble.2.vessom.trashinfo").existsAsFile());
}

// When a rename cannot reach the Trash (another file system) the file is copied there and
// the original removed; when the Trash cannot be made at all the preset stays where it is.
TEST_F (DawSynthPresetFile, TrashOnAnotherFileSystemStillEndsInTheTrashOnly)
{
    vessompresets::Ref wobble;
    ASSERT_EQ (vessompresets::save (synth(), "BASS", "Wobble", false, {}, &wobble), "");
    int renames = 0;
    // The hook refuses each rename, as a move between file systems would, and counts the attempts.
    trashcan::setRenameForTesting ([&renames] (const juce::File&, const juce::File&) { ++renames; return false; });

    ASSERT_EQ (vessompresets::trash (wobble), "");
    // One attempt shows that the rename is tried first and not repeated before the copy.
    EXPECT_EQ (renames, 1);
    EXPECT_FALSE (wobble.file.exists());
    EXPECT_TRUE (trashcan::trashFolder().getChildFile ("files/Wobble.vessom").existsAsFile());

    // A Trash on a real second file system, when the machine has one (/dev/shm is a tmpfs).
    const juce::File shm ("/dev/shm");
    struct stat rootStat {}, shmStat {};
    // Different device numbers mean different file systems. If a stat fails or both are the same,
    // this part is skipped.
    if (shm.isDirectory() && ::stat (root.getFullPathName().toRawUTF8(), &rootStat) == 0
        && ::stat (shm.getFullPathName().toRawUTF8(), &shmStat) == 0 && rootStat.st_dev != shmStat.st_dev)
    {
        // Restores the real rename, so that the system itself refuses the move this time.
        trashcan::setRenameForTesting ({});
        const auto data = shm.getNonexistentChildFile ("quorvel-trash-test", "");
        const juce::String savedData (std::getenv ("XDG_DATA_HOME"));
        ::setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);
        vessompresets::Ref far;
        ASSERT_EQ (vessompresets::save (synth(), "BASS", "Far", false, {}, &far), "");
        const auto trashed = vessompresets::trash (far);
        // The results are read into variables before the folder is deleted, since afterwards there
        // would be nothing to find. That folder lies in /dev/shm, so this test removes it itself.
        const bool inTrash = data.getChildFile ("Trash/files/Far.vessom").existsAsFile();
        const bool infoThere = data.getChildFile ("Trash/info/Far.vessom.trashinfo").existsAsFile();
        ::setenv ("XDG_DATA_HOME", savedData.toRawUTF8(), 1);
        data.deleteRecursively();
        EXPECT_EQ (trashed, "");
        EXPECT_TRUE (inTrash);
        EXPECT_TRUE (infoThere);
        EXPECT_FALSE (far.file.exists());
    }

    // A Trash that cannot be made: a file stands where its folder should be.
    ASSERT_EQ (vessompresets::save (synth(), "BASS", "Other", false, {}, &wobble), "");
    const auto trash = trashcan::trashFolder();
    trash.deleteRecursively();
    // A plain file at the Trash's path keeps the folders from being made, so both the rename and
    // the copy have nowhere to go.
    trash.replaceWithText ("in the way");
    EXPECT_EQ (vessompresets::trash (wobble), "could not move Other.vessom to the Trash");
    EXPECT_TRUE (wobble.file.existsAsFile());
}
