/*
 * Builds a tap table that is the same each time for a given length and rate. A generator seeded by
 * the length scatters signed taps over four zones, quieter from zone to zone, and the result is
 * sorted by delay.
 */
#include "StereoizeLaw.h"

#include <algorithm>
#include <cmath>

namespace stereoizelaw
{
    int lengthOf (double ms) noexcept
    {
        if (! std::isfinite (ms))
            return 1;

        return (int) std::clamp (std::floor (ms + 0.5), 1.0, (double) kLengths);
    }

    int taps (double ms, double rate, int* delays, double* gains) noexcept
    {
        const int c = lengthOf (ms);
        const double span = std::max (rate, 0.0) * c / 1000.0;

        // A 32-bit xorshift generator from the length's seed.
        std::uint32_t x = kSeeds[c] * 2654435761u;
        const auto next = [&x]
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return x;
        };

        struct Zone { double start, end, magnitude; };
        const Zone zones[4] = { { 0.0, 0.02 * span, 0.2125 },
                                { 0.02 * span, 0.085 * span, 0.1374875 },
                                { 0.085 * span, 0.31 * span, 0.08755 },
                                { 0.31 * span, span, 0.0499375 } };
        int count = 0;

        for (int z = 0; z < 4; ++z)
        {
            // The second and fourth zones belong to the longer lengths only.
            if ((z == 1 || z == 3) && c <= 1)
                continue;

            const auto& zone = zones[z];
            const int k = kCounts[c][z];

            for (int i = 0; i < k; ++i)
            {
                // The top 24 bits give a position in [0, 1). Each tap draws twice, position then
                // sign, and changing that order changes the whole table.
                const double u = (double) (next() >> 8) / 16777216.0;
                const double gain = (next() & 1u) != 0 ? zone.magnitude : -zone.magnitude;
                // Each zone is cut into k equal cells with one tap in each. For 10 ms at 48 kHz
                // the third zone runs from 40.8 to 148.8 in 5 cells of 21.6; i = 2 and u = 0.5
                // give 94.8, so 94.
                const int delay = (int) (zone.start + (u + i) * (zone.end - zone.start) / k);

                int at = 0;

                while (at < count && delays[at] != delay)
                    ++at;

                if (at < count)
                {
                    // Opposite signs can cancel to 0 here; the tap still keeps its place and
                    // counts.
                    gains[at] += gain;
                }
                else if (count < kMaxTaps)
                {
                    delays[count] = delay;
                    gains[count] = gain;
                    ++count;
                }
            }
        }

        // Stable insertion sort by delay.
        for (int i = 1; i < count; ++i)
        {
            const int d = delays[i];
            const double g = gains[i];
            int j = i;

            for (; j > 0 && delays[j - 1] > d; --j)
            {
                delays[j] = delays[j - 1];
                gains[j] = gains[j - 1];
            }

            delays[j] = d;
            gains[j] = g;
        }

        return count;
    }
}
