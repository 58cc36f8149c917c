/*
 * Checks the filter coefficients, tap positions and gains that DeviceChain designs in prepare,
 * reading them straight from the prepared engine without running audio through it. The loudness
 * filters are compared coefficient by coefficient at 48 kHz. The amp and saturation sections are
 * judged by their response instead: designGainDb evaluates one section at one frequency and the
 * result is held against an expected dB value.
 */
#include "daw/devices/DeviceChain.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
    /** The gain in dB of one section at a frequency, from its transfer function. */
    double designGainDb (const DeviceChain::BiquadD& s, double rate, double hz)
    {
        // One sample of delay is a turn by -2 pi hz / rate on the unit circle, so the rate must be
        // the one the section runs at. The denominator's leading coefficient is taken as 1.
        const std::complex<double> z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / rate);
        const auto z2 = z1 * z1;
        const auto h = (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
        return 20.0 * std::log10 (std::abs (h));
    }

    std::unique_ptr<DeviceChain> designedAt (double rate)
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (rate, 2, 128, false);
        return engine;
    }
}

TEST (DawChainEngineDesign, LoudnessWeightingMatchesThePublishedCoefficientsAt48k)
{
    auto engine = designedAt (48000.0);
    const auto& shelf = engine->loudnessFilter[0];
    const auto& highPass = engine->loudnessFilter[1];

    EXPECT_NEAR (shelf.b0, 1.53512485958697, 1e-5);
    EXPECT_NEAR (shelf.b1, -2.69169618940638, 1e-5);
    EXPECT_NEAR (shelf.b2, 1.19839281085285, 1e-5);
    EXPECT_NEAR (shelf.a1, -1.69065929318241, 1e-5);
    EXPECT_NEAR (shelf.a2, 0.73248077421585, 1e-5);
    EXPECT_NEAR (highPass.b0, 1.0, 1e-6);
    EXPECT_NEAR (highPass.b1, -2.0, 1e-6);
    EXPECT_NEAR (highPass.b2, 1.0, 1e-6);
    EXPECT_NEAR (highPass.a1, -1.99004745483398, 1e-5);
    EXPECT_NEAR (highPass.a2, 0.99007225036621, 1e-5);
}

TEST (DawChainEngineDesign, AmpCharactersUseTheNearestReferenceRate)
{
    struct Case { double rate; int amp; int section; double hz; double gainDb; };

    for (const auto& c : { Case { 48000.0, 0, 1, 5677.0, 24.0 },
                           Case { 46000.0, 0, 1, 5605.14, 23.95 },   // nearer 44100 than 48000 in log distance
                           Case { 44100.0, 0, 2, 3894.14, -13.59 * 0.5 },
                           Case { 96000.0, 0, 1, 5776.45, 23.417 },
                           Case { 48000.0, 1, 1, 1559.0, 8.83 },
                           Case { 44100.0, 2, 1, 2664.12, 24.0 },
                           Case { 48000.0, 2, 8, 2597.0, -9.052 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " amp " + juce::String (c.amp) + " section " + juce::String (c.section));
        auto engine = designedAt (c.rate);
        // The response is evaluated at the engine's own rate, not at the reference rate: the 46000
        // row picks the 44100 reference but is still probed at 46000.
        EXPECT_NEAR (designGainDb (engine->odAmpSections[c.amp][c.section], c.rate, c.hz), c.gainDb, 0.05);
    }

    auto engine = designedAt (48000.0);
    // The input high-pass of each amp: deep below its corner, flat well above it.
    for (int amp = 0; amp < odchar::kAmps; ++amp)
    {
        EXPECT_LT (designGainDb (engine->odAmpSections[amp][0], 48000.0, 10.0), -30.0);
        EXPECT_NEAR (designGainDb (engine->odAmpSections[amp][0], 48000.0, 8000.0), 0.0, 0.1);
    }

    EXPECT_NEAR (engine->odAmpTapSamples[2][5], 482.4, 1e-9);   // 10.05 ms, fractional
    EXPECT_EQ (engine->odAmpTapSamples[0][4], 0.0);   // four taps only
    EXPECT_NEAR (engine->odAmpPostGain[2], std::pow (10.0, -22.472 / 20.0), 1e-6);
}

TEST (DawChainEngineDesign, SaturationVoicingsAreDesignedForEveryOversampledRate)
{
    auto engine = designedAt (44100.0);

    for (int row = 0; row < satchar::kToneRows; ++row)
    {
        for (int m = 0; m < 4; ++m)
        {
            SCOPED_TRACE (juce::String (row) + " x" + juce::String (1 << m));
            // The second index of satTone is the power of two of the oversampling: m = 0 to 3
            // gives 44100, 88200, 176400 and 352800 Hz.
            const double rate = 44100.0 * (1 << m);
            const auto* t = satchar::kTone[row];
            // Section 0 must be at half power at t[0]: 20 log10 (1 / sqrt 2) is -3.0103 dB.
            EXPECT_NEAR (designGainDb (engine->satTone[row][m][0], rate, t[0]), -3.0103, 0.01);

            // After t[0] the row holds groups of three, of which frequency and gain are read here:
            // p = 0 uses t[1] and t[2], p = 2 uses t[7] and t[8].
            for (int p = 0; p < 3; ++p)
                EXPECT_NEAR (designGainDb (engine->satTone[row][m][1 + p], rate, t[1 + 3 * p]), t[2 + 3 * p], 0.01);
        }
    }
}
