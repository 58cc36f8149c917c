// The utility: what its reader keeps, its 30 ms ramps of gain, width, polarity and balance, the
// mono buffer rule, bass mono and the DC filter, its fades when switched off or removed, its
// start after prepare, its meters and scope, and no allocation while it runs.
#include "tests/daw/StereoToolsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    using stereotest::kRampSamples;
    using stereotest::kRate;

    std::unique_ptr<monitorchain::ChainState> utilityParsed (const juce::String& entry)
    {
        DeviceChain engine;
        engine.prepare (kRate, 2, 512, false);
        auto state = std::make_unique<monitorchain::ChainState>();
        state->resetToEmpty();
        engine.parseChain (juce::JSON::parse ("{\"entries\": [" + entry + "]}"), *state);
        return state;
    }

    /** The input of most cases: independent noise on each side. */
    float in (int c, std::int64_t s)    { return stereotest::noise (c, s); }
}

TEST (DawColourStereoUtilityReader, KeepsTheValuesOfItsEntry)
{
    struct Row { const char* entry; bool left, right, active; float gainDb, width, bassHz, balance; };
    const Row rows[] = {
        { R"({"type": "utility", "invert": true})", true, true, true, 0.0f, 1.0f, 120.0f, 0.0f },
        { R"({"type": "utility", "invert": true, "invert_left": 0})", false, true, true, 0.0f, 1.0f, 120.0f, 0.0f },
        { R"({"type": "utility", "invert_right": 1})", false, true, true, 0.0f, 1.0f, 120.0f, 0.0f },
        { R"({"type": "utility", "invert": 0.4})", false, false, true, 0.0f, 1.0f, 120.0f, 0.0f },
        { R"({"type": "utility", "gain_db": 30, "width": 3, "bass_mono_hz": 900, "balance": -2})", false, false, true, 24.0f, 2.0f, 500.0f, -1.0f },
        { R"({"type": "utility", "gain_db": -30, "width": -1, "bass_mono_hz": 10, "balance": 0.25})", false, false, true, -24.0f, 0.0f, 50.0f, 0.25f },
        { R"({"type": "utility", "enabled": false, "gain_db": -9, "invert": true})", true, true, false, -9.0f, 1.0f, 120.0f, 0.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.entry);
        const auto s = utilityParsed (row.entry);
        ASSERT_EQ (s->utilCount, 1);
        const auto& p = s->utilParams[0];
        EXPECT_EQ (p.invertLeft, row.left);
        EXPECT_EQ (p.invertRight, row.right);
        EXPECT_EQ (p.active, row.active);
        EXPECT_FLOAT_EQ (p.gainDb, row.gainDb);
        EXPECT_NEAR (p.gain, std::pow (10.0, row.gainDb / 20.0), 1.0e-5 * p.gain);
        EXPECT_FLOAT_EQ (p.width, row.width);
        EXPECT_FLOAT_EQ (p.bassMonoHz, row.bassHz);
        EXPECT_FLOAT_EQ (p.balance, row.balance);
    }
}

TEST (DawColourStereoUtilityReader, DcEstimateIsAFirstOrderLowPassAtFiveHertz)
{
    const auto s = utilityParsed (R"({"type": "utility", "dc_filter": true})");
    const auto& f = s->utilParams[0].dcLp;
    const double k = std::tan (juce::MathConstants<double>::pi * 5.0 / kRate);
    EXPECT_TRUE (s->utilParams[0].dcFilter);
    EXPECT_FLOAT_EQ (f.b0, (float) (k / (k + 1.0)));
    EXPECT_FLOAT_EQ (f.b1, (float) (k / (k + 1.0)));
    EXPECT_FLOAT_EQ (f.a1, (float) ((k - 1.0) / (k + 1.0)));
    EXPECT_EQ (f.b2, 0.0f);
    EXPECT_EQ (f.a2, 0.0f);
}

TEST (DawColourStereoUtility, PolarityFollowsTheSwitchesOnBothSidesAndOnMono)
{
    // Polarity ramps by 2 units per 30 ms, so from +1 to -1 in 30 ms (1440 samples); afterwards
    // each side is the input times its sign. On one channel, only both sides inverted count.
    struct Row { const char* entry; int channels; float left, right; double gainDb; };
    const Row rows[] = {
        { R"({"type": "utility", "invert": true})", 2, -1.0f, -1.0f, 0.0 },
        { R"({"type": "utility", "invert": true, "invert_left": 0})", 2, 1.0f, -1.0f, 0.0 },
        { R"({"type": "utility", "invert_left": true, "gain_db": -6})", 2, -1.0f, 1.0f, -6.0 },
        { R"({"type": "utility", "invert_left": true})", 1, 1.0f, 1.0f, 0.0 },
        { R"({"type": "utility", "invert_right": true, "width": 0, "balance": 1, "bass_mono": true})", 1, 1.0f, 1.0f, 0.0 },
        { R"({"type": "utility", "invert": true, "gain_db": -6, "width": 0, "balance": -1})", 1, -1.0f, -1.0f, -6.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.entry) + " on " + juce::String (row.channels) + " channel(s)");
        auto e = stereotest::engine (row.entry, stereotest::Start::added, row.channels);
        const auto out = dyntest::render (*e, 4096, 512, in, row.channels);
        const float gain = (float) std::pow (10.0, row.gainDb / 20.0);

        for (int c = 0; c < row.channels; ++c)
        {
            const float sign = c == 0 ? row.left : row.right;
            EXPECT_EQ (stereotest::worstDifference (out, c, [&] (int i) { return sign * (gain * in (c, i)); }, 1536, 4096), 0.0);
        }

        // While the sign ramps, an inverted side passes through zero gain (at 15 ms).
        if (row.channels == 2 && row.left < 0.0f)
            EXPECT_LT (std::abs (out.getSample (0, (int) (kRampSamples / 2) - 1)), 0.01f);
    }
}

TEST (DawColourStereoUtility, MonoRampsTheWidthToZeroOverThirtyMilliseconds)
{
    auto e = stereotest::engine (R"({"type": "utility", "mono": true})");
    const auto out = dyntest::render (*e, 4096, 512, in);

    // Width w after sample i: 1 - (i + 1) * 2 / F down to 0 (the full swing 0..2 takes 30 ms);
    // left = m + w s, right = m - w s. The float ramp may stray a few ulps per step.
    const auto w = [] (int i) { return std::max (0.0, 1.0 - (i + 1) * 2.0 / kRampSamples); };
    const auto mid = [] (int i) { return 0.5 * ((double) in (0, i) + in (1, i)); };
    const auto side = [] (int i) { return 0.5 * ((double) in (0, i) - in (1, i)); };
    EXPECT_LT (stereotest::worstDifference (out, 0, [&] (int i) { return mid (i) + w (i) * side (i); }, 0, 4096), 3.0e-5);
    EXPECT_LT (stereotest::worstDifference (out, 1, [&] (int i) { return mid (i) - w (i) * side (i); }, 0, 4096), 3.0e-5);

    // Still stereo half way, mono from 30 ms on.
    EXPECT_GT (std::abs (out.getSample (0, 360) - out.getSample (1, 360)), 0.0f);

    for (int i = (int) kRampSamples; i < 4096; ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i;
}

TEST (DawColourStereoUtility, GainWidthAndBalanceSettleOnTheirValues)
{
    struct Row { const char* entry; double gainDb, width, balance; };
    const Row rows[] = {
        { R"({"type": "utility", "gain_db": -6})", -6.0, 1.0, 0.0 },
        { R"({"type": "utility", "gain_db": 3, "width": 1.5})", 3.0, 1.5, 0.0 },
        { R"({"type": "utility", "width": 0.25, "balance": 0.5})", 0.0, 0.25, 0.5 },
        { R"({"type": "utility", "gain_db": -12, "balance": -0.75})", -12.0, 1.0, -0.75 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.entry);
        auto e = stereotest::engine (row.entry);
        const auto out = dyntest::render (*e, 8192, 512, in);
        const double g = std::pow (10.0, row.gainDb / 20.0);

        const auto side = [&] (int c, int i)
        {
            const double x = g * in (0, i), y = g * in (1, i), m = 0.5 * (x + y), s = row.width * 0.5 * (x - y);
            return c == 0 ? (m + s) * std::min (1.0 - row.balance, 1.0) : (m - s) * std::min (row.balance + 1.0, 1.0);
        };

        for (int c = 0; c < 2; ++c)
            EXPECT_LT (stereotest::worstDifference (out, c, [&] (int i) { return side (c, i); }, 4096, 8192), 2.0e-6 * std::max (g, 1.0));
    }
}

TEST (DawColourStereoUtility, StartsOnItsGainAfterPrepare)
{
    // Prepared with its chain (at a track's start, or in force before prepare), a utility at
    // 6 dB plays 6 dB from the first sample; one added to a running engine ramps up from 0 dB.
    const double g = std::pow (10.0, 6.0 / 20.0);
    const double firstRamped = std::pow (10.0, (48.0 / kRampSamples) / 20.0);

    struct Row { const char* name; stereotest::Start start; double firstGain; };
    const Row rows[] = { { "track start", stereotest::Start::pluginStart, g },
                         { "in force before prepare", stereotest::Start::reprepared, g },
                         { "added while running", stereotest::Start::added, firstRamped } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto e = stereotest::engine (R"({"type": "utility", "gain_db": 6})", row.start);
        const auto first = dyntest::render (*e, 512, 512, in);

        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (first.getSample (c, 0), row.firstGain * in (c, 0), 1.0e-6);

        if (row.firstGain == g)
            for (int c = 0; c < 2; ++c)
                EXPECT_LT (stereotest::worstDifference (first, c, [&] (int i) { return g * in (c, i); }, 0, 512), 1.0e-6);
    }
}

TEST (DawColourStereoUtility, FadesBackToUnityWhenSwitchedOffOrRemoved)
{
    // Settled at its gain, then switched off (same key) or removed (kept fading by the chain):
    // the gain ramps back by 48 dB per 30 ms, and the device stops once it is at 0 dB.
    struct Row { const char* name; double gainDb; const char* next; };
    const Row rows[] = {
        { "switched off", -12.0, R"({"entries": [{"type": "utility", "gain_db": -12, "enabled": false}]})" },
        { "removed", -20.0, R"({"entries": []})" },
        { "removed among others", -20.0, R"({"entries": [{"type": "width", "width": 1}]})" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto e = stereotest::engine ("{\"type\": \"utility\", \"gain_db\": " + juce::String (row.gainDb) + "}", stereotest::Start::pluginStart);
        dyntest::render (*e, 2048, 512, in);

        e->applyDeviceChain (juce::JSON::parse (row.next), false);
        const auto out = dyntest::render (*e, 2048, 512, in, 2, nullptr, 2048);   // the same noise again
        const auto gainAt = [&] (int i) { return std::pow (10.0, std::min (0.0, row.gainDb + (i + 1) * 48.0 / kRampSamples) / 20.0); };

        for (int c = 0; c < 2; ++c)
            EXPECT_LT (stereotest::worstDifference (out, c, [&] (int i) { return gainAt (i) * in (c, i); }, 0, 2048), 3.0e-5);

        // The first sample is still near the old gain: no jump to unity.
        EXPECT_LT (std::abs (out.getSample (0, 0)), std::abs (in (0, 0)) * 0.3f + 1.0e-6f);

        // Done fading: the next block runs nothing, and the next chain no longer keeps it.
        dyntest::render (*e, 512, 512, in, 2, nullptr, 4096);
        EXPECT_FALSE (e->utilRan[0].load());
        EXPECT_FALSE (e->utilityLive[0].load());
        e->applyDeviceChain (juce::JSON::parse (row.next), false);
        int utilities = -1;
        dyntest::withLive (*e, [&] (const monitorchain::ChainState& s) { utilities = s.utilCount; });
        EXPECT_EQ (utilities, juce::String (row.name) == "switched off" ? 1 : 0);
    }
}

TEST (DawColourStereoUtility, BassMonoMakesTheLowsMonoAndKeepsTheHighs)
{
    // 60 Hz only in the side, 3 kHz in both mid and side; bass mono at 200 Hz. The side's
    // 60 Hz goes, its 3 kHz stays (the split's two halves add up to an all-pass).
    const auto two = [] (int c, std::int64_t s)
    {
        const double t = (double) s / kRate, low = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * t);
        const double high = 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * t + (c == 0 ? 0.0 : 1.0));
        return (float) ((c == 0 ? low : -low) + high);
    };

    // Side of the input at 3 kHz: 0.2 (sin(wt) - sin(wt + 1)) / 2 has amplitude 0.2 sin(0.5).
    const double highSide = 0.2 * std::sin (0.5);

    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "bass mono on" : "bass mono off");
        auto e = stereotest::engine (on ? R"({"type": "utility", "bass_mono": true, "bass_mono_hz": 200})" : R"({"type": "utility"})");
        const auto out = dyntest::render (*e, 96000, 512, two);
        const auto side = [&out] (int i) { return 0.5 * ((double) out.getSample (0, i) - out.getSample (1, i)); };

        // One second: 60 cycles of 60 Hz and 3000 cycles of 3 kHz.
        const double low = stereotest::toneAmplitude (side, 60.0, 48000, 96000);
        const double high = stereotest::toneAmplitude (side, 3000.0, 48000, 96000);
        EXPECT_NEAR (dyntest::db (high / highSide), 0.0, 0.05);

        if (on)
            EXPECT_LT (low, 0.3 * 1.0e-3);
        else
            EXPECT_NEAR (low, 0.3, 1.0e-4);
    }
}

TEST (DawColourStereoUtility, DcFilterTakesOutAnOffsetAndKeepsTheTone)
{
    const auto offset = [] (int, std::int64_t s)
    {
        return (float) (0.25 + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) s / kRate));
    };

    for (const int channels : { 2, 1 })
    for (const bool on : { true, false })
    {
        SCOPED_TRACE (juce::String (on ? "dc filter on, " : "dc filter off, ") + juce::String (channels) + " channel(s)");
        auto e = stereotest::engine (on ? R"({"type": "utility", "dc_filter": true})" : R"({"type": "utility"})", stereotest::Start::added, channels);
        const auto out = dyntest::render (*e, 96000, 512, offset, channels);

        for (int c = 0; c < channels; ++c)
        {
            double mean = 0.0;

            for (int i = 48000; i < 96000; ++i)
                mean += out.getSample (c, i) / 48000.0;

            EXPECT_NEAR (mean, on ? 0.0 : 0.25, 1.0e-3);
            const double tone = stereotest::toneAmplitude ([&] (int i) { return (double) out.getSample (c, i); }, 1000.0, 48000, 96000);
            EXPECT_NEAR (dyntest::db (tone / 0.3), 0.0, 0.01);
        }
    }
}

TEST (DawColourStereoUtility, MetersCorrelationAndScopeShowTheBlock)
{
    // Identical sides at -6 dB: input meters at the input peak, output 6 dB lower; one side
    // inverted: correlation -1. The scope ring holds every 8th output pair.
    struct Row { const char* entry; float corr; };
    const Row rows[] = { { R"({"type": "utility", "gain_db": -6})", 1.0f },
                         { R"({"type": "utility", "gain_db": -6, "invert_left": true})", -1.0f } };
    const auto same = [] (int, std::int64_t s) { return (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 250.0 * (double) s / kRate)); };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.entry);
        auto e = stereotest::engine (row.entry, stereotest::Start::pluginStart);
        e->utilScopeSource.store (0);
        const auto out = dyntest::render (*e, 48000, 512, same);

        EXPECT_NEAR (e->utilCorr[0].load(), row.corr, 1.0e-3);

        for (int c = 0; c < 2; ++c)
        {
            EXPECT_NEAR (e->utilInDb[0][(size_t) c].load(), dyntest::db (0.5), 0.01);
            EXPECT_NEAR (e->utilOutDb[0][(size_t) c].load(), dyntest::db (0.5) - 6.0, 0.01);
        }

        // 48000 samples in blocks of 512: every 8th sample of each block, the last one 47992;
        // 6000 pairs in a ring of 256.
        EXPECT_EQ (e->utilScopeIndex.load(), 6000 % 256);

        for (int back = 1; back <= 3; ++back)
        {
            const int pair = (e->utilScopeIndex.load() + 256 - back) % 256, sample = 47992 - 8 * (back - 1);
            EXPECT_EQ (e->utilScope[(size_t) (2 * pair)].load(), out.getSample (0, sample));
            EXPECT_EQ (e->utilScope[(size_t) (2 * pair + 1)].load(), out.getSample (1, sample));
        }
    }
}

TEST (DawColourStereoUtility, RunsWithoutAllocating)
{
    auto e = stereotest::engine (R"({"type": "utility", "gain_db": -3, "bass_mono": true, "dc_filter": true, "balance": 0.2})");
    dyntest::render (*e, 2048, 512, in);

    const juce::String gain ("utility.gain_db"), mono ("utility.mono"), hz ("utility.bass_mono_hz"), balance ("utility.balance");
    const long allocations = stereotest::allocationsWhileRunning (*e, 24, [&] (int k)
    {
        e->setLiveParam (gain, k % 2 == 0 ? -18.0f : 6.0f);
        e->setLiveParam (mono, (float) (k % 3 == 0));
        e->setLiveParam (hz, 80.0f + 20.0f * (float) k);
        e->setLiveParam (balance, k % 4 == 0 ? -0.5f : 0.5f);
    });

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (e->utilRan[0].load());
}
