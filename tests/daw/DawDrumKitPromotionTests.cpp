// A plain kit and the drum rack it is promoted to, rendered side by side from the same hits:
// every pad keeps its gain, pan, tune, choke group and one-shot flag, so the two renders
// agree sample for sample except where the two instruments fade differently.
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackUngroup.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawNativeNodes.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/plugins/SamplerPlugin.h"

#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
    namespace te = tracktion::engine;
    namespace rg = render_graph_test;

    constexpr int promoBeat = 24000;   // samples per beat at 120 bpm and 48 kHz
    constexpr int promoLength = 4 * promoBeat;
    constexpr double promoPadSeconds = 0.6;
    constexpr int promoReleaseSamples = 240;   // a new pad's 5 ms release at 48 kHz

    struct PromoPad
    {
        int note;
        double hz;
        float gainDb, pan, tune;
        int choke;
        bool openEnded;
    };

    struct PromoHit
    {
        int note;
        double beat, lengthBeats;
    };

    class DawDrumKitPromotion : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            engine = std::make_unique<te::Engine> ("QuorvelKitPromotion");
            dawsession::registerNativeNodes (*engine);
            edit = rg::makeEdit (*engine, 1);
            rg::makeUnity (track().getVolumePlugin());
            rg::makeUnity (edit->getMasterVolumePlugin());
        }

        void TearDown() override
        {
            edit.reset();
            engine.reset();
            qtest::TempHomeTest::TearDown();
        }

        te::AudioTrack& track()    { return *te::getAudioTracks (*edit)[0]; }

        te::SamplerPlugin& plainKit (const std::vector<PromoPad>& pads)
        {
            auto plugin = track().pluginList.insertPlugin (
                juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SamplerPlugin::xmlTypeName, nullptr), 0);
            auto& kit = dynamic_cast<te::SamplerPlugin&> (*plugin);

            for (auto& pad : pads)
            {
                const auto file = home().getChildFile ("pad" + juce::String (pad.note) + ".wav");
                EXPECT_TRUE (qtest::audio::write (file, qtest::audio::sine (pad.hz, 0.3f, promoPadSeconds, rg::rate), rg::rate));
                EXPECT_EQ (kit.addSound (file.getFullPathName(), "Pad " + juce::String (pad.note), 0.0, 0.0, pad.gainDb), "");
                const int i = kit.getNumSounds() - 1;
                kit.setSoundParams (i, pad.note, pad.note, pad.note);
                kit.setSoundGains (i, pad.gainDb, pad.pan);
                kit.setSoundFineTune (i, pad.tune);
                kit.setSoundChokeGroup (i, pad.choke);
                kit.setSoundOpenEnded (i, pad.openEnded);
            }

            return kit;
        }

        void writeHits (const std::vector<PromoHit>& hits)
        {
            auto clip = track().insertMIDIClip ("hits", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
            for (auto& hit : hits)
                clip->getSequence().addNote (hit.note, te::BeatPosition::fromBeats (hit.beat),
                                             te::BeatDuration::fromBeats (hit.lengthBeats), 127, 0, nullptr);
        }

        /** Promotes the kit and waits until every pad's sampler has read its sample. */
        void promote()
        {
            ASSERT_EQ (dawsession::promoteDrumKit (*edit, track()), "");
            auto* instance = dynamic_cast<te::RackInstance*> (track().pluginList[0]);
            ASSERT_NE (instance, nullptr);

            for (auto& chain : dawrack::deriveChains (*instance->getRackType()))
            {
                auto* pad = chain.plugins.size() > 1 ? dynamic_cast<te::SimplerPlugin*> (chain.plugins[1]) : nullptr;
                ASSERT_NE (pad, nullptr);
                ASSERT_TRUE (qtest::pumpUntil ([pad] { return pad->hasSample(); }, 5000));
            }
        }

        /** The largest difference of the two renders over [from, to) on both channels. */
        static float promoDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
        {
            float worst = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = from; i < to; ++i)
                    worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
            return worst;
        }

        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
    };
}

TEST_F (DawDrumKitPromotion, ThePromotedRackSoundsLikeThePlainKit)
{
    // Gains, pans and a whole-semitone tune that the pads carry over; every pad plays to
    // its end (open-ended on the kit, one-shot on the rack); 36 and 38 are struck again
    // while they still ring.
    const std::vector<PromoPad> pads { { 36, 110.0, -6.0f, -0.5f, 0.0f, 0, true },
                                       { 38, 660.0, 0.0f, 0.5f, 0.0f, 0, true },
                                       { 45, 330.0, 3.0f, 0.0f, 12.0f, 0, true } };
    const std::vector<PromoHit> hits { { 36, 0.0, 0.25 }, { 38, 0.5, 0.25 }, { 45, 1.0, 0.25 },
                                       { 36, 1.5, 0.25 }, { 38, 1.5, 0.25 }, { 45, 2.25, 0.1 } };
    plainKit (pads);
    writeHits (hits);
    const auto plain = rg::render (*edit, promoLength, 512);
    promote();
    const auto rack = rg::render (*edit, promoLength, 512);

    ASSERT_GT (plain.getMagnitude (0, 0, promoLength), 0.1f);

    // The one documented difference: a one-shot pad fades out over its release (5 ms) before
    // its sample ends, where the engine's sampler plays to the last frame. Everywhere else
    // the two agree to float rounding; inside those ends they differ by no more than the
    // ending pad's own level.
    std::vector<bool> inFade ((size_t) promoLength, false);
    for (auto& hit : hits)
    {
        const auto tune = std::find_if (pads.begin(), pads.end(), [&hit] (auto& p) { return p.note == hit.note; })->tune;
        const int end = (int) (hit.beat * promoBeat) + (int) std::ceil (promoPadSeconds * rg::rate / std::exp2 (tune / 12.0));
        for (int i = std::max (0, end - promoReleaseSamples); i <= std::min (promoLength - 1, end); ++i)
            inFade[(size_t) i] = true;
    }

    float outside = 0.0f, inside = 0.0f;
    int fadeSamplesThatDiffer = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < promoLength; ++i)
        {
            const auto a = plain.getSample (ch, i), b = rack.getSample (ch, i);
            if (! inFade[(size_t) i])
                outside = std::max (outside, std::abs (a - b));
            else
            {
                inside = std::max (inside, std::abs (a - b));
                fadeSamplesThatDiffer += std::abs (a - b) > 1.0e-6f ? 1 : 0;
            }
        }

    EXPECT_LT (outside, 1.0e-5f) << "the same hits sound the same through the promoted rack";
    EXPECT_LE (inside, 0.3f * juce::Decibels::decibelsToGain (3.0f) + 1.0e-5f) << "an end fade takes at most the pad's own level";
    EXPECT_GT (fadeSamplesThatDiffer, 0) << "the fade is there to document";
}
