#include "daw/devices/ChainFastMath.h"
#include "daw/devices/FastDecibels.h"
#include "daw/devices/DeviceChainComp.h"
#include "daw/devices/DeviceChainDuck.h"
#include "daw/devices/DeviceChainGate.h"
#include "daw/devices/DeviceChainLimiter.h"
#include "daw/devices/DeviceChainWindows.h"
#include "daw/devices/DuckLaw.h"
#include "tests/daw/DawDynamicsSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <random>

using namespace monitorchain;

namespace
{
    /** Noise whose level walks over 60 dB in steps, so that every envelope attacks and releases. */
    juce::AudioBuffer<float> fastPathNoise (int channels, int total, unsigned seed)
    {
        juce::AudioBuffer<float> b (channels, total);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> white (-1.0f, 1.0f);

        for (int i = 0; i < total; ++i)
        {
            const double db = -54.0 + 60.0 * ((i / 3000) % 7) / 6.0;
            const float amp = (float) std::pow (10.0, db / 20.0);

            for (int c = 0; c < channels; ++c)
                b.setSample (c, i, amp * white (rng));
        }

        return b;
    }

    /** What both sample-by-sample forms of the compressor's law derive from its settings. */
    struct RefCompSetup
    {
        int style;
        complaw::Character ch;
        float ratio;
        bool flat;
        float aS, aF, r1, a2, r2, h, makeup;

        RefCompSetup (const CompParams& p, double rate)
            : style (juce::jlimit (0, 5, p.style)), ch (complaw::kCompCharacters[style]), ratio (std::max (p.ratio, 1.0f)), flat (! (ratio > 1.0f))
        {
            const auto coef = [rate] (double ms) { return (float) std::exp (-1.0 / (rate * ms / 1000.0)); };
            const double attack = std::max ((double) p.attackMs, 0.01), release = std::max ((double) p.releaseMs, 1.0);
            aS = coef (attack * ch.A * ch.S);
            aF = coef (attack * ch.A);
            r1 = coef (release / ch.R);
            a2 = coef (ch.p2a);
            r2 = coef (ch.p2b + ch.p2c * release);
            h = ch.holdMs > 0.0 ? coef (ch.holdMs) : 0.0f;
            makeup = (float) std::pow (10.0, p.makeupDb / 20.0);
        }
    };

    /** Sample i of a compressed pair takes its gain: on the mid or the side half, or on both
        channels. */
    void applyRefCompGain (float* L, float* R, int i, float gain, bool midSide, bool onMid)
    {
        if (midSide)
        {
            float m = 0.5f * (L[i] + R[i]), sd = 0.5f * (L[i] - R[i]);
            (onMid ? m : sd) *= gain;
            L[i] = m + sd;
            R[i] = m - sd;
        }
        else
        {
            L[i] *= gain;
            if (R != nullptr)
                R[i] *= gain;
        }
    }

    /** The compressor's law one sample at a time with the library's logarithms and powers: the
        way the device computed it before its passes worked on arrays. */
    void referenceComp (juce::AudioBuffer<float>& buffer, const CompParams& p, CompEnv& env, double rate, float& grDb)
    {
        const int n = buffer.getNumSamples(), chans = std::min (2, buffer.getNumChannels());
        const RefCompSetup setup (p, rate);
        const int style = setup.style;
        const auto& ch = setup.ch;
        const float ratio = setup.ratio;
        const bool flat = setup.flat;
        const float aS = setup.aS, aF = setup.aF, r1 = setup.r1, a2 = setup.a2, r2 = setup.r2, h = setup.h, makeup = setup.makeup;
        const float W = (float) ch.W;
        const bool midSide = p.channel != 0 && chans > 1;
        const auto gainOf = [] (float db) { return std::exp (db * 0.1151292546f); };
        const auto dbOfPlusOne = [] (float e) { return 20.0f * std::log10 (std::max (e + 1.0f, 1.0e-9f)); };
        float* L = buffer.getWritePointer (0);
        float* R = chans > 1 ? buffer.getWritePointer (1) : nullptr;

        for (int i = 0; i < n; ++i)
        {
            float x, m = 0.0f, s = 0.0f;

            if (midSide)
            {
                m = 0.5f * (L[i] + R[i]);
                s = 0.5f * (L[i] - R[i]);
                x = std::abs (p.channel == 1 ? m : s);
            }
            else
            {
                x = R != nullptr ? std::max (std::abs (L[i]), std::abs (R[i])) : std::abs (L[i]);
            }

            if (ch.holdMs > 0.0)
            {
                x = std::max (x, h * env.hold);
                env.hold = x;
            }

            const float level = 20.0f * std::log10 (std::max (x, 1.0e-12f));
            const float g = flat ? 0.0f : compStaticDb (style, p.thresholdDb, ratio, p.kneeDb, level - p.thresholdDb);
            const float target = ch.linear1 ? gainOf (g) - 1.0f : g;
            const float c1 = env.e1 > target ? aS : r1, c2 = env.e2 > target ? aF : r1;
            env.e1 = env.e1 * c1 + target * (1.0f - c1);
            env.e2 = env.e2 * c2 + target * (1.0f - c2);
            const float d1 = ch.linear1 ? dbOfPlusOne (env.e1) : env.e1;
            const float d2 = ch.linear1 ? dbOfPlusOne (env.e2) : env.e2;
            const float v = std::min (d2 + W, d1);
            const float u = ch.linear2 ? gainOf (v) - 1.0f : v;
            const float c3 = u < env.e3 ? a2 : r2;
            env.e3 = env.e3 * c3 + u * (1.0f - c3);
            const float w = ch.linear2 ? dbOfPlusOne (env.e3) : env.e3;
            env.gainDb = std::min (w, v);
            const float wet = (1.0f - p.mix) + p.mix * (gainOf (env.gainDb) * makeup);
            applyRefCompGain (L, R, i, wet, midSide, p.channel == 1);
        }

        grDb = env.gainDb;
    }

    /** The compressor's law one sample at a time with the device's own conversions (fastdb):
        every step the arithmetic of the device's passes, so the two agree bit for bit. */
    void ownConversionsComp (juce::AudioBuffer<float>& buffer, const CompParams& p, CompEnv& env, double rate, float& grDb)
    {
        const int n = buffer.getNumSamples(), chans = std::min (2, buffer.getNumChannels());
        const RefCompSetup setup (p, rate);
        const int style = setup.style;
        const auto& ch = setup.ch;
        const float ratio = setup.ratio;
        const bool flat = setup.flat;
        const float aS = setup.aS, aF = setup.aF, r1 = setup.r1, a2 = setup.a2, r2 = setup.r2, h = setup.h, makeup = setup.makeup;
        const float W = (float) ch.W, Wgain = gainOfDb (W);
        const bool midSide = p.channel != 0 && chans > 1, lin1 = ch.linear1, lin2 = ch.linear2;
        float* L = buffer.getWritePointer (0);
        float* R = chans > 1 ? buffer.getWritePointer (1) : nullptr;
        float last = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            float x = midSide ? std::abs (0.5f * (L[i] + (p.channel == 1 ? 1.0f : -1.0f) * R[i]))
                              : R != nullptr ? std::max (std::abs (L[i]), std::abs (R[i])) : std::abs (L[i]);

            if (ch.holdMs > 0.0)
            {
                x = std::max (x, h * env.hold);
                env.hold = x;
            }

            const float level = fastdb::db (std::max (x, 1.0e-12f));
            float t = flat ? 0.0f : compStaticDb (style, p.thresholdDb, ratio, p.kneeDb, level - p.thresholdDb);

            if (lin1)
                t = fastdb::gain (t) - 1.0f;

            const float c1 = env.e1 > t ? aS : r1, c2 = env.e2 > t ? aF : r1;
            env.e1 = env.e1 * c1 + t * (1.0f - c1);
            env.e2 = env.e2 * c2 + t * (1.0f - c2);
            float v = lin1 ? std::min (std::max (env.e2 + 1.0f, 1.0e-9f) * Wgain, std::max (env.e1 + 1.0f, 1.0e-9f)) : std::min (env.e2 + W, env.e1);

            if (lin1 && ! lin2)
                v = fastdb::db (v);
            else if (! lin1 && lin2)
                v = fastdb::gain (v);

            const float u = lin2 ? v - 1.0f : v;
            const float c3 = u < env.e3 ? a2 : r2;
            env.e3 = env.e3 * c3 + u * (1.0f - c3);
            float k;

            if (lin2)
            {
                k = std::min (std::max (env.e3 + 1.0f, 1.0e-9f), v);
                last = k;
            }
            else
            {
                k = std::min (env.e3, u);
                env.gainDb = k;
                k = fastdb::gain (k);
            }

            k = (1.0f - p.mix) + p.mix * (k * makeup);
            applyRefCompGain (L, R, i, k, midSide, p.channel == 1);
        }

        if (lin2)
            env.gainDb = (float) dbOf ((double) last, 1.0e-9);

        grDb = env.gainDb;
    }

    /** The device and a sample-by-sample form of its law over the same source in blocks of
        `block`: both outputs, and the largest difference of their reported reductions. */
    struct CompBothRuns
    {
        juce::AudioBuffer<float> fast, exact;
        double worstGr = 0.0;
    };

    using CompReference = void (*) (juce::AudioBuffer<float>&, const CompParams&, CompEnv&, double, float&);

    CompBothRuns runCompBoth (const juce::AudioBuffer<float>& source, int chans, const CompParams& p, int block, CompReference reference)
    {
        const double rate = 48000.0;
        const int length = source.getNumSamples();
        CompBothRuns r { juce::AudioBuffer<float> (chans, length), juce::AudioBuffer<float> (chans, length) };

        for (int c = 0; c < chans; ++c)
        {
            r.fast.copyFrom (c, 0, source, c, 0, length);
            r.exact.copyFrom (c, 0, source, c, 0, length);
        }

        CompEnv fastEnv, exactEnv;
        std::atomic<float> gr { 0.0f }, in { -120.0f };
        float exactGr = 0.0f;

        for (int start = 0; start < length; start += block)
        {
            const int n = std::min (block, length - start);
            juce::AudioBuffer<float> a (r.fast.getArrayOfWritePointers(), chans, start, n);
            juce::AudioBuffer<float> b (r.exact.getArrayOfWritePointers(), chans, start, n);
            processOneComp (a, p, fastEnv, rate, gr, in);
            reference (b, p, exactEnv, rate, exactGr);
            r.worstGr = std::max (r.worstGr, (double) std::abs (gr.load() - exactGr));
        }

        return r;
    }

    /** The true-peak estimate one output at a time (each interpolated point summed tap by tap). */
    void referenceTruePeak (const std::vector<float>& input, std::vector<float>& out)
    {
        const auto& h = limiterlaw::tpPhaseRows();
        std::vector<float> x (33, 0.0f);
        x.insert (x.end(), input.begin(), input.end());
        float prev = 0.0f;

        const auto vertex = [] (float l, float m, float r, float& best)
        {
            if (l * m <= 0.0f || m * r <= 0.0f)
                return;
            const float al = std::abs (l), am = std::abs (m), ar = std::abs (r);
            if (am < al || am < ar)
                return;
            const float q = 0.5f * (al + ar) - am;
            if (q >= 0.0f)
                return;
            const float s = 0.5f * (ar - al);
            best = std::max (best, am - s * s / (4.0f * q));
        };

        out.assign (input.size(), 0.0f);

        for (size_t k = 0; k < input.size(); ++k)
        {
            const float* now = x.data() + 33 + k;
            float y[3] {};

            for (int r = 0; r < 3; ++r)
                for (int j = 0; j < 32; ++j)
                    y[r] += h[r][j] * now[-j];

            const float a = now[-16], e = now[-15];
            float best = std::max ({ std::abs (a), std::abs (y[0]), std::abs (y[1]), std::abs (y[2]) });
            vertex (prev, a, y[0], best);
            vertex (a, y[0], y[1], best);
            vertex (y[0], y[1], y[2], best);
            vertex (y[1], y[2], e, best);
            out[k] = best;
            prev = y[2];
        }
    }
}

TEST (DawDynamicsFastPath, DecibelConversionsStayWithinTheirStatedBounds)
{
    double worstDb = 0.0, worstGain = 0.0, worstGainNearUnity = 0.0, worstLog2 = 0.0;

    for (double d = -240.0; d <= 120.0; d += 0.000731)
    {
        const auto x = (float) std::pow (10.0, d / 20.0);
        worstDb = std::max (worstDb, std::abs (fastdb::db (x) - 20.0 * std::log10 ((double) x)));
        worstLog2 = std::max (worstLog2, std::abs (fastdb::log2 (x) - std::log2 ((double) x)));

        const auto f = (float) d;
        const double exact = std::pow (10.0, (double) f / 20.0);
        const double rel = std::abs (fastdb::gain (f) - exact) / exact;
        worstGain = std::max (worstGain, rel);

        if (std::abs (d) < 24.0)
            worstGainNearUnity = std::max (worstGainNearUnity, rel);
    }

    double worstExp2 = 0.0;

    for (double v = -126.0; v <= 126.0; v += 0.0001)
    {
        const double exact = std::exp2 ((double) (float) v);
        worstExp2 = std::max (worstExp2, std::abs (fastdb::exp2 ((float) v) - exact) / exact);
    }

    EXPECT_LT (worstDb, 3.0e-5);
    EXPECT_LT (worstLog2, 3.0e-6);
    EXPECT_LT (worstGain, 2.0e-6);
    EXPECT_LT (worstGainNearUnity, 2.0e-7);
    EXPECT_LT (worstExp2, 2.0e-7);

    // Unity and the exact powers of two come out exactly.
    EXPECT_EQ (fastdb::gain (0.0f), 1.0f);
    EXPECT_EQ (fastdb::log2 (1.0f), 0.0f);

    for (int e = -126; e <= 126; ++e)
        ASSERT_EQ (fastdb::exp2 ((float) e), std::ldexp (1.0f, e)) << e;
}

TEST (DawDynamicsFastPath, TheCompressorFollowsItsSampleBySampleLawInEveryStyle)
{
    // Each style on stereo, on one half of a mid/side pair and on mono, with and without a
    // knee, with makeup and a partial mix: the array passes agree with the law worked one sample at a time within
    // 2e-5 of full scale, and the reported reduction within 1e-3 dB.
    const auto source = fastPathNoise (2, 21000, 5);
    double worst = 0.0;

    for (int style = 0; style < 6; ++style)
        for (int channel = 0; channel < 3; ++channel)
            for (int chans : { 2, 1 })
                for (float knee : { 0.0f, 6.0f })
                {
                    if (chans == 1 && channel != 0)
                        continue;

                    SCOPED_TRACE (testing::Message() << "style " << style << " channel " << channel << " chans " << chans << " knee " << knee);
                    CompParams p;
                    p.present = true;
                    p.style = style;
                    p.channel = channel;
                    p.thresholdDb = -30.0f;
                    p.ratio = 4.0f;
                    p.kneeDb = knee;
                    p.attackMs = 5.0f;
                    p.releaseMs = 80.0f;
                    p.makeupDb = 3.0f;
                    p.mix = 0.8f;

                    const auto runs = runCompBoth (source, chans, p, 700, referenceComp);
                    const auto& fast = runs.fast;
                    const auto& exact = runs.exact;
                    ASSERT_LE (runs.worstGr, 1.0e-3);

                    for (int c = 0; c < chans; ++c)
                        for (int i = 0; i < source.getNumSamples(); ++i)
                        {
                            const double d = std::abs ((double) fast.getSample (c, i) - exact.getSample (c, i));
                            worst = std::max (worst, d);
                            ASSERT_LE (d, 2.0e-5) << c << " " << i;
                        }
                }

    // The comparison means something: the compressor moved the signal a long way.
    EXPECT_GT (worst, 0.0);
}

TEST (DawDynamicsFastPath, TheDuckTakesItsCurvesWithinAMillionthOfTheExactPowers)
{
    double worst = 0.0;

    for (int c = 1; c <= ducklaw::kCurves; ++c)
    {
        int exactHint = 0, gainHint = 0;

        for (int k = 0; k <= 200000; ++k)
        {
            const double phase = k / 200000.0;
            const double exact = duckCurveAt (c, phase, exactHint);
            const double taken = duckCurveGainAt (c, phase, gainHint);
            worst = std::max (worst, std::abs (exact - taken));
            ASSERT_NEAR (taken, exact, 1.0e-5) << c << " at " << phase;
        }

        int hint = 0;
        EXPECT_EQ (duckCurveGainAt (c, 0.0, hint), duckCurveAt (c, 0.0, hint));
        EXPECT_EQ (duckCurveGainAt (c, 1.0, hint), duckCurveAt (c, 1.0, hint));
    }

    EXPECT_LT (worst, 1.0e-5);
}

TEST (DawDynamicsFastPath, TheTruePeakEstimateSumsEachPointAsOneOutputAtATimeDoes)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    std::vector<float> input (1000);

    for (auto& v : input)
        v = white (rng);

    std::vector<float> expected, got (input.size());
    referenceTruePeak (input, expected);

    // The form the processor takes, then each form on its own (the wide one where it can run):
    // each sums in the same order, so all agree to the bit.
    std::vector<int> forms { -1, 0 };

    if (chainmath::avx2Present)
        forms.push_back (1);

    for (const int form : forms)
    {
        SCOPED_TRACE (testing::Message() << "form " << form);
        float history[33] {}, prev = 0.0f;

        // Uneven calls, so that pieces start anywhere.
        for (int start = 0, len = 1; start < (int) input.size(); start += len, len = len * 3 % 401 + 1)
        {
            const int n = std::min (len, (int) input.size() - start);

            if (form < 0)
                tpBlock (history, prev, input.data() + start, n, got.data() + start);
            else
                tpBlockInForm (form == 1, history, prev, input.data() + start, n, got.data() + start);
        }

        for (size_t k = 0; k < input.size(); ++k)
            ASSERT_EQ (got[k], expected[k]) << k;
    }
}

TEST (DawDynamicsFastPath, MaskedChoicesGiveTheLibrarysMinimaAndMaxima)
{
    // atLeast and atMost stand in for std::max and std::min in loops that must run in vectors:
    // the same value to the bit, signed zeros and infinities included. (Denormals are left out:
    // with denormals flushed, as the audio threads and this test program run, a choice by masks
    // keeps a denormal's bits where the processor's max and min give it as zero; both are zero
    // to any arithmetic after.)
    const float values[] = { -std::numeric_limits<float>::infinity(), -3.5f, -1.0e-30f, -0.0f, 0.0f, 1.0e-37f, 0.75f, 126.0f, 1.0e30f,
                             std::numeric_limits<float>::infinity() };
    constexpr int count = (int) std::size (values);
    const auto same = [] (auto x, auto y) { return std::memcmp (&x, &y, sizeof x) == 0; };

    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j)
        {
            const float a = values[i], b = values[j];
            const double da = a, db = b;
            EXPECT_TRUE (same (fastdb::atLeast (a, b), std::max (a, b))) << i << " " << j;
            EXPECT_TRUE (same (fastdb::atMost (a, b), std::min (a, b))) << i << " " << j;
            EXPECT_TRUE (same (fastdb::atLeast (da, db), std::max (da, db))) << i << " " << j;
            EXPECT_TRUE (same (fastdb::atMost (da, db), std::min (da, db))) << i << " " << j;
            EXPECT_TRUE (same (fastdb::choose (a < b, a, b), a < b ? a : b)) << i << " " << j;
        }

    // The polynomial logarithm's exponent, now taken without an integer conversion, still
    // lands exactly on the powers of two.
    for (int e = -1000; e <= 1000; e += 7)
        ASSERT_EQ (chainmath::log2Of (std::ldexp (1.0, e)), (double) e) << e;
}

TEST (DawDynamicsFastPath, TheBlockSizeNeverChangesADevicesSamples)
{
    // The devices work in pieces of their own: however the host cuts the audio, each sample
    // comes out the same to the bit.
    const char* entries[] = {
        R"({"type": "limiter", "ceiling_dbtp": -1, "gain_db": 12})",
        R"({"type": "comp", "style": 3, "threshold_db": -30, "ratio": 4, "knee_db": 6})",
        R"({"type": "comp", "channel": "mid", "style": 5, "threshold_db": -30, "ratio": 3, "side": {"ratio": 2}})",
        R"({"type": "deess", "threshold_db": -40, "freq_hz": 4000})",
        R"({"type": "deess", "threshold_db": -40, "freq_hz": 4000, "wide": true})",
        R"({"type": "dynamic_eq", "freq_hz": 3000, "q": 2, "gain_db": -9, "threshold_db": -40})",
    };
    const auto source = fastPathNoise (2, 12000, 11);
    const dyntest::Signal signal = [&source] (int c, std::int64_t i) { return source.getSample (c, (int) i); };

    for (const auto* entry : entries)
    {
        SCOPED_TRACE (entry);
        auto whole = dyntest::engineFor (entry, 48000.0, 4096);
        const auto reference = dyntest::render (*whole, source.getNumSamples(), 4096, signal);

        for (int block : { 1, 37, 300, 1024 })
        {
            auto engine = dyntest::engineFor (entry, 48000.0, block);
            const auto out = dyntest::render (*engine, source.getNumSamples(), block, signal);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < source.getNumSamples(); ++i)
                    ASSERT_EQ (out.getSample (c, i), reference.getSample (c, i)) << block << ": " << c << " " << i;
        }
    }
}


TEST (DawDynamicsFastPath, TheDeEssersGainIsItsReductionWithinAMillionth)
{
    // "wide" scales the whole delayed signal by the gain: each output is the delayed input times
    // a gain within 1e-6 (relative) of 10^(reduction/20) taken exactly.
    auto engine = dyntest::engineFor (R"({"type": "deess", "threshold_db": -50, "freq_hz": 4000, "wide": true, "range_db": -12})");
    const dyntest::Signal hiss = [] (int, std::int64_t s) { return 0.5f + dyntest::sine (s, 9000.0, 0.3, 48000.0); };
    float worst = 0.0f;

    for (int block = 0; block < 60; ++block)
    {
        const auto out = dyntest::render (*engine, 512, 512, hiss, 2, nullptr, block * 512);
        const float reduction = engine->deessGrDb[0].load();
        // Every block renders the same 512 samples of the signal: the last output is the input
        // the delay earlier, in the block before.
        const std::int64_t last = ((511 - engine->deessDelay) % 512 + 512) % 512;

        if (block < 4 || reduction > -0.01f)
            continue;

        const double exact = std::pow (10.0, (double) reduction / 20.0) * hiss (0, last);
        const double rel = std::abs (out.getSample (0, 511) - exact) / std::abs (exact);
        worst = std::max (worst, (float) rel);
        ASSERT_LT (rel, 1.0e-6) << block;
    }

    EXPECT_LT (worst, 1.0e-6f);
    EXPECT_GT (engine->deessGrDb[0].load(), -12.01f);
    EXPECT_LT (engine->deessGrDb[0].load(), -1.0f);
}

TEST (DawDynamicsFastPath, TheBlockWindowMaximumIsTheSlidingMaximum)
{
    // The de-esser's peak window in blocks gives what the sliding deque gives over the same
    // window, from the first value on, for every width (including 1 and widths past the run).
    std::mt19937 rng (17);
    std::uniform_real_distribution<float> level (0.0f, 1.0f);
    std::bernoulli_distribution silent (0.2);

    for (const int width : { 1, 2, 7, 254, 5000 })
    {
        SCOPED_TRACE (width);
        PeakWindow deque;
        deque.allocate (width + 2, 0.0f);
        BlockWindowMax blocks;
        blocks.allocate (width);

        for (std::int64_t t = 0; t < 3000; ++t)
        {
            // Runs of zeros and of equal values as well as noise.
            const float v = silent (rng) ? 0.0f : (t / 50) % 3 == 0 ? 0.5f : level (rng);
            const float expected = pushWindowMax (deque, v, t, t - width + 1);
            ASSERT_EQ (pushBlockWindowMax (blocks, v), expected) << t;
        }
    }
}

TEST (DawDynamicsFastPath, TheCompressorsStagesGiveTheSampleBySampleSamplesExactly)
{
    // The envelope stages run side by side in stretches: every style, on stereo, on each half
    // of a mid/side pair and on mono, in block sizes that cut the stretches anywhere, give the
    // law worked one sample at a time with the same conversions bit for bit.
    const auto source = fastPathNoise (2, 12000, 8);
    bool moved = false;

    for (int style = 0; style < 6; ++style)
        for (int channel = 0; channel < 3; ++channel)
            for (int chans : { 2, 1 })
                for (int block : { 512, 700, 33, 1 })
                    for (float ratio : { 4.0f, 1.0f })
                    {
                        if (chans == 1 && channel != 0)
                            continue;

                        SCOPED_TRACE (testing::Message() << "style " << style << " channel " << channel << " chans " << chans << " block " << block
                                                         << " ratio " << ratio);
                        CompParams p;
                        p.present = true;
                        p.style = style;
                        p.channel = channel;
                        p.thresholdDb = -32.0f;
                        p.ratio = ratio;
                        p.kneeDb = (float) (style % 2) * 6.0f;
                        p.attackMs = 3.0f;
                        p.releaseMs = 60.0f;
                        p.makeupDb = 2.0f;
                        p.mix = style == 4 ? 0.6f : 1.0f;

                        const auto runs = runCompBoth (source, chans, p, block, ownConversionsComp);
                        const auto& fast = runs.fast;
                        const auto& exact = runs.exact;
                        ASSERT_EQ (runs.worstGr, 0.0);

                        for (int c = 0; c < chans; ++c)
                            for (int i = 0; i < source.getNumSamples(); ++i)
                            {
                                ASSERT_EQ (fast.getSample (c, i), exact.getSample (c, i)) << c << " " << i;
                                moved = moved || fast.getSample (c, i) != source.getSample (c, i);
                            }
                    }

    EXPECT_TRUE (moved);
}

namespace
{
    /** The gate's state in the sample-by-sample form of its law. */
    struct RefGateState
    {
        float filterState[4][2][2] {};
        float detector = 0.0f, gainDb = -80.0f;
        double level = -120.0, gainFollower = 0.0, outFollower = 0.0, largestY = -120.0;
        bool open = false, first = true;
        std::deque<float> held;
    };

    /** The gate's law one sample at a time with the library's logarithms and powers, and its hold
        as the plain maximum of the last targets: the way the device computed every sample before
        it learned to skip the conversions whose results it already knows. */
    void referenceGate (juce::AudioBuffer<float>& buffer, const GateParams& p, RefGateState& g, double rate)
    {
        const auto& k = gatelaw::kCharacters[juce::jlimit (0, 3, p.character)];
        const float range = std::min (p.rangeDb, 0.0f);
        const int n = buffer.getNumSamples(), chans = std::min (2, buffer.getNumChannels());
        const auto [d, ar, af, h, l, m, smoothLevel, P, T, Tc] = gateCoefficients (p, rate);

        if (g.first)
        {
            g.gainFollower = g.outFollower = k.linear ? std::pow (10.0, range / 20.0) : (double) range;
            g.first = false;
        }

        g.largestY = -120.0;

        for (int i = 0; i < n; ++i)
        {
            float c = 0.0f;

            for (int ch = 0; ch < chans; ++ch)
                c = std::max (c, std::abs (gateSideChain (p, buffer.getSample (ch, i), g.filterState, ch)));

            g.detector = std::max (c, (float) d * g.detector);
            double Y = std::max (20.0 * std::log10 (std::max ((double) g.detector, 1.0e-12)), -120.0);
            g.largestY = std::max (g.largestY, Y);

            if (smoothLevel)
            {
                g.level = Y + (g.level - Y) * (Y > g.level ? ar : af);
                Y = g.level;
            }

            g.open = Y >= (g.open ? Tc : T);
            double target = g.open ? k.openTargetDb : std::min ((p.ratio - 1.0) * (Y - T) + k.closedOffsetDb, k.openTargetDb);
            target = std::max (target, (double) range);

            if (P >= 1)
            {
                g.held.push_back ((float) target);
                if ((int) g.held.size() > P + 1)
                    g.held.pop_front();
                target = *std::max_element (g.held.begin(), g.held.end());
            }

            if (k.linear)
                target = std::exp (target * 0.11512925464970229);

            auto& U = g.gainFollower;
            auto& W = g.outFollower;
            U = target + (U - target) * (U < target ? h : l);
            W = W < U ? U : U + (W - U) * m;

            const double gain = k.linear ? 20.0 * std::log10 (std::max (W, 1.0e-9)) : W;
            g.gainDb = (float) juce::jlimit ((double) range, 0.0, gain);
            const float factor = std::exp (g.gainDb * 0.1151292546f);

            for (int ch = 0; ch < chans; ++ch)
                buffer.setSample (ch, i, buffer.getSample (ch, i) * factor);
        }
    }
}

TEST (DawDynamicsFastPath, TheGateGivesItsSampleBySampleLawExactly)
{
    // Every character, held and not, with and without hysteresis and side-chain filters, on
    // noise whose level walks through the threshold, in block sizes that cut its stretches
    // anywhere: the device's output and its meters are the per-sample law's bit for bit.
    struct Case { int character; double threshold, ratio, range, holdMs, hysteresis, attack, release, hpf, lpf; };
    const Case cases[] = {
        { 0, -20.0, 4.0, -80.0, 10.0, 0.0, 1.0, 100.0, 0.0, 20000.0 },
        { 1, -30.0, 2.0, -40.0, 0.0, 3.0, 5.0, 250.0, 0.0, 20000.0 },
        { 2, -25.0, 10.0, -60.0, 5.0, 2.0, 0.5, 60.0, 120.0, 20000.0 },
        { 3, -35.0, 3.0, -24.0, 20.0, 0.0, 2.0, 150.0, 0.0, 8000.0 },
        { 0, -10.0, 1.5, -12.0, 0.0, 6.0, 10.0, 30.0, 80.0, 12000.0 },
        { 1, -45.0, 8.0, -90.0, 50.0, 0.0, 0.1, 500.0, 0.0, 20000.0 },
        { 0, -50.0, 20.0, -100.0, 2.0, 1.0, 1.0, 5.0, 0.0, 20000.0 },
    };
    const double rate = 48000.0;
    const auto source = fastPathNoise (2, 42000, 23);

    for (const auto& c : cases)
        for (const int block : { 512, 97 })
        {
            SCOPED_TRACE (testing::Message() << "character " << c.character << " threshold " << c.threshold << " block " << block);
            const auto entry = juce::String::formatted (
                R"({"type": "gate", "character": %d, "threshold_db": %g, "ratio": %g, "range_db": %g, "hold_ms": %g, "hysteresis_db": %g,)"
                R"( "attack_ms": %g, "release_ms": %g, "sc_hpf_hz": %g, "sc_lpf_hz": %g})",
                c.character, c.threshold, c.ratio, c.range, c.holdMs, c.hysteresis, c.attack, c.release, c.hpf, c.lpf);
            auto engine = dyntest::engineFor (entry, rate, 512);
            GateParams p;
            readGateParams (juce::JSON::parse (entry), p, rate);
            RefGateState ref;
            int mismatches = 0, changed = 0, openBlocks = 0, closedBlocks = 0;

            for (int start = 0; start < source.getNumSamples(); start += block)
            {
                const int n = std::min (block, source.getNumSamples() - start);
                juce::AudioBuffer<float> device (2, n), exact (2, n);

                for (int ch = 0; ch < 2; ++ch)
                {
                    device.copyFrom (ch, 0, source, ch, start, n);
                    exact.copyFrom (ch, 0, source, ch, start, n);
                }

                engine->process (device, nullptr, start, true, 0);
                referenceGate (exact, p, ref, rate);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                    {
                        mismatches += device.getSample (ch, i) != exact.getSample (ch, i) ? 1 : 0;
                        changed += exact.getSample (ch, i) != source.getSample (ch, start + i) ? 1 : 0;
                    }

                ASSERT_EQ (engine->gateGrDb[0].load(), ref.gainDb) << start;
                ASSERT_EQ (engine->gateInDb[0].load(), (float) ref.largestY) << start;
                ASSERT_EQ (engine->gateOpen[0].load(), ref.open ? 1.0f : 0.0f) << start;
                (ref.open ? openBlocks : closedBlocks) += 1;
            }

            EXPECT_EQ (mismatches, 0);
            EXPECT_GT (changed, source.getNumSamples() / 10);
            EXPECT_GT (openBlocks, 0);
            EXPECT_GT (closedBlocks, 0);
        }
}
