// The second half of pack.add: renders handed over as the sound factory hands them are
// finished into the pack (24-bit files with their tags and preset files beside them), the
// reply counts what was added and why the rest was not, and the manifest records the
// sounds, sending the files of replaced sounds to the Trash.
#include "tests/support/PackTestSupport.h"

#include "daw/content/SamplePackAdd.h"
#include "daw/content/SamplePacks.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/platform/Trash.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pack_add_finish_test
{
    constexpr double rate = 44100.0;

    /** A decaying tone after 10 ms of silence, the right side quieter (stereo content). */
    juce::AudioBuffer<float> hit (int length, double hz, float height)
    {
        juce::AudioBuffer<float> b (2, 441 + length);
        b.clear();
        for (int i = 0; i < length; ++i)
        {
            const float v = height * (float) (std::exp (-i / 6000.0) * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
            b.setSample (0, 441 + i, v);
            b.setSample (1, 441 + i, v * 0.6f);
        }
        return b;
    }

    /** A steady tone of exactly the given length, the same on both sides (folds to mono). */
    juce::AudioBuffer<float> steady (int length, double hz)
    {
        juce::AudioBuffer<float> b (2, length);
        for (int i = 0; i < length; ++i)
        {
            const float v = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
            b.setSample (0, i, v);
            b.setSample (1, i, v);
        }
        return b;
    }

    /** What soxi says of the file for the option ("-b" bits, "-r" rate). */
    juce::String soxi (const juce::String& option, const juce::File& file)
    {
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { "soxi", option, file.getFullPathName() }))
            return "(could not run soxi)";
        return child.readAllProcessOutput().trim();
    }

    /** The files directly in the Trash, by name. */
    juce::StringArray trashed()
    {
        juce::StringArray names;
        for (const auto& f : trashcan::trashFolder().getChildFile ("files").findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        names.sort (true);
        return names;
    }

    /** Every file under the folder whose name starts with ".", as paths inside it. */
    juce::StringArray hiddenUnder (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, ".*"))
            names.add (f.getRelativePathFrom (folder));
        return names;
    }
}

class CorePackAddFinish : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        pack = home().getChildFile ("Packs/P");
        ASSERT_TRUE (pack.createDirectory().wasOk());
        ASSERT_TRUE (samplepacks::writeManifest (pack, juce::JSON::parse (
            R"({"quorvel": "sample-pack", "format": 1, "name": "P", "sounds": [], "instruments": [],
                "finished": {"at": "yesterday"}})")));
        job = std::make_shared<samplepacks::AddJob>();
        job->packDir = pack;
        patch = vessompresets::factoryPatch (vessompresets::factory().front());
        ASSERT_TRUE (patch.isObject());
    }

    /** A one-shot of the kind, filed as planning files it. */
    samplepacks::SoundEntry oneShot (const juce::String& name, const juce::String& kind, const juce::String& folder,
                                     const juce::String& stem)
    {
        samplepacks::SoundEntry e;
        e.name = name;
        e.kind = kind;
        e.source = "preset:Kick 808";
        e.packPath = "One Shots/" + folder + "/" + stem + ".wav";
        e.wavFile = pack.getChildFile (e.packPath);
        e.presetPath = "Presets/" + stem + ".vessom";
        e.presetFile = pack.getChildFile (e.presetPath);
        e.notes = juce::JSON::parse ("[[36, 0, 0.25, 100]]");
        return e;
    }

    /** The bass loop Deep Rumble, 4 beats in A minor at 120 BPM. */
    samplepacks::SoundEntry bassLoop()
    {
        samplepacks::SoundEntry e;
        e.name = "Deep Rumble";
        e.kind = "bass";
        e.source = "patch";
        e.key = "Am";
        e.keyTonic = 9;
        e.loop = true;
        e.loopBeats = 4;
        e.bpm = 120.0;
        e.packPath = "Loops/Bass/Bass_Loop_Deep_Rumble_Am_120bpm.wav";
        e.wavFile = pack.getChildFile (e.packPath);
        e.presetPath = "Presets/Bass_Loop_Deep_Rumble_Am_120bpm.vessom";
        e.presetFile = pack.getChildFile (e.presetPath);
        return e;
    }

    /** Adds the sound to the job with a render of the buffer that the factory says went well. */
    void add (const samplepacks::SoundEntry& entry, const juce::AudioBuffer<float>& render)
    {
        soundfactory::Plan plan;
        plan.name = entry.name;
        plan.file = home().getChildFile ("Renders/" + juce::String ((int) plans.size()) + ".wav");
        plan.file.getParentDirectory().createDirectory();
        ASSERT_TRUE (qtest::audio::write (plan.file, render, pack_add_finish_test::rate, 32));
        soundfactory::Rendered result;
        result.ok = true;
        result.patch = patch;
        job->sounds.push_back (entry);
        plans.push_back (plan);
        rendered.push_back (result);
    }

    juce::var finish()
    {
        return samplepacks::finishAdd (job, plans, rendered, 250, cancel);
    }

    juce::var manifest() const
    {
        juce::String error;
        return samplepacks::readManifest (pack, error);
    }

    juce::var soundsInManifest() const { return manifest()["sounds"]; }

    juce::File pack;
    juce::var patch;
    std::shared_ptr<samplepacks::AddJob> job;
    std::vector<soundfactory::Plan> plans;
    std::vector<soundfactory::Rendered> rendered;
    std::atomic<bool> cancel { false };
};

TEST_F (CorePackAddFinish, AKickIsFinishedIntoItsFolderWithItsPresetAndMerged)
{
    using namespace pack_add_finish_test;
    add (oneShot ("Punchy", "kick", "Kicks", "Kick_Punchy"), hit (30000, 60.0, 0.4f));
    job->sounds.back().leftOut.add ("the track's send to Reverb");

    const auto reply = finish();
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_EQ (packtest::keysOf (reply), (juce::StringArray { "ok", "pack", "folder", "sounds", "added", "took_ms" }));
    EXPECT_EQ (reply["pack"].toString(), "P");
    EXPECT_EQ (reply["folder"].toString(), pack.getFullPathName());
    EXPECT_EQ ((int) reply["added"], 1);
    EXPECT_GE ((int) reply["took_ms"], 250);

    const auto wav = pack.getChildFile ("One Shots/Kicks/Kick_Punchy.wav");
    const auto sound = reply["sounds"][0];
    EXPECT_EQ (packtest::keysOf (sound), (juce::StringArray { "name", "kind", "file", "length_s", "channels", "peak_dbtp",
                                                              "rms_dbfs", "finish", "preset_file", "left_out" }));
    EXPECT_EQ (sound["file"].toString(), wav.getFullPathName());
    EXPECT_EQ ((int) sound["channels"], 2);
    EXPECT_EQ (packtest::textsOf (sound["left_out"]), juce::StringArray { "the track's send to Reverb" });

    // The file: 24-bit at 44100 Hz, with the loop-tool and sampler chunks, and no incoming
    // file left beside it.
    EXPECT_EQ (soxi ("-b", wav), "24");
    EXPECT_EQ (soxi ("-r", wav), "44100");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (wav.loadFileAsData (bytes));
    const std::string all (static_cast<const char*> (bytes.getData()), bytes.getSize());
    EXPECT_NE (all.find ("acid"), std::string::npos);
    EXPECT_NE (all.find ("smpl"), std::string::npos);
    EXPECT_TRUE (hiddenUnder (pack).isEmpty()) << hiddenUnder (pack).joinIntoString (", ");

    // Levelled to -1 dBTP: the reply has one decimal, the manifest two.
    const double peak = (double) sound["peak_dbtp"];
    EXPECT_NEAR (peak, -1.0, 0.051);
    EXPECT_DOUBLE_EQ (peak * 10.0, std::round (peak * 10.0));
    EXPECT_DOUBLE_EQ ((double) sound["rms_dbfs"] * 10.0, std::round ((double) sound["rms_dbfs"] * 10.0));
    const auto written = qtest::audio::read (wav);
    EXPECT_NEAR ((double) sound["length_s"], written.getNumSamples() / rate, 0.0006);

    // The preset beside it, which the synth preset store opens.
    const auto preset = pack.getChildFile ("Presets/Kick_Punchy.vessom");
    EXPECT_EQ (sound["preset_file"].toString(), preset.getFullPathName());
    const auto presetVar = juce::JSON::parse (preset.loadFileAsString());
    EXPECT_EQ (packtest::keysOf (presetVar), (juce::StringArray { "quorvel", "format", "author", "description", "tags", "patch" }));
    EXPECT_EQ (presetVar["quorvel"].toString(), "vessom-preset");
    EXPECT_EQ ((int) presetVar["format"], 1);
    EXPECT_EQ (presetVar["author"].toString(), "");
    EXPECT_EQ (presetVar["description"].toString(), "the patch behind Kick_Punchy.wav (pack P)");
    EXPECT_EQ (packtest::textsOf (presetVar["tags"]), juce::StringArray { "kick" });
    juce::String error;
    const auto opened = vessompresets::patchOf (vessompresets::refForFile (preset), error);
    EXPECT_TRUE (opened.isObject()) << error;
    EXPECT_EQ (juce::JSON::toString (opened, true), juce::JSON::toString (patch, true));

    // The manifest: nothing until the merge, then the entry and no "finished" stamp.
    EXPECT_EQ (soundsInManifest().size(), 0);
    ASSERT_EQ (samplepacks::mergeAdd (*job), "");
    const auto after = manifest();
    EXPECT_FALSE (after.hasProperty ("finished"));
    ASSERT_EQ (after["sounds"].size(), 1);
    const auto entry = after["sounds"][0];
    EXPECT_EQ (packtest::keysOf (entry), (juce::StringArray { "name", "kind", "file", "loop", "length_s", "channels", "peak_dbtp",
                                                              "rms_dbfs", "preset", "source", "notes", "finish", "added" }));
    EXPECT_EQ (entry["file"].toString(), "One Shots/Kicks/Kick_Punchy.wav");
    EXPECT_EQ (entry["preset"].toString(), "Presets/Kick_Punchy.vessom");
    EXPECT_EQ (entry["source"].toString(), "preset:Kick 808");
    EXPECT_FALSE ((bool) entry["loop"]);
    EXPECT_EQ (juce::JSON::toString (entry["notes"], true), "[[36, 0, 0.25, 100]]");
    EXPECT_NEAR ((double) entry["peak_dbtp"], job->sounds[0].report.truePeakDb, 0.0051);
    EXPECT_DOUBLE_EQ ((double) entry["peak_dbtp"] * 100.0, std::round ((double) entry["peak_dbtp"] * 100.0));
    EXPECT_NEAR ((double) entry["rms_dbfs"], job->sounds[0].report.rmsDb, 0.0051);
    EXPECT_EQ ((double) entry["length_s"], (double) sound["length_s"]);
    EXPECT_GT (juce::Time::fromISO8601 (entry["added"].toString()).toMilliseconds(), 0);
    EXPECT_TRUE (trashed().isEmpty());
}

TEST_F (CorePackAddFinish, ALoopInAMinorCarriesRoot69InItsFileAndTheKeyInItsEntry)
{
    // Exactly 4 beats at 120 BPM, and 2 samples short of it: padded and finished alike.
    for (const int length : { 88200, 88198 })
    {
        SCOPED_TRACE (length);
        job->sounds.clear();
        plans.clear();
        rendered.clear();
        add (bassLoop(), pack_add_finish_test::steady (length, 110.0));
        const auto reply = finish();
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        const auto sound = reply["sounds"][0];
        EXPECT_EQ (packtest::keysOf (sound), (juce::StringArray { "name", "kind", "file", "length_s", "channels", "peak_dbtp",
                                                                  "rms_dbfs", "loop_beats", "bpm", "key", "finish", "preset_file" }));
        EXPECT_EQ (sound["key"].toString(), "Am");
        EXPECT_EQ ((int) sound["loop_beats"], 4);
        EXPECT_EQ ((double) sound["bpm"], 120.0);
        EXPECT_EQ ((double) sound["length_s"], 2.0);
        EXPECT_EQ ((int) sound["channels"], 1);

        juce::AudioFormatManager formats;
        tracktion::engine::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (job->sounds[0].wavFile));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->lengthInSamples, 88200);
        EXPECT_EQ (reader->metadataValues["acid root note"], "69");
        EXPECT_EQ (reader->metadataValues["MidiUnityNote"], "69");
        EXPECT_EQ (reader->metadataValues["acid tempo"].getDoubleValue(), 120.0);
        EXPECT_EQ (reader->metadataValues["acid beats"], "4");
        reader.reset();

        ASSERT_EQ (samplepacks::mergeAdd (*job), "");
        const auto entry = soundsInManifest()[0];
        EXPECT_EQ (packtest::keysOf (entry), (juce::StringArray { "name", "kind", "file", "loop", "beats", "bpm", "key", "length_s",
                                                                  "channels", "peak_dbtp", "rms_dbfs", "preset", "source", "finish",
                                                                  "added" }));
        EXPECT_EQ (entry["file"].toString(), "Loops/Bass/Bass_Loop_Deep_Rumble_Am_120bpm.wav");
        EXPECT_EQ (entry["key"].toString(), "Am");
        EXPECT_TRUE ((bool) entry["loop"]);
    }
    EXPECT_EQ (soundsInManifest().size(), 1);   // the second run replaced the first
    EXPECT_TRUE (pack_add_finish_test::trashed().isEmpty());
}

TEST_F (CorePackAddFinish, SoundsThatFailLeaveNoFileAndTheRestIsAdded)
{
    using namespace pack_add_finish_test;
    struct Failure
    {
        const char* what;
        std::function<void()> spoil;
        std::function<juce::String()> error;
    };
    const Failure failures[] = {
        { "a render with no error text", [this] { rendered.back().ok = false; },
          [] { return juce::String ("did not render"); } },
        { "a render's own error", [this] { rendered.back().ok = false; rendered.back().error = "the synth crashed"; },
          [] { return juce::String ("the synth crashed"); } },
        { "no result", [this] { rendered.pop_back(); },
          [] { return juce::String ("did not render"); } },
        { "render file gone", [this] { plans.back().file.deleteFile(); },
          [] { return juce::String ("the render could not be read back"); } },
        { "silent render", [this]
          { ASSERT_TRUE (qtest::audio::write (plans.back().file, qtest::audio::silence (0.5, rate), rate, 32)); },
          [] { return juce::String ("the sound is silent"); } },
        { "a loop 3 samples short", [this]
          {
              job->sounds.back() = bassLoop();
              ASSERT_TRUE (qtest::audio::write (plans.back().file, steady (88197, 110.0), rate, 32));
          },
          [] { return juce::String ("the render is shorter than the loop (88197 of 88200 samples)"); } },
        { "a file where the folder goes", [this]
          {
              ASSERT_TRUE (pack.getChildFile ("One Shots").createDirectory().wasOk());
              ASSERT_TRUE (pack.getChildFile ("One Shots/Snares").replaceWithText ("in the way"));
          },
          [this] { return "could not make the folder " + pack.getChildFile ("One Shots/Snares").getFullPathName(); } },
        { "a folder that leads out of the pack", [this]
          {
              ASSERT_TRUE (pack.getChildFile ("One Shots").createDirectory().wasOk());
              ASSERT_TRUE (home().getChildFile ("Elsewhere").createDirectory().wasOk());
              ASSERT_TRUE (home().getChildFile ("Elsewhere").createSymbolicLink (pack.getChildFile ("One Shots/Snares"), true));
          },
          [this] { return "could not make the folder " + pack.getChildFile ("One Shots/Snares").getFullPathName(); } },
        { "a folder where the file goes", [this]
          { ASSERT_TRUE (pack.getChildFile ("One Shots/Snares/Snare_Crack.wav/inside").createDirectory().wasOk()); },
          [] { return juce::String ("could not put One Shots/Snares/Snare_Crack.wav in place"); } },
    };

    const auto before = pack.getChildFile ("pack.json").loadFileAsString();

    for (const auto& f : failures)
    {
        SCOPED_TRACE (f.what);
        job->sounds.clear();
        plans.clear();
        rendered.clear();
        pack.getChildFile ("One Shots").deleteRecursively();
        pack.getChildFile ("Loops").deleteRecursively();
        pack.getChildFile ("Presets").deleteRecursively();

        // One of two fails: the other is added.
        add (oneShot ("Punchy", "kick", "Kicks", "Kick_Punchy"), hit (20000, 60.0, 0.4f));
        add (oneShot ("Crack", "snare", "Snares", "Snare_Crack"), hit (20000, 200.0, 0.4f));
        f.spoil();
        const auto expected = f.error();
        const auto failedName = job->sounds.back().name;
        const auto reply = finish();
        EXPECT_FALSE ((bool) reply["ok"]);
        EXPECT_EQ ((int) reply["added"], 1);
        EXPECT_EQ (reply["error"].toString(), "1 of 2 sounds were not added - " + failedName + ": " + expected);
        EXPECT_EQ (packtest::keysOf (reply), (juce::StringArray { "ok", "error", "pack", "folder", "sounds", "added", "took_ms" }));
        EXPECT_EQ (packtest::keysOf (reply["sounds"][1]), (juce::StringArray { "name", "kind", "error" }));
        EXPECT_EQ (reply["sounds"][1]["error"].toString(), expected);
        EXPECT_TRUE (job->sounds[0].wavFile.existsAsFile());
        EXPECT_FALSE (job->sounds[1].wavFile.existsAsFile());
        EXPECT_FALSE (job->sounds[1].presetFile.exists());
        EXPECT_TRUE (hiddenUnder (pack).isEmpty()) << hiddenUnder (pack).joinIntoString (", ");
        EXPECT_EQ (home().getChildFile ("Elsewhere").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    // Merged, the last call's added sound is in the manifest and the failed one is not.
    ASSERT_EQ (samplepacks::mergeAdd (*job), "");
    ASSERT_EQ (soundsInManifest().size(), 1);
    EXPECT_EQ (soundsInManifest()[0]["name"].toString(), "Punchy");
    EXPECT_FALSE (manifest().hasProperty ("finished"));

    // Three that all fail: nothing is added and the manifest is not touched, "finished" and all.
    ASSERT_TRUE (samplepacks::writeManifest (pack, juce::JSON::parse (before)));
    job->sounds.clear();
    plans.clear();
    rendered.clear();
    for (const auto* name : { "A", "B", "C" })
    {
        add (oneShot (name, "kick", "Kicks", juce::String ("Kick_") + name), hit (20000, 60.0, 0.4f));
        rendered.back().ok = false;
        rendered.back().error = juce::String ("no ") + name;
    }
    const auto reply = finish();
    EXPECT_FALSE ((bool) reply["ok"]);
    EXPECT_EQ ((int) reply["added"], 0);
    EXPECT_EQ (reply["error"].toString(), "3 of 3 sounds were not added - A: no A; B: no B; C: no C");
    const auto manifestBefore = pack.getChildFile ("pack.json").loadFileAsString();
    EXPECT_EQ (samplepacks::mergeAdd (*job), "");
    EXPECT_EQ (pack.getChildFile ("pack.json").loadFileAsString(), manifestBefore);
    EXPECT_TRUE (manifest().hasProperty ("finished"));
}

TEST_F (CorePackAddFinish, AFullDiskFailsTheWriteAndLeavesNoIncomingFile)
{
    add (oneShot ("Punchy", "kick", "Kicks", "Kick_Punchy"), pack_add_finish_test::hit (20000, 60.0, 0.4f));
    ASSERT_TRUE (pack.getChildFile ("One Shots/Kicks").createDirectory().wasOk());
    juce::var reply;
    {
        packtest::FullDisk full;
        reply = finish();
    }
    EXPECT_EQ (reply["error"].toString(), "1 of 1 sounds were not added - Punchy: could not write One Shots/Kicks/Kick_Punchy.wav");
    EXPECT_TRUE (pack.getChildFile ("One Shots/Kicks").findChildFiles (juce::File::findFiles, false, "*").isEmpty());
}

TEST_F (CorePackAddFinish, ACancelledJobAnswersNothingAndLeavesNothing)
{
    add (oneShot ("Punchy", "kick", "Kicks", "Kick_Punchy"), pack_add_finish_test::hit (20000, 60.0, 0.4f));
    cancel = true;
    EXPECT_TRUE (finish().isVoid());
    EXPECT_FALSE (pack.getChildFile ("One Shots").exists());
    EXPECT_FALSE (pack.getChildFile ("Presets").exists());
}

TEST_F (CorePackAddFinish, OverwritingTrashesOnlyTheOldFilesWhosePathsChanged)
{
    using namespace pack_add_finish_test;
    const auto outside = home().getChildFile ("Packs/outside.wav");
    ASSERT_TRUE (outside.replaceWithText ("not the pack's"));

    struct Case
    {
        const char* what;
        /** The old entry's "file" and "preset" as the manifest holds them. */
        juce::String oldFile, oldPreset;
        /** The new sound: same stem, or another one (another kind or tempo). */
        bool sameStem;
        bool newGetsPreset;
        juce::StringArray expectTrashed;
        /** The file of another sound of the pack. */
        juce::String otherFile = "One Shots/Kicks/Kick_Other.wav";
    };
    const Case cases[] = {
        { "same stem", "One Shots/Kicks/Kick_Punchy.wav", "Presets/Kick_Punchy.vessom", true, true, {} },
        { "same stem, written in another case", "one shots/kicks/KICK_Punchy.wav", "Presets/Kick_Punchy.vessom", true, true, {} },
        { "another kind", "One Shots/Kicks/Kick_Punchy.wav", "Presets/Kick_Punchy.vessom", false, true,
          { "Kick_Punchy.vessom", "Kick_Punchy.wav" } },
        { "another kind, no new preset", "One Shots/Kicks/Kick_Punchy.wav", "Presets/Kick_Punchy.vessom", false, false,
          { "Kick_Punchy.vessom", "Kick_Punchy.wav" } },
        { "same stem, no new preset", "One Shots/Kicks/Kick_Punchy.wav", "Presets/Kick_Punchy.vessom", true, false,
          { "Kick_Punchy.vessom" } },
        { "an old file outside the pack", "../outside.wav", "", false, true, {} },
        { "an old file by absolute path", outside.getFullPathName(), "", false, true, {} },
        { "an old file through a link out of the pack", "Linked/outside.wav", "", false, true, {} },
        { "an old file another sound names too", "One Shots/Kicks/Kick_Punchy.wav", "Presets/Kick_Punchy.vessom", false, true,
          { "Kick_Punchy.vessom" }, "One Shots/Kicks/./Kick_Punchy.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        trashcan::trashFolder().deleteRecursively();
        for (const auto* folder : { "One Shots", "Presets", "Linked" })
            pack.getChildFile (folder).deleteRecursively();
        ASSERT_TRUE (home().getChildFile ("Packs").createSymbolicLink (pack.getChildFile ("Linked"), true));
        const auto oldWav = pack.getChildFile ("One Shots/Kicks/Kick_Punchy.wav");
        const auto oldPreset = pack.getChildFile ("Presets/Kick_Punchy.vessom");
        ASSERT_TRUE (oldWav.getParentDirectory().createDirectory().wasOk() && oldWav.replaceWithText ("old sound"));
        ASSERT_TRUE (oldPreset.getParentDirectory().createDirectory().wasOk() && oldPreset.replaceWithText ("{}"));

        auto* old = new juce::DynamicObject();
        old->setProperty ("name", "punchy");
        old->setProperty ("kind", "kick");
        old->setProperty ("file", c.oldFile);
        if (c.oldPreset.isNotEmpty())
            old->setProperty ("preset", c.oldPreset);
        auto* other = new juce::DynamicObject();
        other->setProperty ("name", "Other");
        other->setProperty ("file", c.otherFile);
        auto m = manifest();
        m.getDynamicObject()->setProperty ("sounds", juce::Array<juce::var> { juce::var (other), juce::var (old) });
        ASSERT_TRUE (samplepacks::writeManifest (pack, m));

        job->sounds.clear();
        plans.clear();
        rendered.clear();
        add (c.sameStem ? oneShot ("Punchy", "kick", "Kicks", "Kick_Punchy") : oneShot ("Punchy", "perc", "Percussion", "Perc_Punchy"),
             hit (20000, 60.0, 0.4f));
        if (! c.newGetsPreset)
            rendered.back().patch = juce::var();

        const auto reply = finish();
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        ASSERT_EQ (samplepacks::mergeAdd (*job), "");
        EXPECT_EQ (trashed(), c.expectTrashed);

        if (c.sameStem)
            EXPECT_NE (oldWav.loadFileAsString(), "old sound");   // replaced in place by the new sound
        else
            EXPECT_EQ (oldWav.existsAsFile(), ! c.expectTrashed.contains ("Kick_Punchy.wav"));

        EXPECT_EQ (oldPreset.existsAsFile(), ! c.expectTrashed.contains ("Kick_Punchy.vessom"));
        EXPECT_EQ (outside.loadFileAsString(), "not the pack's");

        // The old entry is replaced by the new one; the other sound stays first.
        const auto sounds = soundsInManifest();
        ASSERT_EQ (sounds.size(), 2);
        EXPECT_EQ (sounds[0]["name"].toString(), "Other");
        EXPECT_EQ (sounds[1]["name"].toString(), "Punchy");
        EXPECT_EQ (sounds[1]["file"].toString(), job->sounds[0].packPath);
        EXPECT_EQ (sounds[1].hasProperty ("preset"), c.newGetsPreset);
    }
}

TEST_F (CorePackAddFinish, AMergeThatCannotReadOrWriteTheManifestSaysSoAndKeepsTheSound)
{
    add (oneShot ("Punchy", "kick", "Kicks", "Kick_Punchy"), pack_add_finish_test::hit (20000, 60.0, 0.4f));
    ASSERT_TRUE ((bool) finish()["ok"]);
    const auto wav = job->sounds[0].wavFile;
    const auto manifestFile = pack.getChildFile ("pack.json");
    const auto text = manifestFile.loadFileAsString();

    // Unreadable: the reader's own message, unchanged.
    ASSERT_TRUE (manifestFile.replaceWithText ("{\"quorvel\": \"something else\"}"));
    juce::String readerError;
    ASSERT_TRUE (samplepacks::readManifest (pack, readerError).isVoid());
    ASSERT_TRUE (readerError.isNotEmpty());
    EXPECT_EQ (samplepacks::mergeAdd (*job), readerError);

    // Unwritable: the sound stays in the pack's folder, the manifest as it was.
    ASSERT_TRUE (manifestFile.replaceWithText (text, false, false, "\n"));
    const auto before = manifestFile.loadFileAsString();
    juce::String error;
    {
        packtest::FullDisk full;
        error = samplepacks::mergeAdd (*job);
    }
    EXPECT_EQ (error, "the sounds are in the pack's folder, and its manifest could not be written");
    EXPECT_EQ (manifestFile.loadFileAsString(), before);
    EXPECT_TRUE (wav.existsAsFile());
}
