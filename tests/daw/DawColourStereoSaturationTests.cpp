/*
 * Checks the saturation device in two layers. The reader tests turn short JSON entries into
 * SatParams through readEntry and compare the limited values, the per-band values and the designed
 * split filters with tables. The engine tests build a running device from JSON keys, render known
 * signals through it and hold the samples against the reference shapers and tone filters in
 * sattest, or against properties such as half-wave symmetry and exact silence. The last test
 * compares the level read-outs with peaks measured from the rendered audio. Every table row gets
 * fresh parameters or a fresh engine, so no filter memory passes from one row to the next.
 */
#include "tests/daw/DawColourStereoSaturationSupport.h"

#include "daw/devices/ColourStereo.h"

#include <gtest/gtest.h>

namespace
{
    using monitorchain::SatParams;

    // Starts from a default SatParams, so a key absent from the JSON shows the default the reader
    // leaves or sets. The rate matters to the split filter design; the tests that look at plain
    // values use 48 kHz.
    SatParams readEntry (const char* json, double rate = 48000.0)
    {
        SatParams p;
        monitorchain::readSaturationParams (juce::JSON::parse (json), p, rate);
        return p;
    }

    // One entry and the values expected after limiting. The curve is an index: 0 tanh, 1 warm, 2
    // tube, 3 hard.
    struct ReaderRow
    {
        const char* json;
        float drive, output, mix;
        int curve;
        bool multiband;
        int oversample;
    };

    // Out-of-range numbers are pulled to the nearest limit: drive 20 becomes 12 and 0.5 becomes 1,
    // output -30 becomes -12, mix 2 becomes 1. Oversampling drops to the next lower power of two
    // within 1 to 8, so 3 gives 2, 7 gives 4 and 100 gives 8. Curve names are case-sensitive
    // ("Warm" falls back to 0), while a numeric curve is truncated and limited: 2.7 gives 2, 9
    // gives 3, -4 gives 0. A "low" that is not an object, such as 1, does not switch on the three
    // bands.
    const ReaderRow kReaderRows[] = {
        { R"({"type": "saturation"})", 3, 0, 1, 0, false, 4 },
        { R"({"drive_db": 20, "output_db": -30, "mix": 2, "curve": "tube", "oversample": 3})", 12, -12, 1, 2, false, 2 },
        { R"({"drive_db": 0.5, "output_db": 13, "mix": -1, "curve": "hard", "oversample": 0})", 1, 12, 0, 3, false, 1 },
        { R"({"curve": "warm", "oversample": 7})", 3, 0, 1, 1, false, 4 },
        { R"({"curve": "Warm", "oversample": 100})", 3, 0, 1, 0, false, 8 },
        { R"({"curve": 2.7})", 3, 0, 1, 2, false, 4 },
        { R"({"curve": 9})", 3, 0, 1, 3, false, 4 },
        { R"({"curve": -4})", 3, 0, 1, 0, false, 4 },
        { R"({"curve": true})", 3, 0, 1, 0, false, 4 },
        // Three bands run at 4x at least: oversample 2 becomes 4; without "low" it stays 2.
        { R"({"low": {}, "oversample": 2})", 3, 0, 1, 0, true, 4 },
        { R"({"oversample": 2})", 3, 0, 1, 0, false, 2 },
        { R"({"low": {}, "oversample": 1})", 3, 0, 1, 0, true, 4 },
        { R"({"low": {}, "oversample": 8})", 3, 0, 1, 0, true, 8 },
        { R"({"low": 1, "oversample": 2})", 3, 0, 1, 0, false, 2 },
    };

    TEST (DawColourStereoSaturationReader, ReadsTheDeviceKeys)
    {
        for (const auto& row : kReaderRows)
        {
            SCOPED_TRACE (row.json);
            const auto p = readEntry (row.json);
            // Expected for every row, also for those without a "type" key: the reader does not
            // check the type itself.
            EXPECT_TRUE (p.present);
            EXPECT_FLOAT_EQ (p.driveDb, row.drive);
            EXPECT_FLOAT_EQ (p.outputDb, row.output);
            EXPECT_FLOAT_EQ (p.mix, row.mix);
            EXPECT_EQ (p.curve, row.curve);
            EXPECT_EQ (p.multiband, row.multiband);
            EXPECT_EQ (p.oversample, row.oversample);
        }
    }

    // Array index 0 is the low band, 1 the mid and 2 the high, the same order as SatParams::band.
    struct BandRow
    {
        const char* json;
        float drive[3], output[3], mix[3];
        int curve[3];
    };

    // A band's drive has a wider range than the entry's, 0 to 24 instead of 1 to 12: 30 becomes 24
    // and -3 becomes 0. A null curve counts as not given, so the low band of the second row takes
    // the entry's "warm". A band that is no object, like "mid": 5, ends up with the same values as
    // one left out.
    const BandRow kBandRows[] = {
        // A band without its own drive takes the entry's drive as written, above 12 too.
        { R"({"drive_db": 18, "low": {}, "mid": {"drive_db": 30}, "high": {"drive_db": -3}})",
          { 18, 24, 0 }, { 0, 0, 0 }, { 1, 1, 1 }, { 0, 0, 0 } },
        { R"({"drive_db": 40, "curve": "warm", "low": {"curve": null, "output_db": -20, "mix": 0.25},
              "mid": {"curve": "hard", "output_db": 5, "mix": 3}, "high": {"curve": 2}})",
          { 24, 24, 24 }, { -12, 5, 0 }, { 0.25f, 1, 1 }, { 1, 3, 2 } },
        { R"({"low": {"curve": "nothing"}, "mid": 5})",
          { 3, 3, 3 }, { 0, 0, 0 }, { 1, 1, 1 }, { 0, 0, 0 } },
    };

    TEST (DawColourStereoSaturationReader, ReadsTheBands)
    {
        for (const auto& row : kBandRows)
        {
            SCOPED_TRACE (row.json);
            const auto p = readEntry (row.json);
            // A failed ASSERT leaves the whole test, so later rows go unchecked; the EXPECTs below
            // let the remaining bands and rows report too.
            ASSERT_TRUE (p.multiband);

            for (int b = 0; b < 3; ++b)
            {
                EXPECT_FLOAT_EQ (p.band[b].driveDb, row.drive[b]) << b;
                EXPECT_FLOAT_EQ (p.band[b].outputDb, row.output[b]) << b;
                EXPECT_FLOAT_EQ (p.band[b].mix, row.mix[b]) << b;
                EXPECT_EQ (p.band[b].curve, row.curve[b]) << b;
            }
        }
    }

    // Here lo and hi are the crossovers expected after limiting, and factor is the oversampling
    // expected after the three-band minimum of 4.
    struct SplitRow { const char* json; double rate, lo, hi; int factor; };

    // The upper crossover is kept at least 1.5 times the lower one: 500 with 400 gives 750, and
    // 4000 with 4000 gives 6000. The outer limits show in the third row, where 10 rises to 30 and
    // 30000 falls to 16000.
    const SplitRow kSplitRows[] = {
        { R"({"low": {}})", 48000.0, 150.0, 2000.0, 4 },
        { R"({"low": {}, "crossover_lo_hz": 500, "crossover_hi_hz": 400})", 48000.0, 500.0, 750.0, 4 },
        { R"({"low": {}, "crossover_lo_hz": 10, "crossover_hi_hz": 30000, "oversample": 8})", 44100.0, 30.0, 16000.0, 8 },
        { R"({"low": {}, "crossover_lo_hz": 4000, "crossover_hi_hz": 4000})", 22050.0, 4000.0, 6000.0, 4 },
    };

    // The tolerance is relative with an absolute floor; the two parts are equal at a coefficient
    // of 0.001. The floor matters for low crossovers at high rates, where the low-pass b
    // coefficients become tiny.
    void expectSection (const DeviceChain::BiquadD& got, const sattest::Section& want)
    {
        EXPECT_NEAR (got.b0, want.b0, 1e-12 + 1e-9 * std::abs (want.b0));
        EXPECT_NEAR (got.b1, want.b1, 1e-12 + 1e-9 * std::abs (want.b1));
        EXPECT_NEAR (got.b2, want.b2, 1e-12 + 1e-9 * std::abs (want.b2));
        EXPECT_NEAR (got.a1, want.a1, 1e-12 + 1e-9 * std::abs (want.a1));
        EXPECT_NEAR (got.a2, want.a2, 1e-12 + 1e-9 * std::abs (want.a2));
    }

    TEST (DawColourStereoSaturationReader, DesignsTheSplitsAtBothRates)
    {
        for (const auto& row : kSplitRows)
        {
            SCOPED_TRACE (row.json);
            const auto p = readEntry (row.json, row.rate);
            ASSERT_EQ (p.oversample, row.factor);

            // xo holds four sections per rate, the base rate first and the oversampled rate
            // second. For the last row, xo[0] to xo[3] are designed at 22050 Hz and xo[4] to xo[7]
            // at 88200 Hz, since the crossover frequencies stay in Hz while the rate grows.
            for (int r = 0; r < 2; ++r)
            {
                const double rate = r == 0 ? row.rate : row.rate * row.factor;
                expectSection (p.xo[4 * r + 0], sattest::butterworth (true, row.lo, rate));
                expectSection (p.xo[4 * r + 1], sattest::butterworth (false, row.lo, rate));
                expectSection (p.xo[4 * r + 2], sattest::butterworth (true, row.hi, rate));
                expectSection (p.xo[4 * r + 3], sattest::butterworth (false, row.hi, rate));
            }

            // The single-precision copies exist for the base rate only here, so the reference is
            // designed at row.rate and narrowed to float before comparing.
            const auto lo = sattest::butterworth (true, row.lo, row.rate), hi = sattest::butterworth (false, row.hi, row.rate);
            EXPECT_FLOAT_EQ (p.lowSplitF.b0, (float) lo.b0);
            EXPECT_FLOAT_EQ (p.lowSplitF.a1, (float) lo.a1);
            EXPECT_FLOAT_EQ (p.highSplitF.b1, (float) hi.b1);
            EXPECT_FLOAT_EQ (p.highSplitF.a2, (float) hi.a2);
        }
    }

    TEST (DawColourStereoSaturationReader, ThreeBandsReportTheLatencyOfFourTimes)
    {
        // "oversample": 2 with a "low" object runs at 4x: the chain reports the 4x latency.
        auto bands = sattest::engineWith (R"("oversample": 2, "low": {})");
        auto single = sattest::engineWith (R"("oversample": 2)");
        // osLatency[0] belongs to 2x and osLatency[1] to 4x. Were the two equal, the checks below
        // could not tell which one the chain reports.
        ASSERT_GT (bands->osLatency[1], bands->osLatency[0]);
        EXPECT_EQ (bands->getLatencySamplesFor (0), bands->osLatency[1]);
        EXPECT_EQ (single->getLatencySamplesFor (0), single->osLatency[0]);
    }

    //==============================================================================
    struct ShaperRow { int curve; float drive, output; };

    // Drives and trims stay inside the reader's limits, because the expected value is computed
    // from the row's own numbers, not from what the reader kept.
    const ShaperRow kShaperRows[] = {
        { 0, 3, 0 }, { 0, 12, 0 }, { 1, 6, 0 }, { 2, 1, 0 }, { 2, 9, -6 }, { 3, 12, 0 }, { 3, 4.5f, 7 },
    };

    /** Inputs from silence to far beyond full scale, both signs. */
    std::vector<float> shaperInputs()
    {
        const float magnitudes[] = { 0.0f, 1e-5f, 0.001f, 0.05f, 0.2f, 0.5f, 0.8f, 1.0f, 1.5f, 3.0f, 20.0f, 1000.0f, 1.0e5f };
        std::vector<float> in;

        // Thirteen magnitudes, two signs and eight repeats give 208 samples. The repeats bring the
        // same inputs back while the tone filters hold different memory.
        for (int repeat = 0; repeat < 8; ++repeat)
            for (float m : magnitudes)
            {
                in.push_back (m);
                // The factor 0.9 keeps a negative input from being the exact mirror of the one
                // before it.
                in.push_back (-m * 0.9f);
            }

        return in;
    }

    TEST (DawColourStereoSaturation, EachCurveShapesAsItsFormula)
    {
        const auto in = shaperInputs();

        for (const auto& row : kShaperRows)
        {
            SCOPED_TRACE (juce::String (row.curve) + " at " + juce::String (row.drive) + " dB, trim " + juce::String (row.output));
            // At oversample 1 no resampling filter or delay lies between input and output, so
            // out[i] can be compared with in[i] directly.
            auto engine = sattest::engineWith ("\"oversample\": 1, \"curve\": " + juce::String (row.curve) + ", \"drive_db\": "
                                               + juce::String (row.drive) + ", \"output_db\": " + juce::String (row.output));
            const auto out = sattest::renderBlocks (*engine, { in, in }, 64, [] (int) { return 2; });

            // A curve with a negative toneRow has no tone stage and gets an empty list. The
            // sections keep memory between samples, so the list is built anew per row and must be
            // run exactly once per sample, in order.
            auto tone = sattest::kCurves[row.curve].toneRow >= 0 ? sattest::tone (sattest::kCurves[row.curve].toneRow, 48000.0)
                                                                 : std::vector<sattest::Section>();
            const double trim = std::pow (10.0, row.output / 20.0);

            for (size_t i = 0; i < in.size(); ++i)
            {
                const double shaped = sattest::shaper (row.curve, row.drive, in[i]);
                const double want = trim * sattest::runAll (tone, (float) shaped);
                // The fixed part covers outputs near zero, the relative part larger ones: at an
                // expected 1.0 the allowance is 2.2e-5.
                ASSERT_NEAR (out[0][i], want, 2e-6 + 2e-5 * std::abs (want)) << "input " << in[i];
                // Both sides get the same input, so they must match bit for bit; filter memory
                // shared between channels would break this.
                ASSERT_EQ (out[0][i], out[1][i]);
            }
        }
    }

    TEST (DawColourStereoSaturation, TrimAndMixBlendTheShapedAndTheDrySignal)
    {
        // mix 0.3 and -4 dB at the base rate: 0.3 x trim x S(x) + 0.7 x.
        const auto in = sattest::noise (4096, 5, 0.9f);
        auto engine = sattest::engineWith (R"("oversample": 1, "curve": "hard", "drive_db": 8, "output_db": -4, "mix": 0.3)");
        const auto out = sattest::renderBlocks (*engine, { in, in }, 512, [] (int) { return 2; });
        const double trim = std::pow (10.0, -4.0 / 20.0);

        for (size_t i = 0; i < in.size(); ++i)
        {
            // The trim scales the shaped part alone. At -4 dB it is about 0.631, so the shaped
            // signal weighs about 0.189 while the dry one keeps its full 0.7.
            const double want = 0.3 * trim * sattest::shaper (3, 8.0, in[i]) + 0.7 * in[i];
            ASSERT_NEAR (out[0][i], want, 1e-5) << i;
        }
    }

    TEST (DawColourStereoSaturation, TanhAndWarmShareTheShaperAndOnlyWarmAddsTheTone)
    {
        const auto in = sattest::noise (9600, 11, 0.8f);
        auto tanh = sattest::engineWith (R"("oversample": 1, "curve": "tanh", "drive_db": 9)");
        auto warm = sattest::engineWith (R"("oversample": 1, "curve": "warm", "drive_db": 9)");
        const auto a = sattest::renderBlocks (*tanh, { in, in }, 480, [] (int) { return 2; });
        const auto b = sattest::renderBlocks (*warm, { in, in }, 480, [] (int) { return 2; });

        // The warm curve's level law differs from tanh's: the shapers agree up to that gain.
        auto gainOf = [] (int curve) { return sattest::shaper (curve, 9.0, 0.5) / sattest::shaper (0, 9.0, 0.5); };
        // The ratio does not depend on the input level, so one probe at 0.5 serves all samples; a
        // probe at 0 would divide zero by zero.
        const double lawRatio = gainOf (1);
        auto tone = sattest::tone (0, 48000.0);
        // Guards against an empty pass: if the tone changed nothing, the loop would succeed
        // without showing that warm adds one.
        double biggestToneEffect = 0.0;

        for (size_t i = 0; i < in.size(); ++i)
        {
            const double want = sattest::runAll (tone, a[0][i] * lawRatio);
            ASSERT_NEAR (b[0][i], want, 2e-5) << i;
            biggestToneEffect = std::max (biggestToneEffect, std::abs (b[0][i] - a[0][i] * lawRatio));
        }

        EXPECT_GT (biggestToneEffect, 0.01);
    }

    TEST (DawColourStereoSaturation, TubeBendsItsHalfWavesApartAndSilenceStaysSilent)
    {
        // A half-wave symmetric output has y(t + T/2) = -y(t); only the tube's even harmonics
        // break that (the tone and the oversampling filters are linear and keep it).
        auto asymmetry = [] (int curve, int oversample)
        {
            auto engine = sattest::engineWith ("\"curve\": " + juce::String (curve) + ", \"drive_db\": 9, \"oversample\": " + juce::String (oversample));
            // 250 Hz at 48 kHz has a period of 192 samples, so half a period is the 96 samples
            // used below.
            const auto out = dyntest::render (*engine, 24000, 480, [] (int, std::int64_t s) { return dyntest::sine (s, 250.0, 0.7, 48000.0); });
            double odd = 0.0, all = 0.0;

            // The first quarter second is left out to let the filters settle, and the end stops 96
            // short so that i + 96 stays in the buffer. The 11904 samples left are exactly 62
            // periods.
            for (int i = 12000; i < 24000 - 96; ++i)
            {
                const double y = out.getSample (0, i);
                odd += (y + out.getSample (0, i + 96)) * (y + out.getSample (0, i + 96));
                all += y * y;
            }

            // In the sum of y and its half-period shift, odd harmonics cancel and even ones
            // double. The ratio is thus twice the even share of the RMS: the limit 0.05 means
            // about 2.5 percent.
            return std::sqrt (odd / all);
        };

        for (int oversample : { 1, 4 })
        {
            EXPECT_GT (asymmetry (2, oversample), 0.05) << oversample;

            for (int symmetric : { 0, 1, 3 })
                EXPECT_LT (asymmetry (symmetric, oversample), 1e-3) << symmetric << " at " << oversample;
        }

        // Silence in, silence out: every curve, every rate, one band and three.
        for (int curve = 0; curve < 4; ++curve)
            for (int oversample : { 1, 2, 4, 8 })
                for (bool bands : { false, true })
                {
                    // With bands, mix 0.5 makes the dry path contribute too, and factors 1 and 2
                    // are raised to 4 by the reader.
                    auto engine = sattest::engineWith ("\"curve\": " + juce::String (curve) + ", \"drive_db\": 12, \"oversample\": "
                                                       + juce::String (oversample) + (bands ? ", \"low\": {}, \"mix\": 0.5" : ""));
                    const auto out = dyntest::render (*engine, 4096, 512, [] (int, std::int64_t) { return 0.0f; });

                    // The comparison is exact, so a curve that maps zero to even a tiny offset
                    // fails; a negative zero still passes.
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < out.getNumSamples(); ++i)
                            ASSERT_EQ (out.getSample (c, i), 0.0f) << curve << " " << oversample << " " << bands;
                }
    }

    //==============================================================================
    TEST (DawColourStereoSaturation, ReadOutsFollowTheBlockAndRestWhenTheDeviceDidNotRun)
    {
        const float amp = 0.5f;
        auto signal = [amp] (int, std::int64_t s) { return dyntest::sine (s, 1000.0, amp, 48000.0); };

        struct Case { const char* keys; bool bands; };
        // The second case gives each band different settings: low inherits the drive, mid is fully
        // dry and high is lowered by 6 dB.
        const Case cases[] = { { R"("drive_db": 6)", false }, { R"("drive_db": 6, "low": {}, "mid": {"mix": 0}, "high": {"output_db": -6})", true } };

        for (const auto& k : cases)
        {
            SCOPED_TRACE (k.keys);
            auto engine = sattest::engineWith (k.keys);
            const auto out = dyntest::render (*engine, 4096, 512, signal);

            float inPeak = 0.0f, outPeak = 0.0f;

            // The read-outs describe the latest block, so the peaks are taken over the final 512
            // samples only. That spans more than ten cycles of 1 kHz, enough to reach the crest:
            // 0.5, or about -6.02 dB.
            for (int i = 4096 - 512; i < 4096; ++i)
            {
                inPeak = std::max (inPeak, std::abs (signal (0, i)));
                outPeak = std::max ({ outPeak, std::abs (out.getSample (0, i)), std::abs (out.getSample (1, i)) });
            }

            EXPECT_NEAR (engine->satInDb[0].load(), dyntest::db (inPeak), 0.01);

            if (k.bands)
            {
                EXPECT_NEAR (engine->satOutDb[0].load(), dyntest::db (outPeak), 0.01);

                // A 1 kHz sine lies in the middle band: the other two hold only the splits' skirts.
                EXPECT_GT (engine->satBandDb[0][1].load(), -9.0f);
                EXPECT_LT (engine->satBandDb[0][0].load(), engine->satBandDb[0][1].load() - 6.0f);
                EXPECT_LT (engine->satBandDb[0][2].load(), engine->satBandDb[0][1].load() - 6.0f);
            }
            else
            {
                // With a single band the output and band read-outs stay at the resting value of
                // -120 even while audio runs; only the input level is published.
                EXPECT_EQ (engine->satOutDb[0].load(), -120.0f);

                for (int b = 0; b < 3; ++b)
                    EXPECT_EQ (engine->satBandDb[0][(size_t) b].load(), -120.0f);
            }

            // Switched off, the device does not run: every read-out rests.
            sattest::change (*engine, juce::String ("\"enabled\": false, ") + k.keys);
            // One block is enough to bring the read-outs to rest. The sine still plays, so -120
            // means that the device did not run, not that the input was silent.
            dyntest::render (*engine, 512, 512, signal);
            EXPECT_EQ (engine->satInDb[0].load(), -120.0f);
            EXPECT_EQ (engine->satOutDb[0].load(), -120.0f);

            for (int b = 0; b < 3; ++b)
                EXPECT_EQ (engine->satBandDb[0][(size_t) b].load(), -120.0f);
        }
    }
}
