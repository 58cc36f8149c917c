#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

/** Decibels and gain factors in single precision without library calls, written so that loops
    over arrays of them vectorise. The dynamics devices convert every sample's level; these keep
    that cost a few instructions a sample.

    Error bounds (the series tails are below 1e-8; float rounding of the results dominates, and
    the tests measure these over the whole ranges):
    - `log2` of a normal positive float: within 3e-6 (within 4e-7 for results inside +-4);
    - `db` (20 log10) from -240 dB up: within 3e-5 dB;
    - `exp2` of x in [-126, 126]: within 2e-7 relative;
    - `gain` (10^(dB/20)) from -240 to +120 dB: within 2e-6 relative (the rounding of dB/20 in
      float grows with the level's size; within 2e-7 near 0 dB).
    Inputs outside those ranges are clamped (`exp2`) or give unspecified finite values (`log2` of
    0, denormals, negatives, infinities or NaN); callers floor their levels first. */
namespace fastdb
{
    /** `a` where `take` holds, else `b`, chosen by bit masks. The compiler keeps a choice made
        by a floating-point comparison as a branch (the comparison might trap), which stops a
        loop from running in vectors; this form runs in vectors and gives the same value. */
    template <typename F>
    inline F choose (bool take, F a, F b) noexcept
    {
        using Bits = std::conditional_t<sizeof (F) == 8, std::uint64_t, std::uint32_t>;
        const Bits mask = (Bits) 0 - (Bits) take;
        return std::bit_cast<F> ((std::bit_cast<Bits> (a) & mask) | (std::bit_cast<Bits> (b) & ~mask));
    }

    /** std::max (x, lo) and std::min (x, hi), the same values, as choices that vectorise. */
    template <typename F> inline F atLeast (F x, F lo) noexcept   { return choose (x < lo, lo, x); }
    template <typename F> inline F atMost (F x, F hi) noexcept    { return choose (hi < x, hi, x); }

    inline float log2 (float x) noexcept
    {
        // Split x = 2^e m with m in [sqrt(1/2), sqrt(2)): subtracting sqrt(1/2)'s bits moves
        // the exponent boundary there.
        const auto bits = std::bit_cast<std::int32_t> (x);
        const std::int32_t offset = bits - 0x3f3504f3;
        const std::int32_t e = offset >> 23;
        const float m = std::bit_cast<float> (bits - (e * (1 << 23)));

        // ln m = 2 atanh s, s = (m - 1) / (m + 1), |s| <= 0.1716.
        const float s = (m - 1.0f) / (m + 1.0f);
        const float s2 = s * s;
        const float lnm = s * (2.0f + s2 * (0.666666667f + s2 * (0.4f + s2 * (0.285714286f + s2 * 0.222222222f))));
        return (float) e + lnm * 1.44269504089f;
    }

    inline float exp2 (float x) noexcept
    {
        x = atMost (atLeast (x, -126.0f), 126.0f);

        // Round to the nearest integer by adding and taking away 1.5 * 2^23.
        const float whole = (x + 12582912.0f) - 12582912.0f;
        const float f = x - whole;   // in [-0.5, 0.5]
        const float t = f * 0.693147181f;
        const float p = 1.0f + t * (1.0f + t * (0.5f + t * (0.166666667f + t * (0.0416666667f + t * (0.00833333333f
                            + t * (0.00138888889f + t * 0.000198412698f))))));
        const float scale = std::bit_cast<float> (((std::int32_t) whole + 127) * (1 << 23));
        return p * scale;
    }

    /** 20 log10 x for a normal positive x. */
    inline float db (float x) noexcept          { return log2 (x) * 6.02059991f; }

    /** 10^(dB/20). */
    inline float gain (float dB) noexcept       { return exp2 (dB * 0.166096405f); }
}
