/*
 * Checks the three-band stereo imager from its JSON entry, through the filter sections it is
 * given, to the audio and correlation readings it produces, and checks the stereometer functions
 * on their own. Rendered audio is compared with imagerReference, a sample-by-sample model with its
 * own filters and width ramps, so engine and model need the same input, crossovers and starting
 * widths. The engine is given the crossovers as written in the JSON, the model those that remain
 * after limiting. Meter readings are left in the engine by a render, so the render must come
 * first.
 */
#include "tests/daw/DawColourStereoSplitReference.h"
#include "tests/daw/DawDynamicsSupport.h"
#include "daw/devices/ImagerSpec.h"
#include "daw/devices/StereoMeters.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr double kImgRate = 48000.0;

    juce::var entryWith (std::initializer_list<std::pair<const char*, juce::var>> values)
    {
        auto* object = new juce::DynamicObject();

        for (const auto& [key, value] : values)
            object->setProperty (key, value);

        return juce::var (object);
    }

    // Plays a buffer as a signal. The lambda holds a reference, so the buffer must outlive the
    // render. A channel past the last one reads the last one; the position is not checked and must
    // stay inside the buffer.
    dyntest::Signal fromBuffer (const juce::AudioBuffer<float>& in)
    {
        return [&in] (int c, std::int64_t i) { return in.getSample (std::min (c, in.getNumChannels() - 1), (int) i); };
    }

    /** The imager as described: three literal bands per channel, per-band mid and scaled side,
        the widths ramping from 1 at 2/(0.03 rate) per sample. */
    std::array<std::vector<double>, 2> imagerReference (const juce::AudioBuffer<float>& in, const float (&widths)[3], double lo,
                                                         double hi, double rate, bool seated = false)
    {
        splitref::Bands left (lo, hi, rate), right (lo, hi, rate);
        const int n = in.getNumSamples();
        std::array<std::vector<double>, 2> out { std::vector<double> ((size_t) n), std::vector<double> ((size_t) n) };
        float w[3] = { 1.0f, 1.0f, 1.0f };

        if (seated)
            std::copy (std::begin (widths), std::end (widths), std::begin (w));
        const float step = splitref::widthStep (rate);

        for (int i = 0; i < n; ++i)
        {
            const auto l = left.run (in.getSample (0, i)), r = right.run (in.getSample (1, i));
            double sumL = 0.0, sumR = 0.0;

            for (int b = 0; b < 3; ++b)
            {
                // The width moves before it is used, so an unseated ramp is one step along at
                // sample 0: towards 0 at 48 kHz that is 1 - 2/1440, about 0.9986.
                w[b] = splitref::rampTo (w[b], widths[b], step);
                // Width scales only the difference between the channels. With l = 0.8 and r = 0.2
                // the mid is 0.5 and the unscaled side 0.3: width 1 gives back 0.8 and 0.2, width
                // 0 gives 0.5 twice, width 2 gives 1.1 and -0.1.
                const double m = 0.5 * (l[(size_t) b] + r[(size_t) b]), s = (double) w[b] * 0.5 * (l[(size_t) b] - r[(size_t) b]);
                sumL += m + s;
                sumR += m - s;
            }

            out[0][(size_t) i] = sumL;
            out[1][(size_t) i] = sumR;
        }

        return out;
    }

    // Writes one entry without the surrounding entries array, so a caller that uses
    // applyDeviceChain has to wrap it. The crossovers go in unchanged, even in the wrong order.
    juce::String imagerJson (const float (&widths)[3], double lo, double hi)
    {
        return "{\"type\": \"imager\", \"width_low\": " + juce::String (widths[0]) + ", \"width_mid\": " + juce::String (widths[1])
               + ", \"width_high\": " + juce::String (widths[2]) + ", \"crossover_lo_hz\": " + juce::String (lo)
               + ", \"crossover_hi_hz\": " + juce::String (hi) + "}";
    }
}

// Pins the order of the rules: a missing or non-finite value becomes the default, then both values
// are limited to their ranges, and only then is a high split that is not above the low one moved
// to 1.5 times the low. So 9000 is cut to 4000, the default 2000 now lies below it, and the high
// split becomes 6000.
TEST (DawColourStereoImagerSpec, CrossoversFollowTheirDefaultsLimitsAndOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    struct Row { const char* what; juce::var entry; double lo, hi; };
    // A high split of infinity takes the default 2000, while 40000 is cut to the limit 16000. With
    // 100 and 50 the lower limit alone lifts the high split to 200, so the 1.5 rule does not
    // apply.
    const Row rows[] = {
        { "nothing given", entryWith ({}), 150.0, 2000.0 },
        { "not an object", juce::var (3.0), 150.0, 2000.0 },
        { "both inside", entryWith ({ { "crossover_lo_hz", 220.0 }, { "crossover_hi_hz", 3100.0 } }), 220.0, 3100.0 },
        { "low below 30", entryWith ({ { "crossover_lo_hz", 10.0 } }), 30.0, 2000.0 },
        { "low above 4000, high then below it", entryWith ({ { "crossover_lo_hz", 9000.0 } }), 4000.0, 6000.0 },
        { "high below 200", entryWith ({ { "crossover_lo_hz", 100.0 }, { "crossover_hi_hz", 50.0 } }), 100.0, 200.0 },
        { "high above 16000", entryWith ({ { "crossover_hi_hz", 40000.0 } }), 150.0, 16000.0 },
        { "high equal to low", entryWith ({ { "crossover_lo_hz", 1000.0 }, { "crossover_hi_hz", 1000.0 } }), 1000.0, 1500.0 },
        { "high below low after its limit", entryWith ({ { "crossover_lo_hz", 300.0 }, { "crossover_hi_hz", 250.0 } }), 300.0, 450.0 },
        { "low not a number", entryWith ({ { "crossover_lo_hz", nan }, { "crossover_hi_hz", 900.0 } }), 150.0, 900.0 },
        { "high infinite", entryWith ({ { "crossover_lo_hz", 500.0 }, { "crossover_hi_hz", inf } }), 500.0, 2000.0 },
        { "low minus infinite", entryWith ({ { "crossover_lo_hz", -inf } }), 150.0, 2000.0 },
        { "text numbers", entryWith ({ { "crossover_lo_hz", "400" }, { "crossover_hi_hz", "5000" } }), 400.0, 5000.0 },
        { "null is absent", juce::JSON::parse (R"({"crossover_lo_hz": null, "crossover_hi_hz": 700})"), 150.0, 700.0 },
    };

    for (const auto& row : rows)
    {
        // Neither start value is a possible result, so an output left unwritten fails the
        // comparison.
        double lo = -1.0, hi = -1.0;
        imagerspec::crossovers (row.entry, lo, hi);
        EXPECT_DOUBLE_EQ (lo, row.lo) << row.what;
        EXPECT_DOUBLE_EQ (hi, row.hi) << row.what;
    }
}

TEST (DawColourStereoImagerReader, WidthsCrossoversAndSectionsInTheirOrder)
{
    auto engine = std::make_unique<DeviceChain>();
    engine->prepare (44100.0, 2, 512, false);
    auto s = std::make_unique<monitorchain::ChainState>();
    s->resetToEmpty();
    engine->parseChain (juce::JSON::parse (R"({"entries": [
        {"type": "imager", "width_low": -1, "width_mid": 0.4, "width_high": 5, "crossover_lo_hz": 250, "crossover_hi_hz": 3000},
        {"type": "imager"},
        {"type": "imager", "enabled": false, "width_low": 0}]})"), *s);

    // The switched-off entry still counts and keeps its place at index 2. ASSERT ends the test on
    // a wrong count, before the parameters are indexed.
    ASSERT_EQ (s->imgCount, 3);

    struct Row { int index; float low, mid, high; double lo, hi; };
    const Row rows[] = { { 0, 0.0f, 0.4f, 2.0f, 250.0, 3000.0 },   // widths limited to 0..2
                         { 1, 1.0f, 1.0f, 1.0f, 150.0, 2000.0 } }; // the defaults

    for (const auto& row : rows)
    {
        const auto& q = s->imgParams[row.index];
        EXPECT_TRUE (q.present) << row.index;
        EXPECT_FLOAT_EQ (q.widthLow, row.low) << row.index;
        EXPECT_FLOAT_EQ (q.widthMid, row.mid) << row.index;
        EXPECT_FLOAT_EQ (q.widthHigh, row.high) << row.index;
        EXPECT_DOUBLE_EQ (q.crossLo, row.lo) << row.index;
        EXPECT_DOUBLE_EQ (q.crossHi, row.hi) << row.index;
    }

    EXPECT_FALSE (s->imgParams[2].present) << "a switched-off imager writes no parameters";

    // low-pass at lo (two Qs), high-pass at lo (two Qs), the same four at hi
    const double q[2] = { 0.541196100146197, 1.3065629648763766 };

    for (int k = 0; k < 8; ++k)
    {
        // k walks through four sections at the low split, then four at the high one. For k = 6, k
        // % 4 is 2, so it is a high-pass, at 3000 Hz, with the first Q.
        const auto want = splitref::section ((k % 4) < 2, k < 4 ? 250.0 : 3000.0, q[k % 2], 44100.0);
        const auto& got = s->imgParams[0].sections[k];
        EXPECT_NEAR (got.b0, want.b0, 1.0e-12) << "section " << k;
        EXPECT_NEAR (got.b1, want.b1, 1.0e-12) << "section " << k;
        EXPECT_NEAR (got.b2, want.b2, 1.0e-12) << "section " << k;
        EXPECT_NEAR (got.a1, want.a1, 1.0e-12) << "section " << k;
        EXPECT_NEAR (got.a2, want.a2, 1.0e-12) << "section " << k;
    }
}

// With all widths 1 no ramp moves and the side is unscaled, which leaves only the effect of
// splitting and summing. The second part measures level alone, since an all-pass shifts phase and
// its output cannot be compared with the input sample by sample.
TEST (DawColourStereoImagerRender, AllWidthsOneIsBothSplitsAllPassWithFlatMagnitude)
{
    const float ones[3] = { 1.0f, 1.0f, 1.0f };
    auto engine = dyntest::engineFor (imagerJson (ones, 150.0, 2000.0), kImgRate);
    const auto in = splitref::noise (9600, 5);
    const auto out = dyntest::render (*engine, in.getNumSamples(), 512, fromBuffer (in));
    const auto want = imagerReference (in, ones, 150.0, 2000.0, kImgRate);

    for (int c = 0; c < 2; ++c)
        EXPECT_LT (splitref::maxDiff (out, c, want[(size_t) c], 0, in.getNumSamples()), 2.0e-6) << "channel " << c;

    // The sum is an all-pass: sines keep their level across the spectrum, at and between the splits.
    for (const double hz : { 40.0, 150.0, 600.0, 2000.0, 7000.0, 16000.0 })
    {
        auto e = dyntest::engineFor (imagerJson (ones, 150.0, 2000.0), kImgRate);
        // Only the second half is measured, after the filters have settled. Its 24000 samples are
        // half a second, which holds whole cycles of the tested tones (20 at 40 Hz, 8000 at 16
        // kHz), so no cut cycle disturbs the RMS.
        const int total = 48000;
        const auto o = dyntest::render (*e, total, 512, [hz] (int c, std::int64_t i) { return dyntest::sine (i, hz, c == 0 ? 0.5 : 0.3, kImgRate); });

        for (int c = 0; c < 2; ++c)
        {
            const double inRms = (c == 0 ? 0.5 : 0.3) / std::sqrt (2.0);
            EXPECT_NEAR (dyntest::db (dyntest::rms (o, c, total / 2, total) / inRms), 0.0, 0.01) << hz << " Hz, channel " << c;
        }
    }
}

TEST (DawColourStereoImagerRender, EachBandScalesItsOwnSideAndRampsThere)
{
    // lo and hi go into the JSON; readLo and readHi are the splits expected after limiting, and
    // the model is built from those.
    struct Row { float widths[3]; double lo, hi, readLo, readHi; };
    const Row rows[] = {
        { { 0.0f, 1.0f, 2.0f }, 150.0, 2000.0, 150.0, 2000.0 },
        { { 2.0f, 0.0f, 1.0f }, 300.0, 5000.0, 300.0, 5000.0 },
        { { 1.0f, 1.5f, 0.0f }, 80.0, 1000.0, 80.0, 1000.0 },
        { { 0.5f, 2.0f, 0.25f }, 3000.0, 1000.0, 3000.0, 4500.0 },   // a high split below the low one moves to 1.5 x low
    };

    const auto in = splitref::noise (12000, 11);

    // A new imager ramps from width 1; one that is in force when the engine is prepared starts
    // at its widths.
    for (const bool prepared : { false, true })
        for (const auto& row : rows)
        {
            auto engine = dyntest::engineFor (imagerJson (row.widths, row.lo, row.hi), kImgRate);

            if (prepared)   // as the chain's plug-in does when the host prepares it
            {
                // The entry is applied again after prepare, and the model is then told to start
                // seated on the target widths; a ramp from width 1 would fail the comparison.
                engine->prepare (kImgRate, 2, 512, false);
                engine->setProcessed (true);
                engine->applyDeviceChain (juce::JSON::parse ("{\"entries\": [" + imagerJson (row.widths, row.lo, row.hi) + "]}"), true);
            }

            // A full ramp of 720 samples ends in the middle of the second 480-sample block, so
            // ramp and filter state must carry over the block boundary.
            const auto out = dyntest::render (*engine, in.getNumSamples(), 480, fromBuffer (in));
            const auto want = imagerReference (in, row.widths, row.readLo, row.readHi, kImgRate, prepared);

            for (int c = 0; c < 2; ++c)
                EXPECT_LT (splitref::maxDiff (out, c, want[(size_t) c], 0, in.getNumSamples()), 2.0e-6)
                    << row.widths[0] << "/" << row.widths[1] << "/" << row.widths[2] << " channel " << c << (prepared ? ", prepared" : "");
        }

    // All widths 0: once the ramps are done both channels are the same samples.
    const float mono[3] = { 0.0f, 0.0f, 0.0f };
    auto engine = dyntest::engineFor (imagerJson (mono, 150.0, 2000.0), kImgRate);
    const auto out = dyntest::render (*engine, in.getNumSamples(), 512, fromBuffer (in));
    // Going from 1 to 0 at 2/1440 per sample takes 720 samples; rounding up and adding one leave
    // room for float rounding.
    const int rampDone = (int) std::ceil (0.015 * kImgRate) + 1;

    for (int i = rampDone; i < in.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << "sample " << i;

    // Around sample 360 the width is still about 0.5. This catches an engine that jumps straight
    // to mono, which the loop above would accept.
    EXPECT_NE (out.getSample (0, rampDone / 2), out.getSample (1, rampDone / 2)) << "mid-ramp some side is left";
}

TEST (DawColourStereoImagerRender, BandCorrelationsAndWhatAMonoBufferGets)
{
    struct Row { const char* what; float rightSign; float expected; };
    const Row rows[] = { { "identical channels", 1.0f, 1.0f }, { "opposite channels", -1.0f, -1.0f } };

    for (const auto& row : rows)
    {
        const float ones[3] = { 1.0f, 1.0f, 1.0f };
        auto engine = dyntest::engineFor (imagerJson (ones, 200.0, 3000.0), kImgRate);
        const auto mono = splitref::noise (24000, 3);
        const float sign = row.rightSign;
        dyntest::render (*engine, mono.getNumSamples(), 512,
                         [&mono, sign] (int c, std::int64_t i) { return (c == 0 ? 1.0f : sign) * mono.getSample (0, (int) i); });

        EXPECT_TRUE (engine->imagerRan[0].load()) << row.what;

        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR (engine->imagerCorr[0][(size_t) b].load(), row.expected, 1.0e-6) << row.what << ", band " << b;
    }

    // Each band has its own meter: lows the same in both channels, highs opposite.
    {
        const float ones[3] = { 1.0f, 1.0f, 1.0f };
        auto engine = dyntest::engineFor (imagerJson (ones, 150.0, 2000.0), kImgRate);
        // Channel 0 is low plus high, channel 1 low minus high. One full-band meter would read
        // about 0, as the two equal tones cancel in the product of the channels, so +1 and -1 show
        // that the bands are measured apart.
        dyntest::render (*engine, 24000, 512, [] (int c, std::int64_t i)
                         { return dyntest::sine (i, 60.0, 0.4, kImgRate) + (c == 0 ? 1.0f : -1.0f) * dyntest::sine (i, 9000.0, 0.4, kImgRate); });

        EXPECT_NEAR (engine->imagerCorr[0][0].load(), 1.0f, 1.0e-3) << "low band";
        EXPECT_NEAR (engine->imagerCorr[0][2].load(), -1.0f, 1.0e-3) << "high band";
    }

    // A mono buffer passes untouched and the imager does not count as having run.
    const float spread[3] = { 2.0f, 0.0f, 2.0f };
    auto engine = dyntest::engineFor (imagerJson (spread, 150.0, 2000.0), kImgRate, 512, 1);
    const auto in = splitref::noise (2048, 8);
    const auto out = dyntest::render (*engine, 2048, 512, fromBuffer (in), 1);

    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (out.getSample (0, i), in.getSample (0, i)) << "sample " << i;

    EXPECT_FALSE (engine->imagerRan[0].load());
    // The reading is exactly 1 although the imager did not run, so imagerRan is needed to tell a
    // measured 1 from an idle one.
    EXPECT_EQ (engine->imagerCorr[0][1].load(), 1.0f);
}

// The caller holds the running means and passes them by reference, so the test can feed known sums
// of products and check both the reading and the mean left behind.
TEST (DawColourStereoMeters, CorrelationFollowsItsSmoothedMeans)
{
    const double rate = 48000.0;
    const int n = 512;
    // The share of the old mean kept after a 512-sample block with a 0.3 s time constant: exp(-512
    // / 14400), about 0.965.
    const double a = std::exp (-(double) n / (0.3 * rate));

    // One block of equal power: identical channels read 1, opposite ones -1, quadrature ones 0.
    struct Row { const char* what; double lr, ll, rr; float expected; };
    // Starting from zero means, the common factor (1 - a) / n cancels in the ratio, so one block
    // gives a full reading: 20 / sqrt(40 * 40) is 0.5. The last two rows have too little energy
    // for a ratio and read 1; the last would otherwise read -1.
    const Row rows[] = {
        { "identical", 40.0, 40.0, 40.0, 1.0f },
        { "opposite", -40.0, 40.0, 40.0, -1.0f },
        { "uncorrelated", 0.0, 40.0, 10.0, 0.0f },
        { "half", 20.0, 40.0, 40.0, 0.5f },
        { "silent", 0.0, 0.0, 0.0, 1.0f },
        { "below the silence floor", -1.0e-5, 1.0e-5, 1.0e-5, 1.0f },
    };

    for (const auto& row : rows)
    {
        double mLR = 0.0, mLL = 0.0, mRR = 0.0;
        EXPECT_NEAR (stereometer::correlation (mLR, mLL, mRR, row.lr, row.ll, row.rr, n, rate), row.expected, 1.0e-6) << row.what;
        EXPECT_NEAR (mLL, (1.0 - a) * row.ll / n, 1.0e-15) << row.what;
    }

    // A block of identical channels, then one of opposite ones: means a(1-a)p -/+ (1-a)p.
    double mLR = 0.0, mLL = 0.0, mRR = 0.0;
    stereometer::correlation (mLR, mLL, mRR, 100.0, 100.0, 100.0, n, rate);
    // The means carry on from the call above. The newer block weighs a little more than the older
    // one, so the result is just below zero, about -0.0178.
    const float second = stereometer::correlation (mLR, mLL, mRR, -100.0, 100.0, 100.0, n, rate);
    EXPECT_NEAR (second, (a - 1.0) / (a + 1.0), 1.0e-6);

    // Ramps land on their target.
    EXPECT_EQ (stereometer::rampToward (0.99f, 1.0f, 0.02f), 1.0f);
    EXPECT_FLOAT_EQ (stereometer::rampToward (0.5f, 1.0f, 0.02f), 0.52f);
    EXPECT_FLOAT_EQ (stereometer::rampToward (0.5f, 0.0f, 0.02f), 0.48f);
    // At 48 kHz this is 2 / 1440 per sample, so a change of one whole unit of width takes 720
    // samples.
    EXPECT_FLOAT_EQ (stereometer::rampStep (2.0f, rate), (float) (2.0 / (0.03 * rate)));
}

// Counts heap allocations over the twenty blocks that directly follow an edit of both devices.
// Building the buffers, parsing the JSON and applying the chain may allocate, so they are done
// before the counter starts.
TEST (DawColourStereoImagerRender, NoAllocationWhileRunningOrAfterAnEdit)
{
    auto engine = dyntest::engineFor (R"({"type": "imager", "width_low": 0.2, "width_high": 1.8},
                                         {"type": "band_width", "band": "mid", "width": 0.3})", kImgRate);
    const auto in = splitref::noise (512 * 24, 21);
    std::vector<juce::AudioBuffer<float>> blocks;

    for (int k = 0; k < 24; ++k)
    {
        juce::AudioBuffer<float> b (2, 512);
        for (int c = 0; c < 2; ++c)
            b.copyFrom (c, 0, in, c, k * 512, 512);
        blocks.push_back (b);
    }

    for (int k = 0; k < 4; ++k)
        engine->process (blocks[(size_t) k], nullptr, k * 512, true, 0);

    // New edges for the band width and new widths for the imager: re-seated inside the blocks.
    engine->applyDeviceChain (juce::JSON::parse (R"({"entries": [{"type": "imager", "width_low": 1.5, "crossover_lo_hz": 90},
        {"type": "band_width", "band": "presence", "width": 1.7}]})"), false);

    {
        qtest::ScopedAllocationCount count;

        for (int k = 4; k < 24; ++k)
            engine->process (blocks[(size_t) k], nullptr, k * 512, true, 0);

        EXPECT_EQ (count.get(), 0);
    }

    EXPECT_TRUE (engine->imagerRan[0].load());
    EXPECT_LT (engine->imagerCorr[0][0].load(), 0.5f) << "independent channels read as such";
}
