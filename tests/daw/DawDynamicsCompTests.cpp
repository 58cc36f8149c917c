#include "daw/devices/CompTables.h"
#include "daw/devices/DeviceChainComp.h"
#include "tests/daw/DawDynamicsSupport.h"

#include <gtest/gtest.h>

using namespace monitorchain;

namespace
{
    struct CompRead { CompParams main, side; bool split = false; };

    CompRead compRead (const char* json)
    {
        CompRead r;
        readCompParams (juce::JSON::parse (json), r.main, r.side, r.split);
        return r;
    }

    const char* const compStyleNames[6] = { "clean", "punch", "smooth", "glue", "vocal", "mastering" };
}

TEST (DawDynamicsComp, ReaderSplitsMidAndSideHalves)
{
    // "mid" channel with a side object: the main record reads the entry, the side takes ratio 4.
    {
        const auto r = compRead (R"({"type": "comp", "channel": "mid", "ratio": 2, "threshold_db": -12, "side": {"ratio": 4}})");
        EXPECT_TRUE (r.split);
        EXPECT_EQ (r.main.channel, 1);
        EXPECT_FLOAT_EQ (r.main.ratio, 2.0f);
        EXPECT_FLOAT_EQ (r.main.thresholdDb, -12.0f);
        EXPECT_EQ (r.side.channel, 2);
        EXPECT_FLOAT_EQ (r.side.ratio, 4.0f);
        EXPECT_FLOAT_EQ (r.side.thresholdDb, -12.0f);
    }

    // "side" channel with a mid object: mid ratio 3; the side half is the channel and reads the entry.
    {
        const auto r = compRead (R"({"type": "comp", "channel": "side", "ratio": 5, "makeup_db": 2, "mid": {"ratio": 3}})");
        EXPECT_TRUE (r.split);
        EXPECT_EQ (r.main.channel, 1);
        EXPECT_FLOAT_EQ (r.main.ratio, 3.0f);
        EXPECT_EQ (r.side.channel, 2);
        EXPECT_FLOAT_EQ (r.side.ratio, 5.0f);
        EXPECT_FLOAT_EQ (r.side.makeupDb, 2.0f);
    }

    // "mid" channel with only a mid object: the side half has no object and is not the channel.
    {
        const auto r = compRead (R"({"type": "comp", "channel": "mid", "ratio": 5, "makeup_db": 2, "mid": {"ratio": 3}})");
        EXPECT_TRUE (r.split);
        EXPECT_FLOAT_EQ (r.side.ratio, 1.0f);
        EXPECT_FLOAT_EQ (r.side.makeupDb, 0.0f);
    }

    // "stereo" ignores the halves.
    {
        const auto r = compRead (R"({"type": "comp", "channel": "stereo", "ratio": 2, "mid": {"ratio": 8}})");
        EXPECT_FALSE (r.split);
        EXPECT_EQ (r.main.channel, 0);
        EXPECT_FLOAT_EQ (r.main.ratio, 2.0f);
    }

    // The chain's parse fills the records through the same reader.
    auto engine = dyntest::engineFor (R"({"type": "comp", "channel": "mid", "side": {"ratio": 4}})");
    dyntest::withLive (*engine, [] (const ChainState& s)
    {
        EXPECT_EQ (s.compCount, 1);
        EXPECT_TRUE (s.compSplit[0]);
        EXPECT_FLOAT_EQ (s.compSideParams[0].ratio, 4.0f);
        EXPECT_EQ (s.compParams[0].channel, 1);
    });
}

TEST (DawDynamicsComp, ReaderDefaultsClampsAndKeepsTimesInBounds)
{
    struct Row { const char* json; float ratio, attack, release, knee, mix; int style, channel; };
    const Row rows[] = {
        { R"({"type": "comp"})",                                         1.0f, 10.0f, 120.0f, 0.0f, 1.0f, 0, 0 },
        { R"({"type": "comp", "ratio": 0.5, "style": 9, "knee_db": 99})", 1.0f, 10.0f, 120.0f, 72.0f, 1.0f, 5, 0 },
        { R"({"type": "comp", "style": -3, "mix": 1.5, "channel": "side"})", 1.0f, 10.0f, 120.0f, 0.0f, 1.5f, 0, 2 },
        // Stored times outside what a live write keeps are brought inside; values inside read as they are.
        { R"({"type": "comp", "attack_ms": -5, "release_ms": -100})",     1.0f, 0.01f, 1.0f, 0.0f, 1.0f, 0, 0 },
        { R"({"type": "comp", "attack_ms": 0.005, "release_ms": 0.5})",   1.0f, 0.01f, 1.0f, 0.0f, 1.0f, 0, 0 },
        { R"({"type": "comp", "attack_ms": 0.02, "release_ms": 1.5})",    1.0f, 0.02f, 1.5f, 0.0f, 1.0f, 0, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.json);
        const auto r = compRead (row.json);
        EXPECT_TRUE (r.main.present);
        EXPECT_FLOAT_EQ (r.main.ratio, row.ratio);
        EXPECT_FLOAT_EQ (r.main.attackMs, row.attack);
        EXPECT_FLOAT_EQ (r.main.releaseMs, row.release);
        EXPECT_FLOAT_EQ (r.main.kneeDb, row.knee);
        EXPECT_FLOAT_EQ (r.main.mix, row.mix);
        EXPECT_EQ (r.main.style, row.style);
        EXPECT_EQ (r.main.channel, row.channel);
    }

    // A stored negative time no longer runs the envelope away: the chain keeps sounding.
    auto engine = dyntest::engineFor (R"({"type": "comp", "threshold_db": -30, "ratio": 4, "attack_ms": -5, "release_ms": -100})");
    const auto out = dyntest::render (*engine, 48000, 512, [] (int, std::int64_t s) { return dyntest::sine (s, 440.0, 0.5, 48000.0); });
    EXPECT_EQ (engine->nonFiniteResets.load(), 0);
    EXPECT_GT (dyntest::rms (out, 0, 24000, 48000), 0.01);
}

TEST (DawDynamicsComp, MeasuredTablesKeepTheirReferenceRows)
{
    float row[comptables::kPoints];

    // "smooth": 0 up to -4 dB over, then -0.08, -1.59, -2.29, -2.99 ... -19.99 at +36.
    compStaticRow (0, -20.0f, 4.0f, 0.0f, row);
    for (int p = 0; p <= 16; ++p)
        EXPECT_FLOAT_EQ (row[p], 0.0f) << p;
    EXPECT_FLOAT_EQ (row[17], -0.08f);
    EXPECT_FLOAT_EQ (row[18], -1.59f);
    EXPECT_FLOAT_EQ (row[19], -2.29f);
    EXPECT_FLOAT_EQ (row[20], -2.99f);
    EXPECT_FLOAT_EQ (row[36], -19.99f);

    // "glue": 0 up to -2 dB over, -0.01 at 0, then -0.58, -1.61, -2.86 ... -24.36 at +36.
    compStaticRow (1, -20.0f, 4.0f, 0.0f, row);
    for (int p = 0; p <= 17; ++p)
        EXPECT_FLOAT_EQ (row[p], 0.0f) << p;
    EXPECT_FLOAT_EQ (row[18], -0.01f);
    EXPECT_FLOAT_EQ (row[19], -0.58f);
    EXPECT_FLOAT_EQ (row[20], -1.61f);
    EXPECT_FLOAT_EQ (row[21], -2.86f);
    EXPECT_FLOAT_EQ (row[36], -24.36f);

    // "vocal": -0.12 at -36 falling smoothly to -35.21 at +36.
    compStaticRow (2, -20.0f, 4.0f, 0.0f, row);
    EXPECT_FLOAT_EQ (row[0], -0.12f);
    EXPECT_FLOAT_EQ (row[36], -35.21f);
    for (int p = 1; p < comptables::kPoints; ++p)
        EXPECT_LT (row[p], row[p - 1]) << p;

    // Every measured row: ratio 1 changes nothing, and the gain never rises with the level.
    for (int t = 0; t < 3; ++t)
        for (int a = 0; a < comptables::kThresholds; ++a)
            for (int r = 0; r < comptables::kRatios; ++r)
            {
                const auto& values = comptables::kTable()[t][a][r];

                for (int p = 0; p < comptables::kPoints; ++p)
                {
                    if (r == 0)
                        ASSERT_EQ (values[p], 0.0f);

                    if (p > 0)
                        ASSERT_LE (values[p], values[p - 1]);
                }
            }

    // Wider knees start earlier and bend more gently: the knee-72 "glue" row reduces at -20 dB over.
    compStaticRow (1, -20.0f, 4.0f, 72.0f, row);
    EXPECT_LT (compRowGainDb (row, -20.0f), -0.1f);

    // The "clean" knee rows: row 0 is max(level, 0); the widest keeps its measured points.
    const auto& clean = comptables::kCleanKnee();
    for (int p = 0; p < comptables::kCleanPoints; ++p)
        EXPECT_FLOAT_EQ (clean[0][p], std::max (-40.0f + 2.0f * p, 0.0f));
    for (int p = 0; p <= 2; ++p)
        EXPECT_FLOAT_EQ (clean[6][p], 0.0f);
    EXPECT_FLOAT_EQ (clean[6][3], 0.028f);
    EXPECT_FLOAT_EQ (clean[6][8], 1.0f);
    EXPECT_FLOAT_EQ (clean[6][19], 8.022f);
    EXPECT_FLOAT_EQ (clean[6][40], 39.989f);
}

TEST (DawDynamicsComp, StaticCurveOfTheAnalyticStyles)
{
    for (int style = 0; style < 6; ++style)
    {
        SCOPED_TRACE (compStyleNames[style]);
        EXPECT_EQ (compStaticDb (style, -20.0f, 1.0f, 6.0f, 10.0f), 0.0f);
        EXPECT_EQ (compStaticDb (style, -20.0f, 0.5f, 0.0f, 30.0f), 0.0f);
    }

    // Quadratic knee: -(k/2)^2 / (2k) q at the threshold.
    for (float ratio : { 2.0f, 4.0f, 10.0f })
    {
        const float q = 1.0f - 1.0f / ratio;
        EXPECT_NEAR (compStaticDb (1, -20.0f, ratio, 6.0f, 0.0f), -0.75f * q, 1.0e-6f);
        EXPECT_NEAR (compStaticDb (5, -20.0f, ratio, 6.0f, 0.0f), -0.75f * q, 1.0e-6f);
        EXPECT_NEAR (compStaticDb (1, -20.0f, ratio, 0.0f, 12.0f), -12.0f * q, 1.0e-5f);
        EXPECT_EQ (compStaticDb (1, -20.0f, ratio, 6.0f, -3.0f), 0.0f);
        EXPECT_NEAR (compStaticDb (0, -20.0f, ratio, 0.0f, 8.0f), -8.0f * q, 1.0e-5f);
    }

    // "clean" with the widest knee follows its measured row: 1.0 of overshoot at -24 dB.
    EXPECT_NEAR (compStaticDb (0, -20.0f, 4.0f, 72.0f, -24.0f), -0.75f, 1.0e-5f);

    // Silence: the analytic styles do nothing; "vocal" gives its row's first value.
    EXPECT_EQ (compStaticDb (1, -20.0f, 4.0f, 0.0f, -220.0f), 0.0f);
    EXPECT_NEAR (compStaticDb (4, -20.0f, 4.0f, 0.0f, -220.0f), -0.12f, 1.0e-6f);
}

TEST (DawDynamicsComp, SteadyLevelSettlesOnTheStaticCurveInEveryStyle)
{
    constexpr double rate = 48000.0;

    for (int style = 0; style < 6; ++style)
        for (float amplitude : { 0.05f, 0.5f })
        {
            SCOPED_TRACE (juce::String (compStyleNames[style]) + " at " + juce::String (amplitude));
            auto engine = dyntest::engineFor (R"({"type": "comp", "threshold_db": -20, "ratio": 4, "knee_db": 6, "attack_ms": 5, "release_ms": 50, "style": )"
                                              + juce::String (style) + "}");
            // A square wave of fixed magnitude: the detector sees one level all the time.
            const auto out = dyntest::render (*engine, (int) rate * 2, 512, [amplitude] (int, std::int64_t s)
                                              { return (s / 48) % 2 == 0 ? amplitude : -amplitude; });
            const double gainDb = dyntest::db (std::abs (out.getSample (0, out.getNumSamples() - 1)) / amplitude);
            const double expected = compStaticDb (style, -20.0f, 4.0f, 6.0f, (float) dyntest::db (amplitude) + 20.0f);
            EXPECT_NEAR (gainDb, expected, 0.02);
            EXPECT_NEAR (engine->compGrDb[0].load(), expected, 0.02);
        }
}

TEST (DawDynamicsComp, AttackAndReleaseFollowTheirTimes)
{
    // "punch": the first envelope attacks with attack x 0.86 x 0.464 and both release with
    // release / 2.11; the second stage follows within a few milliseconds.
    constexpr double rate = 48000.0;
    auto engine = dyntest::engineFor (R"({"type": "comp", "style": 1, "threshold_db": -30, "ratio": 10, "attack_ms": 10, "release_ms": 211})");
    const int step = 24000, end = 48000;
    const auto out = dyntest::render (*engine, end + 24000, 256, [] (int, std::int64_t s)
                                      { return s >= step && s < end ? 1.0f : 0.001f; });
    const double g = compStaticDb (1, -30.0f, 10.0f, 0.0f, 30.0f);   // -27 dB
    const auto gainAt = [&] (int s, float in) { return dyntest::db (std::abs (out.getSample (0, s)) / in); };

    const double tauAttack = 10.0 * 0.86 * 0.464 / 1000.0 * rate;   // about 191 samples
    EXPECT_GT (gainAt (step + (int) (0.25 * tauAttack), 1.0f), 0.5 * g);
    EXPECT_LT (gainAt (step + (int) (4.0 * tauAttack), 1.0f), 0.9 * g);
    EXPECT_NEAR (gainAt (end - 1, 1.0f), g, 0.05);

    // Release: the reduction falls to 1/e of itself in about 100 ms (release / 2.11).
    const double atTau = gainAt (end + 4800, 0.001f);
    EXPECT_NEAR (atTau / g, std::exp (-1.0), 0.06);
}

TEST (DawDynamicsComp, RatioOneMixAndMonoHalves)
{
    constexpr double rate = 48000.0;
    const auto tone = [] (int c, std::int64_t s) { return dyntest::sine (s, 220.0 * (c + 1), 0.8, rate); };

    // Ratio 1 (or none): makeup and mix only, in every style.
    for (int style = 0; style < 6; ++style)
    {
        auto engine = dyntest::engineFor (R"({"type": "comp", "threshold_db": -40, "makeup_db": 6, "mix": 0.5, "style": )" + juce::String (style) + "}");
        const auto out = dyntest::render (*engine, 4096, 512, tone);
        const float k = 0.5f + 0.5f * std::pow (10.0f, 6.0f / 20.0f);

        for (int i = 0; i < 4096; i += 97)
            ASSERT_NEAR (out.getSample (1, i), tone (1, i) * k, 1.0e-5f) << style;
    }

    // mix 0 passes the input; mix 1 applies the full gain.
    {
        auto dry = dyntest::engineFor (R"({"type": "comp", "threshold_db": -40, "ratio": 8, "mix": 0})");
        const auto out = dyntest::render (*dry, 9600, 512, tone);
        for (int i = 0; i < 9600; i += 101)
            ASSERT_FLOAT_EQ (out.getSample (0, i), tone (0, i));

        auto wet = dyntest::engineFor (R"({"type": "comp", "threshold_db": -40, "ratio": 8, "mix": 1, "style": 1})");
        const auto squashed = dyntest::render (*wet, 48000, 512, tone);
        EXPECT_LT (dyntest::rms (squashed, 0, 24000, 48000), 0.3 * dyntest::rms (out, 0, 0, 9600));
    }

    // A split compressor on a mono buffer runs only its first half (the stereo path).
    {
        auto split = dyntest::engineFor (R"({"type": "comp", "channel": "mid", "threshold_db": -40, "ratio": 4, "style": 1, "side": {"ratio": 8, "makeup_db": 12}})",
                                         48000.0, 512, 1);
        auto plain = dyntest::engineFor (R"({"type": "comp", "threshold_db": -40, "ratio": 4, "style": 1})", 48000.0, 512, 1);
        const auto a = dyntest::render (*split, 9600, 512, tone, 1);
        const auto b = dyntest::render (*plain, 9600, 512, tone, 1);

        for (int i = 0; i < 9600; i += 37)
            ASSERT_FLOAT_EQ (a.getSample (0, i), b.getSample (0, i));

        EXPECT_EQ (split->compSideGrDb[0].load(), 0.0f);
    }

    // A side compressor leaves the mid alone: a mono signal (no side) passes at unity.
    {
        auto side = dyntest::engineFor (R"({"type": "comp", "channel": "side", "threshold_db": -60, "ratio": 10, "style": 1})");
        const auto out = dyntest::render (*side, 9600, 512, [] (int, std::int64_t s) { return dyntest::sine (s, 300.0, 0.7, rate); });
        for (int i = 0; i < 9600; i += 53)
            ASSERT_NEAR (out.getSample (1, i), dyntest::sine (i, 300.0, 0.7, rate), 1.0e-6f);
    }
}
