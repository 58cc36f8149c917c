#pragma once

#include <cstdint>

/** One second-order section in double precision (b0, b1, b2, a1, a2; a0 normalised). The identity
    (b0 = 1, everything else 0) passes audio unchanged. */
struct MonitorChainBiquadD
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The same section rounded to single precision. */
struct MonitorChainBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

/** The auto filter's resonance law: breakpoints and the Q reached at each of them. */
namespace autofilterlaw
{
    inline constexpr int kPoints = 13;
    inline constexpr double kResGrid[kPoints] = { 0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.85, 0.9, 0.95, 1.0 };
    inline constexpr double kQLp[kPoints]     = { 0.70711, 0.774, 0.87, 0.992, 1.155, 1.38, 1.714, 2.26, 3.314, 4.32, 6.2, 10.95, 27.3 };
    inline constexpr double kQNotch[kPoints]  = { 0.499, 0.553, 0.617, 0.691, 0.781, 0.889, 1.02, 1.184, 1.39, 1.515, 1.656, 1.818, 2.006 };
}

/** The saturation curves: per curve (0 "tanh", 1 "warm", 2 "tube", 3 "hard") the shaper's knee
    exponent, its pre-gain offset from the drive, its asymmetry and positive ceiling, and the tone
    row that follows it (-1: none); the output level law (a, b, k) that holds the level as the
    drive rises; the word the device's face shows; then the tone rows: a high-pass corner, then
    three peaks (Hz, dB, Q). */
namespace satchar
{
    inline constexpr int kCurves = 4;

    struct Curve { double p, offsetDb, asymmetry, ceiling; int toneRow; };
    inline constexpr Curve kCurve[kCurves] = {
        { 3.83, 0.94, 0.0, 1.0, -1 },
        { 3.83, 0.94, 0.0, 1.0, 0 },
        { 2.83, 0.0, 0.32, 1.34, 1 },
        { 1.06, 2.51, 0.0, 1.0, -1 },
    };

    struct Level { double aDb, bDb, k; };
    inline constexpr Level kLevel[kCurves] = {
        { 0.97, 16.9, 0.498 },
        { 0.99, 16.8, 0.522 },
        { 0.79, 11.8, 0.44 },
        { 3.99, 29.3, 0.124 },
    };

    inline constexpr const char* kFaceWord[kCurves] = { "SOFT", "TAPE", "TUBE", "HEAVY" };

    inline constexpr int kToneRows = 2;
    inline constexpr double kTone[kToneRows][10] = {
        { 31.2, 33.8, 4.15, 0.42, 1196.0, 0.98, 1.16, 10880.0, 0.77, 0.54 },
        { 31.3, 33.6, 3.79, 0.54, 1204.0, 1.15, 2.54, 11210.0, 1.20, 0.98 },
    };
}

/** The amp characters of the overdrive: per amp and reference rate, thirteen sections of
    (type, frequency, width, gain dB): three input sections, then ten output sections. Rows for
    further reference rates are added with the amp models; the design pass takes the nearest
    rate among the rows present. */
namespace odchar
{
    inline constexpr int kAmps = 3;
    inline constexpr int kSections = 13;

    struct Section { int type; double freq, width, gainDb; };
    struct RateRow { int amp; double rate; Section sections[kSections]; };

    inline constexpr RateRow kAmpRate[] = {
        { 0, 44100.0, { { 0, 135.02, 2.097, 0.0 }, { 2, 5605.14, 0.549, 23.95 }, { 3, 3894.14, 0.736, -13.59 },
                        { 0, 23.27, 2.0, 0.0 }, { 0, 36.0, 1.831, 0.0 }, { 2, 88.54, 0.8607, 17.71 }, { 2, 298.8, 3.649, 2.92 },
                        { 2, 626.6, 2.285, 2.32 }, { 2, 5843.0, 0.3, 21.63 }, { 2, 7199.0, 0.4967, 24.0 }, { 2, 11020.0, 0.4495, 23.61 },
                        { 1, 1500.0, 0.4, 0.0 }, { 1, 1842.0, 0.6711, 0.0 } } },
        { 0, 48000.0, { { 0, 135.0, 2.094, 0.0 }, { 2, 5677.0, 0.533, 24.0 }, { 3, 4077.0, 0.7, -14.75 },
                        { 0, 23.27, 2.0, 0.0 }, { 0, 36.0, 1.831, 0.0 }, { 2, 88.54, 0.8607, 17.71 }, { 2, 298.8, 3.649, 2.92 },
                        { 2, 626.6, 2.285, 2.32 }, { 2, 5843.0, 0.3, 21.63 }, { 2, 7199.0, 0.4967, 24.0 }, { 2, 11020.0, 0.4495, 23.61 },
                        { 1, 1500.0, 0.4, 0.0 }, { 1, 1842.0, 0.6711, 0.0 } } },
        { 1, 48000.0, { { 0, 136.1, 0.9098, 0.0 }, { 2, 1559.0, 0.2, 8.83 }, { 3, 1672.0, 0.7, 7.237 },
                        { 0, 63.07, 1.272, 0.0 }, { 0, 26.29, 2.0, 0.0 }, { 2, 9080.0, 0.6987, 24.0 }, { 2, 7231.0, 0.5968, 24.0 },
                        { 2, 6365.0, 0.5648, 24.0 }, { 2, 16000.0, 0.3, -18.89 }, { 2, 4392.0, 0.3533, 24.0 }, { 2, 12720.0, 0.6259, 22.44 },
                        { 1, 800.0, 0.4, 0.0 }, { 1, 800.0, 0.4498, 0.0 } } },
        { 2, 48000.0, { { 0, 102.2, 0.6269, 0.0 }, { 2, 2664.0, 3.101, 24.0 }, { 3, 2318.0, 0.7, -19.96 },
                        { 0, 26.03, 1.691, 0.0 }, { 0, 21.72, 2.0, 0.0 }, { 2, 45.02, 0.407, 24.0 }, { 2, 467.9, 0.3727, 23.17 },
                        { 2, 1219.0, 4.103, 15.77 }, { 2, 2597.0, 6.0, -9.052 }, { 2, 8227.0, 0.3981, 16.86 }, { 2, 4796.0, 0.6575, 21.31 },
                        { 1, 3527.0, 2.0, 0.0 }, { 1, 1501.0, 0.4, 0.0 } } },
    };

    /** Taps (delay ms, gain) and post gain of each amp; then the offset of the shaper's input
        gain from the drive (dB) and the output level law (a, b, k) that keeps the loudness
        steady as the drive rises. */
    struct Amp
    {
        int tapCount; double tapMs[6]; double tapGain[6]; double postGainDb;
        double preOffsetDb, lawA, lawB, lawK;
    };

    inline constexpr Amp kAmp[kAmps] = {
        { 4, { 1.063, 2.199, 6.045, 7.942 }, { -0.1653, -0.0875, -0.1554, -0.0893 }, -15.281, -8.916, 3.3, 30.3, 0.109 },
        { 4, { 1.062, 2.159, 5.929, 7.934 }, { -0.1759, -0.1231, -0.1681, -0.0586 }, -10.892, 9.181, 6.5, 17.2, 0.157 },
        { 6, { 1.271, 2.414, 3.202, 4.246, 7.948, 10.05 }, { 0.1263, -0.1094, -0.0935, -0.1279, 0.0847, -0.1969 }, -22.472, -1.451, 4.03, 22.9, 0.192 },
    };

    /** The output scale of an amp character at drive `driveDb` whose shaper input gain is
        `characterGain`: 10^((d + a - m)/20) / g, m a smooth minimum of the drive and b. */
    float outScale (float driveDb, const Amp& amp, float characterGain) noexcept;
}
