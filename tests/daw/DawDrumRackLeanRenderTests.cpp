// A 16-pad drum rack rendered twice from the same dense pattern: once the lean way (silent
// chains left out, idle pads not called, buffers taken over, steady voices in their lean
// loop) and once through the plain paths. The two renders must be the same, bit for bit,
// with the pads in every state the pattern reaches: struck, ringing, choked, released,
// filtered, gliding in attack, and with sound arriving at the rack's input or not.
#include "daw/devices/RackModel.h"
#include "daw/devices/RackUngroup.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawNativeNodes.h"

#include "engine/graph/LeanPaths.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/plugins/SamplerPlugin.h"

#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    namespace te = tracktion::engine;
    namespace rg = render_graph_test;

    constexpr int leanPads = 16, leanFirstNote = 36, leanSteps = 32;
    constexpr int leanLength = 4 * 48000 + 12000;   // two bars at 120 bpm and the last hits' tails
    constexpr int leanBlock = 512;

    bool leanIsHat (int note)    { return note == 42 || note == 44 || note == 46; }

    /** Switches the lean paths off for its lifetime. */
    struct PlainPathsOnly
    {
        PlainPathsOnly()    { te::lean_paths::setEnabled (false); }
        ~PlainPathsOnly()   { te::lean_paths::setEnabled (true); }
    };

    /** The first sample (as channel * length + index) where the renders differ, -1 for none. */
    int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (std::memcmp (a.getReadPointer (ch, i), b.getReadPointer (ch, i), sizeof (float)) != 0)
                    return ch * a.getNumSamples() + i;
        return -1;
    }

    class DawDrumRackLeanRender : public qtest::TempHomeTest,
                                  public ::testing::WithParamInterface<bool>
    {
    protected:
        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            engine = std::make_unique<te::Engine> ("QuorvelDrumRackLean");
            dawsession::registerNativeNodes (*engine);
            edit = rg::makeEdit (*engine, 1);
        }

        void TearDown() override
        {
            edit.reset();
            engine.reset();
            qtest::TempHomeTest::TearDown();
        }

        te::AudioTrack& track()    { return *te::getAudioTracks (*edit)[0]; }

        /** The plain kit of 16 sounds, promoted to a drum rack; answers the pads' samplers. */
        std::vector<te::SimplerPlugin*> makeRack()
        {
            auto plugin = track().pluginList.insertPlugin (
                juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SamplerPlugin::xmlTypeName, nullptr), 0);
            auto* kit = dynamic_cast<te::SamplerPlugin*> (plugin.get());
            EXPECT_NE (kit, nullptr);
            if (kit == nullptr)
                return {};

            for (int i = 0; i < leanPads; ++i)
            {
                const int note = leanFirstNote + i;
                auto audio = leanIsHat (note) ? qtest::audio::noise (0.2f, 0.4, rg::rate, 1, i)
                                              : qtest::audio::sine (55.0 * (1 + i), 0.3f, 0.5, rg::rate, 1);
                if (note == 49)
                {
                    // One stereo sound whose sides differ.
                    audio = qtest::audio::sine (300.0, 0.3f, 0.5, rg::rate, 2);
                    auto other = qtest::audio::sine (450.0, 0.2f, 0.5, rg::rate, 1);
                    audio.copyFrom (1, 0, other, 0, 0, other.getNumSamples());
                }

                const auto file = home().getChildFile ("lean" + juce::String (i) + ".wav");
                EXPECT_TRUE (qtest::audio::write (file, audio, rg::rate, 32));
                EXPECT_EQ (kit->addSound (file.getFullPathName(), "pad " + juce::String (note), 0.0, 0.0, 0.0f), "");
                kit->setSoundParams (i, note, note, note);
                kit->setSoundGains (i, -6.0f + 0.5f * (float) i, -0.8f + 1.6f * (float) i / (leanPads - 1));
                kit->setSoundOpenEnded (i, note % 5 != 0);     // 40, 45 and 50 play classic and hear their note-offs
                kit->setSoundChokeGroup (i, leanIsHat (note) ? 1 : 0);
            }

            EXPECT_EQ (dawsession::promoteDrumKit (*edit, track()), "");
            auto* instance = dynamic_cast<te::RackInstance*> (track().pluginList[0]);
            EXPECT_NE (instance, nullptr);
            if (instance == nullptr)
                return {};

            std::vector<te::SimplerPlugin*> samplers;
            for (auto& chain : dawrack::deriveChains (*instance->getRackType()))
            {
                auto* pad = chain.plugins.size() > 1 ? dynamic_cast<te::SimplerPlugin*> (chain.plugins[1]) : nullptr;
                EXPECT_NE (pad, nullptr);
                if (pad == nullptr)
                    return {};
                EXPECT_TRUE (qtest::pumpUntil ([pad] { return pad->hasSample(); }, 5000));
                samplers.push_back (pad);
            }

            return samplers;
        }

        /** Every 16th a hat (closed, pedal, open in turn: they choke each other), the kick on
            the beat, the snare on the back beat and two pads walking through the rest; notes
            an eighth long, so the classic pads release while they sound. */
        void writePattern()
        {
            auto clip = track().insertMIDIClip ("pattern", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
            const int walk[] { 37, 39, 40, 41, 43, 45, 47, 48, 49, 50, 51 };
            for (int s = 0; s < leanSteps; ++s)
            {
                std::vector<int> notes { s % 3 == 0 ? 42 : s % 3 == 1 ? 44 : 46, walk[s % 11], walk[(s * 7 + 3) % 11] };
                if (s % 4 == 0)
                    notes.push_back (36);
                if (s % 8 == 4)
                    notes.push_back (38);
                for (int note : notes)
                    clip->getSequence().addNote (note, te::BeatPosition::fromBeats (s * 0.25), te::BeatDuration::fromBeats (0.125),
                                                 90 + (s * 13 + note) % 38, 0, nullptr);
            }
        }

        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
    };
}

TEST_P (DawDrumRackLeanRender, TheLeanRenderIsTheSameAsThePlainOne)
{
    const bool soundAtInput = GetParam();
    auto samplers = makeRack();
    ASSERT_EQ ((int) samplers.size(), leanPads);
    writePattern();

    // Pads off the lean loop for part or all of their sound: an attack, a filter, an LFO
    // on pitch, a glide; one transposed pad stays on it at another step.
    samplers[1]->setParamByName ("attack_ms", 4.0);                                    // 37
    samplers[3]->setParamByName ("filter_type", "lp");                                 // 39
    samplers[3]->setParamByName ("cutoff_hz", 900.0);
    samplers[5]->setParamByName ("lfo_target", "pitch");                               // 41
    samplers[5]->setParamByName ("lfo_amount", 0.3);
    samplers[7]->setParamByName ("transpose_st", -5.0);                                // 43
    samplers[9]->setParamByName ("voices", 1.0);                                       // 45
    samplers[9]->setParamByName ("glide_ms", 30.0);

    if (soundAtInput)
    {
        // A quiet tone at the rack's input for the middle of the render: every chain passes
        // it on, and the rack's input is silent before and after.
        const auto tone = rg::writeSource (home(), "input", qtest::audio::sine (220.0, 0.05f, 1.5, rg::rate));
        ASSERT_NE (rg::addClip (track(), tone, 1.0, 1.5), nullptr);
    }

    const auto lean = rg::render (*edit, leanLength, leanBlock);
    juce::AudioBuffer<float> plain;
    {
        const PlainPathsOnly plainOnly;
        plain = rg::render (*edit, leanLength, leanBlock);
    }

    EXPECT_GT (lean.getMagnitude (0, leanLength), 0.1f);
    EXPECT_EQ (firstDifference (lean, plain), -1);

    // The same again with the plain render first: neither leaves anything behind.
    juce::AudioBuffer<float> plainFirst;
    {
        const PlainPathsOnly plainOnly;
        plainFirst = rg::render (*edit, leanLength, leanBlock);
    }
    EXPECT_EQ (firstDifference (plainFirst, plain), -1);
    EXPECT_EQ (firstDifference (rg::render (*edit, leanLength, leanBlock), lean), -1);
}

INSTANTIATE_TEST_SUITE_P (DawDrumRackInputSilentOrSounding, DawDrumRackLeanRender, ::testing::Values (false, true));
