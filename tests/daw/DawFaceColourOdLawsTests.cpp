// The overdrive face's curve laws: the PEDAL and amp transfer curves, the voice curve with
// the tone and the voicing, the rate rules, and the voicing variant chosen by the rate.
#include "daw/devices/ColourOverdriveRates.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/faces/FacePainters.h"
#include "daw/devices/faces/OdCurveLaws.h"

#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
    using namespace devicegraphs;

    /** The test's own evaluation of a biquad of the faces' law at a frequency. */
    std::complex<double> odLawsBiquad (const char* shape, double sr, double f0, double q, double gain, double hz)
    {
        // eqCoeffs fills these five by reference. The denominator used below starts from a plain
        // 1.0, so the formula holds only for coefficients already divided by a0.
        double b0, b1, b2, a1, a2;
        eqCoeffs (shape, sr, f0, q, gain, b0, b1, b2, a1, a2);
        const double w = 2.0 * juce::MathConstants<double>::pi * hz / sr;
        // This is e^(-jw), the delay of one sample, so b1 and a1 go with its first power and b2
        // and a2 with its square.
        const std::complex<double> z (std::cos (w), -std::sin (w));
        return (b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z);
    }

    /** The amp path evaluated by the test from the tables, with a chosen voicing row. */
    std::complex<double> odLawsPath (int character, double sr, int rowIndex, double hz)
    {
        // Characters count from 1 here because 0 selects the pedal, which has no amp row. Calling
        // this with 0 would index before the start of both tables.
        const auto& amp = odchar::kAmp[character - 1];
        const auto& row = odchar::kAmpRate[character - 1][rowIndex];
        // The filter sections are evaluated no higher than half the rate, while the echo taps
        // below use the uncapped frequency. At 48000 Hz a request for 30000 Hz gives the sections
        // 24000 Hz and the taps 30000 Hz.
        const double capped = std::min (hz, sr / 2.0);
        std::complex<double> h (std::pow (10.0, amp.postGainDb / 20.0), 0.0), echo (1.0, 0.0);

        // The product starts at section 3, so the first three entries of the row stay out of the
        // path. The section comparison further down uses the same offset.
        for (int s = 3; s < 13; ++s)
        {
            const auto& sec = row.sections[s];
            const char* shape = sec.type == 0 ? "hpf2" : sec.type == 1 ? "lpf2" : sec.type == 3 ? "high_shelf" : "peak";
            // A section's corner is held just below half the rate, at 23520 Hz for a 48000 Hz
            // path, so a table row stays usable at a rate lower than the one it is listed for.
            h *= odLawsBiquad (shape, sr, std::min (sec.freq, 0.49 * sr), sec.width, sec.gainDb, capped);
        }

        // The echo sum starts from 1, the direct sound, and each tap adds its gain turned by its
        // delay. A 1 ms tap at 500 Hz is turned by half a cycle, so its gain is subtracted.
        for (int k = 0; k < amp.tapCount; ++k)
            echo += amp.tapGain[k] * std::exp (std::complex<double> (0.0, -2.0 * juce::MathConstants<double>::pi * hz * amp.tapMs[k] / 1000.0));

        return h * echo;
    }

    class DawFaceColourOdLaws : public qtest::TempHomeTest
    {
    };
}

TEST_F (DawFaceColourOdLaws, PedalPassesThroughZeroWithUnitSlopeAndIsLopsided)
{
    for (float drive : { -24.0f, 0.0f, 12.0f, 36.0f })
    {
        EXPECT_NEAR (odShapeLinC (0.0f, drive, 0), 0.0f, 1e-6f) << drive;
        const float h = 1.0e-3f;
        // The central difference cancels the curve's even part, so the lopsided bend does not
        // disturb the slope. At 36 dB the gain is about 63, and the step of 0.001 still reaches
        // only 0.063 into the curve.
        EXPECT_NEAR ((odShapeLinC (h, drive, 0) - odShapeLinC (-h, drive, 0)) / (2.0f * h), 1.0f, 2e-3f) << drive;
    }

    const auto c = std::pow (10.0f, 60.0f / 20.0f);
    // At 60 dB the gain c is 1000, and multiplying by it undoes the division that keeps the slope
    // at one. What remains is the curve's limit: 1 on the positive side and 1 - 2 * 1.2214 =
    // -1.4428 on the negative.
    EXPECT_NEAR (odShapeLinC (1.0f, 60.0f, 0) * c, 1.0f, 1e-3f);
    EXPECT_NEAR (odShapeLinC (-1.0f, 60.0f, 0) * c, -(2.0f * std::exp (0.2f) - 1.0f), 1e-3f);
    EXPECT_NEAR (2.0f * std::exp (0.2f) - 1.0f, 1.4428f, 1e-4f);

    // At -120 dB and below the gain floor of 1e-6 holds.
    const auto floorValue = [] (float x)
    {
        // With x within ±1, d stays close to 0.2 and positive, so no sign handling is needed. The
        // comparison is exact and the change in d is only about 1e-6, so the order of the float
        // operations matters: an algebraically equal rewrite may round differently.
        const float cc = 1.0e-6f, d = cc * x + 0.2f;
        return ((1.0f - std::exp (-std::abs (d))) - DeviceChain::kOdF0) * DeviceChain::kOdEb / cc;
    };

    for (float drive : { -120.0f, -130.0f, -300.0f })
        for (float x : { -1.0f, 0.5f, 1.0f })
            EXPECT_EQ (odShapeLinC (x, drive, 0), floorValue (x)) << drive << " " << x;
}

TEST_F (DawFaceColourOdLaws, AmpCurvesFlattenTowardTheirCeilings)
{
    for (int character = 1; character <= 3; ++character)
    {
        const auto& amp = odchar::kAmp[character - 1];
        const float drive = 36.0f;
        // The character's own offset is part of the gain, and outScale needs the finished gain as
        // well as the drive.
        const auto c = std::pow (10.0f, (drive + (float) amp.preOffsetDb) / 20.0f);
        const auto scale = odchar::outScale (drive, amp, c);
        // The two sides end at different heights: the positive one at the ceiling times the scale,
        // the negative one at the scale alone.
        EXPECT_NEAR (odShapeLinC (1.0e4f, drive, character), amp.ceiling * scale, 0.01f * amp.ceiling * scale) << character;
        EXPECT_NEAR (odShapeLinC (-1.0e4f, drive, character), -scale, 0.01f * scale) << character;

        // An intermediate step that overflowed to infinity or NaN would show at this input, where
        // the limit must still hold.
        const auto huge = odShapeLinC (-1.0e12f, drive, character);
        EXPECT_TRUE (std::isfinite (huge));
        EXPECT_NEAR (huge, -scale, 0.01f * scale);
        EXPECT_EQ (odShapeLinC (0.0f, drive, character), 0.0f);
        EXPECT_LT (odShapeLinC (-0.5f, 6.0f, character), 0.0f);
        EXPECT_GT (odShapeLinC (0.5f, 6.0f, character), 0.0f);
    }

    // A character above the last one is held to 3, so the results must be identical, not just
    // close.
    EXPECT_EQ (odShapeLinC (0.3f, 6.0f, 7), odShapeLinC (0.3f, 6.0f, 3));
}

TEST_F (DawFaceColourOdLaws, PedalVoiceIsTheFixedFiltersAndTheTone)
{
    for (double hz : { 30.0, 400.0, 3000.0, 9000.0 })
    {
        const auto fixed = odLawsBiquad ("lpf2", 48000.0, 6500.0, 0.707, 0.0, hz) * odLawsBiquad ("hpf", 48000.0, 10.0, 0.707, 0.0, hz);
        const auto lp = odLawsBiquad ("lpf", 48000.0, 3000.0, 0.707, 0.0, hz);
        struct Case { float tone; std::complex<double> h; };
        // The tone is neutral at 0.5, applies the low-pass at 0 and its mirror, 1 + (1 - lp), at
        // 1. Far above 3000 Hz lp nears 0, so the bright end approaches a factor of 2, or +6 dB.
        const Case cases[] = { { 0.5f, fixed }, { 0.0f, fixed * lp }, { 1.0f, fixed * (2.0 - lp) } };

        for (const auto& c : cases)
            EXPECT_NEAR (odTiltDb (hz, c.tone, 48000.0, 0), 20.0 * std::log10 (std::abs (c.h)), 1e-4) << hz << " " << c.tone;
    }
}

TEST_F (DawFaceColourOdLaws, RatesAndFrequenciesAreHeld)
{
    for (int character = 0; character <= 3; ++character)
    {
        // Rates of 8000 Hz and below, including zero and negative ones, give exactly the 48000 Hz
        // result.
        for (double low : { 8000.0, 4000.0, 0.0, -1.0 })
            EXPECT_EQ (odTiltDb (1000.0, 0.3f, low, character), odTiltDb (1000.0, 0.3f, 48000.0, character)) << low;
    }

    // Above half the rate the sections stand still; only the echo taps move on.
    EXPECT_EQ (odTiltDb (30000.0, 0.3f, 48000.0, 0), odTiltDb (24000.0, 0.3f, 48000.0, 0));

    for (int character = 1; character <= 3; ++character)
    {
        for (double hz : { 50.0, 1000.0, 12000.0, 30000.0 })
        {
            const double sr = 48000.0;
            const auto want = odLawsPath (character, sr, 1, hz);
            const auto got = odAmpPathH (hz, character, sr);
            // The complex difference is compared, so a phase error fails as well as a level error.
            // The tolerance is absolute up to a magnitude of 1 and relative above it.
            EXPECT_NEAR (std::abs (got - want), 0.0, 1e-9 * std::max (1.0, std::abs (want))) << character << " " << hz;
        }
    }
}

TEST_F (DawFaceColourOdLaws, VoicingVariantByNearestRate)
{
    struct Case { double rate; int index; };
    const Case cases[] = { { 46000.0, 0 }, { 47000.0, 1 }, { 44100.0, 0 }, { 8000.0, 0 },     { 90000.0, 2 },
                           { 93000.0, 3 }, { 96000.0, 3 }, { 180000.0, 4 }, { 250000.0, 5 } };

    for (const auto& c : cases)
        EXPECT_EQ (odchar::nearestRateIndex (c.rate), c.index) << c.rate;

    // Nearness is measured on a log scale. The distances are about 0.0422 and 0.0426, so 46000 Hz
    // falls only just on the 44100 Hz side; the break-even point is near 46009 Hz.
    EXPECT_LT (std::abs (std::log (46000.0 / 44100.0)), std::abs (std::log (46000.0 / 48000.0)));

    // The 48000 Hz SMOOTH variant's ten sections at their rounding.
    const auto& smooth = odchar::kAmpRate[0][1];
    EXPECT_EQ (smooth.rate, 48000.0);

    for (int i = 0; i < odchar::kSections; ++i)
    {
        EXPECT_EQ (smooth.sections[i].freq, odchar::kSmooth48000.sections[i].freq);
        EXPECT_EQ (smooth.sections[i].width, odchar::kSmooth48000.sections[i].width);
    }
    struct Section { int kind; double freq, q, gain; };
    // The rows follow the table's order from section 3 on, and the kinds use the codes that
    // odLawsPath maps to shapes: 0 high-pass, 1 low-pass, 2 peak.
    const Section sections[] = { { 0, 23.27, 2.0, 0.0 },    { 0, 36.0, 1.831, 0.0 },  { 2, 88.54, 0.861, 17.71 },
                                 { 2, 298.8, 3.649, 2.92 }, { 2, 626.6, 2.285, 2.32 }, { 2, 5843.0, 0.3, 21.63 },
                                 { 2, 7199.0, 0.497, 24.0 }, { 2, 11020.0, 0.449, 23.61 }, { 1, 1500.0, 0.4, 0.0 },
                                 { 1, 1842.0, 0.671, 0.0 } };

    for (int i = 0; i < 10; ++i)
    {
        const auto& s = smooth.sections[i + 3];
        EXPECT_EQ (s.type, sections[i].kind) << i;
        EXPECT_DOUBLE_EQ (s.freq, sections[i].freq) << i;
        // Rounding to three decimals moves a width by up to 0.0005; the slightly larger bound
        // keeps an exact tie from failing.
        EXPECT_NEAR (s.width, sections[i].q, 0.00051) << i;   // the table keeps one more digit
        EXPECT_DOUBLE_EQ (s.gainDb, sections[i].gain) << i;
    }

    // A 46000 Hz path is the 44100 Hz variant's, designed at 46000 Hz.
    for (double hz : { 100.0, 5000.0 })
    {
        EXPECT_LT (std::abs (odAmpPathH (hz, 1, 46000.0) - odLawsPath (1, 46000.0, 0, hz)), 1e-9);
        EXPECT_LT (std::abs (odAmpPathH (hz, 2, 47000.0) - odLawsPath (2, 47000.0, 1, hz)), 1e-9);
    }
}
