#pragma once

// The tests' own model of the stereo devices' band split, written from the textbook forms: the
// bilinear Butterworth sections (RBJ normalisation), run in direct form I, cascaded into
// eighth-order Linkwitz-Riley low- and high-passes, and the bands formed literally:
//   low = LP_hi(LP_lo(x)) + HP_hi(LP_lo(x)),  mid = LP_hi(HP_lo(x)),  high = HP_hi(HP_lo(x)).
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace splitref
{
    constexpr double kPi = 3.14159265358979323846;

    struct Section
    {
        double b0, b1, b2, a1, a2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        double run (double x)
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            return y;
        }
    };

    /** A second-order Butterworth-family section of quality q at f (bilinear, prewarped). */
    inline Section section (bool lowPass, double f, double q, double fs)
    {
        const double k = std::tan (kPi * f / fs);
        const double norm = 1.0 / (1.0 + k / q + k * k);
        const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - k / q + k * k) * norm;
        return lowPass ? Section { k * k * norm, 2.0 * k * k * norm, k * k * norm, a1, a2 }
                       : Section { norm, -2.0 * norm, norm, a1, a2 };
    }

    /** An eighth-order Linkwitz-Riley low- or high-pass: the fourth-order Butterworth twice. */
    struct Lr8
    {
        std::array<Section, 4> s;

        Lr8 (bool lowPass, double f, double fs)
        {
            const double q[2] = { 1.0 / (2.0 * std::cos (kPi / 8.0)), 1.0 / (2.0 * std::cos (3.0 * kPi / 8.0)) };

            for (int i = 0; i < 4; ++i)
                s[(size_t) i] = section (lowPass, f, q[i % 2], fs);
        }

        double run (double x)
        {
            for (auto& one : s)
                x = one.run (x);

            return x;
        }
    };

    /** One channel's three bands, formed as the device's description states them. */
    struct Bands
    {
        Lr8 lpLo, hpLo, lpHiLow, hpHiLow, lpHi, hpHi;

        Bands (double lo, double hi, double fs)
            : lpLo (true, lo, fs), hpLo (false, lo, fs), lpHiLow (true, hi, fs), hpHiLow (false, hi, fs),
              lpHi (true, hi, fs), hpHi (false, hi, fs) {}

        std::array<double, 3> run (double x)
        {
            const double low0 = lpLo.run (x), rest = hpLo.run (x);
            return { lpHiLow.run (low0) + hpHiLow.run (low0), lpHi.run (rest), hpHi.run (rest) };
        }
    };

    /** A ramp that moves by `step` per sample and lands on the target within one step (in
        single precision, as the devices hold their widths). */
    inline float rampTo (float value, float target, float step)
    {
        if (std::abs (target - value) <= step)
            return target;

        return value + (target > value ? step : -step);
    }

    /** The per-sample step of a width ramp: a swing of 2 over 30 ms. */
    inline float widthStep (double rate)    { return (float) (2.0 / (0.03 * rate)); }

    /** Stereo noise with independent channels (uniform, ±amp). */
    inline juce::AudioBuffer<float> noise (int samples, unsigned seed, float amp = 0.5f)
    {
        juce::AudioBuffer<float> b (2, samples);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> u (-amp, amp);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                b.setSample (c, i, u (rng));

        return b;
    }

    /** The largest difference between two channels' samples over [from, to). */
    inline double maxDiff (const juce::AudioBuffer<float>& a, int ca, const std::vector<double>& b, int from, int to)
    {
        double worst = 0.0;

        for (int i = from; i < to; ++i)
            worst = std::max (worst, std::abs ((double) a.getSample (ca, i) - b[(size_t) i]));

        return worst;
    }
}
