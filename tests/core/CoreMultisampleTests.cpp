// A multisample instrument finished from notes the four-oscillator synth rendered: the zone
// files, their common gain, the preset and the manifest row, and a sampler built from the
// zones playing the right pitch at the right level on every key.
#include "tests/support/SamplerFixture.h"

#include "daw/core/SoundJobs.h"
#include "daw/content/SampleMultisample.h"
#include "daw/content/SamplePacks.h"
#include "daw/platform/Trash.h"
#include "engine/plugins/FourOscDsp.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <functional>
#include <cmath>
#include <memory>
#include <vector>

namespace multisample_test
{
    constexpr double renderRate = 44100.0;

    // Equal temperament with note 69 at 440 Hz: note 48 gives about 130.8 Hz.
    double noteHz (int note)
    {
        return 440.0 * std::pow (2.0, (note - 69) / 12.0);
    }

    // Amplitude ratio to decibels: 0.5 gives about -6.02 dB. The input must be above zero, as zero
    // gives minus infinity.
    double dbOf (double linear)
    {
        return 20.0 * std::log10 (linear);
    }

    /** One render as the factory hands it over: the plan with its file and the result. */
    struct Take
    {
        // Only the key to play and how hard; renderTakes builds the plan and the result from these
        // two.
        int root = 60;
        int velocity = 100;
    };
}

// Adds a synth that makes the renders to the sampler fixture that plays the zones back. A test
// calls renderTakes, may alter plans or rendered, then calls finish() and, where the manifest
// matters, mergeMultisample.
class CoreMultisample : public AppSamplerFixture
{
protected:
    using Take = multisample_test::Take;

    void SetUp() override
    {
        namespace te = tracktion::engine;
        AppSamplerFixture::SetUp();
        auto* synthTrack = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true).get();
        ASSERT_NE (synthTrack, nullptr);
        // The cast yields null if the plugin list returned another kind of plugin, which the check
        // below turns into a clear failure.
        synth = dynamic_cast<te::FourOscPlugin*> (synthTrack->pluginList.insertPlugin (
                    juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::FourOscPlugin::xmlTypeName, nullptr), 0).get());
        ASSERT_NE (synth, nullptr);
        // One plain sine voice, no filter: the pitch of a render reads straight off it.
        synth->oscParams[0]->waveShapeValue = (int) te::fourosc::Wave::sine;
        synth->filterTypeValue = 0;

        pack = home().getChildFile ("Packs/Keys Pack");
        ASSERT_TRUE (pack.createDirectory().wasOk());
        // The existing row differs from the new name only in case, and the "finished" entry marks
        // the pack as done. Merging has to replace the first and drop the second.
        ASSERT_TRUE (samplepacks::writeManifest (pack, juce::JSON::parse (
            R"({"quorvel": "sample-pack", "format": 1, "name": "Keys Pack", "sounds": [],
                "instruments": [{"name": "warm keys", "folder": "Instruments/warm keys", "zones": []}],
                "finished": {"at": "yesterday"}})")));
    }

    void TearDown() override
    {
        // The plugin belongs to the edit, so the plain pointer is dropped before the base fixture
        // takes its things down.
        synth = nullptr;
        AppSamplerFixture::TearDown();
    }

    /** Renders one held note of the synth at 44100 Hz into a stereo 32-bit file, 20 ms of
        silence first, as the factory's scratch render writes it. */
    juce::File renderNote (const Take& take, const juce::String& name)
    {
        namespace te = tracktion::engine;
        // 441 samples are 10 ms at 44100 Hz, so block numbers count hundredths of a second. The
        // render is 39690 samples, exactly 90 blocks.
        constexpr int block = 441;
        const int total = (int) (multisample_test::renderRate * 0.9);
        synth->initialise ({ te::TimePosition(), multisample_test::renderRate, block });
        juce::AudioBuffer<float> out (2, total);
        out.clear();
        te::MidiMessageArray midi;
        midi.reserve (16);

        for (int pos = 0; pos < total; pos += block)
        {
            // The same array serves each block; without clearing it the note-on would be sent
            // again in the blocks that follow.
            midi.clear();
            // Block 2 starts at sample 882, which gives the 20 ms of silence. The note-off in
            // block 60 comes at 600 ms and leaves 300 ms for the release.
            if (pos == 2 * block)
                midi.addMidiMessage (juce::MidiMessage::noteOn (1, take.root, (juce::uint8) take.velocity), 0.0);
            if (pos == 60 * block)
                midi.addMidiMessage (juce::MidiMessage::noteOff (1, take.root), 0.0);

            te::PluginRenderContext rc;
            // The synth gets the whole buffer and a start position, so consecutive blocks join up
            // in place without copying.
            rc.destBuffer = &out;
            rc.bufferStartSample = pos;
            rc.bufferNumSamples = std::min (block, total - pos);
            rc.bufferForMidiMessages = &midi;
            rc.isRendering = true;
            rc.isPlaying = true;
            synth->applyToBuffer (rc);
        }

        synth->deinitialise();
        auto file = home().getChildFile ("Renders/" + name + ".wav");
        file.getParentDirectory().createDirectory();
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE (qtest::audio::write (file, out, multisample_test::renderRate, 32));
        return file;
    }

    /** The job planned for the takes (their roots evenly spaced), rendered, with the
        synth's patch read back as the render result carries it. */
    void renderTakes (const std::vector<Take>& takes, int step)
    {
        // A fresh job on each call, so success, failure and gain from an earlier finish cannot
        // leak into the next.
        job = std::make_shared<samplepacks::MultiJob>();
        // The takes must rise by exactly step: the layout sees only the first root, the last root
        // and the step, and zones are matched to takes by index. The spaces around the name are
        // there to be trimmed.
        samplepacks::layOutInstrument (*job, pack, " Warm Keys ", takes.front().root, takes.back().root, step);
        job->sourceText = "patch";
        ASSERT_EQ (job->zones.size(), takes.size());
        plans.clear();
        rendered.clear();

        for (const auto& take : takes)
        {
            soundfactory::Plan plan;
            plan.name = "Warm Keys " + samplepacks::noteName (take.root);
            plan.wantPatch = true;
            plan.file = renderNote (take, plan.name);
            plans.push_back (plan);

            // Plan and result go in at the same index as the zone. The patch is a small fixed one,
            // the same for each take, and is expected unchanged in the preset.
            soundfactory::Rendered result;
            result.ok = true;
            result.patch = juce::JSON::parse (R"({"set": {"osc1_wave": "sine"}, "knobs": {}, "routes": []})");
            rendered.push_back (result);
        }
    }

    /** Runs the reply builder the pack.multisample command hands the factory. */
    juce::var finish()
    {
        // The finisher is built from the job and then called with the renders. It fills in the
        // shared job, so tests can check both the reply and the job.
        return dawcore::soundjobs::multisampleFinisher (job) (plans, rendered, 250, cancel);
    }

    /** The files left in the instrument folder, hidden ones included. */
    juce::StringArray instrumentFiles() const
    {
        juce::StringArray names;
        // A folder that does not exist gives an empty list, so this also works after a failure
        // that made no folder.
        for (const auto& f : job->instrumentDir.findChildFiles (juce::File::findFiles, false, "*"))
            names.add (f.getFileName());
        // Sorted without regard to case, so notes.txt comes before Warm_Keys.vessom in the
        // expected lists.
        names.sort (true);
        return names;
    }

    /** Puts one sampler layer per zone on the fixture's sampler, as an instrument track
        built from the pack gets them. */
    void layZones()
    {
        set ("attackMs", 0.0);
        // Each layer gets the root and key range the job planned, so playback tests the layout
        // together with the written files.
        for (const auto& zone : job->zones)
            ASSERT_EQ (sampler->addLayer (zone.wavFile, zone.rootNote, zone.loNote, zone.hiNote, 1, 127, 0.0), "");
    }

    // Borrowed from the edit's track and valid only between SetUp and TearDown.
    tracktion::engine::FourOscPlugin* synth = nullptr;
    juce::File pack;
    std::shared_ptr<samplepacks::MultiJob> job;
    // plans[k] and rendered[k] belong to job->zones[k]; a test that shortens one of them stands
    // for a missing render.
    std::vector<soundfactory::Plan> plans;
    std::vector<soundfactory::Rendered> rendered;
    std::atomic<bool> cancel { false };
};

TEST_F (CoreMultisample, EachZonePlaysItsKeysAtThePitchAndLevelItWasRenderedWith)
{
    using multisample_test::dbOf;
    using multisample_test::noteHz;

    // Three roots a fifth apart, played at different strengths: the balance across the keys
    // is the patch's own and must survive the common gain.
    renderTakes ({ { 48, 127 }, { 55, 20 }, { 62, 70 } }, 7);
    // Peaks are taken from the untouched renders before finishing, as the reference for the gain,
    // the reported peaks and the playback levels.
    std::vector<double> renderPeaks;
    for (const auto& plan : plans)
        renderPeaks.push_back (samplefinish::peakBetweenSamples (qtest::audio::read (plan.file), false));
    const double loudest = *std::max_element (renderPeaks.begin(), renderPeaks.end());

    const auto reply = finish();
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_EQ (reply["instrument"].toString(), "Warm Keys");
    EXPECT_EQ (reply["pack"].toString(), "Keys Pack");
    EXPECT_EQ ((int) reply["channels"], 1);   // identical sides: every zone is mono
    // One gain brings the loudest render to -1 dB: a peak of 0.5, about -6.02 dB, would need about
    // +5.02 dB. The tolerance leaves room for a value rounded to one decimal.
    EXPECT_NEAR ((double) reply["gain_db"], -1.0 - dbOf (loudest), 0.051);

    const auto& zones = *reply["zones"].getArray();
    ASSERT_EQ (zones.size(), 3);
    // Each row is root, lowest key, highest key. A zone starts half a step, rounded down, below
    // its root: with step 7 the root 55 starts at 52, so the zone before it ends at 51. The outer
    // zones stretch to 0 and 127.
    const int expectRanges[3][3] = { { 48, 0, 51 }, { 55, 52, 58 }, { 62, 59, 127 } };
    const char* expectRoots[] = { "C2", "G2", "D3" };

    for (int k = 0; k < 3; ++k)
    {
        const auto& z = zones.getReference (k);
        SCOPED_TRACE (k);
        EXPECT_EQ ((int) z["root_note"], expectRanges[k][0]);
        EXPECT_EQ ((int) z["lo_note"], expectRanges[k][1]);
        EXPECT_EQ ((int) z["hi_note"], expectRanges[k][2]);
        EXPECT_EQ (z["root"].toString(), expectRoots[k]);
        EXPECT_EQ (z["name"].toString(), juce::String ("Warm Keys ") + expectRoots[k]);
        // The reply names files by full path, while the manifest holds paths relative to the pack.
        // Spaces become underscores in the file name but stay in the folder name.
        EXPECT_EQ (z["file"].toString(), pack.getChildFile (juce::String ("Instruments/Warm Keys/Warm_Keys_") + expectRoots[k] + ".wav").getFullPathName());
        // The loudest zone sits at -1 dBTP, the others keep their distance below it.
        EXPECT_NEAR ((double) z["peak_dbtp"], -1.0 + dbOf (renderPeaks[(size_t) k] / loudest), 0.11);

        juce::AudioFormatManager formats;
        tracktion::engine::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (job->zones[(size_t) k].wavFile));
        ASSERT_NE (reader, nullptr);
        // The renders were written with 32 bits, so this shows that the zone is a newly written
        // file and not a copy.
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 1u);
        // The root is stored twice in the WAV, in its acid chunk and in its sampler chunk, and
        // both must agree with the layout.
        EXPECT_EQ (reader->metadataValues["acid root note"], juce::String (expectRanges[k][0]));
        EXPECT_EQ (reader->metadataValues["MidiUnityNote"], juce::String (expectRanges[k][0]));
        // The tolerance just covers a length rounded to whole milliseconds, which can be off by
        // 0.0005 s.
        EXPECT_NEAR ((double) z["length_s"], reader->lengthInSamples / 44100.0, 0.0006);
    }

    EXPECT_EQ (instrumentFiles(), (juce::StringArray { "Warm_Keys.vessom", "Warm_Keys_C2.wav", "Warm_Keys_D3.wav", "Warm_Keys_G2.wav" }));

    // Played back on a sampler: every key sounds its own pitch, from the zone that holds it,
    // at that zone's level against the loudest.
    layZones();
    // The key is held for all 24000 samples and measured from 4800 on, clear of the attack. The
    // velocity stays at 127, so level differences come from the zone files and not from how the
    // key is struck.
    const auto heardPeak = [this] (int key)
    {
        const auto out = play ({ on (0, key, 127), off (24000, key) }, 24000);
        return std::pair<double, double> { sampler_fixture::frequencyOf (out, 4800, 14400),
                                           sampler_fixture::peakOf (out, 4800, 14400) };
    };
    // Key 48 serves as the reference because its zone was rendered at velocity 127, against 20 and
    // 70 for the others. The check below also keeps a silent sampler from ending in a division by
    // zero.
    const double loudestHeard = heardPeak (48).second;
    ASSERT_GT (loudestHeard, 0.1);

    struct Key { int key; int zone; };
    // Besides the roots, this takes the keys on both sides of each border, 51 and 52, 58 and 59,
    // and keys beyond the outer roots, 46 and 64.
    for (const auto& [key, zone] : { Key { 48, 0 }, Key { 51, 0 }, Key { 46, 0 }, Key { 52, 1 }, Key { 55, 1 },
                                     Key { 58, 1 }, Key { 59, 2 }, Key { 62, 2 }, Key { 64, 2 } })
    {
        SCOPED_TRACE (key);
        const auto [hz, peak] = heardPeak (key);
        // 0.4 percent is about 7 cents, far less than the 6 percent or so between neighbouring
        // keys, so a zone played with a wrong root cannot pass.
        EXPECT_NEAR (hz / noteHz (key), 1.0, 0.004);
        // Both sides are ratios to the loudest, so the sampler's own output level cancels out.
        EXPECT_NEAR (dbOf (peak / loudestHeard), dbOf (renderPeaks[(size_t) zone] / loudest), 0.5);
    }
}

TEST_F (CoreMultisample, MergingReplacesTheInstrumentOfThatNameAndTheSweepTakesItsOldZones)
{
    renderTakes ({ { 60, 100 }, { 64, 100 } }, 4);
    // The folder is there before finishing, with one outdated zone and one file that is not audio.
    // Only the first may be moved away.
    ASSERT_TRUE (job->instrumentDir.createDirectory().wasOk());
    const auto oldZone = job->instrumentDir.getChildFile ("Warm_Keys_C1.wav");
    const auto notes = job->instrumentDir.getChildFile ("notes.txt");
    ASSERT_TRUE (oldZone.replaceWithText ("old"));
    ASSERT_TRUE (notes.replaceWithText ("kept"));

    const auto reply = finish();
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_FALSE (oldZone.exists());
    EXPECT_TRUE (notes.existsAsFile());
    // The old zone is in the Trash with its info, not deleted, and nothing hidden stays behind.
    const auto trashed = trashcan::trashFolder().getChildFile ("files/Warm_Keys_C1.wav");
    EXPECT_EQ (trashed.loadFileAsString(), "old");
    EXPECT_TRUE (trashcan::trashFolder().getChildFile ("info/Warm_Keys_C1.wav.trashinfo").existsAsFile());
    EXPECT_EQ (instrumentFiles(), (juce::StringArray { "notes.txt", "Warm_Keys.vessom", "Warm_Keys_C3.wav", "Warm_Keys_E3.wav" }));
    EXPECT_EQ (reply["preset_file"].toString(), job->presetFile.getFullPathName());

    const auto preset = juce::JSON::parse (job->presetFile.loadFileAsString());
    EXPECT_EQ (preset["quorvel"].toString(), "vessom-preset");
    EXPECT_EQ ((int) preset["format"], 1);
    EXPECT_EQ (preset["description"].toString(), "the patch behind the instrument Warm Keys (pack Keys Pack)");
    // Compared as text because juce::var holds objects by reference: two separately parsed objects
    // with equal content do not compare equal.
    EXPECT_EQ (juce::JSON::toString (preset["tags"], true), juce::JSON::toString (juce::JSON::parse ("[\"instrument\"]"), true));
    // The preset takes its patch from the first render, whole and unchanged.
    EXPECT_EQ (juce::JSON::toString (preset["patch"], true), juce::JSON::toString (rendered.front().patch, true));

    ASSERT_EQ (samplepacks::mergeMultisample (*job), "");
    juce::String error;
    const auto manifest = samplepacks::readManifest (pack, error);
    ASSERT_TRUE (manifest.isObject()) << error;
    // Changing an instrument takes the finished mark off the pack.
    EXPECT_FALSE (manifest.hasProperty ("finished"));
    const auto& instruments = *manifest["instruments"].getArray();
    // The old row was called "warm keys", so names are matched without regard to case, and the new
    // spelling wins.
    ASSERT_EQ (instruments.size(), 1);
    const auto& entry = instruments.getReference (0);
    // The properties keep the order they were set in, so this pins the name as the first thing in
    // the row.
    EXPECT_EQ (entry.getDynamicObject()->getProperties().getName (0).toString(), "name");
    EXPECT_EQ (entry["name"].toString(), "Warm Keys");
    EXPECT_EQ (entry["folder"].toString(), "Instruments/Warm Keys");
    EXPECT_EQ (entry["preset"].toString(), "Instruments/Warm Keys/Warm_Keys.vessom");
    EXPECT_EQ (entry["source"].toString(), "patch");
    EXPECT_EQ ((int) entry["channels"], 1);
    // The tolerance fits a gain stored with two decimals, while the job keeps the value it was
    // rounded from.
    EXPECT_NEAR ((double) entry["gain_db"], job->gainDb, 0.005);
    ASSERT_EQ (entry["zones"].size(), 2);
    EXPECT_EQ (entry["zones"][1]["file"].toString(), "Instruments/Warm Keys/Warm_Keys_E3.wav");
    // With roots 60 and 64 the second zone starts half a step below its root, at 62, so the first
    // ends at 61.
    EXPECT_EQ ((int) entry["zones"][0]["hi_note"], 61);
    EXPECT_EQ ((int) entry["zones"][1]["lo_note"], 62);
    // A text that cannot be parsed gives time zero, so a positive value shows that the stamp is a
    // readable date.
    EXPECT_TRUE (juce::Time::fromISO8601 (entry["added"].toString()).toMilliseconds() > 0);
}

TEST_F (CoreMultisample, WithoutAPatchThereIsNoPresetAndOneStereoZoneKeepsAllStereo)
{
    renderTakes ({ { 60, 100 }, { 67, 100 } }, 7);
    // Only the first result loses its patch; the second still has one, and no preset is made from
    // it.
    rendered[0].patch = juce::var();

    // The second render gets a quieter right side: stereo content in one zone.
    auto second = qtest::audio::read (plans[1].file);
    // Halves channel 1 only, about 6 dB down, so the two sides are no longer identical. The first
    // render keeps equal sides and would be mono on its own.
    second.applyGain (1, 0, second.getNumSamples(), 0.5f);
    ASSERT_TRUE (qtest::audio::write (plans[1].file, second, multisample_test::renderRate, 32));

    const auto reply = finish();
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_FALSE (reply.hasProperty ("preset_file"));
    EXPECT_FALSE (job->presetFile.exists());
    EXPECT_EQ ((int) reply["channels"], 2);

    // The channel count is settled for the instrument as a whole: one stereo zone keeps the others
    // from being folded to mono.
    for (const auto& zone : job->zones)
        EXPECT_EQ (qtest::audio::read (zone.wavFile).getNumChannels(), 2) << zone.packPath;

    ASSERT_EQ (samplepacks::mergeMultisample (*job), "");
    juce::String error;
    const auto entry = samplepacks::readManifest (pack, error)["instruments"][0];
    EXPECT_FALSE (entry.hasProperty ("preset"));
    EXPECT_EQ ((int) entry["channels"], 2);
}

TEST_F (CoreMultisample, AZoneThatFailsMakesNoInstrumentAndLeavesNoFile)
{
    // spoil breaks one thing after the renders are made; ending is the part of the message that
    // names the zone and the reason.
    struct Case
    {
        const char* what;
        std::function<void()> spoil;
        juce::String ending;
    };
    const Case cases[] = {
        { "no result", [this] { rendered.pop_back(); }, "E3: did not render" },
        { "failed render", [this] { rendered[1].ok = false; rendered[1].error = "cancelled"; }, "E3: cancelled" },
        { "file gone", [this] { plans[1].file.deleteFile(); }, "E3: the render could not be read back" },
        { "silent render", [this]
          { ASSERT_TRUE (qtest::audio::write (plans[0].file, qtest::audio::silence (0.5, 44100.0), 44100.0, 32)); },
          "C3: the sound is silent" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        job.reset();
        // Each case starts without an instrument folder, so a file found afterwards can only come
        // from the case itself.
        home().getChildFile ("Packs/Keys Pack/Instruments").deleteRecursively();
        renderTakes ({ { 60, 100 }, { 64, 100 } }, 4);
        c.spoil();
        const auto reply = finish();
        EXPECT_FALSE ((bool) reply["ok"]);
        EXPECT_EQ (reply["error"].toString(), "the instrument Warm Keys was not made - " + c.ending);
        EXPECT_EQ (reply["pack"].toString(), "Keys Pack");
        EXPECT_EQ ((int) reply["took_ms"], 250);
        EXPECT_FALSE (job->succeeded);
        // The job keeps the bare reason; the sentence around it is added for the reply.
        EXPECT_EQ (job->failure, c.ending);
        // In three of the cases the first zone is good and the second fails, so the good one must
        // not be left behind either.
        EXPECT_TRUE (instrumentFiles().isEmpty()) << instrumentFiles().joinIntoString (", ");
        // A failed job merges as a no-op without an error, which is why the manifest can be
        // checked once after the loop.
        EXPECT_EQ (samplepacks::mergeMultisample (*job), "");
    }

    // The manifest still names only the old instrument.
    juce::String error;
    EXPECT_EQ (samplepacks::readManifest (pack, error)["instruments"][0]["name"].toString(), "warm keys");
}

TEST_F (CoreMultisample, ACancelledJobAnswersNothingAndWritesNothing)
{
    renderTakes ({ { 60, 100 }, { 64, 100 } }, 4);
    cancel = true;
    // A cancelled job gives a void reply rather than an error object, and it stops before the
    // instrument folder is made.
    EXPECT_TRUE (finish().isVoid());
    EXPECT_FALSE (job->instrumentDir.exists());
    EXPECT_FALSE (job->succeeded);
}

TEST (CoreMultisampleLayout, RootsAreEvenlySpacedAndTheKeysCoverTheKeyboard)
{
    // Each entry is root, lowest key, highest key. The leading entries are matched with zones from
    // the front and the last entry with the last zone; count covers those in between.
    struct Case { int lo, hi, step; std::vector<std::array<int, 3>> firstAndLast; size_t count; };
    // The top root is the last step that does not pass hi: 36 to 84 by 5 ends at 81, since 86 is
    // too high, which makes 10 zones. A single root takes the whole keyboard.
    const Case cases[] = {
        { 36, 84, 4, { { 36, 0, 37 }, { 40, 38, 41 }, { 84, 82, 127 } }, 13 },
        { 36, 84, 5, { { 36, 0, 38 }, { 41, 39, 43 }, { 81, 79, 127 } }, 10 },
        { 60, 60, 4, { { 60, 0, 127 } }, 1 },
        { 0, 127, 8, { { 0, 0, 3 }, { 8, 4, 11 }, { 120, 116, 127 } }, 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.lo) + ".." + juce::String (c.hi) + "/" + juce::String (c.step));
        samplepacks::MultiJob job;
        samplepacks::layOutInstrument (job, juce::File ("/packs/P"), "Warm Keys", c.lo, c.hi, c.step);
        ASSERT_EQ (job.zones.size(), c.count);
        EXPECT_EQ (job.zones.front().rootNote, c.firstAndLast.front()[0]);
        EXPECT_EQ (job.zones.back().rootNote, c.firstAndLast.back()[0]);

        // Stops before the last entry, which is compared with the back of the zones instead. With
        // a single entry the loop does nothing.
        for (size_t i = 0; i + 1 < c.firstAndLast.size(); ++i)
        {
            EXPECT_EQ (job.zones[i].rootNote, c.firstAndLast[i][0]);
            EXPECT_EQ (job.zones[i].loNote, c.firstAndLast[i][1]);
            EXPECT_EQ (job.zones[i].hiNote, c.firstAndLast[i][2]);
        }

        EXPECT_EQ (job.zones.back().loNote, c.firstAndLast.back()[1]);
        EXPECT_EQ (job.zones.back().hiNote, c.firstAndLast.back()[2]);

        // Each zone starts right after the one before it, so no key is silent and none sounds two
        // zones.
        for (size_t i = 1; i < job.zones.size(); ++i)
            EXPECT_EQ (job.zones[i].loNote, job.zones[i - 1].hiNote + 1);
    }

    samplepacks::MultiJob job;
    // Spaces at the ends are trimmed. The run of spaces inside stays in the name and the folder
    // but becomes a single underscore in file names. From 61 to 62 by 4 only the root 61 fits.
    samplepacks::layOutInstrument (job, juce::File ("/packs/P"), "  Warm   Keys ", 61, 62, 4);
    EXPECT_EQ (job.instrumentName, "Warm   Keys");
    EXPECT_EQ (job.folderPath, "Instruments/Warm   Keys");
    EXPECT_EQ (job.presetPath, "Instruments/Warm   Keys/Warm_Keys.vessom");
    EXPECT_EQ (job.zones[0].packPath, "Instruments/Warm   Keys/Warm_Keys_C#3.wav");
    EXPECT_EQ (job.zones[0].wavFile, juce::File ("/packs/P/Instruments/Warm   Keys/Warm_Keys_C#3.wav"));
    // The octave is note / 12 - 2, so 0 is C-2, 60 is C3 and 84 is C5.
    EXPECT_EQ (samplepacks::noteName (0), "C-2");
    EXPECT_EQ (samplepacks::noteName (84), "C5");
}
