/*
 * Drives the gate, de-esser and transient stages through their JSON settings and compares the
 * results with figures worked out by hand. Some cases call a reader directly and check its fields;
 * the others build an engine from a JSON string, push a synthetic signal through it in blocks,
 * then compare output samples, tone levels or meter values. Input signals are pure functions of
 * channel and absolute sample index, so the same lambda that feeds the engine also supplies the
 * expected sample. Meters are atomics read after a render or between blocks, so they show the
 * state at that point and not a history.
 */
#include "daw/devices/DeviceChainGate.h"
#include "daw/devices/DeviceChainDeess.h"
#include "daw/devices/DeviceChainTransient.h"
#include "tests/daw/DawDynamicsSupport.h"

#include <gtest/gtest.h>

using namespace monitorchain;

namespace
{
    /** The amplitude of a frequency in a channel over [from, to), by correlation. */
    double gateToneLevel (const juce::AudioBuffer<float>& b, int channel, double hz, double rate, int from, int to)
    {
        double re = 0.0, im = 0.0;

        for (int i = from; i < to; ++i)
        {
            // Phase is taken from the absolute index, and using both cosine and sine makes the
            // result independent of the tone's phase, so the de-esser's delay does not change the
            // level.
            const double ph = 2.0 * juce::MathConstants<double>::pi * hz * i / rate;
            re += b.getSample (channel, i) * std::cos (ph);
            im += b.getSample (channel, i) * std::sin (ph);
        }

        // A sine of amplitude A sums to a magnitude of A x N / 2, hence the factor 2 / N. This is
        // exact when the window holds whole cycles: 300 Hz over 24000 samples at 48 kHz is 150
        // cycles. The window must not be empty.
        return 2.0 * std::sqrt (re * re + im * im) / (to - from);
    }
}

TEST (DawDynamicsGate, ReadersTakeDefaultsAndRanges)
{
    GateParams g;
    readGateParams (juce::JSON::parse (R"({"type": "gate", "sc_hpf_hz": 120, "character": 7})"), g, 48000.0);
    EXPECT_FLOAT_EQ (g.thresholdDb, -40.0f);
    EXPECT_FLOAT_EQ (g.ratio, 4.0f);
    EXPECT_FLOAT_EQ (g.rangeDb, -80.0f);
    EXPECT_TRUE (g.scHpfOn);
    EXPECT_FALSE (g.scLpfOn);
    // An out-of-range character is pulled to the highest index, 7 becoming 3, not reset to a
    // default.
    EXPECT_EQ (g.character, 3);
    EXPECT_EQ (g.sectionCount, 1);

    DeessParams d;
    readDeessParams (juce::JSON::parse (R"({"type": "deess", "range_db": -30, "mode": 2, "freq_hz": 90000})"), d, 48000.0);
    // The range is given as a negative dB figure and kept as a positive depth limited to 0..24, so
    // -30 gives 24 and the +3 below gives 0.
    EXPECT_FLOAT_EQ (d.range, 24.0f);
    EXPECT_EQ (d.mode, 1);
    // The frequency limit follows the sample rate: 0.45 x 48000 = 21600.
    EXPECT_FLOAT_EQ (d.freqHz, 21600.0f);
    readDeessParams (juce::JSON::parse (R"({"type": "deess", "range_db": 3})"), d, 48000.0);
    EXPECT_FLOAT_EQ (d.range, 0.0f);
    // The struct still holds 0 from the previous read, so getting 6 shows that a missing key
    // restores the default and does not keep the old value.
    readDeessParams (juce::JSON::parse (R"({"type": "deess"})"), d, 48000.0);
    EXPECT_FLOAT_EQ (d.range, 6.0f);

    TransParams t;
    readTransParams (juce::JSON::parse (R"({"type": "transient", "attack_db": 9, "sustain_db": -9, "speed": 0.1, "output_db": 20})"), t);
    EXPECT_FLOAT_EQ (t.attackDb, 6.0f);
    EXPECT_FLOAT_EQ (t.sustainDb, -6.0f);
    EXPECT_FLOAT_EQ (t.speed, 0.25f);
    EXPECT_FLOAT_EQ (t.outputDb, 12.0f);
}

TEST (DawDynamicsGate, DisabledLawLeavesAudioAndMetersAlone)
{
    for (const char* json : { R"({"type": "gate", "ratio": 1, "threshold_db": 0})", R"({"type": "gate", "range_db": 0, "threshold_db": 0})" })
    {
        SCOPED_TRACE (json);
        auto engine = dyntest::engineFor (json);
        // An amplitude of 0.01 is -40 dB, far below the 0 dB threshold, so a gate with a working
        // law would turn this tone down. The comparison below is exact, so even a rounding
        // difference fails.
        const auto tone = [] (int, std::int64_t s) { return dyntest::sine (s, 100.0, 0.01, 48000.0); };
        const auto out = dyntest::render (*engine, 4800, 480, tone);

        for (int i = 0; i < 4800; i += 7)
            ASSERT_EQ (out.getSample (0, i), tone (0, i));

        EXPECT_EQ (engine->gateRan[0].load(), 0.0f);
    }
}

TEST (DawDynamicsGate, SilenceSettlesAtTheFloorAndOpeningFollowsItsCoefficient)
{
    constexpr double rate = 48000.0;
    auto engine = dyntest::engineFor (R"({"type": "gate", "threshold_db": -40, "range_db": -60, "attack_ms": 1})");
    // The onset is a multiple of the 500-sample block, so the step falls on the first sample of a
    // block.
    const int onset = 24000;
    const auto out = dyntest::render (*engine, 48000, 500, [] (int, std::int64_t s) { return s >= onset ? 0.5f : 0.0f; });

    // Before the onset the gate sat at its floor (the reading of the block before the onset).
    auto quiet = dyntest::engineFor (R"({"type": "gate", "threshold_db": -40, "range_db": -60, "attack_ms": 1})");
    // A second engine is needed because the first one's meters can only be read once its render
    // has ended, when the gate is already open.
    dyntest::render (*quiet, 12000, 500, [] (int, std::int64_t) { return 0.0f; });
    EXPECT_FLOAT_EQ (quiet->gateGrDb[0].load(), -60.0f);
    EXPECT_EQ (quiet->gateOpen[0].load(), 0.0f);

    // "classic": opening target 4.599 dB, opening coefficient e(0.3849 x attack).
    const double h = std::exp (-1000.0 / (rate * 0.3849));
    double U = -60.0;

    for (int k = 0; k < 400; ++k)
    {
        // The step comes before the comparison, so the onset sample itself has already moved, from
        // -60 to about -56.6 dB.
        U = 4.599 + (U - 4.599) * h;
        // The target lies above 0 dB so that the curve reaches unity in finite time; the limit
        // keeps the overshoot out of the gain.
        const double expected = 0.5 * std::pow (10.0, juce::jlimit (-60.0, 0.0, U) / 20.0);
        ASSERT_NEAR (out.getSample (0, onset + k), expected, 1.0e-4 * 0.5 + 1.0e-6) << k;
        ASSERT_LE (std::abs (out.getSample (1, onset + k)), 0.5f);
    }

    EXPECT_EQ (engine->gateOpen[0].load(), 1.0f);
    EXPECT_FLOAT_EQ (engine->gateGrDb[0].load(), 0.0f);
}

TEST (DawDynamicsGate, CharacterHysteresisHoldsTheGateOpen)
{
    // Open at -30 dB, then -45 dB (below the threshold, above -40 - 7.266), then -50 dB.
    auto engine = dyntest::engineFor (R"({"type": "gate", "threshold_db": -40, "hysteresis_db": 0})");
    const auto level = [] (std::int64_t s) { return s < 9600 ? 0.0316228f : s < 19200 ? 0.0056234f : 0.0031623f; };
    juce::AudioBuffer<float> b (2, 480);
    // Both flags start at the value that fails, so a reading that is never taken cannot pass.
    bool openAt45 = false, openAt50 = true;

    for (int start = 0; start < 28800; start += 480)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                b.setSample (c, i, level (start + i));

        engine->process (b, nullptr, start, true, 0);

        // Read after the last block of the level, when the gate has had 9600 samples (200 ms) to
        // respond.
        if (start + 480 == 19200)
            openAt45 = engine->gateOpen[0].load() > 0.5f;

        if (start + 480 == 28800)
            openAt50 = engine->gateOpen[0].load() > 0.5f;
    }

    EXPECT_TRUE (openAt45);
    EXPECT_FALSE (openAt50);
}

TEST (DawDynamicsDeess, OutputIsTheInputDelayedByTwelveMilliseconds)
{
    for (double rate : { 48000.0, 44100.0 })
    {
        // 576 samples at 48 kHz; at 44.1 kHz 529.2 rounds to 529.
        const int D = (int) std::lround (0.012 * rate);
        // A quiet signal that never reduces, and a loud sibilant one with range 0 that cannot.
        for (const char* json : { R"({"type": "deess", "threshold_db": 0})", R"({"type": "deess", "threshold_db": -60, "range_db": 0})" })
        {
            SCOPED_TRACE (juce::String (json) + " at " + juce::String (rate));
            auto engine = dyntest::engineFor (json, rate);
            // Each channel has its own frequency, so swapped channels would show, and the level
            // drops by 40 dB every 1500 samples.
            const auto in = [rate] (int c, std::int64_t s) { return dyntest::sine (s, 7000.0 + 500.0 * c, 0.5, rate) * (s % 3000 < 1500 ? 1.0f : 0.01f); };
            // Blocks of 333 divide neither 576 nor 529, so the delay has to carry across block
            // edges.
            const auto out = dyntest::render (*engine, 12000, 333, in);

            EXPECT_EQ (D, engine->deessDelay);

            for (int i = 0; i < 12000; ++i)
                ASSERT_EQ (out.getSample (1, i), i < D ? 0.0f : in (1, i - D)) << i;

            EXPECT_EQ (engine->deessGrDb[0].load(), 0.0f);
        }
    }
}

TEST (DawDynamicsDeess, SplitLowersOnlyTheSibilantBandAndWideScalesTheWhole)
{
    constexpr double rate = 48000.0;
    const auto voice = [] (int, std::int64_t s) { return dyntest::sine (s, 300.0, 0.4, rate) + dyntest::sine (s, 8000.0, 0.4, rate); };
    // The first half second is left out so that the reduction has settled before it is measured.
    const int from = 24000, to = 48000;

    auto split = dyntest::engineFor (R"({"type": "deess", "freq_hz": 5000, "threshold_db": -40, "range_db": -12})");
    const auto out = dyntest::render (*split, to, 512, voice);
    const double low = gateToneLevel (out, 0, 300.0, rate, from, to), high = gateToneLevel (out, 0, 8000.0, rate, from, to);
    EXPECT_NEAR (dyntest::db (low / 0.4), 0.0, 0.5);
    EXPECT_LT (dyntest::db (high / 0.4), -3.0);
    EXPECT_LT (split->deessGrDb[0].load(), -3.0f);

    auto wide = dyntest::engineFor (R"({"type": "deess", "freq_hz": 5000, "threshold_db": -40, "range_db": -12, "wide": true})");
    const auto whole = dyntest::render (*wide, to, 512, voice);
    const double lowW = gateToneLevel (whole, 0, 300.0, rate, from, to), highW = gateToneLevel (whole, 0, 8000.0, rate, from, to);
    EXPECT_LT (dyntest::db (lowW / 0.4), -3.0);
    // One gain for the whole signal must lower both tones equally, whatever its depth.
    EXPECT_NEAR (dyntest::db (lowW / 0.4), dyntest::db (highW / 0.4), 0.2);

    // A mono buffer is its own detector input.
    auto mono = dyntest::engineFor (R"({"type": "deess", "freq_hz": 5000, "threshold_db": -40, "range_db": -12})", rate, 512, 1);
    dyntest::render (*mono, to, 512, voice, 1);
    EXPECT_LT (mono->deessGrDb[0].load(), -3.0f);
}

TEST (DawDynamicsDeess, ListeningIsLiveOnlyAndAnExportHoldsTheProcessedSignal)
{
    constexpr double rate = 48000.0;
    const auto voice = [] (int, std::int64_t s) { return dyntest::sine (s, 300.0, 0.4, rate) + dyntest::sine (s, 8000.0, 0.4, rate); };
    const char* listen = R"({"type": "deess", "freq_hz": 5000, "threshold_db": -40, "range_db": -12, "listen": true})";
    const char* plain = R"({"type": "deess", "freq_hz": 5000, "threshold_db": -40, "range_db": -12})";

    auto exported = dyntest::engineFor (listen);
    // Set before the first block, so the whole render counts as an export; the reference gets the
    // same flag, leaving the listen switch as the sole difference.
    exported->rendering = true;
    auto reference = dyntest::engineFor (plain);
    reference->rendering = true;
    const auto a = dyntest::render (*exported, 24000, 512, voice);
    const auto b = dyntest::render (*reference, 24000, 512, voice);

    for (int i = 0; i < 24000; i += 11)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i));

    // Live, the same switch plays the band: the low tone is gone.
    auto live = dyntest::engineFor (listen);
    const auto band = dyntest::render (*live, 24000, 512, voice);
    EXPECT_LT (dyntest::db (gateToneLevel (band, 0, 300.0, rate, 12000, 24000) / 0.4), -30.0);
}

TEST (DawDynamicsTransient, NeutralShapesApplyOnlyTheOutputGain)
{
    auto engine = dyntest::engineFor (R"({"type": "transient", "attack_db": 0, "sustain_db": 0, "output_db": 6})");
    const auto hits = [] (int, std::int64_t s) { return (float) (std::exp (-(double) (s % 4800) / 600.0) * dyntest::sine (s, 150.0, 0.8, 48000.0)); };
    const auto out = dyntest::render (*engine, 19200, 512, hits);
    const float k = std::pow (10.0f, 6.0f / 20.0f);

    // Output and input are compared at the same index, so this also requires the stage to add no
    // delay. The gain is about 1.995.
    for (int i = 0; i < 19200; i += 13)
        ASSERT_NEAR (out.getSample (0, i), hits (0, i) * k, 1.0e-6f);
}

TEST (DawDynamicsTransient, AttackBoostRaisesTheOnsetAgainstTheTail)
{
    constexpr double rate = 48000.0;
    // A hit starts every 24000 samples and decays with a 50 ms time constant; 150 Hz fits 75 whole
    // cycles in between, so each hit starts at phase zero.
    const auto hits = [] (int, std::int64_t s) { return (float) (std::exp (-(double) (s % 24000) / 2400.0) * dyntest::sine (s, 150.0, 0.8, rate)); };
    auto engine = dyntest::engineFor (R"({"type": "transient", "attack_db": 6, "sustain_db": -6})");
    const auto out = dyntest::render (*engine, 48000, 256, hits);

    const auto gainOver = [&] (int from, int to)
    {
        double o = 0.0, i = 0.0;
        // Summing absolute values gives an average gain over the window. The tail is down to about
        // 0.0025 of its start after 300 ms, small but not zero, so the division holds.
        for (int s = from; s < to; ++s) { o += std::abs (out.getSample (0, s)); i += std::abs (hits (0, s)); }
        return dyntest::db (o / i);
    };

    // The second hit's first 3 ms are lifted, its tail 300 ms later is lowered.
    EXPECT_GT (gainOver (24000, 24144), 2.0);
    EXPECT_LT (gainOver (38400, 40800), -4.0);
    EXPECT_GT (engine->transAmount[0].load(), -1.0f);
}
