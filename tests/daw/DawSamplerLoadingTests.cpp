// Getting samples into the sampler: new samples and relinks, loading into a track (and what
// a track with a drum kit refuses), a failed load that keeps the track as it was, pads'
// samplers, and a saved edit that plays its cropped, sliced region again.
#include "tests/support/SamplerFixture.h"
#include "tests/support/DrumPads.h"

#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SamplerOperations.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/SamplerPlugin.h"

namespace te = tracktion::engine;
using namespace sampler_fixture;

namespace
{
    // Extends the app's sampler fixture with tracks, plugins and files to load into. settings()
    // and changeSettings() work as a pair: a test changes the settings, takes the text, does a
    // load and compares the text again, so one string shows whether the load was a relink or a new
    // sample.
    class DawSamplerLoading : public AppSamplerFixture
    {
    protected:
        void SetUp() override
        {
            AppSamplerFixture::SetUp();
            // createNewPlugin finds a built-in plugin by its type name, so both types have to be
            // registered before insert() asks for an arpeggiator or a test creates a key filter.
            engine->getPluginManager().createBuiltInType<te::ArpPlugin>();
            engine->getPluginManager().createBuiltInType<te::KeyFilterPlugin>();
        }

        te::AudioTrack* newTrack()
        {
            // The new track goes behind the existing ones, so the fixture's own track keeps its
            // place. The raw pointer outlives the temporary smart pointer because the edit holds
            // the track.
            return edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true).get();
        }

        te::Plugin* insert (te::AudioTrack& t, const juce::String& type, int index)
        {
            // The index is the place in the track's plugin chain, which the arpeggiator test
            // depends on. The list keeps a reference, so the returned raw pointer is valid for as
            // long as the plugin stays in the list.
            return t.pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (type, {}), index).get();
        }

        juce::File textFile (const juce::String& name)
        {
            // The file exists but holds no audio, even when its name ends in .wav. That gets a
            // load past the "sample not found" answer and on to "could not read audio file".
            auto f = home().getChildFile (name);
            EXPECT_TRUE (f.replaceWithText ("no audio in here"));
            return f;
        }

        /** The settings a new sample resets and a relink keeps. */
        juce::String settings() const
        {
            // Reads the raw state and not the getters, so a property that isn't stored shows as an
            // empty value: "slices=" after a new sample, against a list of points after
            // changeSettings().
            juce::StringArray out;
            for (auto* p : { "rootNote", "startFrac", "endFrac", "loopStartFrac", "loopEndFrac", "warpBpm", "slices" })
                out.add (juce::String (p) + "=" + sampler->state[p].toString());
            return out.joinIntoString (" ");
        }

        void changeSettings()
        {
            // Each value differs from what a new sample brings (region 0 to 1, loop 0.25 to 0.75,
            // tempo 0, no slices), so a reset can't go unnoticed. The loop 0.3 to 0.4 lies inside
            // the region 0.2 to 0.8; outside it, setRegion or setLoopRegion could move it and the
            // stored numbers would be others.
            sampler->setRootNote (48);
            sampler->setRegion (0.2, 0.8);
            sampler->setLoopRegion (0.3, 0.4);
            sampler->setSlices ({ 0.2, 0.5 });
            sampler->setWarpBpm (97.0);
        }
    };
}

TEST_F (DawSamplerLoading, ANewSampleResetsItsSettingsAndARelinkKeepsThem)
{
    auto first = writeTone ("first.wav", 440.0);
    ASSERT_EQ (sampler->setSample (first, 64), "");
    EXPECT_TRUE (sampler->hasSample());
    EXPECT_EQ (sampler->getSampleFile(), first);
    changeSettings();
    const auto changed = settings();

    // A relink keeps every setting and plays the new file at once.
    auto moved = home().getChildFile ("moved").getChildFile ("first.wav");
    ASSERT_TRUE (moved.getParentDirectory().createDirectory());
    // The moved file has the same name but sounds at 660 Hz instead of 440, so the pitch played
    // further down tells which of the two files the sampler really holds.
    ASSERT_TRUE (qtest::audio::write (moved, qtest::audio::sine (660.0, 0.5f, 1.0, rate, 2, juce::MathConstants<double>::halfPi), rate, 24));
    ASSERT_EQ (sampler->relinkSample (moved), "");
    EXPECT_EQ (settings(), changed);
    EXPECT_EQ (sampler->getSampleFile(), moved);
    set ("attackMs", 0.0);
    // The region is opened and the attack removed so that the measured frames, 480 to 9000, carry
    // a steady tone. Note 48 is the root note stored by changeSettings(), which a relink keeps, so
    // the file plays untransposed and 660 Hz is expected.
    sampler->setRegion (0.0, 1.0);
    EXPECT_NEAR (frequencyOf (play ({ on (0, 48) }, 9600), 480, 9000), 660.0, 1.0);
    // Puts the changed settings back after the listening check, so the failed loads below have
    // something other than a full region to spoil.
    changeSettings();

    // What cannot be read changes nothing.
    const auto before = sampler->state.createCopy();
    // The two texts separate a path with no file from a file that can't be decoded. A failed load
    // has to be found out before any property is written, since the whole state tree is compared
    // with the copy, not just the file name. The length of 1.0 s shows that the audio of the moved
    // file is still held as well.
    EXPECT_EQ (sampler->setSample (home().getChildFile ("none.wav"), 60), "sample not found");
    EXPECT_EQ (sampler->setSample (textFile ("text.wav"), 60), "could not read audio file");
    EXPECT_EQ (sampler->relinkSample (textFile ("text.wav")), "could not read audio file");
    EXPECT_TRUE (sampler->state.isEquivalentTo (before));
    EXPECT_EQ (sampler->getSampleFile(), moved);
    EXPECT_NEAR (sampler->getSampleLengthSeconds(), 1.0, 1.0e-9);

    // A new sample resets them.
    ASSERT_EQ (sampler->setSample (writeTone ("second.wav", 550.0, 0.5), 70), "");
    // The root note is the one handed to setSample, 70; the others are fixed starting values, with
    // the loop on the middle half of the file.
    for (auto [prop, value] : { std::pair { "rootNote", 70.0 }, { "startFrac", 0.0 }, { "endFrac", 1.0 },
                                { "loopStartFrac", 0.25 }, { "loopEndFrac", 0.75 }, { "warpBpm", 0.0 } })
        EXPECT_DOUBLE_EQ ((double) sampler->state[prop], value) << prop;
    // A new sample removes the property altogether, which differs from setSlices ({}), where an
    // empty list stays stored.
    EXPECT_FALSE (sampler->state.hasProperty ("slices"));
    EXPECT_NEAR (sampler->getSampleLengthSeconds(), 0.5, 1.0e-9);

    // At most a minute of a long file is held.
    auto longFile = home().getChildFile ("long.wav");
    // 90 s at 8000 Hz are 720000 frames, of which 480000 are kept. The low rate and single channel
    // keep the file small, and the reported length is that of the held part, 60 s, not that of the
    // file.
    ASSERT_TRUE (qtest::audio::write (longFile, qtest::audio::silence (90.0, 8000.0, 1), 8000.0, 16));
    ASSERT_EQ (sampler->setSample (longFile, 60), "");
    EXPECT_DOUBLE_EQ ((double) sampler->getSamplerVar()["length_s"], 60.0);
}

TEST_F (DawSamplerLoading, LoadingIntoASamplerRelinksALostSampleOrLoadsANewOne)
{
    // The sample lives in a folder of its own, so that a file of the same name can later be found
    // at a different path.
    auto lost = home().getChildFile ("kit").getChildFile ("Break.wav");
    ASSERT_TRUE (lost.getParentDirectory().createDirectory());
    ASSERT_TRUE (qtest::audio::write (lost, qtest::audio::sine (440.0, 0.5f, 1.0, rate), rate, 24));
    ASSERT_EQ (sampler->setSample (lost, 60), "");
    changeSettings();
    // Warp stays on for the rest of the test; the tempo of 92 expected from a file name further
    // down depends on it.
    sampler->setWarpOn (true);
    const auto kept = settings();

    // The file goes away (the project is opened again without it); the same name turns up elsewhere.
    ASSERT_TRUE (lost.deleteFile());
    load (juce::File());
    load (lost);
    ASSERT_TRUE (sampler->isSampleMissing());
    // Losing the file must leave the settings alone. Without this check, the comparison after the
    // relink could fail for a reason that has nothing to do with the relink.
    ASSERT_EQ (settings(), kept);
    auto found = writeTone ("Break.wav", 440.0);
    // The sampler's sample is missing and the new file has the same name, so this is taken as a
    // relink: the offered root note 72 is ignored and the stored 48 stays, as the settings text
    // shows.
    ASSERT_EQ (dawsession::loadIntoSimpler (*edit, *sampler, found, 72), "");
    EXPECT_EQ (settings(), kept);
    EXPECT_EQ (sampler->getSampleFile(), found);
    EXPECT_FALSE (sampler->isSampleMissing());

    // Another name is a new sample; -1 keeps the root note, 200 is 127; with warp on the
    // tempo in the name becomes the source tempo.
    ASSERT_EQ (dawsession::loadIntoSimpler (*edit, *sampler, writeTone ("loop 92bpm.wav", 440.0, 2.0), -1), "");
    // 48 still comes from changeSettings(), two loads earlier. The slices being gone tells that
    // this load took the new-sample path, although the root note was kept.
    EXPECT_EQ ((int) sampler->state["rootNote"], 48);
    EXPECT_DOUBLE_EQ ((double) sampler->state["warpBpm"], 92.0);
    EXPECT_FALSE (sampler->state.hasProperty ("slices"));
    ASSERT_EQ (dawsession::loadIntoSimpler (*edit, *sampler, writeTone ("other.wav", 440.0), 200), "");
    EXPECT_EQ ((int) sampler->state["rootNote"], 127);
}

TEST_F (DawSamplerLoading, ATrackGetsItsSamplerBehindTheArpeggiatorsOrRefusesItsKit)
{
    auto tone = writeTone ("tone.wav", 440.0);

    EXPECT_EQ (dawsession::loadSampleInstrument (*track, home().getChildFile ("none.wav"), 60), "sample not found");

    // A track with a sampler loads into it.
    ASSERT_EQ (dawsession::loadSampleInstrument (*track, tone, 62), "");
    EXPECT_EQ (sampler->getSampleFile(), tone);
    EXPECT_EQ ((int) sampler->state["rootNote"], 62);

    // A kit refuses, by its number of pads.
    auto* kitTrack = newTrack();
    auto* kit = dynamic_cast<te::SamplerPlugin*> (insert (*kitTrack, te::SamplerPlugin::xmlTypeName, 0));
    ASSERT_NE (kit, nullptr);
    // The text holds a dash outside ASCII, written as its three UTF-8 bytes, so it has to go
    // through fromUTF8; a juce::String made straight from a char pointer expects ASCII.
    EXPECT_EQ (dawsession::loadSampleInstrument (*kitTrack, tone, 60),
               juce::String::fromUTF8 ("this track holds a drum kit with no pads yet \xe2\x80\x94 sampler.add_sound {track, note, path} puts a "
                                       "sample on a pad, or track.set_instrument {instrument:\"sampler\"} replaces the kit"));
    // The kit with pads gets another text than the empty one, and the count in it is that of the
    // sounds added here, 14.
    for (int i = 0; i < 14; ++i)
        ASSERT_EQ (kit->addSound (tone.getFullPathName(), "pad " + juce::String (i), 0.0, 0.0, 0.0f), "");
    EXPECT_EQ (dawsession::loadSampleInstrument (*kitTrack, tone, 60),
               juce::String::fromUTF8 ("this track holds a drum kit (14 pads) \xe2\x80\x94 use sampler.replace_sound to swap one pad's sample, "
                                       "or track.set_instrument {instrument:\"sampler\"} to replace the whole kit"));
    // A refusal leaves the track as it was: the same kit object is still its instrument.
    EXPECT_EQ (dawsession::trackInstrument (*kitTrack), kit);

    auto* rackTrack = newTrack();
    // A kit whose pads are chains in a rack is recognised too and has a third text, without a pad
    // count.
    app_drum_pads::addDrumRack (*edit, *rackTrack, { 36 });
    EXPECT_EQ (dawsession::loadSampleInstrument (*rackTrack, tone, 60),
               juce::String::fromUTF8 ("this track holds a promoted drum kit \xe2\x80\x94 use sampler.replace_sound to swap one pad's "
                                       "sample, or track.set_instrument to replace the whole kit"));

    // A synth behind an arpeggiator gives way to a sampler in its place.
    auto* synthTrack = newTrack();
    // The chain starts as arpeggiator, synth. After the load it has to be arpeggiator, sampler:
    // the new plugin takes index 1, the synth's old place, so the notes still pass through the
    // arpeggiator first.
    insert (*synthTrack, te::ArpPlugin::xmlTypeName, 0);
    insert (*synthTrack, te::FourOscPlugin::xmlTypeName, 1);
    ASSERT_EQ (dawsession::loadSampleInstrument (*synthTrack, tone, -1), "");
    EXPECT_EQ (synthTrack->pluginList[0]->getPluginType(), te::ArpPlugin::xmlTypeName);
    auto* made = dynamic_cast<te::SimplerPlugin*> (synthTrack->pluginList[1]);
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (synthTrack->pluginList.findFirstPluginOfType<te::FourOscPlugin>(), nullptr);
    EXPECT_EQ (made->getSampleFile(), tone);
    // With -1 there is no earlier root note to keep on a sampler just made, so it has 60.
    EXPECT_EQ ((int) made->state["rootNote"], 60);
    EXPECT_TRUE (made->hasSample());
}

TEST_F (DawSamplerLoading, AFileThatCannotBeReadKeepsTheTracksSynth)
{
    auto* synthTrack = newTrack();
    auto* synth = insert (*synthTrack, te::FourOscPlugin::xmlTypeName, 0);
    const auto before = synthTrack->pluginList.size();

    EXPECT_EQ (dawsession::loadSampleInstrument (*synthTrack, textFile ("fake.wav"), 60), "could not read audio file");
    // Comparing the pointer, not just the type, shows that the synth was never taken out and made
    // anew. The unreadable file therefore has to be noticed before the chain is touched, and the
    // unchanged size rules out a leftover sampler beside the synth.
    EXPECT_EQ (dawsession::trackInstrument (*synthTrack), synth);
    EXPECT_EQ (synthTrack->pluginList.size(), before);
    EXPECT_EQ (synthTrack->pluginList.findFirstPluginOfType<te::SimplerPlugin>(), nullptr);
}

TEST_F (DawSamplerLoading, APadsSamplerIsFoundByItsNote)
{
    auto* rackTrack = newTrack();
    // The samplers come back in the order of the notes given, so pads[0] answers to 36 and pads[1]
    // to 38. Note 40 has no chain in this rack and gives null.
    auto pads = app_drum_pads::addDrumRack (*edit, *rackTrack, { 36, 38 });
    EXPECT_EQ (dawsession::padSimpler (*rackTrack, 38), pads[1]);
    EXPECT_EQ (dawsession::padSimpler (*rackTrack, 36), pads[0]);
    EXPECT_EQ (dawsession::padSimpler (*rackTrack, 40), nullptr);
    EXPECT_EQ (dawsession::padSimpler (*track, 36), nullptr);   // no drum rack

    // A pad chain holding only its key filter has no sampler.
    auto* bare = newTrack();
    auto rack = edit->getRackList().addNewRackType();
    // The mark makes this hand-built rack count as a drum rack, so that the null expected at the
    // end comes from the chain without a sampler and not from a track without a kit.
    rack->state.setProperty (storedids::drumRack, true, nullptr);
    auto filter = edit->getPluginCache().createNewPlugin (te::KeyFilterPlugin::xmlTypeName, {});
    rack->addPlugin (filter, {}, false);
    dynamic_cast<te::KeyFilterPlugin&> (*filter).setNote (42);
    // An empty ID stands for the rack itself. Pin 0 carries MIDI and pins 1 and 2 the audio
    // channels, so the filter is wired from the rack's input to its output as a complete chain for
    // note 42.
    for (int pin = 0; pin < 3; ++pin)
    {
        rack->addConnection ({}, pin, filter->itemID, pin);
        rack->addConnection (filter->itemID, pin, {}, pin);
    }
    bare->pluginList.insertPlugin (te::RackInstance::create (*rack), 0);
    EXPECT_EQ (dawsession::padSimpler (*bare, 42), nullptr);
}

TEST_F (DawSamplerLoading, AReloadedEditKeepsTheSampleRegionSlicesAndLayers)
{
    // The first half 440 Hz, the second 880 Hz; slice mode plays the second piece on 37.
    auto low = qtest::audio::sine (440.0, 0.5f, 0.5, rate);
    auto high = qtest::audio::sine (880.0, 0.5f, 0.5, rate);
    // The frame counts are written out: 24000 for each half, which is half a second at a rate of
    // 48000.
    juce::AudioBuffer<float> both (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
    {
        both.copyFrom (ch, 0, low, ch, 0, 24000);
        both.copyFrom (ch, 24000, high, ch, 0, 24000);
    }
    auto f = home().getChildFile ("two.wav");
    ASSERT_TRUE (qtest::audio::write (f, both, rate, 24));
    ASSERT_EQ (dawsession::loadSampleInstrument (*track, f, 60), "");
    sampler->setParamByName ("attack_ms", 0);
    sampler->setParamByName ("mode", "slice");
    sampler->setSlices ({ 0.0, 0.5 });
    // The layer has its own file, which the saved edit must bring back along with the main sample;
    // the wait after reopening looks at this layer.
    ASSERT_EQ (sampler->addLayer (writeTone ("layer.wav", 330.0), 60, 70, 80, 1, 127, 0.0), "");

    auto clip = track->insertMIDIClip ("keys", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
    // Note 37 is one above 36, so it picks the piece with index 1, which starts at 0.5. Half a
    // beat has to last beyond frame 7000, where the measurement ends.
    clip->getSequence().addNote (37, te::BeatPosition(), te::BeatDuration::fromBeats (0.5), 127, 0, nullptr);
    // Taken as text once the note is in, so what follows can come from nothing but the saved form.
    const auto saved = edit->state.toXmlString();

    // The edit is built anew here and the fixture's sampler is read again afterwards; pointers
    // into the old edit, such as clip, must not be used from here on.
    reopen (saved);
    ASSERT_NE (sampler, nullptr);
    // A layer's audio can arrive after the edit is open, so messages are pumped until its row
    // reports it loaded. The lambda captures this and so reads the sampler of the reopened edit.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return (bool) sampler->getLayersVar()[0]["loaded"]; }, 3000));

    EXPECT_EQ (sampler->getSlices(), juce::Array<double> ({ 0.0, 0.5 }));
    EXPECT_EQ (sampler->getSamplerVar()["mode"].toString(), "slice");
    EXPECT_EQ (sampler->getLayersVar().size(), 1);
    auto out = renderEdit (19200);
    // 880 Hz is heard just when the file, the mode and the slices have all come back: a piece
    // starting at 0 would give 440.
    EXPECT_NEAR (frequencyOf (out, 2400, 7000), 880.0, 1.0);
}
