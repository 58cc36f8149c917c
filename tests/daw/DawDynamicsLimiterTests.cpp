/*
 * Feeds generated signals through a DeviceChain that holds one or two limiters, then compares the
 * output samples, the published meters and the limiter's memory with values worked out
 * independently. Most tests build an engine from JSON with limiterEngine, push a signal through it
 * with limiterRender and read the engine's atomics afterwards; a few call the parameter reader,
 * tpBlock or applyLookaheadLimiter directly. Output is delayed by limLatency samples, so
 * comparisons with the input shift by that amount. State persists between process calls, which is
 * why a test that needs a fresh start builds another engine or another limiter memory.
 */
#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainLimiter.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
    // Preparation comes before the device list, so the rate and block size are known when the
    // chain is applied. A later render must not use blocks larger than `block`; the tests here
    // pass equal or smaller ones.
    std::unique_ptr<DeviceChain> limiterEngine (double rate, const juce::String& json, int block = 512)
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (rate, 2, block, false);
        engine->applyDeviceChain (juce::JSON::parse (json), true);
        engine->setProcessed (true);
        return engine;
    }

    /** Renders `total` samples of a generated stereo signal through the chain in blocks; answers
        the output, channel by channel. */
    juce::AudioBuffer<float> limiterRender (DeviceChain& engine, int total, int block,
                                            const std::function<float (int channel, std::int64_t sample)>& signal)
    {
        // Each call counts its samples from 0 again, so two calls on one engine restart the signal
        // and the stream position while the engine keeps its memory.
        juce::AudioBuffer<float> out (2, total);

        for (int start = 0; start < total; start += block)
        {
            // The final block may be short: 4000 samples in blocks of 256 give 15 full blocks and
            // one of 160, so the chain is also run with a size below the prepared one.
            const int n = std::min (block, total - start);
            juce::AudioBuffer<float> b (2, n);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    b.setSample (c, i, signal (c, start + i));

            // The chain works in place on `b`, and `start` gives it the position of the block's
            // first sample, in step with the index used to generate the signal.
            engine.process (b, nullptr, start, true, 0);

            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, b, c, 0, n);
        }

        return out;
    }

    /** The largest magnitude of the band-limited signal through the samples, found by
        interpolating 8 points between neighbours with a long windowed sinc. */
    double limiterTruePeak (const juce::AudioBuffer<float>& b, int channel, int from)
    {
        const double pi = juce::MathConstants<double>::pi;
        const auto* x = b.getReadPointer (channel);
        double peak = 0.0;

        // The kernel reads x[m - 63] to x[m + 64], so the margin of 64 keeps every read between
        // `from` and the end of the buffer. A buffer with no more than 128 samples after `from`
        // skips the loop and answers 0.
        for (int m = from + 64; m < b.getNumSamples() - 64; ++m)
            for (int f = 0; f < 8; ++f)
            {
                const double frac = f / 8.0;
                double v = 0.0;

                for (int j = -63; j <= 64; ++j)
                {
                    const double d = j - frac;
                    // At d = 0 the quotient would be 0 / 0, so its limit 1 is used. With f = 0 the
                    // other taps fall on zeros of the sinc, so the sum gives back the sample
                    // itself and the result is never noticeably below the sample peak.
                    const double sinc = std::abs (d) < 1e-12 ? 1.0 : std::sin (pi * d) / (pi * d);
                    // The offset d runs from -63.875 to 64, inside the window's zeros at -65 and
                    // 65, so the kernel fades out smoothly instead of being cut off.
                    const double win = 0.5 + 0.5 * std::cos (pi * d / 65.0);
                    v += x[m + j] * sinc * win;
                }

                peak = std::max (peak, std::abs (v));
            }

        return peak;
    }

    float limiterSine (std::int64_t s, double hz, double amp, double rate)
    {
        // The phase is worked out in double and only the result is narrowed, which keeps late
        // samples of a long render accurate.
        return (float) (amp * std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) s / rate));
    }
}

TEST (DawDynamicsLimiter, ReaderTakesStyleDefaultsAndBoundsTheCeiling)
{
    struct Row { const char* json; float ceiling, makeup, gain, release, lookahead, link; int style; };
    // Values follow the field order of Row. An explicit release_ms replaces the style's default,
    // and style 7 lands on style 2. Makeup is bounded to -24..24 dB, while gain is bounded to
    // 0..24 dB: a gain_db of -4 therefore reads as 0, and 30 reads as 24.
    const Row rows[] = {
        { R"({"type": "limiter"})",                                   -1.0f, 0.0f, 0.0f, 500.0f, 1.5f, 1.0f, 0 },
        { R"({"type": "limiter", "style": 1})",                       -1.0f, 0.0f, 0.0f, 250.0f, 2.0f, 1.0f, 1 },
        { R"({"type": "limiter", "style": 2})",                       -1.0f, 0.0f, 0.0f, 100.0f, 1.0f, 1.0f, 2 },
        { R"({"type": "limiter", "style": 7})",                       -1.0f, 0.0f, 0.0f, 100.0f, 1.0f, 1.0f, 2 },
        { R"({"type": "limiter", "style": 2, "release_ms": 40})",     -1.0f, 0.0f, 0.0f,  40.0f, 1.0f, 1.0f, 2 },
        // A stored ceiling above full scale reads as 0 dBTP, as a live write keeps it.
        { R"({"type": "limiter", "ceiling_dbtp": 3})",                 0.0f, 0.0f, 0.0f, 500.0f, 1.5f, 1.0f, 0 },
        { R"({"type": "limiter", "ceiling_dbtp": -3.5})",             -3.5f, 0.0f, 0.0f, 500.0f, 1.5f, 1.0f, 0 },
        { R"({"type": "limiter", "makeup_db": 30, "gain_db": -4, "channel_link": 0.25})",
                                                                      -1.0f, 24.0f, 0.0f, 500.0f, 1.5f, 0.25f, 0 },
        { R"({"type": "limiter", "makeup_db": -30, "gain_db": 30})",  -1.0f, -24.0f, 24.0f, 500.0f, 1.5f, 1.0f, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.json);
        monitorchain::LimParams p;
        monitorchain::readLimiterParams (juce::JSON::parse (row.json), p);
        EXPECT_TRUE (p.enabled);
        EXPECT_FLOAT_EQ (p.ceilingDb, row.ceiling);
        EXPECT_FLOAT_EQ (p.makeupDb, row.makeup);
        EXPECT_FLOAT_EQ (p.gainDb, row.gain);
        EXPECT_FLOAT_EQ (p.releaseMs, row.release);
        EXPECT_FLOAT_EQ (p.lookaheadMs, row.lookahead);
        EXPECT_FLOAT_EQ (p.channelLink, row.link);
        EXPECT_EQ (p.style, row.style);
    }

    // The chain's parse fills the record through the same reader.
    auto engine = limiterEngine (48000.0, R"({"entries": [{"type": "limiter", "style": 2, "ceiling_dbtp": 2}]})");
    // ASSERT leaves the test at once when the lock is not obtained, so the unlock below never runs
    // without it. The checks in between use EXPECT, which carries on after a failure, so the lock
    // is released in that case too.
    ASSERT_TRUE (engine->tryEnterStateLockForBlock());
    EXPECT_EQ (engine->live().limParams[0].style, 2);
    EXPECT_FLOAT_EQ (engine->live().limParams[0].releaseMs, 100.0f);
    EXPECT_FLOAT_EQ (engine->live().limParams[0].ceilingDb, 0.0f);
    engine->exitStateLock();
}

TEST (DawDynamicsLimiter, TruePeakEstimateFindsPeaksBetweenSamples)
{
    const auto& rows = limiterlaw::tpPhaseRows();

    // A row that sums to 1 passes a constant unchanged, so the estimate at each of the three
    // phases has no level error at DC. The last tap must be exactly zero, not merely small.
    for (int r = 0; r < 3; ++r)
    {
        double sum = 0.0;
        for (int j = 0; j < limiterlaw::kTpTaps; ++j)
            sum += rows[r][j];
        EXPECT_NEAR (sum, 1.0, 2.0e-5);
        EXPECT_EQ (rows[r][limiterlaw::kTpTaps - 1], 0.0f);
    }

    // n < 1 changes nothing.
    float history[33], prev = 0.25f, out[4] { 7.0f, 7.0f, 7.0f, 7.0f };
    // The history, `prev` and the output get recognisable values, so any write made by a call with
    // a count of 0 would show.
    std::fill (std::begin (history), std::end (history), 0.5f);
    const float none[1] { 1.0f };
    tpBlock (history, prev, none, 0, out);
    EXPECT_EQ (prev, 0.25f);
    EXPECT_EQ (history[32], 0.5f);
    EXPECT_EQ (out[0], 7.0f);

    // DC of 1.0 reads 1.0 once the filters have settled (pieces of 256 joined seamlessly).
    std::fill (std::begin (history), std::end (history), 0.0f);
    // Both the history and `prev` carry over from one tpBlock call to the next, so both must be
    // cleared or the earlier check would leak into this one.
    prev = 0.0f;
    std::vector<float> dc (600, 1.0f), tp (600, 0.0f);
    tpBlock (history, prev, dc.data(), (int) dc.size(), tp.data());
    // The first 40 outputs are skipped because the filters still see zeros from before the step.
    // The 600 samples span two joins, at 256 and 512, so a break in the history there would appear
    // as a deviation from 1.
    for (int k = 40; k < 600; ++k)
        ASSERT_NEAR (tp[(size_t) k], 1.0f, 1.0e-5f) << k;

    // A quarter-rate sine sampled at 45 degrees: every sample is 0.707, the true peak is 1.
    std::fill (std::begin (history), std::end (history), 0.0f);
    prev = 0.0f;
    std::vector<float> sine (512), est (512);
    for (int k = 0; k < 512; ++k)
        sine[(size_t) k] = (float) std::sin (juce::MathConstants<double>::pi * (0.5 * k + 0.25));
    tpBlock (history, prev, sine.data(), 512, est.data());
    // The sudden start of the sine can overshoot, so the search begins at sample 100. An estimate
    // that looked at samples alone would find 0.707, far outside the 2 % allowed around 1.
    const float found = *std::max_element (est.begin() + 100, est.end());
    EXPECT_GT (found, 0.98f);
    EXPECT_LT (found, 1.02f);
}

TEST (DawDynamicsLimiter, HotSignalsStayUnderTheCeilingAndReportTheirReduction)
{
    const double rate = 48000.0;
    const float ceiling = (float) std::pow (10.0, -1.0 / 20.0);

    // A full-scale square wave: no output sample above the ceiling.
    {
        auto engine = limiterEngine (rate, R"({"entries": [{"type": "limiter", "ceiling_dbtp": -1}]})");
        // The polarity flips every 60 samples, which makes a 400 Hz square wave at 48 kHz.
        const auto out = limiterRender (*engine, 48000, 512, [] (int, std::int64_t s) { return (s / 60) % 2 == 0 ? 1.0f : -1.0f; });
        // No tolerance is given here: the sample peak must not pass the ceiling by even one float
        // step, from the first sample on and including the onset.
        EXPECT_LE (out.getMagnitude (0, 0, out.getNumSamples()), ceiling);
        EXPECT_LE (out.getMagnitude (1, 0, out.getNumSamples()), ceiling);
        // Its edges overshoot between the samples: the limiter holds that true peak, not the
        // sample peak, under the ceiling, and reduces no further than it needs.
        const double tpDb = 20.0 * std::log10 (limiterTruePeak (out, 0, 36000));
        // The measurement starts at sample 36000, a quarter second before the end, when the gain
        // has settled. The lower bound catches a limiter that holds the ceiling merely by turning
        // the signal down too far.
        EXPECT_LE (tpDb, -1.0 + 0.1);
        EXPECT_GE (tpDb, -1.0 - 1.5);
    }

    // A hot sine, 6 dB over full scale with 12 dB of drive: the true peak of the output stays at
    // the ceiling and the read-out gives the reduction the level needs.
    struct Case { double hz, amp, driveDb, ceilingDb; const char* json; };
    // The three rows cover styles 0, 2 and 1. The last one takes its drive from makeup_db instead
    // of gain_db, so makeup must also count as level ahead of the limiting.
    const Case cases[] = {
        { 997.0,  1.0, 6.0,  -1.0, R"({"entries": [{"type": "limiter", "ceiling_dbtp": -1, "gain_db": 6}]})" },
        { 9973.0, 0.5, 12.0, -3.0, R"({"entries": [{"type": "limiter", "ceiling_dbtp": -3, "gain_db": 12, "style": 2}]})" },
        { 4001.0, 0.9, 3.0,  -0.5, R"({"entries": [{"type": "limiter", "ceiling_dbtp": -0.5, "makeup_db": 3, "style": 1}]})" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        auto engine = limiterEngine (rate, c.json);
        const auto out = limiterRender (*engine, 96000, 512, [&] (int, std::int64_t s) { return limiterSine (s, c.hz, c.amp, rate); });
        // Level in dB after the drive. For the second row it is -6.02 + 12 = 5.98 dB, and with a
        // ceiling of -3 dB the expected reduction is -3 - 5.98 = -8.98 dB.
        const double inputDb = 20.0 * std::log10 (c.amp) + c.driveDb;

        for (int ch = 0; ch < 2; ++ch)
        {
            const double tpDb = 20.0 * std::log10 (limiterTruePeak (out, ch, 84000));
            EXPECT_LE (tpDb, c.ceilingDb + 0.1);
            EXPECT_GE (tpDb, c.ceilingDb - 0.3);
        }

        EXPECT_NEAR (engine->limGrDb[0].load(), c.ceilingDb - inputDb, 0.15);
        // Reduction is stored as negative dB, so a held maximum reduction is the smaller number
        // and can never lie above the current reading.
        EXPECT_LE (engine->limGrHoldDb[0].load(), engine->limGrDb[0].load());
        // The input meter reads after the drive: its expected value contains the gain or makeup,
        // not just the amplitude of the generated sine.
        EXPECT_NEAR (engine->limInTpDb[0].load(), inputDb, 0.15);
        EXPECT_NEAR (engine->limOutPeakDb[0].load(), c.ceilingDb, 0.3);
    }
}

TEST (DawDynamicsLimiter, AudioLeavesTheRingLengthLaterAtUnityBelowTheCeiling)
{
    struct Case { double rate; int ring; };

    // Both lengths are about 3 ms: 48000 x 0.003 = 144 exactly, and 44100 x 0.003 = 132.3, held as
    // 132 whole samples.
    for (const auto c : { Case { 48000.0, 144 }, Case { 44100.0, 132 } })
    {
        auto engine = limiterEngine (c.rate, R"({"entries": [{"type": "limiter"}]})");
        EXPECT_EQ (engine->limLatency, c.ring);
        EXPECT_EQ (engine->latencyOf (engine->live(), -1), c.ring);

        // A peak of 0.3 is about -10.5 dB, well under the default ceiling of -1 dB, so no
        // reduction is due. The phase offset per channel makes swapped channels visible.
        const auto signal = [] (int ch, std::int64_t s) { return (float) (0.3 * std::sin (0.01 * (double) s + ch)); };
        const auto out = limiterRender (*engine, 4000, 256, signal);

        // Exact equality needs a gain of precisely 1.0 and a delay line that starts out as zeros;
        // a gain of 0.9999999 would already fail.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4000; ++i)
                ASSERT_EQ (out.getSample (ch, i), i < c.ring ? 0.0f : signal (ch, i - c.ring)) << ch << " " << i;

        EXPECT_EQ (engine->limGrDb[0].load(), 0.0f);
    }
}

TEST (DawDynamicsLimiter, DisabledMonoAndExtraChannels)
{
    // No device list is applied: prepare alone sets limLatency and allows makeLimMem, so the
    // limiter can be run directly with memory owned by the test.
    auto engine = std::make_unique<DeviceChain>();
    engine->prepare (48000.0, 2, 512, false);
    const int R = engine->limLatency;

    // Disabled: exactly R samples of delay with unity gain, on a hot signal; the input meter moves.
    {
        auto mem = engine->makeLimMem();
        monitorchain::LimParams p;
        juce::AudioBuffer<float> b (3, 512);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 512; ++i)
                b.setSample (c, i, 2.0f * std::sin (0.05f * (float) i + (float) c));
        // The limiter overwrites `b`, so the input is copied first for the comparison.
        const juce::AudioBuffer<float> in (b);
        // The argument 3 before the memory picks the meter slot that is read below; the mono case
        // uses 4 so that the two do not share readings.
        monitorchain::applyLookaheadLimiter (*engine, b, false, p, 3, *mem);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (b.getSample (c, i), i < R ? 0.0f : in.getSample (c, i - R));

        // Channels beyond the second pass through undelayed.
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (b.getSample (2, i), in.getSample (2, i));

        // While disabled, both gain envelopes rest at exactly 1 although the signal is far over
        // the ceiling. The input meter still runs: an amplitude of 2 is 6.02 dB, hence the bound
        // of 5.5.
        EXPECT_EQ (mem->fastGain[0], 1.0f);
        EXPECT_EQ (mem->slowGain[1], 1.0f);
        EXPECT_EQ (engine->limGrDb[3].load(), 0.0f);
        EXPECT_GT (engine->limInTpDb[3].load(), 5.5f);
    }

    // A mono buffer leaves the second channel's state untouched.
    {
        auto mem = engine->makeLimMem();
        monitorchain::LimParams p;
        p.enabled = true;
        juce::AudioBuffer<float> b (1, 512);
        for (int i = 0; i < 512; ++i)
            b.setSample (0, i, 3.0f * std::sin (0.05f * (float) i));
        monitorchain::applyLookaheadLimiter (*engine, b, true, p, 4, *mem);

        // The first channel must really have been limited, otherwise the untouched second channel
        // would prove nothing.
        EXPECT_LT (mem->fastGain[0], 1.0f);
        EXPECT_EQ (mem->fastGain[1], 1.0f);
        EXPECT_EQ (mem->slowGain[1], 1.0f);
        EXPECT_EQ (mem->tpPrev[1], 0.0f);
        EXPECT_EQ (mem->delay.getMagnitude (1, 0, R), 0.0f);
        // The gain ring rests at 1, not at 0, because it holds factors. An unused channel must
        // keep that value over all R entries, while its audio delay stays at zero.
        EXPECT_EQ (juce::FloatVectorOperations::findMinimum (mem->gainRing.getReadPointer (1), R), 1.0f);
        EXPECT_LE (b.getMagnitude (0, 0, 512), (float) std::pow (10.0, -1.0 / 20.0));
    }
}

TEST (DawDynamicsLimiter, LookaheadAndReleaseLimits)
{
    const double rate = 48000.0;
    // A quiet passage, then a hot burst, then quiet again: the gain's shape shows the lookahead
    // and the release.
    const auto burst = [] (int ch, std::int64_t s)
    {
        // The burst lasts 400 samples, or 8.3 ms, at 6 dB over full scale. The 0.4 around it is
        // under the ceiling, so gain changes there come only from the lookahead before the burst
        // and the release after it.
        const float amp = s >= 3000 && s < 3400 ? 2.0f : 0.4f;
        return amp * (float) std::sin (0.07 * (double) s + ch);
    };
    const auto render = [&] (const juce::String& params)
    {
        // `params` begins with a comma, because it is spliced in right behind the type; an empty
        // string leaves the defaults.
        auto engine = limiterEngine (rate, R"({"entries": [{"type": "limiter")" + params + "}]}");
        return limiterRender (*engine, 12000, 512, burst);
    };
    const auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (c, i) != b.getSample (c, i))
                    return false;
        return true;
    };

    struct Row { const char* a; const char* b; bool equal; };
    // Equal rows show where a setting is bounded. At 48 kHz, 0.01 ms is 0.48 samples and becomes
    // one sample, as 0 does; 2.5833 ms is 124 samples, the longest lookahead allowed, while 2.5 ms
    // is 120 and must differ. A release of 0 reads as 1 ms. The unequal rows prove that each
    // parameter affects the output at all.
    const Row rows[] = {
        { R"(, "lookahead_ms": 0)",  R"(, "lookahead_ms": 0.01)",   true },   // both one sample
        { R"(, "lookahead_ms": 0)",  R"(, "lookahead_ms": 1)",      false },
        { R"(, "lookahead_ms": 10)", R"(, "lookahead_ms": 2.5833)", true },   // cut to R - 20 = 124 samples
        { R"(, "lookahead_ms": 10)", R"(, "lookahead_ms": 2.5)",    false },
        { R"(, "release_ms": 0)",    R"(, "release_ms": 1)",        true },
        { R"(, "release_ms": 0)",    R"(, "release_ms": 50)",       false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.a) + " vs " + row.b);
        EXPECT_EQ (same (render (row.a), render (row.b)), row.equal);
    }

    // A longer lookahead starts reducing earlier before the burst leaves the delay line.
    const auto firstReduced = [&] (const juce::AudioBuffer<float>& out)
    {
        // The output is compared with the input of 144 samples earlier, and the answer is given in
        // input time, so 3000 is the burst's first sample. Up to there the unlimited signal passes
        // at unity.
        for (int i = 144; i < 3000 + 144; ++i)
            if (std::abs (out.getSample (0, i) - burst (0, i - 144)) > 1.0e-4f)
                return i - 144;
        // The answer -1, for no deviation before the burst, fails the lower bounds below.
        return -1;
    };
    const int early = firstReduced (render (R"(, "lookahead_ms": 2.5)"));
    const int late = firstReduced (render (R"(, "lookahead_ms": 0.5)"));
    EXPECT_LT (early, late);
    // The reduction may begin at most the lookahead ahead of the burst, with 12 samples of slack:
    // 2.5 ms is 120 samples, so 2868 at the earliest, and 0.5 ms is 24 samples, so 2964.
    EXPECT_GE (early, 3000 - 120 - 12);
    EXPECT_GE (late, 3000 - 24 - 12);
    EXPECT_LE (late, 3000 + 12);
}

TEST (DawDynamicsLimiter, BelowEightKilohertzTheRequiredGainIsAppliedDirectly)
{
    const double rate = 6000.0;
    auto engine = limiterEngine (rate, R"({"entries": [{"type": "limiter", "ceiling_dbtp": -6}]})", 256);
    const int R = engine->limLatency;
    // The same 3 ms at 6 kHz: 6000 x 0.003 = 18 samples. ASSERT stops here because the checks
    // below rely on this length.
    ASSERT_EQ (R, 18);
    const auto out = limiterRender (*engine, 2048, 256, [] (int, std::int64_t) { return 1.5f; });
    const float c = (float) std::pow (10.0, -6.0 / 20.0);

    for (int i = 0; i < R; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f);

    for (int i = 200; i < 2048; ++i)
        ASSERT_NEAR (out.getSample (0, i), c, 1.0e-4f);   // 1.5 × c / 1.5, clamped at c

    // This covers the onset as well, which the loop from sample 200 leaves out, and allows no
    // tolerance.
    EXPECT_LE (out.getMagnitude (0, 0, 2048), c);
}

TEST (DawDynamicsLimiter, LoudnessAgreesWithTheKWeightedEnergyOfItsLastThirtyBlocks)
{
    const double rate = 48000.0;
    auto engine = limiterEngine (rate, R"({"entries": [{"type": "limiter"}]})", 480);
    // At -10 dB the tone stays under the ceiling, so the limiter only delays it and the loudness
    // can be checked apart from any gain change.
    const double amp = std::pow (10.0, -10.0 / 20.0);
    const auto sine = [&] (int, std::int64_t s) { return limiterSine (s, 1000.0, amp, rate); };

    // Nothing until the first loudness block of 4800 samples completes.
    limiterRender (*engine, 4320, 480, sine);
    // 4320 samples are nine calls of 480, one short of the 4800 that complete a block, so the
    // meter still shows its resting value of -70.
    EXPECT_EQ (engine->limLoudnessLufs[0].load(), -70.0f);

    // A new engine drops the partly filled block, so the 144000 samples that follow make exactly
    // 30 whole blocks, the same span the reference sums.
    engine = limiterEngine (rate, R"({"entries": [{"type": "limiter"}]})", 480);
    const auto out = limiterRender (*engine, 30 * 4800, 480, sine);
    EXPECT_GT (engine->limLoudnessLufs[0].load(), -70.0f);

    // BS.1770 at 48 kHz with its published coefficients, in double precision.
    const double shelf[5] = { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
    const double highpass[5] = { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
    double energy = 0.0;

    for (int c = 0; c < 2; ++c)
    {
        double z[2][2] {};

        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            double v = out.getSample (c, i);

            for (int sec = 0; sec < 2; ++sec)
            {
                const double* f = sec == 0 ? shelf : highpass;
                // Both sections run in transposed form with two state values. The output is
                // computed first, and z[sec][0] takes the old z[sec][1] before that is replaced;
                // swapping these two updates would change the filter.
                const double y = f[0] * v + z[sec][0];
                z[sec][0] = f[1] * v - f[3] * y + z[sec][1];
                z[sec][1] = f[2] * v - f[4] * y;
                v = y;
            }

            energy += v * v;
        }
    }

    // The energies of both channels are added but divided by the length of one channel, as the
    // standard sums channels instead of averaging them. Two equal channels therefore read 3 dB
    // above a single one.
    const double reference = -0.691 + 10.0 * std::log10 (energy / out.getNumSamples());
    EXPECT_NEAR (engine->limLoudnessLufs[0].load(), reference, 0.1);
}

TEST (DawDynamicsLimiter, ProcessingDoesNotAllocate)
{
    // Two limiters in series, with different styles, so both are covered by the count.
    auto engine = limiterEngine (48000.0, R"({"entries": [{"type": "limiter", "gain_db": 12}, {"type": "limiter", "style": 1}]})");
    const auto hot = [] (int ch, std::int64_t s) { return (float) std::sin (0.03 * (double) s + ch); };
    limiterRender (*engine, 2048, 512, hot);

    // The input blocks are built in advance because creating an AudioBuffer allocates, and that
    // must stay outside the counted scope.
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int k = 0; k < 30; ++k)
    {
        juce::AudioBuffer<float> b (2, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                b.setSample (c, i, hot (c, 2048 + k * 512 + i));
        blocks.push_back (b);
    }

    {
        qtest::ScopedAllocationCount count;

        // Positions continue at 2048, where the warm-up render of four blocks ended, so the
        // counted calls are a steady continuation of the stream.
        for (int k = 0; k < 30; ++k)
            engine->process (blocks[(size_t) k], nullptr, 2048 + k * 512, true, 0);

        EXPECT_EQ (count.get(), 0);
    }

    // A peak of 0 dB plus 12 dB of drive against a ceiling of -1 dB needs about -13 dB, so this
    // shows that the limiter was really reducing while allocations were counted.
    EXPECT_LT (engine->limGrDb[0].load(), -10.0f);
}
