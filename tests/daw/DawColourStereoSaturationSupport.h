#pragma once

#include "tests/daw/DawDynamicsSupport.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

/** The saturation's law written out again for the tests, from the published numbers (not from
    the device's tables), and the rendering of block sequences whose channel count changes. */
namespace sattest
{
    constexpr double kPi = 3.14159265358979323846;

    /** One curve: knee exponent, pre-gain offset (dB), asymmetry, positive ceiling, level law
        (a dB, b dB, k) and whether a tone filter follows (its row). */
    struct CurveLaw { double p, offsetDb, j, c, aDb, bDb, k; int toneRow; };

    inline const CurveLaw kCurves[4] = {
        { 3.83, 0.94, 0.0, 1.0, 0.97, 16.9, 0.498, -1 },   // tanh
        { 3.83, 0.94, 0.0, 1.0, 0.99, 16.8, 0.522, 0 },    // warm
        { 2.83, 0.0, 0.32, 1.34, 0.79, 11.8, 0.44, 1 },    // tube
        { 1.06, 2.51, 0.0, 1.0, 3.99, 29.3, 0.124, -1 },   // hard
    };

    /** S(x) of a curve at a drive, in double precision. */
    inline double shaper (int curve, double driveDb, double x)
    {
        const auto& k = kCurves[curve];
        const double pre = std::pow (10.0, (driveDb + k.offsetDb) / 20.0);
        const double softmin = std::min (driveDb, k.bDb) - std::log (1.0 + std::exp (-k.k * std::abs (driveDb - k.bDb))) / k.k;
        const double post = std::pow (10.0, (driveDb + k.aDb - softmin) / 20.0) / pre;

        double s = pre * x;

        if (k.j > 0.0)
            s = -std::expm1 (std::min (-2.0 * k.j * s, 60.0)) / (2.0 * k.j);

        s = std::clamp (s, -1.0e6, 1.0e6);

        if (k.c != 1.0 && s >= 0.0)
            s = k.c * (s / k.c) / std::pow (std::pow (std::abs (s / k.c), k.p) + 1.0, 1.0 / k.p);
        else
            s = s / std::pow (std::pow (std::abs (s), k.p) + 1.0, 1.0 / k.p);

        return post * s;
    }

    /** A second-order section in transposed direct form II. */
    struct Section
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;

        double run (double x)
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    inline double limitHz (double f, double rate)  { return f < 2.0 ? 2.0 : std::min (f, 0.49 * rate); }

    /** Butterworth low-pass or high-pass (Q 1/sqrt 2) by the bilinear transform. */
    inline Section butterworth (bool lowPass, double f, double rate)
    {
        const double t = std::tan (kPi * limitHz (f, rate) / rate);
        Section s;

        if (lowPass)
        {
            const double k = 1.0 / t, n = 1.0 / (1.0 + std::sqrt (2.0) * k + k * k);
            s.b0 = n; s.b1 = 2 * n; s.b2 = n; s.a1 = 2 * n * (1 - k * k); s.a2 = (1 - std::sqrt (2.0) * k + k * k) * n;
        }
        else
        {
            const double n = 1.0 / (1.0 + std::sqrt (2.0) * t + t * t);
            s.b0 = n; s.b1 = -2 * n; s.b2 = n; s.a1 = 2 * n * (t * t - 1); s.a2 = (1 - std::sqrt (2.0) * t + t * t) * n;
        }

        return s;
    }

    /** The tone after "warm" (row 0) or "tube" (row 1): a first-order high-pass and three
        peaks, at `rate`. */
    inline std::vector<Section> tone (int row, double rate)
    {
        const double rows[2][10] = { { 31.2, 33.8, 4.15, 0.42, 1196, 0.98, 1.16, 10880, 0.77, 0.54 },
                                     { 31.3, 33.6, 3.79, 0.54, 1204, 1.15, 2.54, 11210, 1.2, 0.98 } };
        const double* r = rows[row];
        std::vector<Section> out (4);

        const double t = std::tan (kPi * limitHz (r[0], rate) / rate);
        out[0].b0 = 1 / (1 + t); out[0].b1 = -1 / (1 + t); out[0].a1 = (t - 1) / (t + 1);

        for (int p = 0; p < 3; ++p)
        {
            const double f = limitHz (r[1 + 3 * p], rate), gain = r[2 + 3 * p], q = std::max (r[3 + 3 * p], 0.1);
            const double A = std::pow (10.0, gain / 40.0), w = 2 * kPi * f / rate, alpha = std::sin (w) / (2 * q);
            const double a0 = 1 + alpha / A;
            auto& s = out[(size_t) p + 1];
            s.b0 = (1 + alpha * A) / a0; s.b1 = -2 * std::cos (w) / a0; s.b2 = (1 - alpha * A) / a0;
            s.a1 = -2 * std::cos (w) / a0; s.a2 = (1 - alpha / A) / a0;
        }

        return out;
    }

    inline double runAll (std::vector<Section>& chain, double x)
    {
        for (auto& s : chain)
            x = s.run (x);

        return x;
    }

    /** The two splits' all-pass at `rate`: low-pass twice plus high-pass twice at each split. */
    struct TwoSplitAllPass
    {
        Section lpLo[2], hpLo[2], lpHi[4], hpHi[4];

        TwoSplitAllPass (double lo, double hi, double rate)
        {
            for (int i = 0; i < 2; ++i) { lpLo[i] = butterworth (true, lo, rate); hpLo[i] = butterworth (false, lo, rate); }
            for (int i = 0; i < 4; ++i) { lpHi[i] = butterworth (true, hi, rate); hpHi[i] = butterworth (false, hi, rate); }
        }

        double run (double x)
        {
            const double low = lpLo[1].run (lpLo[0].run (x)), rest = hpLo[1].run (hpLo[0].run (x));
            return lpHi[1].run (lpHi[0].run (low)) + hpHi[1].run (hpHi[0].run (low))
                 + lpHi[3].run (lpHi[2].run (rest)) + hpHi[3].run (hpHi[2].run (rest));
        }
    };

    /** White noise at `amp`, the same for every call with the seed. */
    inline std::vector<float> noise (int length, unsigned seed, float amp)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> u (-amp, amp);
        std::vector<float> v ((size_t) length);

        for (auto& s : v)
            s = u (rng);

        return v;
    }

    /** Renders the signals (one per channel, the same length) in blocks of `block` samples;
        block k has `channelsOf (k)` channels (channel 0 first). Answers the output per channel
        (samples of a channel a block left out stay 0). */
    template <typename ChannelsOf>
    std::vector<std::vector<float>> renderBlocks (DeviceChain& engine, const std::vector<std::vector<float>>& in, int block,
                                                  ChannelsOf channelsOf)
    {
        const int total = (int) in[0].size();
        std::vector<std::vector<float>> out (in.size(), std::vector<float> ((size_t) total, 0.0f));

        for (int start = 0, k = 0; start < total; start += block, ++k)
        {
            const int n = std::min (block, total - start);
            const int channels = channelsOf (k);
            juce::AudioBuffer<float> b (channels, n);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    b.setSample (c, i, in[(size_t) c][(size_t) (start + i)]);

            engine.process (b, nullptr, start, true, 0);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    out[(size_t) c][(size_t) (start + i)] = b.getSample (c, i);
        }

        return out;
    }

    /** The saturation entry with extra keys (JSON text without braces). */
    inline std::unique_ptr<DeviceChain> engineWith (const juce::String& keys, int channels = 2, int block = 512)
    {
        return dyntest::engineFor ("{\"type\": \"saturation\", \"uid\": 7" + (keys.isEmpty() ? juce::String() : ", " + keys) + "}",
                                   48000.0, block, channels);
    }

    /** Hands the engine a new saturation entry with the same uid (its state follows it). */
    inline void change (DeviceChain& engine, const juce::String& keys)
    {
        engine.applyDeviceChain (juce::JSON::parse ("{\"entries\": [{\"type\": \"saturation\", \"uid\": 7, " + keys + "}]}"), false);
    }
}
