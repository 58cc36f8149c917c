#pragma once

#include <cstdint>

/** One second-order section in double precision (b0, b1, b2, a1, a2; a0 normalised). The identity
    (b0 = 1, everything else 0) passes audio unchanged. */
struct DeviceChainBiquadD
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The same section rounded to single precision. */
struct DeviceChainBiquad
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
