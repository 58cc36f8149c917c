/*
 * Tests the duck from its JSON settings to the gain it applies. The helpers read an entry with
 * readDuckParams, evaluate a curve with duckCurveAt, or push a constant 1 through a DeviceChain so
 * that the output is the gain itself. Rendered gains are then compared with the curve at the phase
 * the test works out from the sample number. The cases cover the free clock, the song's position,
 * captured hits and a live key, and the last one adds the band split.
 */
#include "daw/devices/DuckLaw.h"
#include "daw/devices/DeviceChainDuck.h"
#include "tests/daw/DawDynamicsSupport.h"

#include <gtest/gtest.h>

using namespace monitorchain;

namespace
{
    // The sample numbers in these tests rest on this rate: at 120 beats per minute a quarter note
    // is 24000 samples and an eighth 12000.
    constexpr double duckRate = 48000.0;

    // hits stays null when the entry yields none, for example under a sync trigger.
    struct DuckRead { DuckParams p; std::shared_ptr<const DuckHits> hits; };

    DuckRead duckRead (const char* json)
    {
        DuckRead r;
        readDuckParams (juce::JSON::parse (json), r.p, r.hits);
        return r;
    }

    double duckCurve (int curve, double phase)
    {
        // A fresh hint on each call makes this a search from the start, the reference for calls
        // that carry their hint along.
        int hint = 0;
        return duckCurveAt (curve, phase, hint);
    }

    /** Renders a constant 1 through the duck (so the output is its gain), with the transport
        position given per block by `ppqAt` (quarter notes at a sample; none: no valid position). */
    juce::AudioBuffer<float> duckGainRender (DeviceChain& engine, int total, int block, const std::function<double (std::int64_t)>& ppqAt,
                                             bool playing, const dyntest::Signal* key = nullptr)
    {
        juce::AudioBuffer<float> out (1, total);

        for (int start = 0; start < total; start += block)
        {
            // The last block is shorter when total is no multiple of block.
            const int n = std::min (block, total - start);
            juce::AudioBuffer<float> b (2, n), k (2, n);
            b.clear();
            // JUCE leaves new buffer memory uninitialised, and the key is only filled when one is
            // given.
            k.clear();

            for (int i = 0; i < n; ++i)
            {
                b.setSample (0, i, 1.0f);
                b.setSample (1, i, 1.0f);

                if (key != nullptr)
                    for (int c = 0; c < 2; ++c)
                        k.setSample (c, i, (*key) (c, start + i));
            }

            engine.hostPosition.valid = ppqAt != nullptr;

            if (ppqAt != nullptr)
            {
                engine.hostPosition.ppqStart = ppqAt (start);
                // The end of one block equals the start of the next, so the engine sees a position
                // without gaps.
                engine.hostPosition.ppqEnd = ppqAt (start + n);
                // Quarter notes covered by one second of samples, which describes the whole render
                // only while ppqAt keeps a constant tempo. At 100 bpm it gives 1.667.
                engine.hostPosition.beatsPerSecond = (ppqAt (48000) - ppqAt (0));
            }

            engine.process (b, key != nullptr ? &k : nullptr, start, playing, 0);
            out.copyFrom (0, start, b, 0, 0, n);
        }

        return out;
    }

    /** A burst of a 2 kHz tone at `at` samples, `length` long. */
    float duckBurst (std::int64_t s, std::int64_t at, int length, float amp)
    {
        // The tone's phase follows the absolute sample, not the start of the burst. The 96 samples
        // used below are 2 ms, or four cycles.
        return s >= at && s < at + length ? dyntest::sine (s, 2000.0, amp, duckRate) : 0.0f;
    }
}

TEST (DawDynamicsDuck, ReaderTable)
{
    struct Row { const char* json; int trigger, curve, length; float mix; bool band; float bandHz; };
    // Lengths read as an index: "1/8" is 0, "1/4" is 1, "1/2" is 2 and the top is 3. Numbers out
    // of range are clamped (curve 20 to 16, length 5 to 3, band_hz 9000 to 5120), while an unknown
    // word such as "3/4" falls back to the default. In the older form the mix is 1 -
    // 10^(-depth/20): 12 dB gives 0.7488, and a threshold without a depth gives 0.4988, as 6 dB
    // would. Its own trigger and length are ignored.
    const Row rows[] = {
        { R"({"type": "duck"})",                                   0, 1, 1, 1.0f, false, 320.0f },
        { R"({"type": "duck", "length": "1/2"})",                  0, 1, 2, 1.0f, false, 320.0f },
        { R"({"type": "duck", "length": "1/8", "curve": 20})",     0, 16, 0, 1.0f, false, 320.0f },
        { R"({"type": "duck", "length": 5, "curve": 0})",          0, 1, 3, 1.0f, false, 320.0f },
        { R"({"type": "duck", "length": "3/4"})",                  0, 1, 1, 1.0f, false, 320.0f },
        { R"({"type": "duck", "trigger": "TRACK"})",               1, 1, 1, 1.0f, false, 320.0f },
        { R"({"type": "duck", "trigger": "sync"})",                0, 1, 1, 1.0f, false, 320.0f },
        { R"({"type": "duck", "trigger": 1, "mix": 3, "band": true, "band_hz": 9000})", 1, 1, 1, 1.0f, true, 5120.0f },
        { R"({"type": "duck", "trigger": 0.4, "mix": -1, "band_hz": 5})", 0, 1, 1, 0.0f, false, 20.0f },
        // The older form: a track-triggered "Duck 1" whose mix matches the depth.
        { R"({"type": "duck", "depth_db": 12, "trigger": 0, "length": 3})", 1, 1, 1, 0.7488f, false, 320.0f },
        { R"({"type": "duck", "threshold_db": -20})",              1, 1, 1, 0.4988f, false, 320.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.json);
        const auto r = duckRead (row.json);
        EXPECT_TRUE (r.p.present);
        EXPECT_EQ (r.p.trigger, row.trigger);
        EXPECT_EQ (r.p.curve, row.curve);
        EXPECT_EQ (r.p.length, row.length);
        EXPECT_FLOAT_EQ (r.p.mix, row.mix);
        EXPECT_EQ (r.p.band, row.band);
        EXPECT_FLOAT_EQ (r.p.bandHz, row.bandHz);
    }

    // Hits: kept in order, a missing quarter position is twice the time.
    const auto kept = duckRead (R"({"type": "duck", "trigger": "track", "hits_s": [1, 0.5, 2]})");
    ASSERT_NE (kept.hits, nullptr);
    // The 0.5 comes after a later time and is dropped, not sorted in.
    EXPECT_EQ (kept.hits->times, (std::vector<double> { 1.0, 2.0 }));
    EXPECT_EQ (kept.hits->quarters, (std::vector<double> { 2.0, 4.0 }));

    const auto paired = duckRead (R"({"type": "duck", "trigger": 1, "hits_s": [1, 0.5, 2, 3], "hits_q": [7, 8, 9]})");
    ASSERT_NE (paired.hits, nullptr);
    // Quarters pair with times by their place in the input, so dropping 0.5 also drops its 8. The
    // time 3 has no partner and becomes 6, even though that lies below the 9 before it.
    EXPECT_EQ (paired.hits->quarters, (std::vector<double> { 7.0, 9.0, 6.0 }));
    EXPECT_GT (paired.hits->generation, kept.hits->generation);

    // Under a sync trigger the hits are not read at all.
    EXPECT_EQ (duckRead (R"({"type": "duck", "trigger": "sync", "hits_s": [1]})").hits, nullptr);
}

TEST (DawDynamicsDuck, CurvesKeepTheirPointsAndFamilies)
{
    using namespace ducklaw;
    // The quoted points of "Duck 1", "Trim 1" and "Sub 1".
    const Point duck1[] = { { 0, 0.1299, 1 }, { 0.0781, 0.0191, 3.3426 }, { 0.469, 1, 54.598 }, { 0.999, 0.18, 0.7502 }, { 1, 0.1299, 1 } };
    // Offsets from the curve's first point in kPoints, one for each quoted point; the last offset
    // is the curve's final point.
    const int duck1At[] = { 0, 5, 14, 16, 17 };
    const Point trim1[] = { { 0, 1, 38.6321 }, { 0.248, 0.0376, 0.6065 }, { 0.9998, -0.0004, 1 }, { 1, 1, 1 } };
    const int trim1At[] = { 0, 5, 7, 8 };
    const Point sub1[] = { { 0, 0, 3.9934 }, { 0.5, 1, 46.7614 }, { 0.9536, 0.2639, 0.9118 }, { 1, 0, 1 } };
    const int sub1At[] = { 0, 9, 15, 20 };

    // Curves are numbered from 1 but kCurveStart is indexed from 0, hence the curve - 1. The
    // values are compared exactly, so a rounded table entry fails.
    const auto check = [] (int curve, const Point* points, const int* at, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto& p = kPoints[kCurveStart[curve - 1] + at[i]];
            EXPECT_EQ (p.x, points[i].x);
            EXPECT_EQ (p.y, points[i].y);
            EXPECT_EQ (p.e, points[i].e);
        }
    };

    check (1, duck1, duck1At, 5);
    check (11, trim1, trim1At, 4);
    check (9, sub1, sub1At, 4);

    for (int c = 1; c <= kCurves; ++c)
    {
        SCOPED_TRACE (kCurveName[c - 1]);
        // Each curve ends where the next begins, so kCurveStart needs one entry more than there
        // are curves to close the last one.
        const auto first = kPoints[kCurveStart[c - 1]], last = kPoints[kCurveStart[c] - 1];
        EXPECT_EQ (first.x, 0.0);
        EXPECT_EQ (last.x, 1.0);
        EXPECT_EQ (duckCurve (c, 0.0), first.y);
        EXPECT_EQ (duckCurve (c, 1.0), last.y);

        // Equal neighbours are allowed, which lets a curve step straight up or down; x may never
        // run backwards.
        for (int i = kCurveStart[c - 1] + 1; i < kCurveStart[c]; ++i)
            EXPECT_GE (kPoints[i].x, kPoints[i - 1].x);

        const juce::String name (kCurveName[c - 1]);

        if (name.startsWith ("Duck"))
        {
            EXPECT_LT (duckCurve (c, 0.01), 0.5);
            EXPECT_GT (duckCurve (c, 0.8), 0.99);
        }
        else if (name.startsWith ("Sub"))
        {
            EXPECT_LT (duckCurve (c, 0.1), 0.2);
            EXPECT_GT (duckCurve (c, 0.5), 0.99);
            EXPECT_LT (duckCurve (c, 0.99), 0.2);
        }
        else if (name.startsWith ("Trim"))
        {
            EXPECT_GT (duckCurve (c, 0.0), 0.99);
            // The absolute value matters because "Trim 1" dips slightly below zero, to -0.0004.
            EXPECT_LT (std::abs (duckCurve (c, 0.9)), 0.05);
        }
        else if (name.startsWith ("Reverse"))
        {
            EXPECT_GT (duckCurve (c, 0.5), 0.9);
            EXPECT_LT (duckCurve (c, 0.995), 0.1);
        }
        else
        {
            // Curves of any other name only have to cover a wide range somewhere in their cycle.
            // The bounds start at the opposite ends so that the first sample moves them.
            double lo = 1.0, hi = 0.0;
            for (int k = 0; k <= 100; ++k) { lo = std::min (lo, duckCurve (c, k / 100.0)); hi = std::max (hi, duckCurve (c, k / 100.0)); }
            EXPECT_LT (lo, 0.3);
            EXPECT_GT (hi, 0.95);
        }
    }

    // The hint follows consecutive phases and answers as a fresh search does.
    int hint = 0;
    for (int k = 0; k <= 1000; ++k)
        ASSERT_EQ (duckCurveAt (9, k / 1000.0, hint), duckCurve (9, k / 1000.0));
}

TEST (DawDynamicsDuck, SyncRunsFromItsOwnClockOrTheSongsBeat)
{
    // Mix 0: nothing changes and nothing is reported.
    auto dry = dyntest::engineFor (R"({"type": "duck", "mix": 0})");
    const auto unchanged = duckGainRender (*dry, 9600, 512, nullptr, true);
    for (int i = 0; i < 9600; i += 7)
        ASSERT_EQ (unchanged.getSample (0, i), 1.0f);
    // A mix of 0 must leave the meter at rest too, not only the audio.
    EXPECT_EQ (dry->duckDepthDb[0].load(), 0.0f);

    // No valid transport: 120 beats per minute, one "Duck 1" per quarter note (24000 samples).
    auto free = dyntest::engineFor (R"({"type": "duck", "curve": 1, "length": "1/4"})");
    // (It stops early in its third cycle, in the curve's dip.)
    const auto g = duckGainRender (*free, 49000, 512, nullptr, false);
    for (int i = 0; i < 49000; i += 31)
        ASSERT_NEAR (g.getSample (0, i), duckCurve (1, std::fmod (i / 24000.0, 1.0)), 2.0e-5) << i;
    EXPECT_GT (free->duckDepthDb[0].load(), 0.0f);

    // Locked to the song at 100 bpm, starting mid-bar: "Sub 1" restarts every half note.
    auto locked = dyntest::engineFor (R"({"type": "duck", "curve": 9, "length": "1/2"})");
    // The render starts at quarter 3.3, which is phase 0.65 of a half-note cycle, and restarts at
    // quarters 4 and 6. The first restart falls on sample 20160, so a duck that merely counted
    // from the start of the render would fail.
    const auto ppq = [] (std::int64_t s) { return 3.3 + (double) s * 100.0 / 60.0 / duckRate; };
    const auto song = duckGainRender (*locked, 96000, 480, ppq, true);
    for (int i = 0; i < 96000; i += 29)
    {
        const double cycles = ppq (i) / 2.0;
        ASSERT_NEAR (song.getSample (0, i), duckCurve (9, cycles - std::floor (cycles)), 1.0e-4) << i;
    }
}

TEST (DawDynamicsDuck, CapturedHitsLandOnTheirSamplesAfterTheGlide)
{
    // The hits have no "hits_q", so their quarters become 0.5 and 1.5. These match the 120 bpm
    // position below, where 0.25 s and 0.75 s are samples 12000 and 36000.
    auto engine = dyntest::engineFor (R"({"type": "duck", "trigger": "track", "curve": 1, "length": "1/4", "hits_s": [0.25, 0.75]})");
    const auto ppq = [] (std::int64_t s) { return (double) s * 2.0 / duckRate; };   // 120 bpm from 0
    // With blocks of 500 both hits fall on the first sample of a block, so the glide towards each
    // has to begin in the block before.
    const auto g = duckGainRender (*engine, 72000, 500, ppq, true);
    const int glide = engine->duckGlide;
    const int hits[] = { 12000, 36000 };
    const double first = duckCurve (1, 0.0);

    // Before the first hit's glide the audio passes unchanged.
    for (int i = 0; i < hits[0] - glide; ++i)
        ASSERT_EQ (g.getSample (0, i), 1.0f) << i;

    for (int h : hits)
    {
        // The glide is complete one sample early: the gain already holds the curve's first value
        // at h - 1 and is still above it halfway through.
        EXPECT_NEAR (g.getSample (0, h), first, 1.0e-6);
        EXPECT_NEAR (g.getSample (0, h - 1), first, 1.0e-6);
        EXPECT_GT (g.getSample (0, h - glide / 2), first);

        // After the hit the curve runs at the song's tempo.
        for (int k = 0; k < 6000; k += 17)
            ASSERT_NEAR (g.getSample (0, h + k), duckCurve (1, k * 2.0 / duckRate), 2.0e-5) << h << " + " << k;
    }

    EXPECT_EQ (engine->duckHitCount[0].load(), 2.0f);
}

TEST (DawDynamicsDuck, LiveKeyOnsetsRearmAndHoldOff)
{
    struct Case { const char* name; dyntest::Signal key; float hits; };
    // At 48 kHz, 960 samples are 20 ms and 4800 are 100 ms, so the hold-off must end between the
    // two. The last two cases both end in a fourfold jump. After a steady 0.2 it counts as a
    // second onset; after a level that grew by a factor of e every 40 ms it does not.
    const Case cases[] = {
        { "onsets 20 ms apart trigger once",
          [] (int, std::int64_t s) { return duckBurst (s, 4800, 96, 0.8f) + duckBurst (s, 4800 + 960, 96, 0.8f); }, 1.0f },
        { "onsets 100 ms apart trigger twice",
          [] (int, std::int64_t s) { return duckBurst (s, 4800, 96, 0.8f) + duckBurst (s, 4800 + 4800, 96, 0.8f); }, 2.0f },
        { "a steady key rearms: a later jump triggers again",
          [] (int, std::int64_t s) { return s < 4800 ? 0.0f : dyntest::sine (s, 2000.0, s < 14400 ? 0.2f : 0.8f, duckRate); }, 2.0f },
        { "a key that keeps rising never rearms",
          [] (int, std::int64_t s) { return s < 4800 ? 0.0f : dyntest::sine (s, 2000.0, (float) (0.2 * std::exp (std::min<std::int64_t> (s - 4800, 4800) / 1920.0) * (s < 9600 ? 1.0 : 4.0)), duckRate); }, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case needs its own engine, as the hit count and the detector's state carry on from
        // block to block.
        auto engine = dyntest::engineFor (R"({"type": "duck", "trigger": "track", "curve": 1})");
        // The transport is stopped and has no position, yet onsets in the key still have to
        // trigger.
        duckGainRender (*engine, 24000, 480, nullptr, false, &c.key);
        EXPECT_EQ (engine->duckHitCount[0].load(), c.hits);
    }
}

TEST (DawDynamicsDuck, EndPhaseHoldsAndTheBandSplitKeepsTheHighs)
{
    // "Sub 1" stops at phase 0.895 and holds that value until the next onset.
    auto engine = dyntest::engineFor (R"({"type": "duck", "trigger": "track", "curve": 9, "length": "1/8"})");
    const dyntest::Signal key = [] (int, std::int64_t s) { return duckBurst (s, 4800, 96, 0.8f); };
    const auto g = duckGainRender (*engine, 48000, 512, nullptr, false, &key);
    const double held = duckCurve (9, 0.895);
    // The onset, the glide, then 0.895 of an eighth note (10740 samples), with 50 samples of
    // margin for detecting the onset. The check runs on to 48000, well past the length of another
    // cycle, so a curve that looped would show.
    const int endSample = 4800 + engine->duckGlide + (int) (0.895 * 12000.0) + 50;

    for (int i = endSample; i < 48000; i += 13)
        ASSERT_NEAR (g.getSample (0, i), held, 1.0e-6) << i;

    // band on at 5120 Hz: "Trim 1" silences the lows for most of its cycle, the highs stay.
    auto band = dyntest::engineFor (R"({"type": "duck", "curve": 11, "length": "1/1", "band": true, "band_hz": 5120})");
    // One tone on either side of the split. The whole-note cycle is 96000 samples, exactly the
    // length rendered.
    const auto mix = [] (int, std::int64_t s) { return dyntest::sine (s, 100.0, 0.4, duckRate) + dyntest::sine (s, 15000.0, 0.4, duckRate); };
    const auto out = dyntest::render (*band, 96000, 512, mix, 2, nullptr, 0, false);

    // Measures one tone's amplitude by correlating with a cosine and a sine; an unchanged tone
    // gives 0.4. The window spans phases 0.3125 to 0.875, where "Trim 1" is already close to zero.
    // It holds 112.5 cycles of 100 Hz and 16875 of 15 kHz, and whole or half cycles keep the sum
    // free of a remainder from the tone itself.
    const auto level = [&] (double hz)
    {
        double re = 0.0, im = 0.0;
        for (int i = 30000; i < 84000; ++i)
        {
            const double ph = 2.0 * juce::MathConstants<double>::pi * hz * i / duckRate;
            re += out.getSample (0, i) * std::cos (ph);
            im += out.getSample (0, i) * std::sin (ph);
        }
        return 2.0 * std::sqrt (re * re + im * im) / 54000.0;
    };

    // The low tone must fall below a tenth of its level, while the high one keeps at least 84
    // percent.
    EXPECT_LT (dyntest::db (level (100.0) / 0.4), -20.0);
    EXPECT_GT (dyntest::db (level (15000.0) / 0.4), -1.5);
}
