#pragma once

#include <array>
#include <cmath>

/** The K-weighting of loudness measurement: a high shelf (the head's pre-filter) followed by
    a high pass (the revised low-frequency weighting), both designed for the given rate from
    their analogue prototypes by the bilinear transform. At 48 kHz these are the standard's
    published coefficients. Every loudness reading of the program (live meters, the chain's
    loudness, a file's loudness) takes its filters from here. */
namespace kweighting
{
    /** One biquad section, a0 normalised to 1. */
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    constexpr double shelfHz = 1681.974450955533;
    constexpr double shelfGainDb = 3.999843853973347;
    constexpr double shelfQ = 0.7071752369554196;
    constexpr double highPassHz = 38.13547087602444;
    constexpr double highPassQ = 0.5003270373238773;

    /** The shelf stage, then the high-pass stage, for a sample rate in Hz. */
    inline std::array<Section, 2> design (double sampleRate)
    {
        constexpr double pi = 3.14159265358979323846;
        std::array<Section, 2> out;
        {
            const double k = std::tan (pi * shelfHz / sampleRate);
            const double vh = std::pow (10.0, shelfGainDb / 20.0);
            const double vb = std::pow (vh, 0.4996667741545416);
            const double a0 = 1.0 + k / shelfQ + k * k;
            out[0] = { (vh + vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0,
                       (vh - vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                       (1.0 - k / shelfQ + k * k) / a0 };
        }
        {
            const double k = std::tan (pi * highPassHz / sampleRate);
            const double a0 = 1.0 + k / highPassQ + k * k;
            out[1] = { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / highPassQ + k * k) / a0 };
        }
        return out;
    }
}
