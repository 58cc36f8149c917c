// The width device: its reader, the stereoize taps, the ramped width with the taps added above
// width 1, the listen switches (live only), mono buffers, correlation and scope rings, and no
// allocation while it runs, also when the stereoize length changes.
#include "tests/daw/StereoToolsTestSupport.h"

#include "daw/devices/ColourStereo.h"
#include "daw/devices/StereoizeLaw.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    using stereotest::kRampSamples;
    using stereotest::kRate;

    // The renders take this as their input and the expected values call it again, so both sides of
    // a comparison see the same sample for a given channel and index.
    float in (int c, std::int64_t s)    { return stereotest::noise (c, s); }

    /** The taps as the test works them out: zones of the span, jitter and sign from a 32-bit
        xorshift seeded with the length's seed times 2654435761; equal delays add up. */
    std::map<int, double> expectedTaps (int c, double rate)
    {
        // Indexed by the length in whole milliseconds, 1 to 20. Entry 0 is a filler so that the
        // length can be the index itself.
        const std::uint32_t seeds[21] = { 0, 5, 1519, 3736, 3004, 2740, 4800, 5428, 5762, 3687, 3756,
                                          1189, 1087, 4807, 1131, 5781, 1393, 991, 294, 2823, 2693 };
        // Taps per zone for each length, in the order of the zones. A count of 0 leaves the zone
        // empty and draws no random numbers for it, so the counts also decide which draws the
        // later zones get.
        const int counts[21][4] = { {}, { 1, 0, 1, 0 }, { 1, 1, 1, 1 }, { 2, 1, 2, 1 }, { 2, 2, 2, 2 }, { 3, 2, 3, 2 },
                                    { 3, 3, 3, 3 }, { 4, 3, 4, 3 }, { 4, 4, 4, 4 }, { 5, 4, 5, 4 }, { 5, 5, 5, 5 },
                                    { 6, 6, 6, 5 }, { 7, 6, 6, 6 }, { 7, 7, 7, 6 }, { 8, 7, 7, 7 }, { 8, 8, 8, 7 },
                                    { 9, 8, 8, 8 }, { 9, 9, 9, 8 }, { 10, 9, 9, 9 }, { 10, 10, 10, 9 }, { 11, 10, 11, 10 } };
        // The edges are fractions of the span and the magnitudes belong to the four zones between
        // them. At 1 ms and 48 kHz the span is 48 samples, so the third zone runs from 0.085 x 48
        // = 4.08 to 0.31 x 48 = 14.88.
        const double edges[5] = { 0.0, 0.02, 0.085, 0.31, 1.0 }, magnitude[4] = { 0.2125, 0.1374875, 0.08755, 0.0499375 };
        const double span = rate * c / 1000.0;
        std::uint64_t x = ((std::uint64_t) seeds[c] * 2654435761ull) % 4294967296ull;
        const auto next = [&x]
        {
            // The left shifts push bits past bit 31 of the 64-bit state, and the modulus drops
            // them as a 32-bit register would. The right shift in between can't grow the value, so
            // it needs no cut.
            x = (x ^ (x << 13)) % 4294967296ull;
            x ^= x >> 17;
            x = (x ^ (x << 5)) % 4294967296ull;
            return x;
        };

        std::map<int, double> taps;

        for (int z = 0; z < 4; ++z)
            for (int i = 0; i < counts[c][z]; ++i)
            {
                // The upper 24 bits over 2^24 give a fraction from 0 up to but not including 1.
                // Each tap takes two draws, first the place and then the sign; swapping them would
                // change every tap that follows.
                const double u = (double) (next() >> 8) / 16777216.0;
                const double sign = (next() % 2) == 1 ? 1.0 : -1.0;
                const double start = edges[z] * span, end = edges[z + 1] * span;
                // Each zone is cut into as many equal cells as it has taps, and tap i falls
                // somewhere in cell i. At 3 ms and 48 kHz the first zone is 2.88 samples long with
                // two taps, so its cells are 0 to 1.44 and 1.44 to 2.88. Taps that round down to
                // the same delay are summed, and a pair that cancels still keeps its entry with
                // gain 0.
                taps[(int) std::floor (start + (u + i) * (end - start) / counts[c][z])] += sign * magnitude[z];
            }

        return taps;
    }

    // Assigns rather than adds, so a delay that the law returned twice would keep its last gain
    // and show up as a wrong gain against the summed expectation.
    std::map<int, double> lawTaps (double ms, double rate)
    {
        int delays[stereoizelaw::kMaxTaps] {};
        double gains[stereoizelaw::kMaxTaps] {};
        const int n = stereoizelaw::taps (ms, rate, delays, gains);
        std::map<int, double> out;

        for (int k = 0; k < n; ++k)
            out[delays[k]] = gains[k];

        return out;
    }
}

TEST (DawColourStereoWidthReader, ReadsWidthStereoizeAndListenKeys)
{
    struct Row { const char* entry; float width, ms; bool stereoize, mid, side; };
    // The length is rounded to whole milliseconds and held to 1..20: 6.5 gives 7, 12.49 gives 12,
    // 0.4 gives 1 and 25 gives 20. The width is held to 0..2, an absent key leaves 1 and 6 ms, and
    // a number 1 counts as true for a switch.
    const Row rows[] = {
        { R"({"type": "width"})", 1.0f, 6.0f, false, false, false },
        { R"({"type": "width", "stereoize": true, "stereoize_ms": 0.4})", 1.0f, 1.0f, true, false, false },
        { R"({"type": "width", "stereoize_ms": 25})", 1.0f, 20.0f, false, false, false },
        { R"({"type": "width", "stereoize_ms": -3})", 1.0f, 1.0f, false, false, false },
        { R"({"type": "width", "stereoize_ms": 6.5, "width": 3})", 2.0f, 7.0f, false, false, false },
        { R"({"type": "width", "stereoize_ms": 12.49, "width": -1, "listen_mid": true})", 0.0f, 12.0f, false, true, false },
        { R"({"type": "width", "width": 0.5, "listen_side": 1})", 0.5f, 6.0f, false, false, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.entry);
        // A fresh object for each row, so a value read from one entry can't pass for the default
        // of the next.
        monitorchain::WidthParams p;
        monitorchain::readWidthParams (juce::JSON::parse (row.entry), p);
        EXPECT_TRUE (p.present);
        EXPECT_FLOAT_EQ (p.width, row.width);
        EXPECT_FLOAT_EQ (p.stereoizeMs, row.ms);
        EXPECT_EQ (p.stereoize, row.stereoize);
        EXPECT_EQ (p.listenMid, row.mid);
        EXPECT_EQ (p.listenSide, row.side);
    }
}

TEST (DawColourStereoWidthTaps, OneMillisecondGivesTheTwoTapsWorkedOutByHand)
{
    // 48 samples at 48 kHz. The generator starts at the seed 5 times 2654435761 = 13272178805,
    // modulo 2^32; its steps are worked out below in 64-bit numbers cut back to 32 bits.
    std::uint64_t x = (5ull * 2654435761ull) & 0xFFFFFFFFull;
    // The product wraps three times: 13272178805 - 12884901888 = 387276917 is the starting state.
    EXPECT_EQ (x, 13272178805ull - 3ull * 4294967296ull);
    EXPECT_EQ (stereoizelaw::kSeeds[1], 5u);

    std::uint64_t outputs[4] {};

    // The four steps pair up as place and sign of the zone 1 tap, then place and sign of the zone
    // 3 tap. Zones 2 and 4 have no taps at this length and so use up no steps.
    for (auto& o : outputs)
    {
        x = (x ^ (x << 13)) & 0xFFFFFFFFull;
        x = x ^ (x >> 17);
        x = (x ^ (x << 5)) & 0xFFFFFFFFull;
        o = x;
    }

    // Zone 1 spans 0..0.96 samples, zone 3 spans 4.08..14.88 samples; one tap each.
    const double u1 = (double) (outputs[0] >> 8) / 16777216.0, u3 = (double) (outputs[2] >> 8) / 16777216.0;
    // The casts cut towards zero, which equals rounding down because neither value is negative.
    // 10.8 is the length of zone 3, 14.88 - 4.08.
    const int d1 = (int) (u1 * 0.96), d3 = (int) (4.08 + u3 * 10.8);
    const double g1 = (outputs[1] & 1) ? 0.2125 : -0.2125, g3 = (outputs[3] & 1) ? 0.08755 : -0.08755;

    int delays[stereoizelaw::kMaxTaps] {};
    double gains[stereoizelaw::kMaxTaps] {};
    ASSERT_EQ (stereoizelaw::taps (1.0, 48000.0, delays, gains), 2);
    EXPECT_EQ (delays[0], d1);
    EXPECT_EQ (delays[1], d3);
    EXPECT_DOUBLE_EQ (gains[0], g1);
    EXPECT_DOUBLE_EQ (gains[1], g3);
    // The place in zone 1 stays below 0.96, so this tap lands on delay 0 whatever the generator
    // gives. For zone 3 the possible delays are 4 to 14.
    EXPECT_EQ (d1, 0);
    EXPECT_GE (d3, 4);
    EXPECT_LE (d3, 14);
}

TEST (DawColourStereoWidthTaps, EveryLengthKeepsItsBounds)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int c = 1; c <= 20; ++c)
        {
            SCOPED_TRACE (juce::String (c) + " ms at " + juce::String (rate));
            int delays[stereoizelaw::kMaxTaps] {};
            double gains[stereoizelaw::kMaxTaps] {};
            const int n = stereoizelaw::taps (c, rate, delays, gains);
            const auto& row = stereoizelaw::kCounts[c];
            const int made = row[0] + row[1] + row[2] + row[3];

            EXPECT_GT (n, 0);
            // Fewer taps than made is allowed, since equal delays merge into one.
            EXPECT_LE (n, made);
            EXPECT_LE (n, stereoizelaw::kMaxTaps);

            for (int k = 0; k < n; ++k)
            {
                EXPECT_GE (delays[k], 0);
                EXPECT_LE (delays[k], 8191);
                // A place lies strictly below the span, so its rounded-down delay is below the
                // span rounded up. At 44.1 kHz 1 ms is 44.1 samples, which allows delays up to 44.
                EXPECT_LT (delays[k], (int) std::ceil (rate * c / 1000.0));

                // Strictly rising delays prove two things at once: the taps come sorted, and no
                // delay is left unmerged.
                if (k > 0)
                    EXPECT_GT (delays[k], delays[k - 1]);
            }
        }

    // One millisecond: zones 1 and 3 only; twenty: 42 taps made before equal delays merge.
    EXPECT_EQ (stereoizelaw::kCounts[1][1] + stereoizelaw::kCounts[1][3], 0);
    const auto& last = stereoizelaw::kCounts[20];
    EXPECT_EQ (last[0] + last[1] + last[2] + last[3], 42);
}

TEST (DawColourStereoWidthTaps, MatchTheLawAtSeveralLengthsAndRates)
{
    struct Row { double ms; int c; double rate; };
    // c is the whole length that ms must turn into: 2.6 becomes 3, 11.5 becomes 12, 0.2 is raised
    // to 1 and 40 is lowered to 20. The 8 kHz row forces merging, because its first zone is 3.2
    // samples long and has to take 11 taps on four possible delays.
    const Row rows[] = { { 1.0, 1, 48000.0 }, { 2.6, 3, 44100.0 }, { 6.0, 6, 48000.0 }, { 11.5, 12, 96000.0 },
                         { 20.0, 20, 48000.0 }, { 20.0, 20, 8000.0 }, { 0.2, 1, 48000.0 }, { 40.0, 20, 44100.0 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.ms) + " ms at " + juce::String (row.rate));
        const auto expected = expectedTaps (row.c, row.rate);
        const auto made = lawTaps (row.ms, row.rate);
        ASSERT_EQ (made.size(), expected.size());

        for (const auto& [delay, gain] : expected)
        {
            // Stops before at(), which would throw for a missing delay.
            ASSERT_EQ (made.count (delay), 1u) << delay;
            EXPECT_NEAR (made.at (delay), gain, 1.0e-12);
        }
    }
}

TEST (DawColourStereoWidth, ScalesTheSideAfterItsRamp)
{
    struct Row { const char* entry; double width; };
    // The 0.5 row has the taps switched on as well, yet its expected signal has none: at or below
    // width 1 they must not be heard.
    const Row rows[] = { { R"({"type": "width", "width": 0})", 0.0 },
                         { R"({"type": "width", "width": 2})", 2.0 },
                         { R"({"type": "width", "width": 0.5, "stereoize": true})", 0.5 },
                         { R"({"type": "width", "width": 1.25})", 1.25 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.entry);
        auto e = stereotest::engine (row.entry);
        const auto out = dyntest::render (*e, 4096, 512, in);

        // The width ramps by 2 per 30 ms from 1.
        const auto w = [&row] (int i)
        {
            // The + 1 means that sample 0 has already moved one step. The 0.5 row has moved its
            // 0.5 after a quarter of kRampSamples and the 1.25 row after an eighth; from there min
            // and max hold the width at its target.
            const double moved = (i + 1) * 2.0 / kRampSamples;
            return row.width < 1.0 ? std::max (row.width, 1.0 - moved) : std::min (row.width, 1.0 + moved);
        };

        for (int c = 0; c < 2; ++c)
        {
            const auto expected = [&] (int i)
            {
                // Mid is half the sum and side half the difference, so at width 1 m + s gives back
                // the left input and m - s the right.
                const double m = 0.5 * ((double) in (0, i) + in (1, i)), s = w (i) * 0.5 * ((double) in (0, i) - in (1, i));
                return c == 0 ? m + s : m - s;
            };
            EXPECT_LT (stereotest::worstDifference (out, c, expected, 0, 4096), 3.0e-5);
        }
    }
}

TEST (DawColourStereoWidth, StereoizeAddsTheTapsOnlyAboveWidthOne)
{
    // A mono impulse at sample 2400 (after the ramp): its side is nothing but the taps' signal t
    // times (w - 1); at width 2 that is t at full scale, below 2 a part of it, at or below 1 none.
    const auto impulse = [] (int, std::int64_t s) { return s == 2400 ? 1.0f : 0.0f; };

    struct Row { double width; int ms; };
    const Row rows[] = { { 2.0, 3 }, { 1.5, 6 }, { 2.0, 20 }, { 1.0, 6 }, { 0.5, 6 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.width) + " wide, " + juce::String (row.ms) + " ms");
        auto e = stereotest::engine ("{\"type\": \"width\", \"stereoize\": true, \"width\": " + juce::String (row.width)
                                     + ", \"stereoize_ms\": " + juce::String (row.ms) + "}");
        const auto out = dyntest::render (*e, 4096, 512, impulse);
        const auto taps = expectedTaps (row.ms, kRate);

        for (int i = 0; i < 4096; ++i)
        {
            // The impulse is expected at its own sample, so the device may add no delay to the
            // mid.
            const double m = i == 2400 ? 1.0 : 0.0;
            const double t = i >= 2400 && taps.count (i - 2400) != 0 ? taps.at (i - 2400) : 0.0;
            // At width 1.5 a tap of 0.2125 comes out as 0.10625. It enters left and right with
            // opposite signs, so the mid stays as it was.
            const double s = std::max (row.width - 1.0, 0.0) * t;
            ASSERT_NEAR (out.getSample (0, i), m + s, 1.0e-6) << i;
            ASSERT_NEAR (out.getSample (1, i), m - s, 1.0e-6) << i;
        }
    }
}

TEST (DawColourStereoWidth, ANewStereoizeLengthBringsItsOwnTaps)
{
    // Three impulses, the length changed live between them from 3 to 9 ms.
    auto e = stereotest::engine (R"({"type": "width", "stereoize": true, "width": 2, "stereoize_ms": 3})");
    // The remainder puts an impulse at the same place in each stretch of 4096 samples, so both
    // renders hold one whether or not the sample count runs on between them.
    const auto impulse = [] (int, std::int64_t s) { return s % 4096 == 2400 ? 1.0f : 0.0f; };
    const auto first = dyntest::render (*e, 4096, 512, impulse);
    ASSERT_TRUE (e->setLiveParam ("width.stereoize_ms", 9.0f));
    const auto second = dyntest::render (*e, 4096, 512, impulse);

    for (const auto& [ms, out] : { std::pair { 3, &first }, std::pair { 9, &second } })
    {
        SCOPED_TRACE (ms);
        const auto taps = expectedTaps (ms, kRate);

        // Half the difference of the two sides is the side signal, and at width 2 the taps are in
        // it at full gain.
        for (const auto& [delay, gain] : taps)
            EXPECT_NEAR (0.5 * (out->getSample (0, 2400 + delay) - out->getSample (1, 2400 + delay)), gain, 1.0e-6);

        // Adds up whatever side signal lies between the expected taps. After the change to 9 ms,
        // taps left over from 3 ms would show here.
        double sideEnergy = 0.0;

        for (int i = 2400; i < 4096; ++i)
            if (taps.count (i - 2400) == 0)
                sideEnergy += std::abs (out->getSample (0, i) - out->getSample (1, i));

        EXPECT_LT (sideEnergy, 1.0e-5);
    }
}

TEST (DawColourStereoWidth, ListensToMidOrSideOnlyWhileLive)
{
    struct Row { const char* entry; double width; bool rendering; int heard; };   // heard: 0 both sides, 1 mid, 2 side
    // Mid wins when both switches are on, and with rendering set neither has an effect, so a
    // listen switch left on can't reach a rendered file.
    const Row rows[] = {
        { R"({"type": "width", "width": 1.5, "listen_mid": true})", 1.5, false, 1 },
        { R"({"type": "width", "width": 1.5, "listen_side": true})", 1.5, false, 2 },
        { R"({"type": "width", "width": 1.5, "listen_mid": true, "listen_side": true})", 1.5, false, 1 },
        { R"({"type": "width", "width": 1, "listen_side": true})", 1.0, false, 2 },
        { R"({"type": "width", "width": 1.5, "listen_mid": true})", 1.5, true, 0 },
        { R"({"type": "width", "width": 1.5, "listen_side": true})", 1.5, true, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.entry) + (row.rendering ? " rendering" : " live"));
        // The expected signal uses the full width from sample 0, so this start has to seat the
        // width without the ramp the other tests see.
        auto e = stereotest::engine (row.entry, stereotest::Start::pluginStart);
        e->rendering = row.rendering;
        const auto out = dyntest::render (*e, 2048, 512, in);
        const double w = row.width;

        for (int c = 0; c < 2; ++c)
        {
            const auto expected = [&] (int i)
            {
                const double m = 0.5 * ((double) in (0, i) + in (1, i)), s = w * 0.5 * ((double) in (0, i) - in (1, i));
                // A listened side goes to both outputs with the same sign; the right channel is
                // not inverted as it is in the normal output.
                return row.heard == 1 ? m : row.heard == 2 ? s : (c == 0 ? m + s : m - s);
            };
            EXPECT_LT (stereotest::worstDifference (out, c, expected, 0, 2048), 1.0e-6);
        }
    }
}

TEST (DawColourStereoWidth, LeavesMonoBlocksAndReadsCorrelationAndScope)
{
    // One channel: untouched and not marked as ran.
    {
        // Width 0 would change a stereo block, so an exact difference of 0 shows that the single
        // channel was passed over.
        auto e = stereotest::engine (R"({"type": "width", "width": 0, "stereoize": true})", stereotest::Start::added, 1);
        const auto out = dyntest::render (*e, 1024, 512, in, 1);
        EXPECT_EQ (stereotest::worstDifference (out, 0, [] (int i) { return in (0, i); }, 0, 1024), 0.0);
        EXPECT_FALSE (e->widthRan[0].load());
    }

    // Identical sides read 1, opposite sides -1, independent noise near 0 (width 1: unchanged).
    struct Row { float sign; float corr; double tolerance; };
    // A sign of 0 marks the row with independent noise, where the right channel is not made from
    // the left.
    const Row rows[] = { { 1.0f, 1.0f, 1.0e-6 }, { -1.0f, -1.0f, 1.0e-6 }, { 0.0f, 0.0f, 0.05 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.sign);
        auto e = stereotest::engine (R"({"type": "width", "width": 1})", stereotest::Start::pluginStart);
        // Chosen before the render, so that the ring positions below can be counted from sample 0.
        e->widthScopeSource.store (0);
        const dyntest::Signal signal = [&row] (int c, std::int64_t s) { return c == 0 || row.sign == 0.0f ? in (c, s) : row.sign * in (0, s); };
        const auto out = dyntest::render (*e, 48000, 512, signal);

        EXPECT_NEAR (e->widthCorr[0].load(), row.corr, row.tolerance);
        EXPECT_EQ (stereotest::worstDifference (out, 1, [&] (int i) { return signal (1, i); }, 0, 48000), 0.0);

        // Every input pair into the 2048-pair ring; every 8th output pair into the 256-pair ring.
        EXPECT_EQ (e->widthInputIndex.load(), 48000 % 2048);
        // One pair for every 8 samples makes 48000 / 8 = 6000 pairs, which leaves the 256-pair
        // ring at slot 112.
        EXPECT_EQ (e->widthScopeIndex.load(), 6000 % 256);
        // Each index names the slot written next. Adding the ring size less one steps back a slot
        // without going negative at 0: 896 gives 895 and 112 gives 111.
        const int lastIn = (e->widthInputIndex.load() + 2047) % 2048, lastOut = (e->widthScopeIndex.load() + 255) % 256;
        // Pairs lie interleaved, left at twice the slot and right one after it.
        EXPECT_EQ (e->widthInput[(size_t) (2 * lastIn + 1)].load(), signal (1, 47999));
        // The scope takes the first sample of each group of eight, so pair 5999, the last, is
        // sample 5999 x 8 = 47992.
        EXPECT_EQ (e->widthScope[(size_t) (2 * lastOut)].load(), out.getSample (0, 47992));
    }
}

TEST (DawColourStereoWidth, RunsWithoutAllocatingAlsoWhenTheStereoizeLengthChanges)
{
    auto e = stereotest::engine (R"({"type": "width", "width": 1.8, "stereoize": true, "stereoize_ms": 4})");
    // Runs once before the count starts, so that work done on first use is not counted.
    dyntest::render (*e, 2048, 512, in);

    // Made outside the lambda because building a juce::String allocates, which could be counted
    // against the engine.
    const juce::String length ("width.stereoize_ms"), width ("width.width");
    const long allocations = stereotest::allocationsWhileRunning (*e, 24, [&] (int k)
    {
        // 7 and 20 share no factor, so twenty steps in a row visit each length from 1 to 20 once:
        // 1, 8, 15, 2, 9 and so on.
        e->setLiveParam (length, (float) (1 + (k * 7) % 20));
        // Every fifth step drops the width below 1, so the taps also fade out and back in while
        // the lengths change.
        e->setLiveParam (width, k % 5 == 0 ? 0.5f : 2.0f);
    });

    EXPECT_EQ (allocations, 0);
    // Shows that the device was really processing; a count of 0 from an idle device would prove
    // nothing.
    EXPECT_TRUE (e->widthRan[0].load());
}
