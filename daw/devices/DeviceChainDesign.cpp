/*
 * Turns plain device parameters into the filter coefficients and derived values that the audio
 * code reads from the parameter records. The utility crossover and most of the de-esser's band
 * share one second-order stage, cascaded in pairs for fourth-order slopes; bells, vocal sections
 * and gate shelves come from the chain's biquad makers. Frequencies must already be in the record
 * when a setter runs, since it reads them from there and writes its results beside them. Cut-offs
 * are held below half the sample rate, so a low rate moves a filter down.
 */
#include "DeviceChainDesign.h"
#include "DeviceChain.h"

#include <cmath>

namespace
{
    constexpr double kDesignPi = 3.14159265358979323846;

    /** A frequency handed to a filter design: 2 Hz at the least, 0.49 fs at the most. */
    double designFrequency (double f, double fs) noexcept
    {
        return f < 2.0 ? 2.0 : std::min (f, 0.49 * fs);
    }
}

namespace deesslaw
{
    BellRow bellFor (double octaves) noexcept
    {
        // Negated so that a NaN width also lands on the first row.
        if (! (octaves > kBandBell[0].octaves))
            return kBandBell[0];

        for (int r = 1; r < kBellRows; ++r)
        {
            const auto& a = kBandBell[r - 1];
            const auto& b = kBandBell[r];

            if (octaves <= b.octaves)
            {
                // A width of 0.79 octave lies halfway between the rows at 0.58 and 1.0, so t = 0.5
                // gives 9.45 dB and a Q of 1.815.
                const double t = (octaves - a.octaves) / (b.octaves - a.octaves);
                return { octaves, a.gainDb + t * (b.gainDb - a.gainDb), a.q + t * (b.q - a.q) };
            }
        }

        return kBandBell[kBellRows - 1];
    }
}

namespace monitorchain
{
    BiquadD dampedStage (bool lowPass, double fs, double freqHz, double damping) noexcept
    {
        BiquadD s;

        if (! (fs > 0.0))
            return s;

        const double k = std::tan (kDesignPi * designFrequency (freqHz, fs) / fs);
        // With c inverted for the low-pass, both kinds share one denominator; only the signs of b1
        // and a1 differ. The gain is 1 at DC for the low-pass and at half the sample rate for the
        // high-pass.
        const double c = lowPass ? 1.0 / k : k;
        const double o = 1.0 / (1.0 + damping * c + c * c);
        s.b0 = o;
        s.b1 = lowPass ? 2.0 * o : -2.0 * o;
        s.b2 = o;
        s.a1 = lowPass ? 2.0 * o * (1.0 - c * c) : 2.0 * o * (c * c - 1.0);
        s.a2 = (1.0 - damping * c + c * c) * o;
        return s;
    }

    void setUtilityCrossover (UtilityParams& u, double fs) noexcept
    {
        // 2 cos(pi/8) and 2 cos(3 pi/8): the two stages of a 4th-order Butterworth response.
        constexpr double d1 = 1.8477590650225735, d2 = 0.7653668647301796;
        u.crossover[0] = dampedStage (true, fs, u.bassMonoHz, d1);
        u.crossover[1] = dampedStage (true, fs, u.bassMonoHz, d2);
        u.crossover[2] = dampedStage (false, fs, u.bassMonoHz, d1);
        u.crossover[3] = dampedStage (false, fs, u.bassMonoHz, d2);
    }

    void setDeessFilters (DeessParams& p, double fs) noexcept
    {
        if (! (fs > 0.0))
            return;

        // The Qs of a 4th-order Butterworth pair, as the de-esser has always used them.
        constexpr float qLow = 0.5412f, qHigh = 1.3066f;
        const double lo = std::min ((double) p.freqHz, 0.45 * fs);

        // 1. The band's bottom: a 4th-order high-pass.
        p.detector[0] = dampedStage (false, fs, lo, 1.0 / (double) qLow);
        p.detector[1] = dampedStage (false, fs, lo, 1.0 / (double) qHigh);
        // Counts only the sections after the high-pass pair, which applyDeess runs regardless. It
        // starts from zero so that a redesign with a wider band drops the earlier low-pass and
        // bell.
        p.detectorCount = 0;

        for (int i = 2; i < 5; ++i)
            p.detector[i] = BiquadD();

        // 2. The band's top: a 4th-order low-pass, and a bell for a narrow band.
        if (p.topHz < 20000.0f)
        {
            // A top at or below the bottom still leaves a band: 6000 Hz with a top of 5000 Hz
            // gives about 7490 Hz.
            const double l = std::max (lo * deesslaw::kMinBandRatio, (double) p.topHz);

            if (0.45 * fs > l)
            {
                p.detector[2] = dampedStage (true, fs, l, 1.0 / (double) qLow);
                p.detector[3] = dampedStage (true, fs, l, 1.0 / (double) qHigh);
                p.detectorCount = 2;

                const double octaves = std::log2 (l / std::max (lo, 1.0e-9));

                if (octaves < 2.0)
                {
                    const auto bell = deesslaw::bellFor (octaves);

                    if (bell.gainDb > 0.0)
                    {
                        const double centre = std::min (std::sqrt (lo * l), 0.45 * fs);
                        // Centred on the geometric mean: a band from 4000 to 8000 Hz is one octave
                        // wide and gets 6.4 dB at about 5657 Hz.
                        p.detector[4] = DeviceChain::makeBiquadD (0, fs, centre, std::max (bell.q, 0.1), bell.gainDb);
                        p.detectorCount = 3;
                    }
                }
            }
        }

        // 3. The vocal reference: what the de-esser compares the band against.
        p.vocal[0] = DeviceChain::makeBiquadD (5, fs, std::min (0.45 * fs, 2.823 * lo), (double) 0.7071f, 0.0);
        // Sections 1 and 2 run in series on the channel average, while section 0 filters the
        // detected band; applyDeess compares the two levels when the mode is not 0.
        p.vocal[1] = DeviceChain::makeBiquadD (6, fs, std::min (0.49 * fs, 142.0), (double) 0.79f, 0.0);
        p.vocal[2] = DeviceChain::makeBiquadD (5, fs, std::min (0.45 * fs, 0.327 * lo), (double) 0.82f, 0.0);

        // 4. The smoothing kernel: two-sided exponential taps until they fall below 1e-5.
        const double u = std::exp (-(kDesignPi / 2.0) * designFrequency (lo, fs) / fs);
        const int byTime = (int) std::lround (3.0 * fs / 1000.0);
        // At 48 kHz and 6000 Hz, u is about 0.822 and 59 taps suffice, below the 144 that 3 ms
        // allows.
        const int byDecay = (int) std::ceil (std::log (1.0e-5) / std::log (u));
        const int n = std::max (0, std::min (byTime, byDecay));
        double sum = 0.0, power = 1.0;

        for (int i = 1; i <= n; ++i)
        {
            power *= u;
            sum += power;
        }

        p.splitDecay = (float) u;
        p.splitTaps = n;
        // The sum of the whole kernel, centre tap 1 plus both sides; applyDeess divides by it so
        // that a steady signal passes the smoothing at unity.
        p.splitNorm = (float) (1.0 + 2.0 * sum);
    }

    void setGateCharacter (GateParams& p, int character, double fs) noexcept
    {
        const int c = juce::jlimit (0, gatechar::kCharacters - 1, character);
        const auto& table = gatechar::kCharacter[c];
        p.character = c;
        p.sectionCount = table.count;

        for (int i = 0; i < 2; ++i)
        {
            if (i < table.count && fs > 0.0)
            {
                const auto& shelf = table.shelves[i];
                // At 8 kHz the 4124.35 Hz shelf is designed at 3600 Hz.
                p.sections[i] = DeviceChain::makeBiquad (shelf.shape, fs, std::min (shelf.freqHz, 0.45 * fs), shelf.q, shelf.gainDb);
            }
            else
            {
                p.sections[i] = Biquad();
            }
        }
    }
}

double DeviceChain::soloBandwidthOctaves (double bandQ) noexcept
{
    // A non-finite Q counts as 1 before the scaling.
    const double q = juce::jlimit (0.1, 24.0, std::isfinite (bandQ) ? 0.7071067811865476 * bandQ : 0.7071067811865476);

    // sqrt(2^(1/3) - 1): where the band-pass's power response is 2^(-1/3), about -1 dB.
    const double x = 0.5098245285339587 / q;
    // The band edges lie at the centre times and divided by r, where r - 1/r = x, so the width is
    // 2 log2 r. For q = 1 that is about 0.728 octave.
    return 2.0 * std::log2 ((x + std::sqrt (x * x + 4.0)) / 2.0);
}
