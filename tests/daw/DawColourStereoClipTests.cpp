#include "daw/devices/ColourStereo.h"
#include "tests/daw/DawDynamicsSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace monitorchain;

namespace
{
    constexpr double kRate = 48000.0;

    /** The clip law as written down: the magnitude held at T, or bent by a quadratic knee from
        T(1 - S) to T(1 + S); the sign kept. */
    double clipReference (double x, double T, double S)
    {
        const double a = std::abs (x);
        double y = a;

        if (S <= 0.0)
            y = std::min (a, T);
        else if (a <= T * (1.0 - S))
            y = a;
        else if (a >= T * (1.0 + S))
            y = T;
        else
            y = a - (a - T * (1.0 - S)) * (a - T * (1.0 - S)) / (4.0 * S * T);

        return x < 0.0 ? -y : y;
    }

    /** Reproducible white noise in -amp..amp, the same for a channel and sample every time. */
    float noise (int channel, std::int64_t s, double amp)
    {
        auto h = (std::uint64_t) s * 0x9E3779B97F4A7C15ull + (std::uint64_t) (channel + 1) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
        h *= 0x94D049BB133111EBull;
        h ^= h >> 29;
        return (float) (amp * ((double) (h >> 11) / 9007199254740992.0 * 2.0 - 1.0));
    }

    /** Two tones below full scale: something whose every sample differs clearly from its
        neighbours, so a sample out of place shows. */
    float tones (int channel, std::int64_t s)
    {
        return (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) s / kRate + channel)
                        + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * (double) s / kRate));
    }

    juce::String clipJson (const juce::String& settings)
    {
        return "{\"type\": \"clip\"" + (settings.isEmpty() ? juce::String() : ", " + settings) + "}";
    }

    double peakOf (const juce::AudioBuffer<float>& b, int from, int to)
    {
        double peak = 0.0;

        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = from; i < to; ++i)
                peak = std::max (peak, (double) std::abs (b.getSample (c, i)));

        return peak;
    }

    /** Renders blocks whose channel counts follow `channelsPerBlock` through the engine; answers
        channel 0 of the output and of the input. */
    void renderSwitching (DeviceChain& engine, const std::vector<int>& channelsPerBlock, int block,
                          std::vector<float>& in, std::vector<float>& out)
    {
        std::int64_t at = 0;

        for (int channels : channelsPerBlock)
        {
            juce::AudioBuffer<float> b (channels, block);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < block; ++i)
                    b.setSample (c, i, tones (c, at + i));

            for (int i = 0; i < block; ++i)
                in.push_back (b.getSample (0, i));

            engine.process (b, nullptr, at, true, 0);

            for (int i = 0; i < block; ++i)
                out.push_back (b.getSample (0, i));

            at += block;
        }
    }
}

TEST (DawColourStereoClipReader, OlderAndNewFormsGiveTheirSettings)
{
    struct Row { const char* json; float gainDb, clipPct, softness; int oversample; bool delta; };
    const Row rows[] = {
        { R"({"type": "clip", "threshold_db": -6, "hardness": 0.8})",        0.0f, 50.1187f, 0.2f, 1, false },
        { R"({"type": "clip", "threshold_db": -6, "output_db": 3})",         3.0f, 70.7946f, 0.5f, 1, false },
        { R"({"type": "clip", "threshold_db": -6, "gain_db": 2})",           2.0f, 100.0f,   0.0f, 1, false },
        { R"({"type": "clip", "clip_pct": 250, "gain_db": -3})",             0.0f, 100.0f,   0.0f, 1, false },
        // A driven level above full scale: the output gain gives no drive.
        { R"({"type": "clip", "threshold_db": -6, "output_db": 9})",         0.0f, 50.1187f, 0.5f, 1, false },
        { R"({"type": "clip", "threshold_db": -30, "hardness": -1, "oversample": 3})", 0.0f, 25.1189f, 1.0f, 2, false },
        { R"({"type": "clip", "hardness": 4})",                              0.0f, 70.7946f, 0.0f, 1, false },
        { R"({"type": "clip"})",                                             0.0f, 100.0f,   0.0f, 1, false },
        { R"({"type": "clip", "gain_db": 30, "softness": 2, "oversample": 2, "delta": true})", 12.0f, 100.0f, 1.0f, 2, true },
        { R"({"type": "clip", "clip_pct": -5, "softness": -1, "oversample": 1.9})", 0.0f, 0.0f, 0.0f, 1, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.json);
        ClipParams p;
        p.clipPct = -1.0f;
        readClipParams (juce::JSON::parse (row.json), p);
        EXPECT_TRUE (p.present);
        EXPECT_NEAR (p.gainDb, row.gainDb, 1.0e-4);
        EXPECT_NEAR (p.clipPct, row.clipPct, 1.0e-3);
        EXPECT_NEAR (p.softness, row.softness, 1.0e-6);
        EXPECT_EQ (p.oversample, row.oversample);
        EXPECT_EQ (p.delta, row.delta);
    }
}

TEST (DawColourStereoClip, ClipLawOnATableOfLevelsAndSoftnesses)
{
    const double levels[] = { 0.0, 0.05, 0.2, 0.3, 0.4, 0.45, 0.5, 0.55, 0.6, 0.7, 0.9, 1.0, 1.3 };
    struct Row { double pct, softness, gainDb; };
    const Row rows[] = { { 50, 0.0, 0 }, { 50, 0.2, 0 }, { 50, 0.5, 0 }, { 50, 1.0, 0 }, { 80, 0.3, 0 }, { 30, 0.6, 6 }, { 100, 0.0, 0 } };

    for (const auto& row : rows)
    {
        const auto json = clipJson ("\"clip_pct\": " + juce::String (row.pct) + ", \"softness\": " + juce::String (row.softness)
                                    + ", \"gain_db\": " + juce::String (row.gainDb));
        SCOPED_TRACE (json);
        auto engine = dyntest::engineFor (json, kRate, 64);
        const int count = (int) std::size (levels);
        // Left: the levels rising; right: the same levels negative.
        const auto signal = [&] (int c, std::int64_t s) { return (float) ((c == 0 ? 1.0 : -1.0) * levels[(size_t) s % (size_t) count]); };
        const auto out = dyntest::render (*engine, 64, 64, signal);
        const double g = std::pow (10.0, row.gainDb / 20.0);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
            {
                const double driven = (double) (float) ((double) signal (c, i) * (float) g);
                EXPECT_NEAR (out.getSample (c, i), clipReference (driven, row.pct / 100.0, row.softness), 2.0e-6)
                    << "channel " << c << " level " << signal (c, i);
            }
    }
}

TEST (DawColourStereoClip, EdgeSettingsOnRenderedNoise)
{
    const auto loud = [] (int c, std::int64_t s) { return noise (c, s, 1.8); };
    const auto within = [] (int c, std::int64_t s) { return noise (c, s, 1.0); };

    // Full-scale threshold, hard, no drive: samples within ±1 pass to the bit.
    {
        auto engine = dyntest::engineFor (clipJson (""));
        const auto out = dyntest::render (*engine, 4096, 512, within);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (out.getSample (c, i), within (c, i)) << c << " " << i;
    }

    // Oversampled, driven hard into full scale: the downsampled output overshoots unless it is
    // held to ±1, and the hold is reached.
    {
        auto engine = dyntest::engineFor (clipJson ("\"gain_db\": 12, \"oversample\": 2"));
        const auto out = dyntest::render (*engine, 8192, 512, loud);
        EXPECT_LE (peakOf (out, 0, 8192), 1.0);
        EXPECT_EQ (peakOf (out, 1024, 8192), 1.0);
    }

    // A zero threshold in hard mode silences everything, at either rate.
    for (const char* json : { R"("clip_pct": 0)", R"("clip_pct": 0, "oversample": 2)", R"("clip_pct": 0, "gain_db": 12, "oversample": 2)" })
    {
        SCOPED_TRACE (json);
        auto engine = dyntest::engineFor (clipJson (json));
        const auto out = dyntest::render (*engine, 2048, 512, loud);
        EXPECT_EQ (peakOf (out, 0, 2048), 0.0);
    }

    // Softness 1 starts the knee at 0: every nonzero sample is bent below its input, and the
    // output sits at T from |x| = 2T up.
    {
        const double T = 0.4;
        auto engine = dyntest::engineFor (clipJson ("\"clip_pct\": 40, \"softness\": 1"), kRate, 512);
        const auto ramp = [] (int c, std::int64_t s) { return (float) ((c == 0 ? 1.0 : -1.0) * ((double) (s % 512) / 256.0 - 1.0)); };
        const auto out = dyntest::render (*engine, 512, 512, ramp);
        int atThreshold = 0;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                const double x = ramp (c, i), y = out.getSample (c, i);

                if (x == 0.0)
                {
                    EXPECT_EQ (y, 0.0);
                    continue;
                }

                EXPECT_LT (std::abs (y), std::abs (x)) << x;
                EXPECT_EQ (std::signbit (y), std::signbit (x)) << x;

                if (std::abs (x) >= 2.0 * T)
                {
                    EXPECT_NEAR (std::abs (y), T, 1.0e-6) << x;
                    ++atThreshold;
                }
                else
                {
                    EXPECT_LT (std::abs (y), T) << x;
                }
            }

        EXPECT_GT (atThreshold, 100);
    }
}

TEST (DawColourStereoClip, MetersDescribeTheDrivenInputAndTheClippedOutput)
{
    // 1 kHz at 48 kHz: 48 samples a period, so a 480-sample block holds whole periods.
    const double amp = 0.8, T = 0.5, g = std::pow (10.0, 6.0 / 20.0);
    auto engine = dyntest::engineFor (clipJson ("\"clip_pct\": 50, \"gain_db\": 6"), kRate, 480);
    const auto sine = [amp] (int c, std::int64_t s) { return dyntest::sine (s + 12 * c, 1000.0, amp, kRate); };
    const auto out = dyntest::render (*engine, 960, 480, sine);

    double inPeak = 0.0, inSq[2] {}, outSq[2] {}, outPeak = 0.0;

    for (int c = 0; c < 2; ++c)
        for (int i = 480; i < 960; ++i)
        {
            const double driven = (double) sine (c, i) * g;
            inPeak = std::max (inPeak, std::abs (driven));
            inSq[c] += driven * driven;
            const double clipped = clipReference (driven, T, 0.0);
            outPeak = std::max (outPeak, std::abs (clipped));
            outSq[c] += clipped * clipped;
            ASSERT_NEAR (out.getSample (c, i), clipped, 1.0e-6);
        }

    const double inRms = std::sqrt (std::max (inSq[0], inSq[1]) / 480.0), outRms = std::sqrt (std::max (outSq[0], outSq[1]) / 480.0);
    EXPECT_NEAR (engine->clipInPeakDb[0].load(), dyntest::db (inPeak), 1.0e-3);
    EXPECT_NEAR (engine->clipInRmsDb[0].load(), dyntest::db (inRms), 1.0e-3);
    EXPECT_NEAR (engine->clipOutRmsDb[0].load(), dyntest::db (outRms), 1.0e-3);
    EXPECT_NEAR (engine->clipGrDb[0].load(), dyntest::db (outPeak / inPeak), 1.0e-3);
    EXPECT_LT (engine->clipGrDb[0].load(), -3.0f);
}

TEST (DawColourStereoClip, TruePeakOnlyWhileRequestedAndTheRequestNeverGoesBelowZero)
{
    // A quarter-rate sine sampled 45 degrees off its crests: the samples reach 0.707 of the
    // amplitude, the waveform between them the whole amplitude.
    const double amp = 0.9;
    const auto offCrest = [amp] (int, std::int64_t s)
    { return (float) (amp * std::sin (juce::MathConstants<double>::halfPi * (double) s + juce::MathConstants<double>::pi / 4.0)); };
    auto engine = dyntest::engineFor (clipJson (""), kRate, 512);
    std::int64_t at = 0;

    const auto block = [&]
    {
        const auto out = dyntest::render (*engine, 512, 512, [&] (int c, std::int64_t s) { return offCrest (c, at + s); }, 2, nullptr, at);
        at += 512;
        return out;
    };

    // No request: the output's sample peak.
    auto out = block();
    EXPECT_NEAR (engine->clipOutPeakDb[0].load(), dyntest::db (peakOf (out, 0, 512)), 1.0e-4);
    EXPECT_NEAR (peakOf (out, 0, 512), amp * std::sqrt (0.5), 1.0e-5);

    // Two requested blocks read the true peak and use the request up.
    engine->clipTpRequest[0].store (2);

    for (int k = 0; k < 2; ++k)
    {
        out = block();
        EXPECT_NEAR (engine->clipOutPeakDb[0].load(), dyntest::db (amp), 0.15);
        EXPECT_EQ (engine->clipTpRequest[0].load(), 1 - k);
    }

    // Then the sample peak again, and the request stays at 0.
    out = block();
    EXPECT_NEAR (engine->clipOutPeakDb[0].load(), dyntest::db (peakOf (out, 0, 512)), 1.0e-4);
    EXPECT_EQ (engine->clipTpRequest[0].load(), 0);
}

TEST (DawColourStereoClip, DeltaPlaysWhatWasRemovedOnlyWhileLive)
{
    const double T = 0.5, S = 0.5;
    const auto json = clipJson ("\"clip_pct\": 50, \"softness\": 0.5, \"delta\": true");
    const auto loud = [] (int c, std::int64_t s) { return noise (c, s, 1.2); };

    struct Row { bool rendering; bool delta; };

    for (const Row row : { Row { false, true }, Row { true, false } })
    {
        SCOPED_TRACE (row.rendering ? "offline" : "live");
        auto engine = dyntest::engineFor (json);
        engine->rendering = row.rendering;
        const auto out = dyntest::render (*engine, 2048, 512, loud);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 2048; ++i)
            {
                const double x = loud (c, i), clipped = clipReference (x, T, S);
                ASSERT_NEAR (out.getSample (c, i), row.delta ? x - clipped : clipped, 2.0e-6) << c << " " << i;
            }
    }

    // Below the knee's foot nothing is removed: silence, at the base rate to the bit, and when
    // oversampled the aligned dry copy cancels the delayed output.
    const auto quiet = [] (int c, std::int64_t s) { return 0.25f * tones (c, s); };

    for (const char* os : { "1", "2" })
    {
        SCOPED_TRACE (os);
        auto engine = dyntest::engineFor (clipJson (juce::String ("\"clip_pct\": 50, \"softness\": 0.5, \"delta\": true, \"oversample\": ") + os));
        const auto out = dyntest::render (*engine, 4096, 512, quiet);
        EXPECT_LT (peakOf (out, 1024, 4096), juce::String (os) == "1" ? 1.0e-9 : 2.0e-3);
    }
}

TEST (DawColourStereoClip, OversampledOutputLagsByTheReportedLatencyOnEveryBuffer)
{
    auto engine = dyntest::engineFor (clipJson ("\"oversample\": 2"));
    const int L = engine->clipOsLatency;
    ASSERT_GT (L, 0);
    EXPECT_EQ (engine->getLatencySamplesFor (0), L);

    // Stereo: the oversampled path.
    const auto out = dyntest::render (*engine, 8192, 512, tones);

    const auto errorAtLag = [&] (int lag)
    {
        double worst = 0.0;

        for (int c = 0; c < 2; ++c)
            for (int i = 1024; i < 8192; ++i)
                worst = std::max (worst, std::abs ((double) out.getSample (c, i) - tones (c, i - lag)));

        return worst;
    };

    EXPECT_LT (errorAtLag (L), 2.0e-3);
    EXPECT_GT (errorAtLag (L - 1), 0.02);
    EXPECT_GT (errorAtLag (L + 1), 0.02);

    // Mono buffers on the same stereo chain take the plain path with the same lag, exactly.
    auto mono = dyntest::engineFor (clipJson ("\"oversample\": 2"));
    const auto monoOut = dyntest::render (*mono, 4096, 512, tones, 1);

    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (monoOut.getSample (0, i), i < L ? 0.0f : tones (0, i - L)) << i;
}

TEST (DawColourStereoClip, ChangingTheChannelCountKeepsTheLagWithoutAClick)
{
    for (const auto& pattern : { std::vector<int> { 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2 }, std::vector<int> { 1, 1, 1, 2, 2, 2, 1, 2, 1, 2, 2, 2 } })
    {
        auto engine = dyntest::engineFor (clipJson ("\"oversample\": 2"), kRate, 256);
        const int L = engine->clipOsLatency;
        std::vector<float> in, out;
        renderSwitching (*engine, pattern, 256, in, out);

        // The input's own largest step from one sample to the next: a click is a larger one.
        double inputStep = 0.0, outputStep = 0.0, worst = 0.0;

        for (size_t i = 1; i < in.size(); ++i)
            inputStep = std::max (inputStep, (double) std::abs (in[i] - in[i - 1]));

        for (size_t i = 512; i < out.size(); ++i)
        {
            worst = std::max (worst, (double) std::abs (out[i] - in[i - (size_t) L]));
            outputStep = std::max (outputStep, (double) std::abs (out[i] - out[i - 1]));
        }

        EXPECT_LT (worst, 2.0e-3);
        EXPECT_LT (outputStep, inputStep * 1.02);
    }
}

TEST (DawColourStereoClip, SwitchingOversamplingStartsFromRest)
{
    // Delta of a signal below the knee: silence while the dry copy and the oversampled output
    // stay aligned. Back at twice the rate after a stretch at the base rate, both restart empty
    // (a fresh oversampler, an empty history): nothing of the audio before the stretch returns.
    const auto chainWith = [] (int oversample)
    {
        return juce::JSON::parse (R"({"entries": [{"type": "clip", "uid": 5, "clip_pct": 50, "softness": 0.5, "delta": true, "oversample": )"
                                  + juce::String (oversample) + "}]}");
    };
    const auto quiet = [] (int c, std::int64_t s) { return 0.25f * tones (c, s); };
    auto engine = dyntest::engineFor (clipJson (""));
    std::int64_t at = 0;

    const auto play = [&] (int samples)
    {
        const auto out = dyntest::render (*engine, samples, 512, [&] (int c, std::int64_t s) { return quiet (c, at + s); }, 2, nullptr, at);
        at += samples;
        return peakOf (out, 0, samples);
    };

    engine->applyDeviceChain (chainWith (2), false);
    play (4096);
    EXPECT_LT (play (2048), 2.0e-3);
    engine->applyDeviceChain (chainWith (1), false);
    EXPECT_EQ (play (2048), 0.0);
    engine->applyDeviceChain (chainWith (2), false);
    EXPECT_LT (play (2048), 2.0e-3);
}

TEST (DawColourStereoClip, ProcessingDoesNotAllocateIncludingAnOversamplingSwitch)
{
    const auto chainOf = [] (const char* firstOversample)
    {
        return juce::JSON::parse (juce::String (R"({"entries": [{"type": "clip", "uid": 1, "gain_db": 6, "softness": 0.3, "delta": true, "oversample": )")
                                  + firstOversample + R"(}, {"type": "clip", "uid": 2, "clip_pct": 70, "oversample": 2}]})");
    };

    auto engine = dyntest::engineFor (clipJson (""));
    engine->applyDeviceChain (chainOf ("1"), false);
    const auto hot = [] (int c, std::int64_t s) { return noise (c, s, 1.0); };
    dyntest::render (*engine, 2048, 512, hot);

    std::vector<juce::AudioBuffer<float>> blocks;

    for (int k = 0; k < 24; ++k)
    {
        juce::AudioBuffer<float> b (k % 8 == 5 ? 1 : 2, 512);

        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < 512; ++i)
                b.setSample (c, i, hot (c, 2048 + k * 512 + i));

        blocks.push_back (b);
    }

    engine->clipTpRequest[0].store (3);
    engine->clipTpRequest[1].store (3);

    const auto run = [&] (int from, int to)
    {
        qtest::ScopedAllocationCount count;

        for (int k = from; k < to; ++k)
            engine->process (blocks[(size_t) k], nullptr, 2048 + k * 512, true, 0);

        return count.get();
    };

    EXPECT_EQ (run (0, 8), 0);
    engine->applyDeviceChain (chainOf ("2"), false);
    EXPECT_EQ (run (8, 16), 0);
    engine->applyDeviceChain (chainOf ("1"), false);
    EXPECT_EQ (run (16, 24), 0);

    EXPECT_LT (engine->clipGrDb[1].load(), 0.0f);
    EXPECT_GT (engine->clipInPeakDb[0].load(), -10.0f);
}
