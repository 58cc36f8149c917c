/*
 * Tests equaliser filters at three depths: the eqlaw design functions alone, the cascades and
 * pictures derived from them, and the sound of a prepared engine. Small helpers turn coefficients
 * into decibels, so a design can be compared with its analog model or with a rendered gain. The
 * rendering tests apply a JSON chain and then process sines through it. Filter memory carries over
 * from one process call to the next, which is why the loops over frequencies make a new engine for
 * each one.
 */
#include "daw/devices/EqLaw.h"
#include "daw/devices/DeviceChain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double kLawRate = 48000.0;
    constexpr double kLawPi = juce::MathConstants<double>::pi;

    double lawSectionDb (const eqlaw::Digital& d, double hz, double fs = kLawRate)
    {
        // linOf takes the frequency in radians per sample: 1000 Hz at 48000 is about 0.1309.
        return 20.0 * std::log10 (eqlaw::detail::linOf (d.b0, d.b1, d.b2, d.a1, d.a2, 2.0 * kLawPi * hz / fs));
    }

    double lawAnalogDb (const eqlaw::Analog& a, double hz, double f0)
    {
        // mag2 gives a squared magnitude, hence the factor 10 and not 20. The frequency goes in as
        // a ratio to f0, so 1 is the corner or centre.
        return 10.0 * std::log10 (eqlaw::detail::mag2 (a, hz / f0));
    }

    std::unique_ptr<DeviceChain> lawEngine (int block = 4096)
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (kLawRate, 2, block, false);
        return engine;
    }

    /** The RMS gain a chain gives a sine at `hz`, measured after the filters settle. */
    double lawRenderedGain (DeviceChain& engine, double hz, std::int64_t start = 0, int channel = 0)
    {
        // Six blocks make 24576 samples, about half a second. The first four let the filters
        // settle, and only the last two, 8192 samples, are measured.
        const int n = 4096, blocks = 6;
        double inSum = 0.0, outSum = 0.0;

        for (int k = 0; k < blocks; ++k)
        {
            juce::AudioBuffer<float> b (2, n);

            // The phase runs on from block to block through k * n + i. Starting it anew in each
            // block would add clicks, and with them other frequencies, to the measurement.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    b.setSample (c, i, (float) (0.25 * std::sin (2.0 * kLawPi * hz * (double) (k * n + i) / kLawRate)));

            // process works in place, so the input is copied first for the comparison.
            const auto in = b;
            engine.process (b, nullptr, start + (std::int64_t) k * n, true, 0);

            if (k >= blocks - 2)
            {
                for (int i = 0; i < n; ++i)
                {
                    inSum += (double) in.getSample (channel, i) * in.getSample (channel, i);
                    outSum += (double) b.getSample (channel, i) * b.getSample (channel, i);
                }
            }
        }

        return std::sqrt (outSum / inSum);
    }

    double lawBandDb (const monitorchain::EqBand& band, double hz)
    {
        double db = 0.0;

        // Sections run in series, so their gains multiply and their decibels add. A band without
        // sections reads 0 dB.
        for (int i = 0; i < band.sectionCount; ++i)
        {
            const auto& s = band.sections[i];
            db += lawSectionDb ({ s.b0, s.b1, s.b2, s.a1, s.a2 }, hz);
        }

        return db;
    }

    // Only the band-key test passes fresh as false, for an edit that must leave the memory of a
    // band with an unchanged key in place.
    void lawApply (DeviceChain& engine, const juce::String& json, bool fresh = true)
    {
        engine.applyDeviceChain (juce::JSON::parse (json), fresh);
        engine.setProcessed (true);
    }
}

//==============================================================================
TEST (DawChainPassFilterLaw, PeaksNotchesAndClampsAsTheLawSays)
{
    // Eight is the largest number of sections the slopes in this test produce, so these arrays
    // hold each answer.
    eqlaw::Analog a[8], b[8];

    // A 0 dB peak is flat: numerator equals denominator, and so does its digital form's level.
    ASSERT_EQ (eqlaw::analogSections (0, 0.0, 1.3, 6, a), 1);
    EXPECT_EQ (a[0].n2, a[0].d2); EXPECT_EQ (a[0].n1, a[0].d1); EXPECT_EQ (a[0].n0, a[0].d0);
    const auto flat = eqlaw::matchedSection (a[0], 3000.0, kLawRate);
    for (const double hz : { 20.0, 1000.0, 3000.0, 15000.0, 23000.0 })
        EXPECT_NEAR (lawSectionDb (flat, hz), 0.0, 1.0e-6);

    // A notch at any Q: b0 = b2 and a zero exactly at F.
    for (const double q : { 0.1, 1.0, 7.0, 40.0 })
    {
        SCOPED_TRACE (q);
        eqlaw::analogSections (5, 0.0, q, 6, a);
        const auto notch = eqlaw::matchedSection (a[0], 2500.0, kLawRate);
        // Equal outer coefficients put the pair of zeros on the unit circle, so the gain reaches
        // true zero at F and not just a deep dip, whatever the Q.
        EXPECT_EQ (notch.b0, notch.b2);
        EXPECT_LT (eqlaw::detail::linOf (notch.b0, notch.b1, notch.b2, notch.a1, notch.a2, 2.0 * kLawPi * 2500.0 / kLawRate), 1.0e-9);
    }

    // Q is held to 0.1..40.
    struct QCase { double asked, used; };
    for (const auto& c : { QCase { 0.01, 0.1 }, QCase { 100.0, 40.0 }, QCase { -3.0, 0.1 } })
    {
        eqlaw::analogSections (0, 6.0, c.asked, 6, a);
        eqlaw::analogSections (0, 6.0, c.used, 6, b);
        EXPECT_EQ (a[0].d1, b[0].d1);
        EXPECT_EQ (a[0].n1, b[0].n1);
    }

    // The last Butterworth section carries Q, never above 60.
    ASSERT_EQ (eqlaw::analogSections (3, 0.0, 40.0, 96, a), 8);
    // The eighth section's own Q is about 5.1, and times the 40 asked for it would be about 204. A
    // d1 of 1 / 60 shows the cap at work.
    EXPECT_DOUBLE_EQ (a[7].d1, 1.0 / 60.0);
    ASSERT_EQ (eqlaw::analogSections (3, 0.0, 2.0, 24, a), 2);
    // At 24 dB per octave only the second section is divided by Q: the first keeps its Butterworth
    // value of about 1.848, while the second goes from about 0.765 to 0.383.
    EXPECT_NEAR (a[0].d1, 2.0 * std::cos (kLawPi / 8.0), 1.0e-12);
    EXPECT_NEAR (a[1].d1, 2.0 * std::cos (3.0 * kLawPi / 8.0) / 2.0, 1.0e-12);

    // Slopes: 6 first order, 10 nothing, 12..96 one to eight sections.
    struct SlopeCase { int slope, sections; bool firstOrder; };
    // Each second-order section adds 12 dB per octave, so 48 gives 4 and 96 gives 8. A slope of 0
    // counts as 6, and 200 stays at eight sections.
    for (const auto& c : { SlopeCase { 6, 1, true }, SlopeCase { 0, 1, true }, SlopeCase { 10, 0, false }, SlopeCase { 12, 1, false },
                           SlopeCase { 48, 4, false }, SlopeCase { 96, 8, false }, SlopeCase { 200, 8, false } })
    {
        SCOPED_TRACE (c.slope);
        const int n = eqlaw::analogSections (3, 0.0, 0.7071, c.slope, a);
        EXPECT_EQ (n, c.sections);
        // A first-order section has no squared term, so its d2 is 0. With no sections, a[0] says
        // nothing about the slope at hand and is not looked at.
        if (n > 0) EXPECT_EQ (a[0].d2 == 0.0, c.firstOrder);
    }

    EXPECT_EQ (eqlaw::analogSections (9, 3.0, 1.0, 6, a), 0);
    // The 42 is a marker: finding it unchanged shows that a failed lookup leaves the caller's
    // value alone.
    eqlaw::Shape shape = 42;
    EXPECT_FALSE (eqlaw::shapeFromName ("Peak", shape));
    EXPECT_EQ (shape, 42);
    EXPECT_TRUE (eqlaw::shapeFromName ("tilt_shelf", shape));
    EXPECT_EQ (shape, 7);
}

TEST (DawChainPassFilterLaw, PicturesDrawWhatTheLawDesigns)
{
    using devicegraphs::eqLawMagDb;

    // An lpf with slope 0 in the picture is first order (-3 dB at the corner); slope 10 is flat.
    EXPECT_NEAR (eqLawMagDb ("lpf", 1000.0, 0.0, 0.7071, 0, kLawRate, 1000.0), -3.0103, 0.05);
    EXPECT_NEAR (eqLawMagDb ("lpf", 1000.0, 0.0, 0.7071, 6, kLawRate, 10000.0), eqLawMagDb ("lpf", 1000.0, 0.0, 0.7071, 0, kLawRate, 10000.0), 1.0e-12);
    EXPECT_EQ (eqLawMagDb ("lpf", 1000.0, 0.0, 0.7071, 10, kLawRate, 5000.0), 0.0);

    // An unknown shape draws a peak.
    for (const double at : { 100.0, 1000.0, 4000.0 })
        EXPECT_EQ (eqLawMagDb ("bell", 1000.0, 6.0, 2.0, 12, kLawRate, at), eqLawMagDb ("peak", 1000.0, 6.0, 2.0, 12, kLawRate, at));

    // 1 Hz is designed at 2 Hz; a picture asked above fs/2 is read at fs/2.
    EXPECT_EQ (eqLawMagDb ("high_shelf", 1.0, 6.0, 1.0, 6, kLawRate, 3.0), eqLawMagDb ("high_shelf", 2.0, 6.0, 1.0, 6, kLawRate, 3.0));
    EXPECT_EQ (eqLawMagDb ("peak", 9000.0, 6.0, 1.0, 6, kLawRate, 30000.0), eqLawMagDb ("peak", 9000.0, 6.0, 1.0, 6, kLawRate, 24000.0));

    // A peak at 0.45 fs keeps its analog width: the digital level follows the analog one below F.
    eqlaw::Analog a[8];
    eqlaw::analogSections (0, 12.0, 2.0, 6, a);
    // This is 21600 Hz, close to the limit of 24000, where a plain bilinear transform would
    // squeeze the peak's upper side noticeably.
    const double f0 = 0.45 * kLawRate;
    const auto d = eqlaw::matchedSection (a[0], f0, kLawRate);

    for (const double hz : { 0.25 * f0, 0.5 * f0, 0.8 * f0, 0.9 * f0, f0 })
    {
        SCOPED_TRACE (hz);
        EXPECT_NEAR (lawSectionDb (d, hz), lawAnalogDb (a[0], hz, f0), 1.0);
        // The picture gets a far tighter tolerance than the analog comparison, because it must
        // show the digital design itself and not an approximation of it.
        EXPECT_NEAR (eqLawMagDb ("peak", f0, 12.0, 2.0, 6, kLawRate, hz), lawSectionDb (d, hz), 1.0e-9);
    }
}

TEST (DawChainPassFilterLaw, BiquadShapesAndBandCascades)
{
    struct NameCase { const char* text; int shape; };
    // These numbers are not those of eqlaw: tilt_shelf is 9 here but 7 from eqlaw::shapeFromName,
    // so a shape number cannot go from one to the other untranslated. Unknown text also falls back
    // to 0 here, where the other reports failure.
    for (const auto& c : { NameCase { "Peak", 0 }, NameCase { "", 0 }, NameCase { "whatever", 0 }, NameCase { "low_shelf", 1 },
                           NameCase { "hpf2", 6 }, NameCase { "bandpass", 7 }, NameCase { "notch", 8 }, NameCase { "tilt_shelf", 9 } })
        EXPECT_EQ (DeviceChain::shapeFromString (c.text), c.shape) << c.text;

    // Shape 5 with q 0 is a Butterworth low-pass; q 0.0001 is Q 0.1.
    const auto bw = DeviceChain::makeBiquadD (5, kLawRate, 1000.0, 0.0, 0.0);
    const auto bwq = DeviceChain::makeBiquadD (5, kLawRate, 1000.0, 0.70710678118654752, 0.0);
    EXPECT_NEAR (bw.a1, bwq.a1, 1.0e-12);
    EXPECT_NEAR (bw.a2, bwq.a2, 1.0e-12);
    const auto tiny = DeviceChain::makeBiquadD (5, kLawRate, 1000.0, 0.0001, 0.0);
    const auto tenth = DeviceChain::makeBiquadD (5, kLawRate, 1000.0, 0.1, 0.0);
    EXPECT_EQ (tiny.a1, tenth.a1);
    EXPECT_EQ (tiny.b0, tenth.b0);

    // The band cascade: law shapes, 1 Hz as 2 Hz, slope 10 no sections.
    monitorchain::BandSpec spec;
    DeviceChain::BiquadD out[8], other[8];
    // Starting at -1 exposes a call that leaves the count unwritten, which a start at 0 would hide
    // for slope 10.
    int count = -1, otherCount = -1;
    spec.shape = 3; spec.slopeDbOct = 48; spec.freqHz = 500.0f; spec.q = 0.7071f;
    DeviceChain::makeBandCascade (spec, kLawRate, out, count);
    EXPECT_EQ (count, 4);
    spec.slopeDbOct = 10;
    DeviceChain::makeBandCascade (spec, kLawRate, out, count);
    EXPECT_EQ (count, 0);
    // Starting from a default spec keeps the slope of 10, which gave no sections, out of the next
    // design.
    spec = {};
    spec.shape = 0; spec.gainDb = 4.0f; spec.freqHz = 1.0f;
    DeviceChain::makeBandCascade (spec, kLawRate, out, count);
    spec.freqHz = 2.0f;
    DeviceChain::makeBandCascade (spec, kLawRate, other, otherCount);
    EXPECT_EQ (count, 1);
    EXPECT_EQ (out[0].b1, other[0].b1);
}

//==============================================================================
TEST (DawChainPassEqFamily, ANotchWithNoOtherKeyRemovesItsToneAndPassesTheRest)
{
    auto engine = lawEngine();
    lawApply (*engine, R"({"entries": [{"type": "eq", "shape": "notch"}]})");
    const auto& band = engine->live().eqBands[0];
    ASSERT_EQ (engine->live().eqBandCount, 1);
    EXPECT_EQ (band.spec.shape, 8);
    EXPECT_EQ (band.spec.freqHz, 1000.0f);
    EXPECT_EQ (band.spec.q, 1.0f);
    EXPECT_EQ (band.channelMode, 0);

    // A gain under 0.01 means the tone is at least 40 dB down.
    EXPECT_LT (lawRenderedGain (*engine, 1000.0), 0.01);

    for (const double hz : { 500.0, 2000.0 })
    {
        SCOPED_TRACE (hz);
        auto fresh = lawEngine();
        lawApply (*fresh, R"({"entries": [{"type": "eq", "shape": "notch"}]})");
        const double expected = std::pow (10.0, lawBandDb (fresh->live().eqBands[0], hz) / 20.0);
        EXPECT_NEAR (lawRenderedGain (*fresh, hz, 0, 0), expected, 0.01 * expected);
        // The first render used up 6 blocks of 4096 samples, so the second starts at sample 24576
        // and the engine sees no jump in time. It measures the other channel.
        EXPECT_NEAR (lawRenderedGain (*fresh, hz, 6 * 4096, 1), expected, 0.01 * expected);
    }
}

TEST (DawChainPassEqFamily, ATiltMovesLowsDownAndHighsUpAroundItsPivot)
{
    auto engine = lawEngine();
    lawApply (*engine, R"({"entries": [{"type": "tilt", "tilt_db": 3}]})");
    // One tilt takes two bands of the bank.
    ASSERT_EQ (engine->live().eqBandCount, 2);
    ASSERT_EQ (engine->live().tiltCount, 1);
    EXPECT_EQ (engine->live().tilts[0].tiltDb, 3.0);

    struct Case { double hz, db, tolerance; };
    // tilt_db is the amount at each end, not the span between them: 3 gives -3 dB at the bottom
    // and +3 dB at the top, 6 dB in all.
    for (const auto& c : { Case { 30.0, -3.0, 0.15 }, Case { 1000.0, 0.0, 0.2 }, Case { 18000.0, 3.0, 0.25 } })
    {
        SCOPED_TRACE (c.hz);
        auto fresh = lawEngine();
        lawApply (*fresh, R"({"entries": [{"type": "tilt", "tilt_db": 3}]})");
        EXPECT_NEAR (20.0 * std::log10 (lawRenderedGain (*fresh, c.hz)), c.db, c.tolerance);
    }
}

namespace
{
    // The hook is a plain function with nothing captured, so the value it reads is passed back
    // through this variable. Each case sets it to 0 first.
    double lawCapturedMemory = 0.0;
    void lawCaptureMemory (DeviceChain& e, juce::AudioBuffer<float>&, int) { lawCapturedMemory = e.eqBankState[0].z[0][0][0]; }
}

TEST (DawChainPassEqFamily, BandKeysFollowShapeSlopeAndChannelNotFrequency)
{
    struct Case { const char* changed; bool keeps; };
    const juce::String base = R"({"type": "eq", "shape": "low_shelf", "gain_db": 6, "freq_hz": 200, "slope_db_oct": 12, "channel": "left")";

    for (const auto& c : { Case { R"(, "freq_hz": 300)", true }, Case { R"(, "gain_db": -3, "q": 2)", true },
                           Case { R"(, "slope_db_oct": 24)", false }, Case { R"(, "channel": "right")", false } })
    {
        SCOPED_TRACE (c.changed);
        auto engine = lawEngine (512);
        lawApply (*engine, "{\"entries\": [" + base + "}]}");
        const auto key = engine->live().eqBands[0].key;
        EXPECT_NE (key, 0u);
        // The tone fills the band's memory. Without it, a kept memory and a cleared one would both
        // read 0.
        lawRenderedGain (*engine, 100.0);

        // Same key and text apart from the changed value: a later key wins in a JSON object.
        lawApply (*engine, "{\"entries\": [" + base + c.changed + "}]}", false);
        EXPECT_EQ (engine->live().eqBands[0].key == key, c.keeps);

        engine->beforeStepHook = lawCaptureMemory;
        lawCapturedMemory = 0.0;
        juce::AudioBuffer<float> b (2, 64);
        b.clear();
        b.setSample (0, 0, 0.1f);
        // The hook reads the memory before the eq step has run, so the small impulse has not
        // reached the filter yet. Anything but 0 must come from the earlier 100 Hz render.
        engine->process (b, nullptr, 0, true, 0);
        EXPECT_EQ (lawCapturedMemory != 0.0, c.keeps);
    }

    // Two identical bands are told apart by their order.
    auto engine = lawEngine (512);
    lawApply (*engine, R"({"entries": [{"type": "eq"}, {"type": "eq"}]})");
    EXPECT_NE (engine->live().eqBands[0].key, engine->live().eqBands[1].key);
}

TEST (DawChainPassEqFamily, TheBankHoldsThirtyTwoBandsAndFarEntriesGetNoStep)
{
    auto engine = lawEngine (512);

    juce::String forty = R"({"entries": [)";
    for (int i = 0; i < 40; ++i)
        forty << (i > 0 ? "," : "") << R"({"type": "eq", "gain_db": 1})";
    lawApply (*engine, forty + "]}");
    EXPECT_EQ (engine->live().eqBandCount, 32);
    // Neighbouring eq entries share a single step, whatever the number of their bands.
    EXPECT_EQ (engine->live().stepCount, 1);

    juce::String tilt = R"({"entries": [)";
    for (int i = 0; i < 31; ++i)
        tilt << R"({"type": "eq"},)";
    lawApply (*engine, tilt + R"({"type": "tilt", "tilt_db": 3}]})");
    // A tilt needs two bands and only one is left. It gets none at all, since half a tilt would be
    // a different filter, so the count stays at 31.
    EXPECT_EQ (engine->live().eqBandCount, 31);

    juce::String match = R"({"entries": [{"type": "match_eq", "bands": [)";
    for (int i = 0; i < 40; ++i)
        match << (i > 0 ? "," : "") << R"({"freq_hz": )" << (100 + i * 50) << R"(, "gain_db": 2})";
    lawApply (*engine, match + "]}]}");
    EXPECT_EQ (engine->live().eqBandCount, 32);

    // An "eq" at entry position 600 gets a band but no step: it never runs.
    juce::String far = R"({"entries": [)";
    // The disabled fillers add neither bands nor steps; they only push the eq out to position 600.
    // Each can end in a comma because the eq always follows.
    for (int i = 0; i < 600; ++i)
        far << R"({"type": "spectrogram", "enabled": false},)";
    lawApply (*engine, far + R"({"type": "eq", "gain_db": 12, "freq_hz": 1000}]})");
    EXPECT_EQ (engine->live().eqBandCount, 1);
    EXPECT_EQ (engine->live().stepCount, 0);
    EXPECT_NEAR (lawRenderedGain (*engine, 1000.0), 1.0, 1.0e-6);
}

TEST (DawChainPassEqFamily, ATimeRangeLimitsAnEqToItsSpan)
{
    struct Case { double at; bool boosted; };

    // Each render lasts about half a second, so starts at 1, 6 and 11 seconds lie wholly before,
    // inside and after the range from 5 to 10.
    for (const auto& c : { Case { 1.0, false }, Case { 6.0, true }, Case { 11.0, false } })
    {
        SCOPED_TRACE (c.at);
        auto engine = lawEngine();
        lawApply (*engine, R"({"entries": [{"type": "eq", "gain_db": 12, "freq_hz": 1000, "time_range_s": [5, 10]}]})");
        const double g = lawRenderedGain (*engine, 1000.0, (std::int64_t) (c.at * kLawRate));
        EXPECT_NEAR (20.0 * std::log10 (g), c.boosted ? 12.0 : 0.0, 0.2);
    }
}

TEST (DawChainPassEqFamily, OutputLevelsGoToTheStepOrToTheTimedBand)
{
    auto engine = lawEngine (512);
    lawApply (*engine, R"({"entries": [{"type": "eq", "output_db": -6}, {"type": "tilt", "output_db": -6},
                                        {"type": "eq", "output_db": 6, "time_range_s": [1, 2]}]})");
    const auto& s = engine->live();
    // The two untimed levels are gathered in one step gain: -6 and -6 dB make -12 dB, a factor of
    // about 0.251. Band 0 therefore keeps a gain of 1, or its level would count twice.
    EXPECT_NEAR (s.stepGain[0], std::pow (10.0, -12.0 / 20.0), 1.0e-6);
    // The first eq takes band 0 and the tilt bands 1 and 2, so the timed eq is band 3. It keeps
    // its own factor of about 1.995, because a step gain would also act outside its time range.
    EXPECT_NEAR (s.eqBands[3].outputGain, std::pow (10.0, 6.0 / 20.0), 1.0e-6);
    EXPECT_EQ (s.eqBands[0].outputGain, 1.0f);
}
