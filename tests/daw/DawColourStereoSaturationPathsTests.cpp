#include "daw/devices/ColourSaturationShaper.h"
#include "tests/daw/DawColourStereoSaturationSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    constexpr int kBlock = 512;

    auto stereoBlocks = [] (int) { return 2; };

    /** With mix 0 the device's output is its dry path: the input delayed by `latency`, except
        in [gapFrom, gapFrom + gapLength), which holds zeros (a history cleared by a reset). */
    void expectDryPath (const std::vector<float>& in, const std::vector<float>& out, int from, int to, int latency,
                        int gapFrom = -1, int gapLength = 0)
    {
        for (int i = from; i < to; ++i)
        {
            const bool inGap = i >= gapFrom && i < gapFrom + gapLength;
            const float want = inGap || i - latency < 0 ? 0.0f : in[(size_t) (i - latency)];
            ASSERT_EQ (out[(size_t) i], want) << "sample " << i << ", latency " << latency;
        }
    }

    struct SwitchRow { int from, to; bool resets; };

    const SwitchRow kSwitchRows[] = {
        { 4, 8, true },    // a new oversampling class: state and dry history start from rest
        { 2, 4, true },
        { 2, 3, false },   // 3 reads as 2: the same class, nothing is reset
        { 1, 4, true },
        { 4, 1, true },
    };

    int latencyOf (const DeviceChain& e, int factor)
    {
        return factor < 2 ? 0 : factor < 4 ? e.osLatency[0] : factor < 8 ? e.osLatency[1] : e.osLatency[2];
    }

    TEST (DawColourStereoSaturationPaths, AnOversamplingChangeResetsOnceAndRealignsTheDryPath)
    {
        const int total = 16 * kBlock, switchAt = 8 * kBlock;
        const auto in = sattest::noise (total, 3, 0.5f);

        for (const auto& row : kSwitchRows)
        {
            SCOPED_TRACE (juce::String (row.from) + " to " + juce::String (row.to));
            auto engine = sattest::engineWith ("\"mix\": 0, \"oversample\": " + juce::String (row.from));
            const int before = latencyOf (*engine, row.from), after = latencyOf (*engine, row.to);
            ASSERT_EQ (engine->getLatencySamplesFor (0), before);

            std::vector<float> out ((size_t) total);
            std::vector<float> head (in.begin(), in.begin() + switchAt), tail (in.begin() + switchAt, in.end());
            const auto a = sattest::renderBlocks (*engine, { head, head }, kBlock, stereoBlocks);
            sattest::change (*engine, "\"mix\": 0, \"oversample\": " + juce::String (row.to));
            EXPECT_EQ (engine->getLatencySamplesFor (0), after);
            const auto b = sattest::renderBlocks (*engine, { tail, tail }, kBlock, stereoBlocks);

            std::copy (a[0].begin(), a[0].end(), out.begin());
            std::copy (b[0].begin(), b[0].end(), out.begin() + switchAt);

            expectDryPath (in, out, 0, switchAt, before);

            if (row.resets)
                expectDryPath (in, out, switchAt, total, after, switchAt, after);   // once: zeros, then the stream
            else
                expectDryPath (in, out, switchAt, total, after);                    // no gap: the history carried on
        }
    }

    TEST (DawColourStereoSaturationPaths, TheWetPathStartsFromRestOnlyWhenTheClassChanges)
    {
        const int total = 12 * kBlock, switchAt = 6 * kBlock;
        const auto in = sattest::noise (total, 8, 0.5f);

        for (const auto& row : kSwitchRows)
        {
            if (row.from < 2 || row.to < 2)
                continue;

            SCOPED_TRACE (juce::String (row.from) + " to " + juce::String (row.to));
            auto engine = sattest::engineWith ("\"drive_db\": 6, \"oversample\": " + juce::String (row.from));
            std::vector<float> head (in.begin(), in.begin() + switchAt), tail (in.begin() + switchAt, in.end());
            sattest::renderBlocks (*engine, { head, head }, kBlock, stereoBlocks);
            sattest::change (*engine, "\"drive_db\": 6, \"oversample\": " + juce::String (row.to));
            const auto b = sattest::renderBlocks (*engine, { tail, tail }, kBlock, stereoBlocks);

            // A reset oversampler has an empty history: its first output samples are (near) silent.
            float opening = 0.0f;

            for (int i = 0; i < 8; ++i)
                opening = std::max (opening, std::abs (b[0][(size_t) i]));

            if (row.resets)
                EXPECT_LT (opening, 1e-3f);
            else
                EXPECT_GT (opening, 0.05f);
        }
    }

    //==============================================================================
    /** Stereo blocks with mono ones at the given block indexes. */
    auto monoAt (std::vector<int> blocks)
    {
        return [blocks] (int k) { return std::find (blocks.begin(), blocks.end(), k) != blocks.end() ? 1 : 2; };
    }

    TEST (DawColourStereoSaturationPaths, ABlockOnAnotherChannelCountKeepsTheReportedLatency)
    {
        const int total = 14 * kBlock;
        const auto in = sattest::noise (total, 21, 0.6f);
        const char* const entries[] = { R"("mix": 0, "oversample": 4)", R"("mix": 0, "oversample": 8, "curve": "tube")",
                                        R"("mix": 0, "low": {}, "oversample": 4)", R"("mix": 0, "low": {}, "oversample": 8)" };

        for (const auto* keys : entries)
        {
            SCOPED_TRACE (keys);
            auto engine = sattest::engineWith (keys);
            const int latency = engine->getLatencySamplesFor (0);
            ASSERT_GT (latency, 0);

            // Mono blocks between stereo ones: channel 0 stays the input delayed by the latency.
            const auto out = sattest::renderBlocks (*engine, { in, in }, kBlock, monoAt ({ 4, 5, 9 }));
            expectDryPath (in, out[0], 0, total, latency);
        }
    }

    TEST (DawColourStereoSaturationPaths, AFallbackBlockSoundsInLineWithoutAClick)
    {
        // A steady sine through a gentle curve: every block, oversampled or not, follows the
        // curve of the input delayed by the reported latency, and no sample jumps at a switch.
        const int total = 16 * kBlock;
        std::vector<float> in ((size_t) total);

        for (int i = 0; i < total; ++i)
            in[(size_t) i] = dyntest::sine (i, 220.0, 0.4, 48000.0);

        for (int oversample : { 2, 4, 8 })
        {
            SCOPED_TRACE (oversample);
            auto engine = sattest::engineWith (R"("curve": "hard", "drive_db": 2, "oversample": )" + juce::String (oversample));
            const int latency = engine->getLatencySamplesFor (0);
            const auto out = sattest::renderBlocks (*engine, { in, in }, kBlock, monoAt ({ 6, 7, 11 }));

            double worst = 0.0, steadyStep = 0.0, switchStep = 0.0;

            for (int i = 2 * kBlock; i < total; ++i)
            {
                const double want = sattest::shaper (3, 2.0, in[(size_t) (i - latency)]);
                worst = std::max (worst, std::abs (out[0][(size_t) i] - want));

                const double step = std::abs (out[0][(size_t) i] - out[0][(size_t) i - 1]);
                (i % kBlock == 0 ? switchStep : steadyStep) = std::max (i % kBlock == 0 ? switchStep : steadyStep, step);
            }

            EXPECT_LT (worst, 2e-3);
            EXPECT_LE (switchStep, steadyStep * 1.05);
        }
    }

    TEST (DawColourStereoSaturationPaths, ThreeBandsSoundTheSameOnBlocksTheOversamplerCannotTakeAsTheyAre)
    {
        // Mono blocks on a stereo chain, and blocks longer than the prepared size, run the three
        // bands as the prepared blocks do: the same samples, so the same latency and no jump.
        const int total = 18 * kBlock;
        std::vector<float> in ((size_t) total);

        for (int i = 0; i < total; ++i)
            in[(size_t) i] = dyntest::sine (i, 220.0, 0.4, 48000.0) + 0.2f * std::sin (0.37f * (float) i);

        const juce::String entries[] = {
            R"("drive_db": 6, "mix": 0.6, "low": {"curve": "warm"}, "mid": {"curve": "hard"}, "high": {"mix": 0.5}, "oversample": 4)",
            R"("drive_db": 9, "curve": "tube", "low": {}, "oversample": 8)",
        };

        for (const auto& keys : entries)
        {
            SCOPED_TRACE (keys);
            auto prepared = sattest::engineWith (keys);
            auto mixed = sattest::engineWith (keys);
            auto longer = sattest::engineWith (keys);
            const auto a = sattest::renderBlocks (*prepared, { in, in }, kBlock, stereoBlocks);
            const auto b = sattest::renderBlocks (*mixed, { in, in }, kBlock, monoAt ({ 6, 7, 11 }));
            const auto c = sattest::renderBlocks (*longer, { in, in }, 3 * kBlock - 37, stereoBlocks);

            for (int i = 0; i < total; ++i)
            {
                ASSERT_EQ (b[0][(size_t) i], a[0][(size_t) i]) << i;
                ASSERT_NEAR (c[0][(size_t) i], a[0][(size_t) i], 1e-6) << i;
                ASSERT_NEAR (c[1][(size_t) i], a[1][(size_t) i], 1e-6) << i;
            }
        }
    }

    //==============================================================================
    TEST (DawColourStereoSaturationPaths, ThreeBandsAtMixZeroAddUpToAFlatAllPass)
    {
        // Every band at mix 0, the device at mix 1: the sum of the bands. Sines that fit a whole
        // number of cycles in one second come out at their input level within 0.01 dB.
        const double freqs[] = { 40.0, 150.0, 600.0, 2000.0, 6000.0, 12000.0, 16000.0 };

        for (int oversample : { 4, 8 })
            for (double f : freqs)
            {
                SCOPED_TRACE (juce::String (f) + " Hz at " + juce::String (oversample) + "x");
                auto engine = sattest::engineWith (R"("drive_db": 12, "curve": "tube", "low": {"mix": 0}, "mid": {"mix": 0},
                                                      "high": {"mix": 0}, "oversample": )" + juce::String (oversample));
                const auto out = dyntest::render (*engine, 96000, kBlock, [f] (int, std::int64_t s) { return dyntest::sine (s, f, 0.5, 48000.0); });

                const double inRms = 0.5 / std::sqrt (2.0);
                EXPECT_NEAR (dyntest::db (dyntest::rms (out, 0, 48000, 96000) / inRms), 0.0, 0.01);
                EXPECT_NEAR (dyntest::db (dyntest::rms (out, 1, 48000, 96000) / inRms), 0.0, 0.01);
            }
    }

    //==============================================================================
    TEST (DawColourStereoSaturationPaths, RunsWithoutAllocatingAcrossRateChangesAndFallbacks)
    {
        const char* const entries[] = { R"("curve": "warm", "mix": 0.5, "oversample": 4)", R"("curve": "tube", "low": {}, "mix": 0.7, "oversample": 4)" };
        const char* const changed[] = { R"("curve": "warm", "mix": 0.5, "oversample": 8)", R"("curve": "tube", "low": {}, "mix": 0.7, "oversample": 8)" };

        for (int e = 0; e < 2; ++e)
        {
            SCOPED_TRACE (entries[e]);
            auto engine = sattest::engineWith (entries[e]);
            const auto in = sattest::noise (kBlock, 41, 0.8f);
            std::vector<juce::AudioBuffer<float>> blocks;

            for (int k = 0; k < 24; ++k)
            {
                const int channels = k % 7 == 3 ? 1 : 2;
                blocks.emplace_back (channels, kBlock);

                for (int c = 0; c < channels; ++c)
                    blocks.back().copyFrom (c, 0, in.data(), kBlock);
            }

            for (int k = 0; k < 4; ++k)
                engine->process (blocks[(size_t) k], nullptr, k * kBlock, true, 0);

            {
                qtest::ScopedAllocationCount count;

                for (int k = 4; k < 12; ++k)
                    engine->process (blocks[(size_t) k], nullptr, k * kBlock, true, 0);

                EXPECT_EQ (count.get(), 0);
            }

            sattest::change (*engine, changed[e]);

            {
                qtest::ScopedAllocationCount count;

                for (int k = 12; k < 24; ++k)
                    engine->process (blocks[(size_t) k], nullptr, k * kBlock, true, 0);

                EXPECT_EQ (count.get(), 0);
            }

            EXPECT_EQ (engine->getLatencySamplesFor (0), engine->osLatency[2]);
            EXPECT_GT (engine->satInDb[0].load(), -20.0f);
        }
    }
}

namespace
{
    TEST (DawColourStereoSaturationPaths, TheShaperOverASpanRoundsAsTheCurveOnOneSampleDoes)
    {
        // The span is built in wider vectors for the processors that have them; every form must
        // give the single-sample curve's bits (no fused multiply-adds, no other order).
        std::vector<float> input;
        juce::Random random (17);
        for (int i = 0; i < 8192; ++i)
            input.push_back ((random.nextFloat() * 8.0f - 4.0f) * (i % 3 == 0 ? 0.001f : 1.0f));

        for (int curve = 0; curve < satchar::kCurves; ++curve)
            for (float drive : { 0.0f, 4.5f, 9.0f, 18.0f, 36.0f })
            {
                const auto shaper = satshape::shaperFor (curve, drive);
                auto span = input;
                satshape::shapeSpan (shaper, span.data(), (int) span.size());

                int differing = 0;
                for (size_t i = 0; i < input.size(); ++i)
                {
                    const float one = shaper.twoJ > 0.0f ? satshape::shapeWith<true> (shaper, input[i])
                                                         : satshape::shapeWith<false> (shaper, input[i]);
                    differing += std::memcmp (&one, &span[i], sizeof (float)) != 0 ? 1 : 0;
                }

                EXPECT_EQ (differing, 0) << "curve " << curve << " at " << drive << " dB";
            }
    }
}

namespace
{
    TEST (DawColourStereoSaturationPaths, EverySpanLengthAndStartRoundsAsTheCurveOnOneSampleDoes)
    {
        // The span is shaped in runs of many samples at once and the remainder one by one: each
        // length up to a few runs, at each start, must give the single-sample curve's bits, on
        // the edges of the curve's stages (zeros of both signs, the smallest floats, values
        // past the caps at 60 and 1e6, the largest floats).
        std::vector<float> input;
        const float edges[] = { 0.0f, -0.0f, 1.0e-45f, -1.0e-45f, 1.0e-38f, -1.0e-30f, 1.0e-6f, 0.5f, -0.5f, 1.0f, -1.0f,
                                30.0f, -30.0f, 200.0f, -200.0f, 1.0e6f, -1.0e7f, 1.0e30f, -3.0e38f, 3.4e38f };
        juce::Random random (23);

        for (int i = 0; i < 200; ++i)
            input.push_back (i % 4 == 0 ? edges[(size_t) (i / 4) % std::size (edges)] : random.nextFloat() * 6.0f - 3.0f);

        for (int curve = 0; curve < satchar::kCurves; ++curve)
            for (float drive : { 0.0f, 9.0f, 36.0f })
            {
                const auto shaper = satshape::shaperFor (curve, drive);
                int differing = 0;

                for (int start = 0; start < 5; ++start)
                    for (int length = 0; length <= 100; ++length)
                    {
                        auto span = input;
                        satshape::shapeSpan (shaper, span.data() + start, length);

                        for (int i = 0; i < (int) span.size(); ++i)
                        {
                            const float x = input[(size_t) i];
                            const bool shaped = i >= start && i < start + length;
                            const float want = ! shaped ? x
                                             : shaper.twoJ > 0.0f ? satshape::shapeWith<true> (shaper, x)
                                                                  : satshape::shapeWith<false> (shaper, x);
                            differing += std::memcmp (&want, &span[(size_t) i], sizeof (float)) != 0 ? 1 : 0;
                        }
                    }

                EXPECT_EQ (differing, 0) << "curve " << curve << " at " << drive << " dB";
            }
    }
}

namespace
{
    TEST (DawColourStereoSaturationPaths, TheOversampledToneWorksEachChannelOnItsOwn)
    {
        // The oversampled path runs the tone of a stereo block on both channels at once: each
        // channel's samples must stay its own, whatever the other channel holds, and swapping
        // the inputs must swap the outputs bit for bit, block after block.
        const auto x = sattest::noise (4096, 31, 0.9f), y = sattest::noise (4096, 32, 0.4f);
        const std::vector<float> silence (x.size(), 0.0f);

        for (const char* keys : { R"("curve": "tube", "drive_db": 9, "mix": 0.8, "oversample": 4)",
                                  R"("curve": "warm", "drive_db": 4, "oversample": 8, "output_db": -2)" })
        {
            auto render = [keys] (const std::vector<float>& left, const std::vector<float>& right)
            {
                auto engine = sattest::engineWith (keys);
                return sattest::renderBlocks (*engine, { left, right }, 512, [] (int) { return 2; });
            };

            const auto xy = render (x, y), yx = render (y, x), x0 = render (x, silence), y0 = render (y, silence);

            EXPECT_EQ (xy[0], yx[1]) << keys;
            EXPECT_EQ (xy[1], yx[0]) << keys;
            EXPECT_EQ (xy[0], x0[0]) << keys;
            EXPECT_EQ (yx[0], y0[0]) << keys;
            EXPECT_NE (xy[0], xy[1]) << keys;
        }
    }
}
