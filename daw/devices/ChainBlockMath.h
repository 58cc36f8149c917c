#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

// Whole-block reductions for the chain's audio path, written so that the compiler turns them
// into vector code: independent partial results instead of one serial chain, and no early
// exit inside the loop. They read the block and change nothing.
namespace chainblock
{
    /** The sum of the squared samples, in double precision (eight partial sums). */
    inline double sumOfSquares (const float* d, int n) noexcept
    {
        double lanes[8] {};
        int i = 0;

        for (; i + 8 <= n; i += 8)
            for (int k = 0; k < 8; ++k)
                lanes[k] += (double) d[i + k] * (double) d[i + k];

        double sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));

        for (; i < n; ++i)
            sum += (double) d[i] * (double) d[i];

        return sum;
    }

    /** The sum of the squared samples as sumOfSquares gives it, and the largest magnitude of
        the samples (0 for none; for a sample not a number, not a number). */
    void squaresAndPeak (const float* d, int n, double& sum, float& peak) noexcept;

    /** True when a sample is infinite or not a number (its exponent bits all set). */
    inline bool anyNonFinite (const float* d, int n) noexcept
    {
        std::uint32_t found = 0;

        for (int i = 0; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, d + i, sizeof bits);
            found |= (std::uint32_t) ((bits & 0x7F800000u) == 0x7F800000u);
        }

        return found != 0;
    }

    /** Sets every infinite or not-a-number sample to 0 and answers whether any sample is
        other than (plus or minus) zero afterwards. */
    bool zeroNonFinite (float* d, int n) noexcept;

    /** sumOfSquares of two channels at once, each lane of each channel summed as sumOfSquares
        sums it (so each answer has its bits), the two channels side by side. */
    void sumsOfSquares (const float* a, const float* b, int n, double& sumA, double& sumB) noexcept;

    /** zeroNonFinite on two channels and sumsOfSquares of what it leaves, in one read of the
        block: the answers have the bits of the two calls one after the other. */
    bool zeroNonFiniteSummed (float* a, float* b, int n, double& sumA, double& sumB) noexcept;
}
