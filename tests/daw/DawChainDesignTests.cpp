/*
 * Checks the filters and control laws that the device chain designs against responses and numbers
 * worked out apart from it. The helpers evaluate a biquad section on the unit circle and give the
 * closed-form curve it should follow, so the design functions can be tested on bare parameter
 * records. Later tests reach the same records through parsed chain JSON, live parameter writes and
 * whole applications of a chain, on an engine that is prepared first. Tests that swap one chain
 * for another look at the live state under the state lock and release it before the next
 * application.
 */
#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainDesign.h"
#include "daw/devices/DeviceChainParseSpectral.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
    constexpr double kDesignTestPi = 3.14159265358979323846;

    /** The magnitude in dB of one section at `hz`, evaluated on the unit circle. */
    template <typename Section>
    double designSectionDb (const Section& s, double hz, double fs)
    {
        // z1 stands for one sample of delay at this frequency: 1 at 0 Hz and -1 at half the sample
        // rate. The denominator starts at 1.0, so sections must be normalised to a leading
        // coefficient of 1. The casts let float and double sections share this code.
        const std::complex<double> z1 = std::polar (1.0, -2.0 * kDesignTestPi * hz / fs);
        const auto z2 = z1 * z1;
        const auto num = (double) s.b0 + (double) s.b1 * z1 + (double) s.b2 * z2;
        const auto den = 1.0 + (double) s.a1 * z1 + (double) s.a2 * z2;
        return 20.0 * std::log10 (std::abs (num / den));
    }

    template <typename Section>
    double designChainDb (const Section* sections, int count, double hz, double fs)
    {
        // Magnitudes of sections in series multiply, so their dB values add. A count of 0 gives 0
        // dB, which the gate characters without sections rely on.
        double db = 0.0;

        for (int i = 0; i < count; ++i)
            db += designSectionDb (sections[i], hz, fs);

        return db;
    }

    /** The response of a constant-peak band-pass of quality q at `hz`, from the bilinear map. */
    double designBandPassDb (double centre, double q, double hz, double fs)
    {
        // r compares the two frequencies after the bilinear warp, so hz must lie above 0 and below
        // half the rate. At the centre r is 1 and the result 0 dB; with r = 2 and q = 1 it is -10
        // log10 (3.25), about -5.1 dB.
        const double r = std::tan (kDesignTestPi * hz / fs) / std::tan (kDesignTestPi * centre / fs);
        return -10.0 * std::log10 (1.0 + q * q * (r - 1.0 / r) * (r - 1.0 / r));
    }

    // Parses into a state of its own, which the caller owns, and leaves the live chain alone. The
    // engine still matters: it supplies the sample rate, and parsing resets some of its per-slot
    // readings, which two tests below check.
    std::unique_ptr<monitorchain::ChainState> designParse (DeviceChain& engine, const juce::String& json)
    {
        auto state = std::make_unique<monitorchain::ChainState>();
        state->resetToEmpty();
        engine.parseChain (juce::JSON::parse (json), *state);
        return state;
    }

    // The engine is prepared before anything is parsed or applied, because the designs depend on
    // the rate. The 2 channels and 512 samples match the buffers that the tests process.
    std::unique_ptr<DeviceChain> designEngine (double rate = 48000.0)
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (rate, 2, 512, false);
        return engine;
    }

    const double kButterworthEdgeDb = -10.0 * std::log10 (2.0);   // a Butterworth response at its corner

    /** A 4th-order Butterworth low-pass (or high-pass) with its corner at `corner`, by the bilinear map. */
    double designButterworth4Db (bool lowPass, double corner, double hz, double fs)
    {
        // The eighth power of r is the squared magnitude term of a fourth-order filter. At the
        // corner r is 1 and both forms give -3.01 dB; at r = 2 the low-pass is at -10 log10 (257),
        // about -24.1 dB. Swapping r for 1 / r mirrors the curve for the high-pass.
        const double r = std::tan (kDesignTestPi * hz / fs) / std::tan (kDesignTestPi * corner / fs);
        return -10.0 * std::log10 (1.0 + std::pow (lowPass ? r : 1.0 / r, 8.0));
    }

    /** The cookbook peak (the bilinear map of its analog prototype) at `hz`. */
    double designPeakDb (double centre, double q, double gainDb, double hz, double fs)
    {
        // A is the square root of the peak's amplitude gain. At the centre w is 1 and re is 0, so
        // the ratio is A to the fourth power and the result is exactly gainDb; far from the centre
        // re outweighs both other terms and the result tends to 0 dB.
        const double A = std::pow (10.0, gainDb / 40.0);
        const double w = std::tan (kDesignTestPi * hz / fs) / std::tan (kDesignTestPi * centre / fs);
        const double re = (1.0 - w * w) * (1.0 - w * w);
        return 10.0 * std::log10 ((re + std::pow (A * w / q, 2.0)) / (re + std::pow (w / (A * q), 2.0)));
    }
}

//==============================================================================
TEST (DawChainDesignFilters, DeEsserBandsFollowTheirEdgesAndNarrowBandsGetTheirBell)
{
    // count is the expected detectorCount, which counts stages and not sections: 0 for the
    // high-pass alone, 2 with the low-pass added, 3 with the bell as well. The high-pass is in
    // sections 0 and 1, the low-pass in 2 and 3, the bell in 4. Even with a count of 0 the two
    // high-pass sections are designed, and they are checked in each case.
    struct Case { double fs; float freq, top; int count; double bellDb, bellQ; };
    const Case cases[] = {
        { 48000.0, 6000.0f, 20000.0f, 0, 0.0, 0.0 },     // no top: the high-pass alone
        { 48000.0, 6000.0f, 25000.0f, 0, 0.0, 0.0 },
        { 48000.0, 6000.0f, 6500.0f, 3, 17.7, 5.57 },    // below 0.32 octave: the full bell
        { 48000.0, 6000.0f, 100.0f, 3, 17.7, 5.57 },
        { 48000.0, 6000.0f, 12000.0f, 3, 6.4, 0.78 },    // one octave: a table row
        { 48000.0, 4000.0f, (float) (4000.0 * std::pow (2.0, 0.79)), 3, 9.45, 1.815 },   // halfway between rows
        { 48000.0, 3000.0f, 18000.0f, 2, 0.0, 0.0 },     // wider than two octaves: no bell
        { 44100.0, 6000.0f, 19999.0f, 0, 0.0, 0.0 },     // top above 0.45 fs: no low-pass
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.freq) + " .. " + juce::String (c.top) + " at " + juce::String (c.fs));
        monitorchain::DeessParams p;
        p.freqHz = c.freq;
        p.topHz = c.top;
        monitorchain::setDeessFilters (p, c.fs);

        const double lo = std::min ((double) c.freq, 0.45 * c.fs);
        EXPECT_EQ (p.detectorCount, c.count);

        // The bottom edge is a 4th-order Butterworth high-pass: -3 dB at the edge, 24 dB/octave below.
        EXPECT_NEAR (designChainDb (p.detector, 2, lo, c.fs), kButterworthEdgeDb, 0.01);
        // Three octaves down the filter is at about -74 dB for a 6 kHz edge at 48 kHz. A straight
        // 24 dB per octave would give -72; the bilinear warp accounts for the rest, so the
        // expected value comes from the warped formula.
        EXPECT_NEAR (designChainDb (p.detector, 2, lo / 8.0, c.fs), designButterworth4Db (false, lo, lo / 8.0, c.fs), 0.05);

        if (c.count >= 2)
        {
            // The top edge is held at least 0.32 octave above the bottom one, the factor being
            // 2^0.32. For a bottom of 6000 Hz, tops of 6500 and 100 Hz both end up at about 7490
            // Hz, which is why these two cases share one bell.
            const double l = std::max (lo * 1.24833054271267, (double) c.top);
            EXPECT_NEAR (designChainDb (p.detector + 2, 2, l, c.fs), kButterworthEdgeDb, 0.01);

            if (c.count == 3)
            {
                // The bell sits at the geometric mean of the edges: 6000 and 12000 Hz give about
                // 8485 Hz.
                const double centre = std::sqrt (lo * l);
                EXPECT_NEAR (designSectionDb (p.detector[4], centre, c.fs), c.bellDb, 0.01);

                // The gain at the centre does not depend on the bell's Q, so points on both sides
                // are needed to pin the Q down.
                for (const double ratio : { 0.5, 0.8, 1.25, 2.0 })
                    EXPECT_NEAR (designSectionDb (p.detector[4], centre * ratio, c.fs), designPeakDb (centre, c.bellQ, c.bellDb, centre * ratio, c.fs), 0.01)
                        << ratio;
            }
        }

        // The three vocal sections: second-order filters whose gain at the corner is their Q.
        EXPECT_NEAR (designSectionDb (p.vocal[0], std::min (0.45 * c.fs, 2.823 * lo), c.fs), 20.0 * std::log10 (0.7071), 1.0e-3);
        // Unlike its two neighbours, this corner is fixed at 142 Hz and does not follow the bottom
        // edge. The check at 20 Hz further down shows it to be a high-pass: (142 / 20) squared is
        // about 34 dB of loss.
        EXPECT_NEAR (designSectionDb (p.vocal[1], 142.0, c.fs), 20.0 * std::log10 (0.79), 1.0e-3);
        EXPECT_NEAR (designSectionDb (p.vocal[2], 0.327 * lo, c.fs), 20.0 * std::log10 (0.82), 1.0e-3);
        EXPECT_LT (designSectionDb (p.vocal[1], 20.0, c.fs), -30.0);

        // The smoothing kernel: taps u^k until they fall under 1e-5, at most 3 ms.
        const double u = std::exp (-(kDesignTestPi / 2.0) * lo / c.fs);
        int n = 0;
        while (std::pow (u, n) >= 1.0e-5 && n < (int) std::lround (0.003 * c.fs))
            ++n;
        EXPECT_NEAR (p.splitDecay, u, 1.0e-7);
        EXPECT_EQ (p.splitTaps, n);
        // The fraction is the closed form of u + u^2 + ... + u^n. The norm is therefore the sum of
        // a kernel with a centre tap of 1 and n decaying taps on each side.
        EXPECT_NEAR (p.splitNorm, 1.0 + 2.0 * u * (1.0 - std::pow (u, n)) / (1.0 - u), 1.0e-4);
    }
}

TEST (DawChainDesignFilters, DeEsserKernelIsCutAtThreeMillisecondsForLowBands)
{
    monitorchain::DeessParams p;
    p.freqHz = 20.0f;
    p.topHz = 20000.0f;
    monitorchain::setDeessFilters (p, 48000.0);
    // At 20 Hz u is so close to 1 that its powers would take about 17,600 taps to fall under 1e-5,
    // so here the time limit sets the length.
    EXPECT_EQ (p.splitTaps, 144);   // round(3 ms x 48 kHz): the decay alone would need far more
}

TEST (DawChainDesignFilters, GateCharactersAreClampedAndShelveAsTheirTableSays)
{
    // Requests outside 0 to 3 are clamped: -2 is stored as 0 and 7 as 3. Characters 0 and 1 have
    // no sections, 2 has two high shelves whose gains add up to 25.84 dB, and 3 has one low shelf
    // that cuts.
    struct Case { int asked, stored, sections; double nyquistDb, dcDb; };
    const Case cases[] = {
        { -2, 0, 0, 0.0, 0.0 }, { 0, 0, 0, 0.0, 0.0 }, { 1, 1, 0, 0.0, 0.0 },
        { 2, 2, 2, 2.0 * 12.92, 0.0 }, { 3, 3, 1, 0.0, -2.97 }, { 7, 3, 1, 0.0, -2.97 },
    };

    for (const double fs : { 48000.0, 8000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.asked) + " at " + juce::String (fs));
            monitorchain::GateParams p;
            // Starts from a wrong count, so a character without sections has to write 0 and cannot
            // pass by leaving the field untouched.
            p.sectionCount = 5;
            monitorchain::setGateCharacter (p, c.asked, fs);
            EXPECT_EQ (p.character, c.stored);
            EXPECT_EQ (p.sectionCount, c.sections);

            // Shelves: 0 dB at one end, their full gain at the other (float sections).
            EXPECT_NEAR (designChainDb (p.sections, p.sectionCount, 0.0, fs), c.dcDb, 0.01);
            EXPECT_NEAR (designChainDb (p.sections, p.sectionCount, 0.5 * fs, fs), c.nyquistDb, 0.02);
        }
    }

    // A shelf is at half its gain at its corner; at 8 kHz the corners are held at 0.45 fs.
    monitorchain::GateParams p;
    monitorchain::setGateCharacter (p, 2, 8000.0);
    // 3600 Hz is 0.45 x 8000. The first shelf's own corner of 3631.17 Hz lies above that, so at
    // this rate the half-gain point moves down to the limit.
    EXPECT_NEAR (designSectionDb (p.sections[0], 3600.0, 8000.0), 12.92 / 2.0, 0.01);
    monitorchain::setGateCharacter (p, 2, 48000.0);
    EXPECT_NEAR (designSectionDb (p.sections[0], 3631.17, 48000.0), 12.92 / 2.0, 0.01);
    EXPECT_NEAR (designSectionDb (p.sections[1], 4124.35, 48000.0), 12.92 / 2.0, 0.01);
    monitorchain::setGateCharacter (p, 3, 48000.0);
    EXPECT_NEAR (designSectionDb (p.sections[0], 169.68, 48000.0), -2.97 / 2.0, 0.01);
}

TEST (DawChainDesignFilters, UtilityCrossoverIsAFourthOrderButterworthSplit)
{
    for (const float hz : { 50.0f, 120.0f, 500.0f })
    {
        monitorchain::UtilityParams u;
        u.bassMonoHz = hz;
        monitorchain::setUtilityCrossover (u, 48000.0);
        // Sections 0 and 1 are the low-pass and 2 and 3 the high-pass. Both share one corner, so
        // each side has to read -3.01 dB at the same frequency.
        EXPECT_NEAR (designChainDb (u.crossover, 2, hz, 48000.0), kButterworthEdgeDb, 1.0e-6);
        EXPECT_NEAR (designChainDb (u.crossover + 2, 2, hz, 48000.0), kButterworthEdgeDb, 1.0e-6);
        for (const double ratio : { 0.1, 0.5, 2.0, 10.0 })
        {
            EXPECT_NEAR (designChainDb (u.crossover, 2, hz * ratio, 48000.0), designButterworth4Db (true, hz, hz * ratio, 48000.0), 1.0e-6);
            EXPECT_NEAR (designChainDb (u.crossover + 2, 2, hz * ratio, 48000.0), designButterworth4Db (false, hz, hz * ratio, 48000.0), 1.0e-6);
        }
    }
}

TEST (DawChainDesignFilters, SoloBandwidthIsTheHalfPowerWidthOfTheSoloCascade)
{
    // Measured on the three cascaded band-pass sections the solo runs (each at 2^(-1/3) in power
    // where the cascade is at one half), at a rate high enough to be free of warping.
    const double fs = 1.0e7, centre = 1000.0;

    for (const double bandQ : { 0.0, 0.05, 1.0, 4.0, 10.0, 100.0 })
    {
        SCOPED_TRACE (bandQ);
        // Repeats the mapping from the band's Q to the solo's Q with its limits: 0 and 0.05 both
        // end up at 0.1, 100 gives 70.7 and is held at 24, and the values between pass through
        // scaled.
        const double q = juce::jlimit (0.1, 24.0, 0.7071067811865476 * bandQ);
        const auto bp = DeviceChain::makeBiquadD (7, fs, centre, q, 0.0);
        const double target = 10.0 * std::log10 (0.5);

        // Finds an edge by bisection on a logarithmic scale: the midpoint is the geometric mean.
        // outside must start below the half-power level and inside above it; a midpoint louder
        // than the target replaces inside, any other replaces outside. Both are copies, so the
        // same code serves the lower and the upper edge.
        auto edge = [&] (double outside, double inside)
        {
            for (int i = 0; i < 200; ++i)
            {
                const double mid = std::sqrt (outside * inside);
                (3.0 * designSectionDb (bp, mid, fs) > target ? inside : outside) = mid;
            }

            return std::sqrt (outside * inside);
        };

        // The starting points, 1 Hz and 1 MHz, lie far outside even the widest band. At q = 0.1
        // the edges are near 189 and 5287 Hz, about 4.8 octaves apart.
        const double low = edge (1.0, centre), high = edge (centre * 1.0e3, centre);
        EXPECT_NEAR (DeviceChain::soloBandwidthOctaves (bandQ), std::log2 (high / low), 1.0e-4);
    }
}

//==============================================================================
TEST (DawChainDesignDynamics, OttDerivesItsBandLawFromTheTables)
{
    // One row holds the values expected for the band with index b, after deriveOtt has combined
    // the settings of its Case with the band's tables.
    struct Band { int b; double makeup, upThr, downThr, upSlope, downSlope; int window; double attack, release, stage2Release; int stage2On; };
    struct Case { double fs, depth, time, upward, downward, threshold[3], up[3], down[3]; Band bands[3]; };

    // In the second case the low band's 50 % threshold shifts its levels by 2.654 x 20 log10
    // (0.5), about -16 dB: -44.964 becomes -60.943. The mid band's 0 % still yields a finite
    // -146.6 dB, so the logarithm has a floor. Half depth halves the makeup, 13.962 to 6.981, and
    // a time of 0 switches the second stage off.
    const Case cases[] = {
        // The defaults at 48 kHz: the table values themselves.
        { 48000.0, 1.0, 1.0, 100.0, 100.0, { 100, 100, 100 }, { 1, 1, 1 }, { 1, 1, 1 },
          { { 0, 13.962, -44.964, -37.833, 0.739, 1.03, 44, 0.99454542843665, 0.996713685872354, 0.999271827018279, 1 },
            { 1, 9.351, -45.08, -33.314, 0.746, 1.01, 253, 0.956551400559314, 0.997856525132862, 0.999328182759573, 1 },
            { 2, 13.975, -43.973, -38.622, 0.739, 1.014, 297, 0.2936137367389, 0.996422493483415, 0.998722697836308, 1 } } },
        // Half depth, no time, thresholds moved, the downward amount capped at 100 %.
        { 44100.0, 0.5, 0.0, 200.0, 150.0, { 50, 0, 200 }, { 0.5, 1, 0.25 }, { 1, 0.5, 0 },
          { { 0, 6.981, -60.9426721698, -53.3962507758, 0.422682494599, 0.424737777534, 40, 0.994064485663059, 0.99642357974946, 0.0, 0 },
            { 1, 4.6755, -146.6, -139.674, 0.79402015611, 0.226307341641, 233, 0.9528010877364, 0.997667187398959, 0.0, 0 },
            { 2, 6.9875, -28.7228204197, -23.1671200226, 0.211928022726, 0.0, 272, 0.263456534231548, 0.996106731996797, 0.0, 0 } } },
        // Depth above 1 counts as 1; windows stop at 2048 samples.
        { 1.0e6, 2.0, 10.0, 100.0, 100.0, { 100, 100, 100 }, { 1, 1, 1 }, { 1, 1, 1 },
          { { 0, 13.962, -44.964, -37.833, 0.739, 1.03, 921, 0.999737498360872, 0.999842009637741, 0.999996503502616, 1 },
            { 1, 9.351, -45.08, -33.314, 0.746, 1.01, 2048, 0.997870075353464, 0.999897008084956, 0.999996774198751, 1 },
            { 2, 13.975, -43.973, -38.622, 0.739, 1.014, 2048, 0.942873143854875, 0.999827986583378, 0.999993865049494, 1 } } },
    };

    // Knees and caps come straight from the tables, upward in row 0 and downward in row 1. Depth,
    // time and amounts leave them alone, so they are compared exactly in each case.
    const double knee[2][3] = { { 0.973, 0.679, 1.082 }, { 0.955, 0.834, 0.154 } };
    const double cap[2][3] = { { 35.969, 35.983, 35.96 }, { 41.092, 39.788, 40.17 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fs);
        monitorchain::OttParams p;
        p.depth = c.depth;
        p.time = c.time;
        p.upwardPct = c.upward;
        p.downwardPct = c.downward;

        for (int b = 0; b < 3; ++b)
        {
            p.band[b].thresholdPct = c.threshold[b];
            p.band[b].up = c.up[b];
            p.band[b].down = c.down[b];
        }

        const int version = p.version;
        monitorchain::deriveOtt (p, c.fs);
        // Each derivation raises the version by exactly one. The live-write test below counts on
        // this to tell which writes derive the law again.
        EXPECT_EQ (p.version, version + 1);
        // The depth is clamped in the record itself: the case that asks for 2.0 has to read back
        // at most 1.
        EXPECT_LE (p.depth, 1.0);

        for (const auto& e : c.bands)
        {
            SCOPED_TRACE (e.b);
            const auto& band = p.band[e.b];
            EXPECT_NEAR (band.makeupDb, e.makeup, 1.0e-9);
            EXPECT_NEAR (band.upThrDb, e.upThr, 1.0e-8);
            EXPECT_NEAR (band.downThrDb, e.downThr, 1.0e-8);
            EXPECT_NEAR (band.upSlope, e.upSlope, 1.0e-9);
            EXPECT_NEAR (band.downSlope, e.downSlope, 1.0e-9);
            EXPECT_EQ (band.upKneeDb, knee[0][e.b]);
            EXPECT_EQ (band.downKneeDb, knee[1][e.b]);
            EXPECT_EQ (band.upCapDb, cap[0][e.b]);
            EXPECT_EQ (band.downCapDb, cap[1][e.b]);
            EXPECT_EQ (band.windowLen, e.window);
            EXPECT_NEAR (band.attackCoef, e.attack, 1.0e-12);
            EXPECT_NEAR (band.releaseCoef, e.release, 1.0e-12);
            // The second stage's attack depends on the rate alone, not on the time setting: exp
            // (-100000 / 48000) is about 0.125.
            EXPECT_NEAR (band.stage2AttackCoef, std::exp (-100000.0 / c.fs), 1.0e-12);
            EXPECT_NEAR (band.stage2ReleaseCoef, e.stage2Release, 1.0e-12);
            EXPECT_EQ (band.stage2On, e.stage2On);
        }
    }

    // No depth: no movement at all, whatever the amounts.
    monitorchain::OttParams none;
    none.depth = 0.0;
    none.upwardPct = 200.0;
    monitorchain::deriveOtt (none, 48000.0);

    for (const auto& band : none.band)
    {
        EXPECT_EQ (band.upSlope, 0.0);
        EXPECT_EQ (band.downSlope, 0.0);
        EXPECT_EQ (band.makeupDb, 0.0);
    }
}

TEST (DawChainDesignDynamics, OverdriveCharactersCompensateTheirDriveAsTheirLawSays)
{
    // The pre-gain grows with the drive as a plain gain: for character 1, 12 dB multiplies
    // 0.358261 by 3.98107 and gives 1.42626. The output scale falls as the drive rises, but not in
    // proportion, so it has its own column.
    struct Case { int character; float drive; double preGain, outScale; };
    const Case cases[] = {
        { 1, 0.0f, 0.358261385, 4.24004377 }, { 1, 12.0f, 1.42626426, 1.1730441 }, { 1, 36.0f, 22.6047652, 0.196355983 },
        { 2, 0.0f, 2.87772971, 0.770293955 }, { 2, 12.0f, 11.4564483, 0.241281946 }, { 2, 36.0f, 181.572469, 0.10523781 },
        { 3, 0.0f, 0.846155146, 1.89338041 }, { 3, 12.0f, 3.36860431, 0.506218978 }, { 3, 36.0f, 53.3887804, 0.141024974 },
        { 0, 12.0f, 1.0, 1.0 },   // the classic character has no amp model and no compensation
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.character) + " at " + juce::String (c.drive));
        monitorchain::OdParams p;
        p.character = c.character;
        p.driveDb = c.drive;
        monitorchain::setOverdriveCharacter (p);
        // The expected gains run from about 0.36 to 181, so the tolerance is a share of the value
        // and not a fixed amount.
        EXPECT_NEAR (p.charPreGain, c.preGain, c.preGain * 1.0e-6);
        EXPECT_NEAR (p.charOutScale, c.outScale, c.outScale * 1.0e-6);

        // The amp table has no entry for character 0, so its index is the character minus one and
        // the classic character must not get here.
        if (c.character > 0)
            EXPECT_NEAR (odchar::outScale (c.drive, odchar::kAmp[c.character - 1], p.charPreGain), c.outScale, c.outScale * 1.0e-6);
    }
}

TEST (DawChainDesignDynamics, LiveWritesRedesignWhatTheyChange)
{
    auto engine = designEngine();
    engine->applyDeviceChain (juce::JSON::parse (R"({"entries": [{"type": "deess"}, {"type": "gate"}, {"type": "ott"},
        {"type": "overdrive"}, {"type": "utility"}]})"), true);
    engine->setProcessed (true);
    // Live writes change this state in place, so one reference shows the result of each write. No
    // further chain is applied while it is in use.
    auto& s = engine->live();

    // The parse designed every record from what it read.
    EXPECT_EQ (s.deessParams[0].detectorCount, 0);
    EXPECT_NEAR (designChainDb (s.deessParams[0].detector, 2, 6000.0, 48000.0), kButterworthEdgeDb, 0.01);
    EXPECT_GE (s.ottParams[0].version, 1);
    EXPECT_EQ (s.ottParams[0].band[1].windowLen, 253);

    // 6000 to 9000 Hz is 0.58 octave, so all three stages are present. Moving the bottom to 2000
    // Hz makes the band 2.17 octaves wide, and the same top edge then goes without its bell.
    EXPECT_TRUE (engine->setLiveParam ("deess.top_hz", 9000.0f));
    EXPECT_EQ (s.deessParams[0].detectorCount, 3);   // 0.58 octave: a bell
    EXPECT_NEAR (designChainDb (s.deessParams[0].detector + 2, 2, 9000.0, 48000.0), kButterworthEdgeDb, 0.01);
    EXPECT_TRUE (engine->setLiveParam ("deess.freq_hz", 2000.0f));
    EXPECT_EQ (s.deessParams[0].detectorCount, 2);   // now over two octaves wide
    EXPECT_NEAR (designChainDb (s.deessParams[0].detector, 2, 2000.0, 48000.0), kButterworthEdgeDb, 0.01);

    EXPECT_TRUE (engine->setLiveParam ("gate.character", 7.0f));
    EXPECT_EQ (s.gateParams[0].character, 3);
    EXPECT_EQ (s.gateParams[0].sectionCount, 1);

    // Depth, low threshold and time each derive the law once, so the version ends three higher;
    // the two gain writes between them and the last check add nothing.
    const int version = s.ottParams[0].version;
    EXPECT_TRUE (engine->setLiveParam ("ott.depth", 0.5f));
    EXPECT_EQ (s.ottParams[0].version, version + 1);
    EXPECT_NEAR (s.ottParams[0].band[0].makeupDb, 0.5 * 13.962, 1.0e-9);
    EXPECT_TRUE (engine->setLiveParam ("ott.low_threshold_pct", 50.0f));
    // The depth is 0.5 by now, yet the threshold shifts by the full 15.98 dB: depth scales makeup
    // and slopes, not the thresholds.
    EXPECT_NEAR (s.ottParams[0].band[0].upThrDb, -44.964 + 2.654 * 20.0 * std::log10 (0.5), 1.0e-6);
    EXPECT_TRUE (engine->setLiveParam ("ott.time", 0.0f));
    EXPECT_EQ (s.ottParams[0].band[2].stage2On, 0);
    EXPECT_TRUE (engine->setLiveParam ("ott.low_gain_db", -3.0f));
    EXPECT_TRUE (engine->setLiveParam ("ott.out_gain_db", -3.0f));
    EXPECT_EQ (s.ottParams[0].version, version + 3);   // gains leave the law alone

    // The character is written straight into the record, which designs nothing. The drive write
    // that follows recomputes both gains from the stored character.
    s.odParams[0].character = 2;
    EXPECT_TRUE (engine->setLiveParam ("overdrive.drive_db", 12.0f));
    EXPECT_NEAR (s.odParams[0].charPreGain, 11.4564483, 1.0e-4);
    EXPECT_NEAR (s.odParams[0].charOutScale, 0.241281946, 1.0e-6);

    EXPECT_TRUE (engine->setLiveParam ("utility.bass_mono_hz", 200.0f));
    EXPECT_NEAR (designChainDb (s.utilParams[0].crossover, 2, 200.0, 48000.0), kButterworthEdgeDb, 1.0e-6);
    EXPECT_NEAR (designChainDb (s.utilParams[0].crossover + 2, 2, 200.0, 48000.0), kButterworthEdgeDb, 1.0e-6);

    // Redesigns allocate nothing: they run on the audio thread through the live writes.
    juce::AudioBuffer<float> b (2, 512);
    b.clear();
    engine->process (b, nullptr, 0, true, 0);
    // The names are built before counting starts, since making a juce::String can allocate. The
    // chain has no dynamic EQ, so the last target also covers a write that finds no device.
    const juce::String targets[] = { "deess.freq_hz", "deess.top_hz", "gate.character", "ott.depth", "ott.mid_up",
                                     "overdrive.drive_db", "utility.bass_mono_hz", "dynamic_eq#0.freq_hz" };
    qtest::ScopedAllocationCount count;

    // The values run from 0 to 4000 for each target, far past the range of some, so clamped writes
    // are counted too. The return values do not matter here.
    for (int k = 0; k < 20; ++k)
        for (const auto& t : targets)
            engine->setLiveParam (t, (float) (k % 5) * 1000.0f);

    EXPECT_EQ (count.get(), 0);
}

//==============================================================================
TEST (DawChainDesignReaders, BandWidthEdgesComeFromEdgesLabelsOrCentreAndQ)
{
    // lo and hi are the edges after all limits. Usable edges win; if hi is not above lo they are
    // dropped and the label or the fallback band decides. The limits come last: 10 to 15 Hz
    // becomes 20 to 20 x 1.05 = 21 Hz.
    struct Case { const char* entry; double fs, lo, hi; };
    const Case cases[] = {
        { R"({"band": "presence"})", 48000.0, 2000.0, 4000.0 },
        { R"({"band": "sub"})", 48000.0, 20.0, 60.0 },
        { R"({"band": "air"})", 48000.0, 8000.0, 20000.0 },
        { R"({"lo_hz": 300, "hi_hz": 900})", 48000.0, 300.0, 900.0 },
        { R"({"lo_hz": 5000, "hi_hz": 100, "band": "bass"})", 48000.0, 60.0, 150.0 },   // hi not above lo: the label
        { R"({"lo_hz": 1000, "hi_hz": 30000})", 44100.0, 1000.0, 19845.0 },             // the top is 0.45 fs
        { R"({"lo_hz": 100, "hi_hz": 50000})", 192000.0, 100.0, 10000.0 },              // at most 100 times the bottom
        { R"({"lo_hz": 10, "hi_hz": 15})", 48000.0, 20.0, 21.0 },                       // at least 20 Hz, 5 % wide
        { R"({"lo_hz": 30000, "hi_hz": 40000})", 48000.0, 20000.0 / 1.05, 20000.0 },
        { R"({"band": "Presence"})", 48000.0, 2000.0, 4000.0 },                         // no label: the fallback band
        { R"({})", 48000.0, 2000.0, 4000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        double lo = 0.0, hi = 0.0;
        bandwidthspec::edges (juce::JSON::parse (c.entry), c.fs, lo, hi);
        EXPECT_NEAR (lo, c.lo, 1.0e-9);
        EXPECT_NEAR (hi, c.hi, 1.0e-9);
    }

    // A centre and a Q: a band freq/q wide around freq as its geometric centre.
    double lo = 0.0, hi = 0.0;
    // The edges are the wrong way round, so the centre and Q are used. The width is 1000 / 2 = 500
    // Hz and the product of the edges 1000 squared, which gives about 780.8 and 1280.8 Hz.
    bandwidthspec::edges (juce::JSON::parse (R"({"lo_hz": 5000, "hi_hz": 100, "freq_hz": 1000, "q": 2})"), 48000.0, lo, hi);
    EXPECT_NEAR (std::sqrt (lo * hi), 1000.0, 1.0e-9);
    EXPECT_NEAR (hi - lo, 500.0, 1.0e-9);

    EXPECT_EQ (bandwidthspec::labelIndex ("high_mid"), 4);
    EXPECT_EQ (bandwidthspec::labelIndex ("brilliance"), 6);
    EXPECT_EQ (bandwidthspec::labelIndex ("treble"), -1);
}

TEST (DawChainDesignReaders, BandWidthRecordsSplitAtTheirEdgesAndAreKnownByThem)
{
    auto engine = designEngine();
    // Leaves an old value in the slot that the disabled device will take. Parsing has to put it
    // back to 1, as checked below.
    engine->bwCorr[1].store (0.2f);
    const auto s = designParse (*engine, R"({"entries": [{"type": "band_width", "band": "presence", "width": 1.5},
        {"type": "band_width", "enabled": false}, {"type": "band_width", "band": "presence", "width": 7},
        {"type": "band_width", "lo_hz": 2000, "hi_hz": 4500}]})");

    // A disabled device keeps its slot but runs no step, so there are four records and three
    // steps.
    ASSERT_EQ (s->bwCount, 4);
    EXPECT_EQ (s->stepCount, 3);
    EXPECT_FLOAT_EQ (s->bwParams[0].width, 1.5f);
    EXPECT_FLOAT_EQ (s->bwParams[2].width, 2.0f);
    EXPECT_TRUE (s->bwParams[0].present);
    EXPECT_FALSE (s->bwParams[1].present);
    EXPECT_EQ (s->bwKeys[1], 0u);
    EXPECT_EQ (engine->bwCorr[1].load(), 1.0f);

    // Width does not tell devices apart, edges do.
    EXPECT_EQ (s->bwKeys[0], s->bwKeys[2]);
    EXPECT_NE (s->bwKeys[0], s->bwKeys[3]);
    // Pins the key itself, so a change in how the edges are turned into a key shows here. With its
    // lowest bit set, a key cannot equal the 0 that marks an absent device.
    EXPECT_EQ (s->bwKeys[0], 0x396b79b9u);
    EXPECT_EQ (s->bwKeys[0] & 1u, 1u);

    // Fourth-order Butterworth pairs at each edge.
    const auto& b = s->bwParams[0];
    // Each edge owns four sections, a low-pass pair followed by a high-pass pair: sections 0 to 3
    // belong to 2000 Hz and 4 to 7 to 4000 Hz.
    for (int e = 0; e < 2; ++e)
    {
        const double edge = e == 0 ? 2000.0 : 4000.0;
        EXPECT_NEAR (designChainDb (b.sections + e * 4, 2, edge, 48000.0), kButterworthEdgeDb, 1.0e-6);
        EXPECT_NEAR (designChainDb (b.sections + e * 4 + 2, 2, edge, 48000.0), kButterworthEdgeDb, 1.0e-6);
        EXPECT_NEAR (designChainDb (b.sections + e * 4, 2, edge * 2.0, 48000.0), designButterworth4Db (true, edge, edge * 2.0, 48000.0), 1.0e-6);
        EXPECT_NEAR (designChainDb (b.sections + e * 4 + 2, 2, edge / 2.0, 48000.0), designButterworth4Db (false, edge, edge / 2.0, 48000.0), 1.0e-6);
    }

    // Past eight, band-width devices are left out.
    juce::String many = R"({"entries": [)";
    for (int i = 0; i < 10; ++i)
        many << (i > 0 ? ", " : "") << R"({"type": "band_width"})";
    many << "]}";
    const auto full = designParse (*engine, many);
    EXPECT_EQ (full->bwCount, 8);
    EXPECT_EQ (full->stepCount, 8);
}

TEST (DawChainDesignReaders, DynamicEqsReadTheirBandsAndTheSeventhIsLeftOut)
{
    auto engine = designEngine();
    // Old readings in slot 0, which the disabled device takes. Parsing must reset them to 0 dB of
    // gain and a level of -120 dB.
    engine->dynEqGainDb[0].store (-4.0f);
    engine->dynEqLevelDb[0].store (-10.0f);
    juce::String json = R"({"entries": [{"type": "dynamic_eq", "enabled": false},
        {"type": "dynamic_eq", "freq_hz": 2500, "q": 2, "threshold_db": -30, "attack_ms": 3, "release_ms": 80, "gain_db": -6})";

    // With the two devices above this makes eight. Six get a record: the disabled one, the one
    // with its own settings and four with defaults.
    for (int i = 0; i < 6; ++i)
        json << R"(, {"type": "dynamic_eq"})";

    json << "]}";
    const auto s = designParse (*engine, json);

    EXPECT_EQ (s->dynEqCount, 6);
    EXPECT_EQ (s->stepCount, 5);   // the disabled first and the two past six run nothing
    EXPECT_FALSE (s->dynEq[0].present);
    EXPECT_EQ (s->dynEqKeys[0], 0u);
    EXPECT_EQ (engine->dynEqGainDb[0].load(), 0.0f);
    EXPECT_EQ (engine->dynEqLevelDb[0].load(), -120.0f);

    const auto& d = s->dynEq[1];
    EXPECT_TRUE (d.present);
    EXPECT_EQ (d.freqHz, 2500.0f);
    EXPECT_EQ (d.q, 2.0f);
    EXPECT_EQ (d.thresholdDb, -30.0f);
    EXPECT_EQ (d.attackMs, 3.0f);
    EXPECT_EQ (d.releaseMs, 80.0f);
    EXPECT_EQ (d.gainDb, -6.0f);
    EXPECT_EQ (d.rate, 48000.0);

    // The detector and the band are band-passes of Q x 1.1 at the band's frequency.
    for (const double hz : { 2500.0, 1250.0, 5000.0, 300.0, 12000.0 })
    {
        // The expected Q of 2.2 is the device's 2 times 1.1. The detector holds the same band-pass
        // to a looser tolerance than the band.
        EXPECT_NEAR (designSectionDb (d.band, hz, 48000.0), designBandPassDb (2500.0, 2.2, hz, 48000.0), 1.0e-9) << hz;
        EXPECT_NEAR (designSectionDb (d.detector, hz, 48000.0), designBandPassDb (2500.0, 2.2, hz, 48000.0), 0.01) << hz;
    }

    // Defaults and identities: 1000 Hz, Q 1.
    const auto& plain = s->dynEq[2];
    EXPECT_EQ (plain.freqHz, 1000.0f);
    EXPECT_EQ (plain.q, 1.0f);
    EXPECT_EQ (plain.attackMs, 10.0f);
    EXPECT_EQ (plain.releaseMs, 120.0f);
    // Pins the key of a device with default settings. Two such devices share a key, so the key
    // alone cannot tell them apart.
    EXPECT_EQ (s->dynEqKeys[2], 0xdfed79b9u);
    EXPECT_EQ (s->dynEqKeys[3], s->dynEqKeys[2]);
    EXPECT_NE (s->dynEqKeys[1], s->dynEqKeys[2]);
}

TEST (DawChainDesignReaders, DynamicEqGainStepsFollowTheSameBandGainAndRate)
{
    auto engine = designEngine();
    auto apply = [&] (const char* json) { engine->applyDeviceChain (juce::JSON::parse (json), false); };

    apply (R"({"entries": [{"type": "dynamic_eq", "freq_hz": 500, "gain_db": 3}, {"type": "dynamic_eq", "freq_hz": 2000, "gain_db": -4}]})");
    // Remembers the address of the cache and not its contents: after the move the slot has to hold
    // the very same object, not a rebuilt one.
    monitorchain::DynEqCache* cache = nullptr;
    {
        ASSERT_TRUE (engine->tryEnterStateLockForBlock());
        cache = engine->live().dynEqCache[1].get();
        // Marks one gain step as built by hand. The mark must follow the 2 kHz band from slot 1 to
        // slot 0 and be gone once the gain changes.
        cache->built[17] = true;
        engine->exitStateLock();
    }

    // The 2 kHz band moved to the front: its filled gain steps move with it.
    apply (R"({"entries": [{"type": "dynamic_eq", "freq_hz": 2000, "gain_db": -4}]})");
    {
        ASSERT_TRUE (engine->tryEnterStateLockForBlock());
        EXPECT_EQ (engine->live().dynEqCache[0].get(), cache);
        EXPECT_TRUE (engine->live().dynEqCache[0]->built[17]);
        engine->exitStateLock();
    }

    // A new gain starts from empty steps.
    apply (R"({"entries": [{"type": "dynamic_eq", "freq_hz": 2000, "gain_db": -5}]})");
    {
        ASSERT_TRUE (engine->tryEnterStateLockForBlock());
        EXPECT_FALSE (engine->live().dynEqCache[0]->built[17]);
        engine->exitStateLock();
    }
}

//==============================================================================
namespace
{
    // Lives at namespace scope because the hook takes just the engine, the buffer and a number, so
    // a test has no other way to steer it.
    bool designUtilityRunning = false;

    /** Stands in for the utility's own audio code: reports its state as running while asked. */
    void designMarkUtility (DeviceChain& engine, juce::AudioBuffer<float>&, int)
    {
        // A slot without a seated state is skipped. A state counts as running only while the flag
        // is set and its record is still active, so a removed utility reports that it is done at
        // the next block.
        for (int i = 0; i < engine.live().utilCount; ++i)
            if (auto* m = engine.utilPool.seated (i))
                m->active = designUtilityRunning && engine.live().utilParams[i].active;
    }
}

TEST (DawChainDesignFades, ARemovedUtilityFadesAtItsPlaceWhileItsStateRuns)
{
    auto engine = designEngine();
    // The hook has to be in place before the first block, because processing is what turns the
    // state's report into utilityLive.
    engine->beforeStepHook = designMarkUtility;
    auto apply = [&] (const char* json) { engine->applyDeviceChain (juce::JSON::parse (json), false); engine->setProcessed (true); };
    auto block = [&]
    {
        juce::AudioBuffer<float> b (2, 512);
        for (int i = 0; i < 512; ++i)
            b.setSample (0, i, 0.1f), b.setSample (1, i, 0.1f);
        engine->process (b, nullptr, 0, true, 0);
    };

    apply (R"({"entries": [{"type": "gate"}, {"type": "utility", "uid": 9, "gain_db": -20}, {"type": "tilt", "tilt_db": 2},
        {"type": "spectrogram"}, {"type": "eq", "gain_db": 3}]})");
    designUtilityRunning = true;
    block();
    EXPECT_TRUE (engine->utilityLive[0].load());
    // Clearing the flag does not touch utilityLive, which keeps the report of the last block. The
    // application below therefore still finds the utility running.
    designUtilityRunning = false;

    // Removed while its state runs: it stays, switched off, where it stood.
    apply (R"({"entries": [{"type": "gate"}, {"type": "tilt", "tilt_db": 2}, {"type": "spectrogram"}, {"type": "eq", "gain_db": 3}]})");
    {
        ASSERT_TRUE (engine->tryEnterStateLockForBlock());
        const auto& s = engine->live();
        ASSERT_EQ (s.stepCount, 4);   // gate, the kept utility, the tilt's bank step, the eq's after the tap
        EXPECT_EQ (s.stepKind[0], monitorchain::LinStep::Gate);
        EXPECT_EQ (s.stepKind[1], monitorchain::LinStep::Utility);
        EXPECT_EQ (s.stepKind[2], monitorchain::LinStep::EqBank);
        EXPECT_EQ (s.stepKind[3], monitorchain::LinStep::EqBank);
        EXPECT_EQ (s.utilCount, 1);
        EXPECT_FALSE (s.utilParams[0].active);
        // The kept record retains its gain of -20 dB and its key from uid 9; just its active flag
        // is cleared.
        EXPECT_FLOAT_EQ (s.utilParams[0].gainDb, -20.0f);
        EXPECT_EQ (s.utilKeys[0], monitorchain::stateKeyFor (9, 0));

        // Every later step position moved up by one.
        EXPECT_EQ (s.tiltStep[0], 2);
        EXPECT_EQ (s.taps[0].position, 3);
        EXPECT_EQ (s.stepOfEntry[0], 1);
        EXPECT_EQ (s.stepOfEntry[1], 3);
        EXPECT_EQ (s.stepOfEntry[3], 4);
        EXPECT_EQ (s.entryStep[1], 2);
        EXPECT_EQ (s.entryStep[3], 3);
        engine->exitStateLock();
    }

    // Its state reports the fade done: the next application lets it go.
    block();
    EXPECT_FALSE (engine->utilityLive[0].load());
    apply (R"({"entries": [{"type": "gate"}, {"type": "tilt", "tilt_db": 2}, {"type": "spectrogram"}, {"type": "eq", "gain_db": 3}]})");
    {
        ASSERT_TRUE (engine->tryEnterStateLockForBlock());
        EXPECT_EQ (engine->live().stepCount, 3);
        EXPECT_EQ (engine->live().utilCount, 0);
        EXPECT_EQ (engine->live().tiltStep[0], 1);
        EXPECT_EQ (engine->live().taps[0].position, 2);
        engine->exitStateLock();
    }

    engine->beforeStepHook = nullptr;
}

TEST (DawChainDesignReaders, ALiveChangeOfADynamicEqBandEmptiesItsGainStepsAndARepeatKeepsThem)
{
    auto engine = designEngine();
    engine->applyDeviceChain (juce::JSON::parse (R"({"entries": [{"type": "dynamic_eq", "freq_hz": 800, "gain_db": -3}]})"), true);
    auto& s = engine->live();
    auto& built = s.dynEqCache[0]->built;

    struct Case { const char* target; float value; bool kept; };
    // The order of the rows matters: repeats of the stored values come first, because each change
    // makes a new value the stored one. The attack goes from its default of 10 ms to 5 ms and the
    // steps are still kept, since they depend on frequency, Q and gain.
    const Case cases[] = {
        { "dynamic_eq#0.gain_db", -3.0f, true }, { "dynamic_eq#0.freq_hz", 800.0f, true }, { "dynamic_eq#0.q", 1.0f, true },
        { "dynamic_eq#0.threshold_db", -20.0f, true }, { "dynamic_eq#0.attack_ms", 5.0f, true },
        { "dynamic_eq#0.gain_db", -4.0f, false }, { "dynamic_eq#0.freq_hz", 900.0f, false }, { "dynamic_eq#0.q", 2.0f, false },
    };

    for (const auto& c : cases)
    {
        // Set again for each case, as a change in the case before may have cleared it.
        built[42] = true;
        EXPECT_TRUE (DeviceChain::writeLiveParam (s, c.target, c.value, 48000.0)) << c.target;
        EXPECT_EQ (built[42], c.kept) << c.target << " " << c.value;
    }

    // The band follows the new frequency.
    EXPECT_NEAR (designSectionDb (s.dynEq[0].band, 900.0, 48000.0), 0.0, 1.0e-9);
}

TEST (DawChainDesignFades, ChainsOfTheDesignedDevicesRunWithoutAllocating)
{
    auto engine = designEngine();
    engine->applyDeviceChain (juce::JSON::parse (R"({"entries": [{"type": "deess", "top_hz": 9000}, {"type": "gate", "character": 2},
        {"type": "ott"}, {"type": "overdrive"}, {"type": "utility", "bass_mono": 1}, {"type": "dynamic_eq", "gain_db": -6},
        {"type": "band_width", "band": "presence"}, {"type": "dynamic_eq", "enabled": false}, {"type": "band_width", "enabled": false},
        {"type": "eq", "gain_db": 4}]})"), true);
    engine->setProcessed (true);

    // The fixed seed gives the same noise, between -0.25 and 0.25, on each run.
    juce::Random random (19);
    juce::AudioBuffer<float> b (2, 512);
    auto fill = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                b.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
    };

    std::int64_t position = 0;

    // Four blocks run before counting starts, so whatever the first blocks set up is not counted.
    // The position goes on by 512 with each block and carries over into the counted loop.
    for (int k = 0; k < 4; ++k, position += 512)
    {
        fill();
        engine->process (b, nullptr, position, true, 0);
    }

    long allocations = 0;
    const juce::String deessFreq ("deess.freq_hz"), ottDepth ("ott.depth"), dynFreq ("dynamic_eq#0.freq_hz");

    for (int k = 0; k < 50; ++k, position += 512)
    {
        fill();
        // Counting starts after the buffer is filled and covers the three writes and the block.
        // The de-esser and dynamic EQ frequencies differ from the block before, so designs are
        // made while audio runs.
        qtest::ScopedAllocationCount count;
        engine->setLiveParam (deessFreq, 3000.0f + (float) (k % 3) * 1000.0f);
        engine->setLiveParam (ottDepth, (float) (k % 4) * 0.25f);
        engine->setLiveParam (dynFreq, 500.0f + (float) k);
        EXPECT_TRUE (engine->process (b, nullptr, position, true, 0));
        allocations += count.get();
    }

    EXPECT_EQ (allocations, 0);

    // Looks at the last block alone. Recursive filters carry a non-finite value on in their state,
    // so one from an earlier block would normally still show here.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (b.getSample (c, i)));
}
