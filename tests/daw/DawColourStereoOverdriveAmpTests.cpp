/*
 * Tests the amp tables and what the engine derives from them at prepare. Literal values are
 * checked against the supplied rows, the responses of the rows are compared with the 48 kHz one,
 * and the sections and taps of a prepared engine are compared with values worked out apart from
 * it. The table is indexed by amp, then by rate, with 48 kHz at rate index 1. stageDb works on the
 * table without an engine, so a wrong row and a wrong design show up in different tests.
 */
#include "tests/daw/DawColourStereoOverdriveModel.h"
#include "daw/devices/ColourOverdriveAmps.h"
#include "daw/devices/DeviceChain.h"

#include <gtest/gtest.h>

#include <cmath>

// The amp characters' filter designs: the rows supplied for every reference rate, the row the
// engine takes for its sample rate, and how closely each row follows the 48 kHz voicing.

namespace
{
    struct Row { int type; double freq, width, gainDb; };

    // prepare alone must fill the sections and tap lengths; no chain is applied before they are
    // read.
    std::unique_ptr<DeviceChain> designedAt (double rate)
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (rate, 2, 64, false);
        return engine;
    }

    // Equality is exact because these are table literals, not computed values.
    void expectSection (const odchar::Section& got, const Row& want)
    {
        EXPECT_EQ (got.type, want.type);
        EXPECT_EQ (got.freq, want.freq);
        EXPECT_EQ (got.width, want.width);
        EXPECT_EQ (got.gainDb, want.gainDb);
    }

    /** The response in dB of a row's sections [from, to) designed at `rate`, at `hz`. */
    double stageDb (const odchar::RateRow& row, int from, int to, double rate, double hz)
    {
        std::complex<double> h = 1.0;

        for (int s = from; s < to; ++s)
        {
            const auto& sec = row.sections[s];
            // Sections in series multiply their complex responses. s is the place in the whole
            // row, not the offset from `from`, because ampSection picks the filter shape by
            // position as well as by type.
            h *= odmodel::response (odmodel::ampSection (s, sec.type, rate, sec.freq, sec.width, sec.gainDb), rate, hz);
        }

        return 20.0 * std::log10 (std::abs (h));
    }
}

TEST (DawColourStereoOverdriveAmps, SuppliedRowsHoldTheVoicingAndTheToldSections)
{
    // Every amp has one row per reference rate, in the order 44.1, 48, 88.2, 96, 176.4, 192 kHz.
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

    for (int r = 0; r < odchar::kRates; ++r)
        EXPECT_EQ (odchar::kReferenceRates[r], rates[r]);

    for (int amp = 0; amp < odchar::kAmps; ++amp)
        for (int r = 0; r < odchar::kRates; ++r)
            EXPECT_EQ (odchar::kAmpRate[amp][r].rate, rates[r]);

    // "smooth" at 44.1 kHz: its input sections and its closing low-passes.
    const auto& smooth44 = odchar::kAmpRate[0][0];
    expectSection (smooth44.sections[0], { 0, 135.02, 2.097, 0.0 });
    expectSection (smooth44.sections[1], { 2, 5605.14, 0.549, 23.95 });
    expectSection (smooth44.sections[2], { 3, 3894.14, 0.736, -13.59 });
    expectSection (smooth44.sections[11], { 1, 5150.0, 0.6333, 0.0 });
    expectSection (smooth44.sections[12], { 1, 1957.0, 0.6813, 0.0 });

    // The 48 kHz voicing of each amp.
    const Row voicing[3][13] = {
        { { 0, 135.0, 2.094, 0.0 }, { 2, 5677.0, 0.533, 24.0 }, { 3, 4077.0, 0.7, -14.75 }, { 0, 23.27, 2.0, 0.0 }, { 0, 36.0, 1.831, 0.0 },
          { 2, 88.54, 0.8607, 17.71 }, { 2, 298.8, 3.649, 2.92 }, { 2, 626.6, 2.285, 2.32 }, { 2, 5843.0, 0.3, 21.63 }, { 2, 7199.0, 0.4967, 24.0 },
          { 2, 11020.0, 0.4495, 23.61 }, { 1, 1500.0, 0.4, 0.0 }, { 1, 1842.0, 0.6711, 0.0 } },
        { { 0, 136.1, 0.9098, 0.0 }, { 2, 1559.0, 0.2, 8.83 }, { 3, 1672.0, 0.7, 7.237 }, { 0, 63.07, 1.272, 0.0 }, { 0, 26.29, 2.0, 0.0 },
          { 2, 9080.0, 0.6987, 24.0 }, { 2, 7231.0, 0.5968, 24.0 }, { 2, 6365.0, 0.5648, 24.0 }, { 2, 16000.0, 0.3, -18.89 }, { 2, 4392.0, 0.3533, 24.0 },
          { 2, 12720.0, 0.6259, 22.44 }, { 1, 800.0, 0.4, 0.0 }, { 1, 800.0, 0.4498, 0.0 } },
        { { 0, 102.2, 0.6269, 0.0 }, { 2, 2664.0, 3.101, 24.0 }, { 3, 2318.0, 0.7, -19.96 }, { 0, 26.03, 1.691, 0.0 }, { 0, 21.72, 2.0, 0.0 },
          { 2, 45.02, 0.407, 24.0 }, { 2, 467.9, 0.3727, 23.17 }, { 2, 1219.0, 4.103, 15.77 }, { 2, 2597.0, 6.0, -9.052 }, { 2, 8227.0, 0.3981, 16.86 },
          { 2, 4796.0, 0.6575, 21.31 }, { 1, 3527.0, 2.0, 0.0 }, { 1, 1501.0, 0.4, 0.0 } },
    };

    for (int amp = 0; amp < 3; ++amp)
        for (int s = 0; s < 13; ++s)
        {
            SCOPED_TRACE ("amp " + juce::String (amp) + " section " + juce::String (s));
            expectSection (odchar::kAmpRate[amp][1].sections[s], voicing[amp][s]);
        }
}

TEST (DawColourStereoOverdriveAmps, EveryRowFollowsThe48kVoicingOverTheAudibleBand)
{
    // Input and output stages each on their own: wherever the 48 kHz stage is within 40 dB of
    // its peak between 20 Hz and 20 kHz, the row designed at its own rate stays within 1.25 dB.
    for (int amp = 0; amp < odchar::kAmps; ++amp)
        for (int r = 0; r < odchar::kRates; ++r)
            for (const auto& [from, to] : { std::pair { 0, 3 }, std::pair { 3, 13 } })
            {
                SCOPED_TRACE ("amp " + juce::String (amp) + " rate " + juce::String (odchar::kAmpRate[amp][r].rate) + " sections from " + juce::String (from));
                const auto& voicing = odchar::kAmpRate[amp][1];
                const auto& row = odchar::kAmpRate[amp][r];

                double top = -1000.0;
                std::vector<double> hz, want;

                for (int i = 0; i < 300; ++i)
                {
                    // Spaces the 300 points evenly in log frequency, from 20 Hz at i = 0 to 20 kHz
                    // at i = 299. The top stays below 22050 Hz, half the lowest reference rate, so
                    // no row is read past its own limit.
                    hz.push_back (20.0 * std::pow (1000.0, i / 299.0));
                    // The voicing is designed at 48 kHz and the compared row at its own rate, both
                    // read at the same frequency. For r = 1 they are the same, so the difference
                    // is 0.
                    want.push_back (stageDb (voicing, from, to, 48000.0, hz.back()));
                    top = std::max (top, want.back());
                }

                double worst = 0.0;
                // Points 40 dB or more under the peak are left out, so differences in nearly
                // silent regions do not decide the result. With a peak of 30 dB, a point at -12 dB
                // is skipped.
                for (size_t i = 0; i < hz.size(); ++i)
                    if (want[i] > top - 40.0)
                        worst = std::max (worst, std::abs (stageDb (row, from, to, row.rate, hz[i]) - want[i]));

                EXPECT_LT (worst, 1.25);
            }
}

// Nearest means nearest by ratio, and a rate beyond either end takes the end row. 46 kHz is
// ln(46/44.1) = 0.0422 from 44.1 kHz and ln(48/46) = 0.0426 from 48 kHz, so it takes row 0; the
// switch lies at sqrt(44.1 * 48), about 46.01 kHz.
TEST (DawColourStereoOverdriveAmps, PrepareDesignsTheNearestReferenceRatesRow)
{
    struct Case { double rate; int row; };

    for (const auto& c : { Case { 44100.0, 0 }, Case { 48000.0, 1 }, Case { 96000.0, 3 }, Case { 192000.0, 5 },
                           Case { 88200.0, 2 }, Case { 176400.0, 4 },
                           Case { 46000.0, 0 },     // 44.1 kHz is nearer in log distance than 48 kHz
                           Case { 47000.0, 1 },
                           Case { 60000.0, 1 },
                           Case { 92000.0, 2 },     // ln(92/88.2) < ln(96/92)
                           Case { 130000.0, 3 },    // ln(130/96) < ln(176.4/130)
                           Case { 22050.0, 0 }, Case { 384000.0, 5 } })
    {
        SCOPED_TRACE (c.rate);
        auto engine = designedAt (c.rate);

        for (int amp = 0; amp < odchar::kAmps; ++amp)
            for (int s = 0; s < odchar::kSections; ++s)
            {
                const auto& sec = odchar::kAmpRate[amp][c.row].sections[s];
                // The row supplies the frequencies, but the design uses the actual rate: at 60 kHz
                // the 48 kHz row is designed for 60 kHz. The model holds corners to 0.49 of the
                // rate, 10804.5 Hz at 22050 Hz.
                const auto want = odmodel::ampSection (s, sec.type, c.rate, sec.freq, sec.width, sec.gainDb);
                const auto& got = engine->odAmpSections[amp][s];
                // The numerator grows with a section's gain, so its tolerance grows too; a1 and a2
                // of a stable section stay within 2 and 1 in size and get a fixed one.
                const double tolerance = 1e-9 * (1.0 + std::abs (want.b0) + std::abs (want.b1));

                EXPECT_NEAR (got.b0, want.b0, tolerance) << "amp " << amp << " section " << s;
                EXPECT_NEAR (got.b1, want.b1, tolerance) << "amp " << amp << " section " << s;
                EXPECT_NEAR (got.b2, want.b2, tolerance) << "amp " << amp << " section " << s;
                EXPECT_NEAR (got.a1, want.a1, 1e-9) << "amp " << amp << " section " << s;
                EXPECT_NEAR (got.a2, want.a2, 1e-9) << "amp " << amp << " section " << s;
            }
    }
}

TEST (DawColourStereoOverdriveAmps, PowersTapsReachTenMillisecondsAndTheRingCoversThem)
{
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 22050.0 })
    {
        SCOPED_TRACE (rate);
        auto engine = designedAt (rate);
        // Index 5 is the sixth and last tap of amp 2; at 44.1 kHz it lies 443.205 samples back.
        const double longest = engine->odAmpTapSamples[2][5];

        EXPECT_NEAR (longest, 10.05e-3 * rate, 1e-9);   // six taps, the last at 10.05 ms, kept fractional

        for (int t = 0; t < 5; ++t)
            EXPECT_LT (engine->odAmpTapSamples[2][t], longest);

        const auto mem = engine->makeOdMem();
        const auto length = (double) mem->tapRing[0].size();
        // At 44.1 kHz 0.012 * rate is 529.2, so the ring has 530 + 4 = 534 entries.
        EXPECT_EQ (length, std::ceil (0.012 * rate) + 4.0);
        EXPECT_EQ (mem->tapRing[1].size(), mem->tapRing[0].size());
        // For a delay of 443.205 the tap reads the samples 443 and 444 back; the strict comparison
        // leaves room for the current sample as well.
        EXPECT_GT (length, std::floor (longest) + 1.0);   // both samples a tap reads lie in the ring
    }
}
