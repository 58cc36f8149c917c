// Replacing a multisample instrument: the audio the folder held before is set aside under
// hidden names while the new zones go into place, comes back when placing fails, and ends
// in the Trash (restorable to where it was) when it succeeds; a folder that leads out of the
// pack is never written into.
#include "daw/content/SampleMultisample.h"
#include "daw/content/SamplePacks.h"
#include "daw/platform/Trash.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace multisample_sweep_test
{
    /** Name → content of the files directly in a folder, hidden ones included. */
    juce::StringPairArray filesIn (const juce::File& folder)
    {
        // A StringPairArray holds one value per key and by default ignores case in keys, so two
        // files whose names differ only in case would share one entry.
        juce::StringPairArray files;
        // Placed zones are reported only as "(audio)", since their samples are not what is
        // compared. The short texts standing in for old recordings stay under 100 bytes, so "old
        // C1" in a .wav still shows as its text and cannot pass for a new zone.
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
            files.set (f.getFileName(), f.getFileExtension() == ".wav" && f.getSize() > 100 ? juce::String ("(audio)")
                                                                                           : f.loadFileAsString());
        return files;
    }

    // One sorted line for a whole folder, such as "notes.txt=kept; notes.wav=my notes". Sorting is
    // needed because a folder search promises no order, and a failed comparison then prints both
    // folders in full.
    juce::String describe (const juce::StringPairArray& files)
    {
        juce::StringArray lines;
        for (int i = 0; i < files.size(); ++i)
            lines.add (files.getAllKeys()[i] + "=" + files.getAllValues()[i]);
        lines.sort (true);
        return lines.joinIntoString ("; ");
    }
}

// Prepares a pack, a job of four zones and their finished renders in a temporary home; each test
// then arranges the instrument folder and calls finish(). Layout creates no folder, so a test
// decides whether instrumentDir is absent, filled or a link.
class CoreMultisampleSweep : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        pack = home().getChildFile ("Packs/Keys Pack");
        ASSERT_TRUE (pack.createDirectory().wasOk());
        // The manifest already has a row named Warm Keys with one zone at C1. Merging must replace
        // that row, not add a second one.
        ASSERT_TRUE (samplepacks::writeManifest (pack, juce::JSON::parse (
            R"({"quorvel": "sample-pack", "format": 1, "name": "Keys Pack", "sounds": [],
                "instruments": [{"name": "Warm Keys", "folder": "Instruments/Warm Keys",
                                 "zones": [{"file": "Instruments/Warm Keys/Warm_Keys_C1.wav", "root_note": 36}]}]})")));

        // Four zones, C3 E3 G#3 C4, each rendered as a plain tone.
        job = std::make_shared<samplepacks::MultiJob>();
        // Roots run from 60 to 72 in steps of 4: 60, 64, 68 and 72.
        samplepacks::layOutInstrument (*job, pack, "Warm Keys", 60, 72, 4);
        job->sourceText = "patch";
        job->overwriteAllowed = true;
        ASSERT_EQ (job->zones.size(), 4u);

        for (const auto& zone : job->zones)
        {
            soundfactory::Plan plan;
            plan.name = "Warm Keys " + samplepacks::noteName (zone.rootNote);
            plan.wantPatch = true;
            // Renders lie outside the pack, so a listing of the instrument folder shows only what
            // was there before and what finishing put there.
            plan.file = home().getChildFile ("Renders/" + juce::String (zone.rootNote) + ".wav");
            plan.file.getParentDirectory().createDirectory();
            // Equal temperament with note 69 at 440 Hz: root 60 gives about 261.6 Hz and root 72
            // about 523.3 Hz.
            const double hz = 440.0 * std::pow (2.0, (zone.rootNote - 69) / 12.0);
            auto tone = qtest::audio::joined ({ qtest::audio::silence (0.02, 44100.0), qtest::audio::sine (hz, 0.5f, 0.5, 44100.0) });
            ASSERT_TRUE (qtest::audio::write (plan.file, tone, 44100.0, 32));
            plans.push_back (plan);

            // Results are pushed in step with the plans, so one index means the same zone in
            // job->zones, plans and rendered. The patch is what makes finishing write a preset.
            soundfactory::Rendered result;
            result.ok = true;
            result.patch = juce::JSON::parse (R"({"set": {"osc1_wave": "sine"}, "knobs": {}, "routes": []})");
            rendered.push_back (result);
        }
    }

    void TearDown() override
    {
        // The hook outlives the test that sets it. Clearing it here, which also runs after a
        // failed ASSERT, keeps a later test from inheriting the failure.
        samplepacks::setZonePlacingHookForTesting ({});
        TempHomeTest::TearDown();
    }

    /** Files of an older version of the instrument, and what else the user keeps there. */
    void fillOldFolder()
    {
        const auto folder = job->instrumentDir;
        // Creating the subfolder creates the instrument folder above it too, so the files below
        // have a place to go.
        ASSERT_TRUE (folder.getChildFile ("Sketches").createDirectory().wasOk());
        ASSERT_TRUE (folder.getChildFile ("Warm_Keys_C1.wav").replaceWithText ("old C1"));
        // E3 is also the name of a new zone, so this file has to leave its name before the new one
        // can take it. C1 matches no new zone and is simply out of date.
        ASSERT_TRUE (folder.getChildFile ("Warm_Keys_E3.wav").replaceWithText ("old E3"));
        ASSERT_TRUE (folder.getChildFile ("notes.wav").replaceWithText ("my notes"));
        // Hidden and with an upper-case extension: it still counts as old audio, while the text
        // file and the subfolder are left alone.
        ASSERT_TRUE (folder.getChildFile (".scratch.AIF").replaceWithText ("hidden take"));
        ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("kept"));
        ASSERT_TRUE (folder.getChildFile ("Sketches/idea.wav").replaceWithText ("in a subfolder"));
    }

    // The 250 is the elapsed time that comes back as took_ms. Besides the reply, the outcome is
    // left in the job, which mergeMultisample reads afterwards.
    juce::var finish()
    {
        return samplepacks::finishMultisample (job, plans, rendered, 250, cancel);
    }

    juce::File pack;
    std::shared_ptr<samplepacks::MultiJob> job;
    std::vector<soundfactory::Plan> plans;
    std::vector<soundfactory::Rendered> rendered;
    std::atomic<bool> cancel { false };
};

TEST_F (CoreMultisampleSweep, TheOldAudioGoesToTheTrashAndCanBeRestoredToWhereItWas)
{
    using namespace multisample_sweep_test;
    fillOldFolder();
    // A set-aside file left by a run that was cut off is kept, never overwritten.
    ASSERT_TRUE (job->instrumentDir.getChildFile (".Warm_Keys_C1.wav.previous").replaceWithText ("cut off"));

    const auto reply = finish();
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);

    juce::StringPairArray expected;
    // This run has an old C1 of its own to set aside, yet the leftover under that hidden name must
    // keep its content.
    expected.set (".Warm_Keys_C1.wav.previous", "cut off");
    expected.set ("notes.txt", "kept");
    for (const auto* zone : { "Warm_Keys_C3.wav", "Warm_Keys_E3.wav", "Warm_Keys_G#3.wav", "Warm_Keys_C4.wav" })
        expected.set (zone, "(audio)");
    // The expected text is read from the preset itself, so this entry checks that the file is
    // there under this name, not what it says.
    expected.set ("Warm_Keys.vessom", job->presetFile.loadFileAsString());
    EXPECT_EQ (describe (filesIn (job->instrumentDir)), describe (expected));
    EXPECT_EQ (job->instrumentDir.getChildFile ("Sketches/idea.wav").loadFileAsString(), "in a subfolder");

    // Each removed file is in the Trash under its own name, its info naming where it lived.
    const auto trash = trashcan::trashFolder();
    struct Gone { const char* name; const char* content; };
    // The files were hidden under other names while zones were placed, so both the trashed name
    // and the recorded path must be the original ones.
    for (const auto& [name, content] : { Gone { "Warm_Keys_C1.wav", "old C1" }, Gone { "Warm_Keys_E3.wav", "old E3" },
                                         Gone { "notes.wav", "my notes" }, Gone { ".scratch.AIF", "hidden take" } })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (trash.getChildFile ("files").getChildFile (name).loadFileAsString(), content);
        const auto info = trash.getChildFile ("info").getChildFile (juce::String (name) + ".trashinfo").loadFileAsString();
        // The path is stored percent-encoded, with the space in "Warm Keys" as %20, and has to be
        // decoded before comparing.
        const auto path = juce::URL::removeEscapeChars (info.fromFirstOccurrenceOf ("Path=", false, false).upToFirstOccurrenceOf ("\n", false, false));
        EXPECT_EQ (path, job->instrumentDir.getChildFile (name).getFullPathName());
    }
    // Exactly the four audio files: neither the leftover, the text file nor the subfolder was
    // thrown away.
    EXPECT_EQ (trash.getChildFile ("files").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);

    // An empty string means no error. The manifest row is checked only after this separate step,
    // and its zone paths are relative to the pack.
    ASSERT_EQ (samplepacks::mergeMultisample (*job), "");
    juce::String error;
    const auto instruments = samplepacks::readManifest (pack, error)["instruments"];
    ASSERT_EQ (instruments.size(), 1);
    EXPECT_EQ (instruments[0]["zones"].size(), 4);
    EXPECT_EQ (instruments[0]["zones"][0]["file"].toString(), "Instruments/Warm Keys/Warm_Keys_C3.wav");
}

TEST_F (CoreMultisampleSweep, APlacingThatFailsPutsTheOldFolderBackAsItWas)
{
    using namespace multisample_sweep_test;
    fillOldFolder();
    const auto before = filesIn (job->instrumentDir);
    const auto manifestBefore = pack.getChildFile ("pack.json").loadFileAsString();
    // Index 2 is G#3, so C3 and E3 come before the failure. Undoing must remove them and give the
    // old E3 its name back.
    samplepacks::setZonePlacingHookForTesting ([] (size_t zone) { return zone != 2; });

    const auto reply = finish();
    EXPECT_FALSE ((bool) reply["ok"]);
    EXPECT_EQ (reply["error"].toString(), "the instrument Warm Keys was not made - could not put Instruments/Warm Keys/Warm_Keys_G#3.wav in place");
    EXPECT_EQ ((int) reply["took_ms"], 250);
    EXPECT_FALSE (job->succeeded);

    // Exactly the old files under their names: no new zone, no hidden set-aside or incoming file.
    EXPECT_EQ (describe (filesIn (job->instrumentDir)), describe (before));
    EXPECT_FALSE (job->presetFile.exists());
    // Passes whether the Trash was never made or was made and stayed empty.
    EXPECT_FALSE (trashcan::trashFolder().getChildFile ("files").exists()
                  && trashcan::trashFolder().getChildFile ("files").getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0);
    // Merging a failed job reports no error and leaves the manifest text exactly as it was.
    EXPECT_EQ (samplepacks::mergeMultisample (*job), "");
    EXPECT_EQ (pack.getChildFile ("pack.json").loadFileAsString(), manifestBefore);
}

TEST_F (CoreMultisampleSweep, AnInstrumentFolderThatLeadsOutOfThePackIsNeverWritten)
{
    using namespace multisample_sweep_test;
    const auto elsewhere = home().getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (elsewhere.getChildFile ("Warm_Keys_C1.wav").replaceWithText ("not the pack's"));
    ASSERT_TRUE (elsewhere.getChildFile ("holiday.wav").replaceWithText ("mine"));
    ASSERT_TRUE (pack.getChildFile ("Instruments").createDirectory().wasOk());
    // Puts a link at instrumentDir that points to Elsewhere. The Instruments folder must exist
    // first, and instrumentDir itself must not.
    ASSERT_TRUE (elsewhere.createSymbolicLink (job->instrumentDir, true));
    const auto before = filesIn (elsewhere);

    const auto reply = finish();
    EXPECT_FALSE ((bool) reply["ok"]);
    EXPECT_EQ (reply["error"].toString(), "the instrument Warm Keys was not made - could not make the folder "
                                              + job->instrumentDir.getFullPathName());
    // Elsewhere holds a file with an old zone's name, which would vanish if the link were
    // followed.
    EXPECT_EQ (describe (filesIn (elsewhere)), describe (before));
    EXPECT_FALSE (trashcan::trashFolder().getChildFile ("files").exists());
}

TEST_F (CoreMultisampleSweep, AFileTheTrashCannotTakeStaysAsItsHiddenFile)
{
    using namespace multisample_sweep_test;
    ASSERT_TRUE (job->instrumentDir.createDirectory().wasOk());
    ASSERT_TRUE (job->instrumentDir.getChildFile ("Warm_Keys_C1.wav").replaceWithText ("old C1"));
    // The Trash cannot be made: a plain file lies where its folder goes.
    ASSERT_TRUE (trashcan::trashFolder().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (trashcan::trashFolder().replaceWithText ("not a folder"));

    // A Trash that cannot be used does not fail the instrument: the new zones stay and the reply
    // is still ok.
    const auto reply = finish();
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    const auto files = filesIn (job->instrumentDir);
    // The old audio is neither deleted nor put back under its visible name; it keeps the hidden
    // name it was set aside under.
    EXPECT_EQ (files[".Warm_Keys_C1.wav.previous"], "old C1") << describe (files);
    EXPECT_FALSE (job->instrumentDir.getChildFile ("Warm_Keys_C1.wav").exists());
    EXPECT_TRUE (job->zones.front().wavFile.existsAsFile());
}
