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

    /** sumOfSquares' eight lanes as two vectors of four doubles, the width AVX2 registers hold,
        so that the sums stay in registers from one step of a loop to the next (a vector of eight
        doubles is split by the compiler through memory there). Lane k adds the squares of
        samples k, k + 8 ... in order, and sum() adds the lanes as sumOfSquares adds them. */
    struct SquareLanes
    {
        using Doubles = double __attribute__ ((vector_size (32)));
        Doubles low {}, high {};

        /** Adds the squares of d[0] ... d[7], one to each lane. (Built element by element, the
            widening is one conversion of four floats; a conversion of a vector of four floats
            is split in two by the compiler.) */
        void add (const float* d) noexcept
        {
            const Doubles x { (double) d[0], (double) d[1], (double) d[2], (double) d[3] };
            const Doubles y { (double) d[4], (double) d[5], (double) d[6], (double) d[7] };
            low += x * x;
            high += y * y;
        }

        double sum() const noexcept
        {
            return ((low[0] + low[1]) + (low[2] + low[3])) + ((high[0] + high[1]) + (high[2] + high[3]));
        }
    };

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
