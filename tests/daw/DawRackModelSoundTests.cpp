// Racks heard through their wiring: parallel chains summed, each chain's level, pan, mute
// and solo on rendered samples, the same rack after a save and a load, and a promoted drum
// kit playing the pad of the note it is sent.
#include "daw/app/StoredIds.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackUngroup.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawNativeNodes.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/PluginCache.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/SamplerPlugin.h"

#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
    namespace te = tracktion::engine;
    namespace rg = render_graph_test;

    // Low enough for the parallel sums to stay under full scale: three chains at unity reach 0.75.
    constexpr float level = 0.25f;
    constexpr int length = 48000;
    constexpr int probe = 30000;   // well inside the clip, past any smoothing of a level change

    class DawRackModelSound : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            engine = std::make_unique<te::Engine> ("QuorvelRackSound");
            dawsession::registerNativeNodes (*engine);
            edit = rg::makeEdit (*engine, 1);
        }

        void TearDown() override
        {
            // The edit refers to its engine, so it has to go first, and both go before the base
            // fixture takes its home down.
            edit.reset();
            engine.reset();
            qtest::TempHomeTest::TearDown();
        }

        te::AudioTrack& track()    { return *te::getAudioTracks (*edit)[0]; }

        /** A steady level on both channels for the first second, played into a rack of
            `chains` empty chains on the track. */
        te::RackType::Ptr rackOnDc (int chains)
        {
            // The source has 48000 + 4800 samples and the clip lasts 1.1 s, which is the same
            // 52800 samples at 48 kHz. A render of 48000 samples therefore ends before the clip
            // does.
            rg::addClip (track(), rg::writeSource (home(), "dc", rg::dc (level, length + 4800)), 0.0, 1.1);
            auto rack = edit->getRackList().addNewRackType();
            rack->setName ("Par");
            for (int i = 0; i < chains; ++i)
                EXPECT_EQ (dawrack::addChain (*rack, {}), i);
            track().pluginList.insertPlugin (te::RackInstance::create (*rack), 0);
            return rack;
        }

        /** Left and right at the probe, as multiples of the input level. */
        std::pair<float, float> heard (int blockSize = 512)
        {
            // Dividing by the input level makes the result the sum of the chains' gains: two
            // chains at unity give samples of 0.5, which reads as 2.0.
            const auto out = rg::render (*edit, length, blockSize);
            return { out.getSample (0, probe) / level, out.getSample (1, probe) / level };
        }

        void setMeta (te::RackType& rack, int chain, const juce::Identifier& key, bool value)
        {
            dawrack::chainMeta (rack, chain, true).setProperty (key, value, nullptr);
            // Storing the flag is not enough for it to be heard. This call turns the mute and solo
            // flags of the chains into levels, so it has to follow each change of a flag.
            dawrack::applyMuteSolo (rack, dawrack::deriveChains (rack));
        }

        juce::File tone (const juce::String& name, double hz)
        {
            auto file = home().getChildFile (name + ".wav");
            EXPECT_TRUE (qtest::audio::write (file, qtest::audio::sine (hz, 0.5f, 1.0, rg::rate), rg::rate));
            return file;
        }

        /** Rising zero crossings per second of channel 0 over a span. */
        static double pitchOf (const juce::AudioBuffer<float>& b, int from, int span)
        {
            // The first crossing only marks the start, and each later one closes a full period.
            // Crossings at 100, 200 and 300 count as 2 periods over 200 samples, which is 480 Hz
            // at 48 kHz. With fewer than two crossings the result is 0, which also avoids dividing
            // by zero.
            int first = -1, last = -1, crossings = 0;
            for (int i = from + 1; i < from + span; ++i)
                if (b.getSample (0, i - 1) < 0.0f && b.getSample (0, i) >= 0.0f)
                {
                    if (first < 0)
                        first = i;
                    else
                        ++crossings;
                    last = i;
                }
            return crossings > 0 ? crossings * rg::rate / (last - first) : 0.0;
        }

        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
    };
}

TEST_F (DawRackModelSound, ParallelChainsAreSummedWithTheirLevelPanMuteAndSolo)
{
    auto rack = rackOnDc (2);
    const auto chains = dawrack::deriveChains (*rack);
    // About -6.02 dB, so that the gain is 0.5 and the expected sums come out even.
    const auto halfDb = juce::Decibels::gainToDecibels (0.5f);

    struct Step { const char* what; std::function<void()> change; float left, right; };
    // The steps add up, so each expected pair depends on those before it. With chain 1 at half and
    // chain 0 hard left, the left is 1 + 0.5 and the right 0 + 0.5. Soloing chain 1 while it is
    // muted gives silence: solo shuts out chain 0 and mute still holds chain 1. The level set
    // during solo stays once solo ends, giving 1 + 1 on the left and 0 + 1 on the right.
    const Step steps[] = {
        { "two chains at 0 dB", [] {}, 2.0f, 2.0f },
        { "chain 1 at -6 dB", [&] { dawrack::setChainVolumeDb (*rack, chains, 1, halfDb); }, 1.5f, 1.5f },
        { "chain 0 panned left", [&] { dawrack::setChainPan (chains, 0, -1.0f); }, 1.5f, 0.5f },
        { "chain 1 muted", [&] { setMeta (*rack, 1, storedids::chainMute, true); }, 1.0f, 0.0f },
        { "chain 1 soloed and muted", [&] { setMeta (*rack, 1, storedids::chainSolo, true); }, 0.0f, 0.0f },
        { "chain 1 soloed", [&] { setMeta (*rack, 1, storedids::chainMute, false); }, 0.5f, 0.5f },
        { "its level set while heard alone", [&] { dawrack::setChainVolumeDb (*rack, chains, 1, 0.0f); }, 1.0f, 1.0f },
        { "no solo", [&] { setMeta (*rack, 1, storedids::chainSolo, false); }, 2.0f, 1.0f },
    };

    for (const auto& step : steps)
    {
        step.change();
        const auto [left, right] = heard();
        EXPECT_NEAR (left, step.left, 2.0e-3f) << step.what;
        EXPECT_NEAR (right, step.right, 2.0e-3f) << step.what;
    }
}

TEST_F (DawRackModelSound, ASerialChainProcessesInOrderBesideAnEmptyOne)
{
    auto rack = rackOnDc (2);
    // Chain 0: a plug-in at -6 dB then its tail at -6 dB: a quarter; chain 1 passes at unity.
    auto member = edit->getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {});
    dynamic_cast<te::VolumeAndPanPlugin&> (*member).setVolumeDb (juce::Decibels::gainToDecibels (0.5f));
    // Position 0 puts the plug-in ahead of the chain's tail, so both gains apply one after the
    // other: 0.5 * 0.5 from this chain plus 1 from the empty one makes 1.25.
    ASSERT_TRUE (dawrack::addPluginToChain (*rack, 0, member, 0));
    dawrack::setChainVolumeDb (*rack, dawrack::deriveChains (*rack), 0, juce::Decibels::gainToDecibels (0.5f));

    // The sum may not depend on the block size. The probe, sample 30000, is the first of a block
    // of 100 but lies 304 samples into a block of 512.
    for (int blockSize : { 100, 512 })
    {
        const auto [left, right] = heard (blockSize);
        EXPECT_NEAR (left, 1.25f, 2.0e-3f) << blockSize;
        EXPECT_NEAR (right, 1.25f, 2.0e-3f) << blockSize;
    }

    // Removing the chain leaves the other one alone at unity.
    ASSERT_TRUE (dawrack::removeChain (*rack, 0));
    const auto [left, right] = heard();
    EXPECT_NEAR (left, 1.0f, 2.0e-3f);
    EXPECT_NEAR (right, 1.0f, 2.0e-3f);
}

TEST_F (DawRackModelSound, ASavedRackLoadsWithItsChainsAndSoundsTheSame)
{
    auto rack = rackOnDc (3);
    auto chains = dawrack::deriveChains (*rack);
    dawrack::setChainVolumeDb (*rack, chains, 0, -6.0f);
    dawrack::setChainPan (chains, 2, 0.25f);
    dawrack::chainMeta (*rack, 1, true).setProperty (storedids::chainName, "Wet", nullptr);
    setMeta (*rack, 1, storedids::chainMute, true);
    const auto before = heard();

    ASSERT_TRUE (home().getChildFile ("songs").createDirectory());
    const auto file = home().getChildFile ("songs/rack.tracktionedit");
    // Tells the save which file to write, so it must be set first. The lambda holds its own copy
    // of `file`.
    edit->editFileRetriever = [file] { return file; };
    ASSERT_TRUE (te::EditFileOperations (*edit).save (true, true, false));
    // The first edit is gone before the load, so what follows is read from the file.
    edit.reset();

    edit = te::loadEditFromFile (*engine, file);
    ASSERT_NE (edit, nullptr);
    ASSERT_EQ (edit->getRackList().getTypes().size(), 1);
    auto loaded = edit->getRackList().getRackType (0);
    const auto again = dawrack::deriveChains (*loaded);

    ASSERT_EQ (again.size(), 3u);
    for (auto& chain : again)
        EXPECT_NE (chain.tail, nullptr);
    EXPECT_EQ (dawrack::chainName (*loaded, again[1], 1), "Wet");
    EXPECT_TRUE (dawrack::chainMuted (*loaded, 1));
    EXPECT_NEAR (dawrack::chainVolumeDb (*loaded, again, 0), -6.0f, 0.01f);
    // Chain 1 is muted, yet its own level still reads 0 dB, while its tail plug-in sits at -100
    // dB. The level to go back to is therefore kept apart from the tail's volume, and both have to
    // survive the save.
    EXPECT_NEAR (dawrack::chainVolumeDb (*loaded, again, 1), 0.0f, 0.01f);
    EXPECT_NEAR (again[1].tail->getVolumeDb(), -100.0f, 0.01f);
    EXPECT_NEAR (again[2].tail->getPan(), 0.25f, 1.0e-6f);

    const auto after = heard();
    // Held against the render from before the save, not against a calculated sum, so the tolerance
    // can be tighter than in the tests above.
    EXPECT_NEAR (after.first, before.first, 1.0e-4f);
    EXPECT_NEAR (after.second, before.second, 1.0e-4f);
}

TEST_F (DawRackModelSound, APromotedKitPlaysThePadOfEachNote)
{
    auto kit = track().pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SamplerPlugin::xmlTypeName, nullptr), 0);
    auto& sampler = dynamic_cast<te::SamplerPlugin&> (*kit);
    const std::pair<int, double> pads[] = { { 38, 660.0 }, { 36, 440.0 } };

    for (auto [note, hz] : pads)
    {
        // `addSound` returns an error text, and an empty one means the sound was added.
        ASSERT_EQ (sampler.addSound (tone ("pad" + juce::String (note), hz).getFullPathName(), "Pad", 0.0, 0.0, 0.0f), "");
        // Root, lowest and highest note are all the pad's own, so each sound answers to one note
        // and plays at its recorded pitch.
        sampler.setSoundParams (sampler.getNumSounds() - 1, note, note, note);
        // Makes the sound stop when its note ends. The silence checked at the end of the test
        // depends on this being carried over to the promoted pad.
        sampler.setSoundOpenEnded (sampler.getNumSounds() - 1, false);
    }

    ASSERT_EQ (dawsession::promoteDrumKit (*edit, track()), "");
    // The rack now stands where the kit was, at the front of the track. The cast throws if
    // anything else is there.
    auto rack = dynamic_cast<te::RackInstance&> (*track().pluginList[0]).getRackType();
    const auto chains = dawrack::deriveChains (*rack);

    // Each pad's sampler reads its sample on the message thread.
    for (auto& chain : chains)
    {
        auto* pad = dynamic_cast<te::SimplerPlugin*> (chain.plugins[1]);
        ASSERT_NE (pad, nullptr);
        // Rendering before the samples have arrived would give silence, so the message loop is run
        // until each pad has its own, for at most 5 seconds.
        ASSERT_TRUE (qtest::pumpUntil ([pad] { return pad->hasSample(); }, 5000));
    }

    auto clip = track().insertMIDIClip ("hits", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
    // 120 bpm: beat 0 is sample 0, beat 2 is sample 48000.
    clip->getSequence().addNote (38, te::BeatPosition(), te::BeatDuration::fromBeats (1.0), 127, 0, nullptr);
    clip->getSequence().addNote (36, te::BeatPosition::fromBeats (2.0), te::BeatDuration::fromBeats (1.0), 127, 0, nullptr);
    const auto out = rg::render (*edit, 96000, 480);

    // One beat is 24000 samples, so the notes sound over 0 to 24000 and 48000 to 72000. Both spans
    // start 2400 samples after the note and last 14400, which stays inside it and holds 198
    // periods at 660 Hz or 132 at 440 Hz.
    EXPECT_NEAR (pitchOf (out, 2400, 14400), 660.0, 2.0);
    EXPECT_NEAR (pitchOf (out, 50400, 14400), 440.0, 2.0);
    EXPECT_GT (out.getMagnitude (0, 2400, 14400), 0.1f);
    EXPECT_GT (out.getMagnitude (0, 50400, 14400), 0.1f);
    // Samples 36000 to 45600 lie between the two notes. The pad's sample is a full second long, so
    // it would still be sounding here if the end of the note did not stop it.
    EXPECT_LT (out.getMagnitude (0, 36000, 9600), 1.0e-3f);   // the first pad ended with its note
}
