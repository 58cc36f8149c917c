/*
 * Checks the multiband compressor, the OTT and the dynamic equaliser by running tones through a
 * chain and comparing the published gain and level readings with values derived by hand. The
 * dyntest helpers build an engine from one device's JSON and render through it, while mbGainTrace
 * and two hand-written loops step in small blocks to follow a gain over time. Where the parsed
 * parameters or cached filters matter, withLive hands the chain's live state to the test. Time
 * constants are tested by ratio: after one release time, 1/e of a gain change should remain.
 */
#include "daw/devices/DeviceChainDesign.h"
#include "daw/devices/DeviceChainDynEq.h"
#include "daw/devices/DeviceChainMultiband.h"
#include "tests/daw/DawDynamicsSupport.h"

#include <gtest/gtest.h>

#include <complex>

using namespace monitorchain;

namespace
{
    // One rate serves both the generated tones and the reference filter designs, so expected
    // coefficients and measured audio refer to the same frequencies.
    constexpr double mbRate = 48000.0;

    /** Renders and answers the gain reading of band `b` after each block of 64 samples. */
    std::vector<float> mbGainTrace (DeviceChain& engine, int blocks, const dyntest::Signal& signal, int band, std::int64_t from = 0)
    {
        std::vector<float> trace;
        juce::AudioBuffer<float> b (2, 64);

        // At 48 kHz a block of 64 samples is 1.33 ms, which sets the time resolution of the trace.
        // `from` lets a second trace on the same engine continue the tone without a jump in phase.
        for (int k = 0; k < blocks; ++k)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 64; ++i)
                    b.setSample (c, i, signal (c, from + k * 64 + i));

            engine.process (b, nullptr, from + k * 64, true, 0);
            trace.push_back (engine.mbGainDb[0][(size_t) band].load());
        }

        return trace;
    }

    double mbSectionDb (const BiquadD& f, double hz, double rate)
    {
        // This is the inverse of z on the unit circle, so each power is a delay of one sample. The
        // leading 1.0 in the denominator assumes coefficients already divided by a0.
        const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / rate);
        const auto h = (f.b0 + f.b1 * z + f.b2 * z * z) / (1.0 + f.a1 * z + f.a2 * z * z);
        return 20.0 * std::log10 (std::abs (h));
    }
}

TEST (DawDynamicsMultiband, ReadersOfTheMultibandAndTheOtt)
{
    // Legacy OTT: depth 0.5 and the older splits read as 88.3 / 2500 Hz.
    OttParams o;
    readOttParams (juce::JSON::parse (R"({"type": "ott", "crossover_lo_hz": 150, "crossover_hi_hz": 2000})"), o, mbRate);
    EXPECT_DOUBLE_EQ (o.depth, 0.5);
    Biquad expected[4];
    designCrossover (expected, 88.3, 2500.0, mbRate);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (o.crossover[i].b0, expected[i].b0);
        EXPECT_FLOAT_EQ (o.crossover[i].a1, expected[i].a1);
    }

    // A legacy band switched off both ways gives back its makeup: low band -13.962 dB, clamped at -12.
    readOttParams (juce::JSON::parse (R"({"type": "ott", "depth": 1, "low": {"up": 0, "down": 0}, "mid": {"up": 0, "down": 0, "gain_db": 6}})"), o, mbRate);
    EXPECT_FLOAT_EQ (o.band[0].bandGain, (float) std::pow (10.0, -12.0 / 20.0));
    // For the mid band the makeup given back is 9.351 dB: 6 - 9.351 = -3.351 dB, or a factor of
    // about 0.68, which is inside the clamp. The high band has no entry in the JSON and stays at
    // 1.
    EXPECT_FLOAT_EQ (o.band[1].bandGain, (float) std::pow (10.0, (6.0 - 9.351) / 20.0));
    EXPECT_FLOAT_EQ (o.band[2].bandGain, 1.0f);

    // The current form keeps its splits and its depth.
    readOttParams (juce::JSON::parse (R"({"type": "ott", "upward_pct": 50, "crossover_lo_hz": 150, "crossover_hi_hz": 2000})"), o, mbRate);
    // The presence of upward_pct makes this the current form. Its depth is not given and reads as
    // 1, where the legacy form above reads as 0.5.
    EXPECT_DOUBLE_EQ (o.depth, 1.0);
    designCrossover (expected, 150.0, 2000.0, mbRate);
    EXPECT_FLOAT_EQ (o.crossover[1].b0, expected[1].b0);

    // A low split at or above the high one moves the high split to 1.5 x the low.
    MbParams m;
    readMbParams (juce::JSON::parse (R"({"type": "mb_comp", "crossover_lo_hz": 3000, "crossover_hi_hz": 2500, "attack_ms": -1, "release_ms": 0})"), m, mbRate);
    designCrossover (expected, 3000.0, 4500.0, mbRate);
    EXPECT_FLOAT_EQ (m.crossover[1].b0, expected[1].b0);
    EXPECT_FLOAT_EQ (m.crossover[3].a2, expected[3].a2);
    // Times are bounded from below: an attack of -1 reads as 0.01 ms and a release of 0 as 1 ms.
    EXPECT_FLOAT_EQ (m.attackMs, 0.01f);
    EXPECT_FLOAT_EQ (m.releaseMs, 1.0f);
}

TEST (DawDynamicsMultiband, FlatBandsSumToTheAllPassedInput)
{
    auto engine = dyntest::engineFor (R"({"type": "mb_comp", "crossover_lo_hz": 150, "crossover_hi_hz": 2000})");

    // The list includes both split frequencies, where two bands overlap and a phase mismatch
    // between them would show as a dip in the sum.
    for (double hz : { 40.0, 150.0, 600.0, 2000.0, 9000.0 })
    {
        SCOPED_TRACE (hz);
        const auto out = dyntest::render (*engine, 24000, 512, [hz] (int, std::int64_t s) { return dyntest::sine (s, hz, 0.5, mbRate); });
        // Level is compared, not samples, because an all-pass changes the phase. The first 12000
        // samples are left out since the engine is reused and still rings from the previous tone.
        EXPECT_NEAR (dyntest::db (dyntest::rms (out, 0, 12000, 24000) / (0.5 / std::sqrt (2.0))), 0.0, 0.01);
    }
}

TEST (DawDynamicsMultiband, UpwardBoostIsBoundedAndDownwardReleases)
{
    const auto quiet = [] (int, std::int64_t s) { return dyntest::sine (s, 60.0, 0.01, mbRate); };

    // Ratio 1 upward: no boost. Ratio 10 upward 60 dB under: capped at 12 dB.
    auto none = dyntest::engineFor (R"({"type": "mb_comp", "low": {"up": true, "threshold_db": 0}})");
    // The JSON gives no ratio for the band, and this exact zero shows that the missing value acts
    // as 1.
    EXPECT_EQ (mbGainTrace (*none, 200, quiet, 0).back(), 0.0f);
    auto capped = dyntest::engineFor (R"({"type": "mb_comp", "low": {"up": true, "threshold_db": 0, "ratio": 10}})");
    const auto boost = mbGainTrace (*capped, 400, quiet, 0);
    EXPECT_FLOAT_EQ (boost.back(), 12.0f);
    // The whole trace is checked, so the boost may not exceed the cap on its way up either.
    EXPECT_LE (*std::max_element (boost.begin(), boost.end()), 12.0f);

    // Downward: loud, then far below the threshold: back toward 0 dB at the release rate.
    auto down = dyntest::engineFor (R"({"type": "mb_comp", "release_ms": 100, "low": {"threshold_db": -30, "ratio": 4}})");
    const int loudBlocks = 375;   // 0.5 s
    // The lambda captures nothing and repeats 375 as a literal, so it must change together with
    // loudBlocks. The 600 blocks after the drop last 0.8 s, eight release times, which leaves
    // about 0.03 % of the reduction.
    const auto trace = mbGainTrace (*down, loudBlocks + 600, [] (int, std::int64_t s)
                                    { return dyntest::sine (s, 60.0, s < 375 * 64 ? 0.5 : 0.00001, mbRate); }, 0);
    const float held = trace[(size_t) loudBlocks - 1];
    EXPECT_LT (held, -10.0f);
    // The block's reading is its smallest gain; 75 blocks = 100 ms after the drop.
    EXPECT_NEAR (trace[(size_t) loudBlocks + 75] / held, std::exp (-1.0), 0.08);
    EXPECT_GT (trace.back(), -0.1f);
}

TEST (DawDynamicsMultiband, FlippingABandStartsItFromZero)
{
    auto engine = dyntest::engineFor (R"({"type": "mb_comp", "uid": 7, "attack_ms": 50, "low": {"up": true, "threshold_db": 0, "ratio": 10}})");
    const auto quiet = [] (int, std::int64_t s) { return dyntest::sine (s, 60.0, 0.01, mbRate); };
    EXPECT_FLOAT_EQ (mbGainTrace (*engine, 400, quiet, 0).back(), 12.0f);

    // The uid stays 7, so the new list refers to the same device, but its low band now works
    // downward with a threshold far below the tone.
    engine->applyDeviceChain (juce::JSON::parse (R"({"entries": [{"type": "mb_comp", "uid": 7, "attack_ms": 50, "low": {"up": false, "threshold_db": -100, "ratio": 10}}]})"), false);
    const auto after = mbGainTrace (*engine, 1, quiet, 0, 400 * 64);
    // One block is 1.33 ms, about 2.6 % of the way with a 50 ms attack. A start from zero
    // therefore gives a small negative reading, while a gain carried over from +12 dB would still
    // be positive.
    EXPECT_LT (after[0], 0.0f);
    EXPECT_GT (after[0], -3.0f);
}

TEST (DawDynamicsOtt, SilenceWindowAndLevels)
{
    // Silence: the upward part is capped, so the band gain is upCap + makeup.
    auto engine = dyntest::engineFor (R"({"type": "ott", "upward_pct": 100, "depth": 1})");
    dyntest::render (*engine, 4800, 480, [] (int, std::int64_t) { return 0.0f; });
    // The parameters are copied out of the live state, so the expected gain below is built from
    // the caps and makeups the engine itself uses.
    OttParams p;
    dyntest::withLive (*engine, [&p] (const ChainState& s) { p = s.ottParams[0]; });

    for (int b = 0; b < 3; ++b)
    {
        EXPECT_NEAR (engine->ottGainDb[0][(size_t) b].load(), p.band[b].upCapDb + p.band[b].makeupDb, 1.0e-3);
        // Silence has no finite level in dB; the reading stops at -120 instead.
        EXPECT_EQ (engine->ottLevelDb[0][(size_t) b].load(), -120.0f);
    }

    // W = 1 bypasses the window: the level is the mean square itself; W = 4 averages it.
    OttBandP band = p.band[0];
    // Zero coefficients remove the smoothing, so a single call already shows the windowed level.
    band.attackCoef = band.releaseCoef = 0.0;
    band.stage2On = 0;

    for (int w : { 1, 4 })
    {
        // Fresh memory for each width, or the value from the first pass would remain in the
        // window. With W = 4 the window holds one 0.01 and three zeros: the mean is 0.0025, which
        // is -26.02 dB.
        OttMem mem;
        band.windowLen = w;
        ottBandGain (band, mem, 0, 0.01);
        EXPECT_NEAR (mem.levelDb[0], w == 1 ? -20.0 : -20.0 - 10.0 * std::log10 (4.0), 1.0e-4);
    }
}

TEST (DawDynamicsDynEq, DisabledAndClampedBands)
{
    // The second channel carries an extra offset of 0.1, so the two channels can be told apart.
    const auto tone = [] (int c, std::int64_t s) { return dyntest::sine (s, 1000.0, 0.5, mbRate) + 0.1f * c; };

    auto off = dyntest::engineFor (R"({"type": "dynamic_eq", "gain_db": 0, "threshold_db": -60})");
    const auto out = dyntest::render (*off, 4800, 480, tone);
    for (int i = 0; i < 4800; i += 7)
        ASSERT_EQ (out.getSample (1, i), tone (1, i));
    // With a gain of 0 dB the device does nothing, although the tone is far above the threshold.
    // Its detector stays at rest too, at -120 dB.
    EXPECT_EQ (off->dynEqGainDb[0].load(), 0.0f);
    EXPECT_EQ (off->dynEqLevelDb[0].load(), -120.0f);

    auto over = dyntest::engineFor (R"({"type": "dynamic_eq", "gain_db": -45, "threshold_db": -60})");
    auto at30 = dyntest::engineFor (R"({"type": "dynamic_eq", "gain_db": -30, "threshold_db": -60})");
    const auto a = dyntest::render (*over, 24000, 480, tone), b = dyntest::render (*at30, 24000, 480, tone);
    // Exact equality shows that -45 dB is bounded to -30 dB before it affects anything, including
    // the movement toward the target.
    for (int i = 0; i < 24000; i += 5)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i));
    EXPECT_NEAR (over->dynEqGainDb[0].load(), -30.0f, 0.05f);
}

TEST (DawDynamicsDynEq, BoostAndCutMoveByEqualStepsAndBellsMatchTheirGain)
{
    const auto tone = [] (int, std::int64_t s) { return dyntest::sine (s, 2000.0, 0.3, mbRate); };
    auto boost = dyntest::engineFor (R"({"type": "dynamic_eq", "freq_hz": 2000, "q": 2, "gain_db": 12, "threshold_db": -30, "attack_ms": 5, "release_ms": 80})");
    auto cut = dyntest::engineFor (R"({"type": "dynamic_eq", "freq_hz": 2000, "q": 2, "gain_db": -12, "threshold_db": -30, "attack_ms": 5, "release_ms": 80})");

    juce::AudioBuffer<float> b (2, 64);
    for (int k = 0; k < 400; ++k)
    {
        // Both engines advance block by block together, so their states can be compared at the
        // same moment. The buffer is filled again for each, because process overwrites it.
        for (auto* engine : { boost.get(), cut.get() })
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 64; ++i)
                    b.setSample (c, i, tone (c, k * 64 + i));

            engine->process (b, nullptr, k * 64, true, 0);
        }

        // The step counts the size of the change without its sign, which is why it matches for
        // boost and cut while the gains are opposite.
        ASSERT_EQ (boost->dynEqState[0].currentStep, cut->dynEqState[0].currentStep) << k;
        ASSERT_FLOAT_EQ (boost->dynEqGainDb[0].load(), -cut->dynEqGainDb[0].load()) << k;
    }

    // The loud tone drives the band to its full 12 dB: the bell at each step p is p x 0.1 dB at its frequency.
    const int p = boost->dynEqState[0].currentStep;
    // Steps are 0.1 dB apart, so the full 12 dB is step 120.
    EXPECT_EQ (p, 120);
    dyntest::withLive (*boost, [] (const ChainState& s)
    {
        int built = 0;
        EXPECT_TRUE (s.dynEqCache[0]->built[120]);

        // Only steps that have been built hold a section, so the others are skipped. At least five
        // must exist, which shows that the band moved through intermediate steps on the way to
        // 120.
        for (int step = 0; step < kDynEqCacheSteps; ++step)
            if (s.dynEqCache[0]->built[step])
            {
                ++built;
                EXPECT_NEAR (mbSectionDb (s.dynEqCache[0]->sections[step], 2000.0, mbRate), step * 0.1, 0.05) << step;
            }

        EXPECT_GE (built, 5);
    });
    dyntest::withLive (*cut, [] (const ChainState& s)
    {
        // The cut's cache at the same step gives -12 dB: the sign is part of the stored section,
        // not of the index.
        EXPECT_NEAR (mbSectionDb (s.dynEqCache[0]->sections[120], 2000.0, mbRate), -12.0, 0.05);
    });
}

TEST (DawDynamicsDynEq, FallsBackBelowTheKneeAndDetectsWithoutProcessing)
{
    const char* json = R"({"type": "dynamic_eq", "freq_hz": 1000, "gain_db": -10, "threshold_db": -30, "release_ms": 100})";
    auto engine = dyntest::engineFor (json);
    std::vector<float> trace;
    juce::AudioBuffer<float> b (2, 48);

    // A block of 48 samples is exactly 1 ms, so k counts milliseconds: one second of tone, then
    // half a second of silence.
    for (int k = 0; k < 1500; ++k)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 48; ++i)
                b.setSample (c, i, dyntest::sine (k * 48 + i, 1000.0, k < 1000 ? 0.5 : 0.0, mbRate));

        engine->process (b, nullptr, k * 48, true, 0);
        trace.push_back (engine->dynEqGainDb[0].load());
    }

    EXPECT_NEAR (trace[999], -10.0f, 0.05f);
    // The detector falls within a few milliseconds; the change then decays with the fall time.
    const float start = trace[1020];
    // Starting 20 ms after the tone stops leaves the detector time to fall. The next 100 blocks
    // are one release time, so about 0.37 of the change should remain.
    EXPECT_NEAR (trace[1020 + 100] / start, std::exp (-1.0), 0.05);

    // Not processing: the detector moves and reads, the audio and the change stay untouched.
    auto idle = dyntest::engineFor (json);
    idle->setProcessed (false);
    const auto tone = [] (int, std::int64_t s) { return dyntest::sine (s, 1000.0, 0.5, mbRate); };
    const auto out = dyntest::render (*idle, 9600, 480, tone);
    for (int i = 0; i < 9600; i += 7)
        ASSERT_EQ (out.getSample (0, i), tone (0, i));
    EXPECT_EQ (idle->dynEqGainDb[0].load(), 0.0f);
    // The tone has an RMS level near -9 dB, so a reading above -20 dB shows that the detector
    // follows the input even though no gain is applied.
    EXPECT_GT (idle->dynEqLevelDb[0].load(), -20.0f);
}
