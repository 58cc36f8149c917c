#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

/** Builds a function three times, for the processors with AVX-512, with AVX2 and for the rest,
    and picks one when the program starts: the same arithmetic in wider vectors. AVX-512 would
    offer the compiler fused multiply-adds; the library is built with -ffp-contract=off, so no
    form fuses and every form rounds alike. (A per-function optimize attribute would do the same
    but keeps the compiler from inlining the helpers below into such a function, which then runs
    them out of line and scalar.) The thread-sanitizer build takes the plain form alone: the
    picking runs before the sanitizer's runtime is up, and the sanitizer's hooks in it crash. */
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
 #define QUORVEL_WIDE_VECTORS __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define QUORVEL_WIDE_VECTORS
#endif

/** For code built twice by hand, once with vectors of eight floats for the processors with AVX2
    and once with vectors of four: the wide form's attribute, and whether to take it (found when
    the program starts). Both forms do the same arithmetic lane by lane (no fused operations). */
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
 #define QUORVEL_AVX2_TARGET __attribute__ ((target ("avx2")))
 #define QUORVEL_HAS_AVX2_FORM 1

namespace chainmath
{
    inline const bool avx2Present = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
}
#else
 #define QUORVEL_AVX2_TARGET
 #define QUORVEL_HAS_AVX2_FORM 0

namespace chainmath
{
    inline constexpr bool avx2Present = false;
}
#endif

/** Short polynomial forms of the functions the per-sample paths of the chain's devices call,
    for finite arguments in the stated ranges. Their errors against the library functions are
    measured by the tests (relative errors below 1e-11). */
namespace chainmath
{
    /** Two doubles worked as one (a left and a right value): element by element the same
        arithmetic as two scalars. */
    using Pair = double __attribute__ ((vector_size (16)));

    /** c[0] x^(N-1) + c[1] x^(N-2) + ... + c[N-1], by Horner's rule. */
    template <std::size_t N>
    inline double horner (double x, const double (&c)[N]) noexcept
    {
        double p = c[0];

        for (std::size_t i = 1; i < N; ++i)
            p = p * x + c[i];

        return p;
    }

    /** The Taylor polynomial of 2^r = e^(r ln 2) in r ln 2, to the tenth power. */
    inline constexpr double kExp2Terms[] = { 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0,
                                             1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0 };

    /** The series of atanh z / z in z^2, to z^14. */
    inline constexpr double kLog2Terms[] = { 1.0 / 15.0, 1.0 / 13.0, 1.0 / 11.0, 1.0 / 9.0, 1.0 / 7.0, 1.0 / 5.0, 1.0 / 3.0, 1.0 };

    /** 2^x for |x| < 1000: 2^round(x) times a Taylor polynomial of 2^r, |r| <= 1/2. */
    inline double exp2Of (double x) noexcept
    {
        const int whole = (int) (x + 1024.5) - 1024;   // the nearest integer, by truncation of a positive value
        const double p = horner ((x - (double) whole) * 0.69314718055994530942, kExp2Terms);
        const auto scale = std::bit_cast<double> ((std::uint64_t) (whole + 1023) << 52);
        return p * scale;
    }

    /** log2 x for a positive, normal x: the exponent plus 2 atanh((m - 1)/(m + 1)) / ln 2 for
        the mantissa m taken into [sqrt 1/2, sqrt 2). */
    inline double log2Of (double x) noexcept
    {
        // Shifting the bits by those of sqrt 1/2 moves the exponent's step to where the mantissa
        // passes sqrt 2; the exponent taken out of x leaves m.
        const auto bits = std::bit_cast<std::uint64_t> (x);
        const std::uint64_t top = (bits + (0x3ff0000000000000ull - 0x3fe6a09e667f3bcdull)) >> 52;   // exponent + 1023
        const double m = std::bit_cast<double> (bits - ((top - 1023) << 52));
        const double z = (m - 1.0) / (m + 1.0);

        // The exponent as a double without an integer conversion (so that loops of this run in
        // vectors): 2^52 + top has top in its low bits, and taking 2^52 away leaves it exactly.
        const double exponent = (std::bit_cast<double> (top | 0x4330000000000000ull) - 4503599627370496.0) - 1023.0;
        return exponent + 2.8853900817779268147 * z * horner (z * z, kLog2Terms);   // 2 / ln 2
    }

    /** Four doubles worked as one, and the integer forms the lane functions below need. */
    using Quad = double __attribute__ ((vector_size (32)));
    using QuadBits = std::uint64_t __attribute__ ((vector_size (32)));
    using QuadInts = std::int32_t __attribute__ ((vector_size (16)));

    // Always inlined, so no Quad crosses a call: the warning about their passing is moot.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
    /** x where the mask's lanes are set, y elsewhere (a mask from a comparison of Quads). */
    [[gnu::always_inline]] inline Quad chooseQuad (Quad mask, Quad x, Quad y) noexcept
    {
        return (Quad) (((QuadBits) x & (QuadBits) mask) | ((QuadBits) y & ~(QuadBits) mask));
    }
#pragma GCC diagnostic pop

    /** exp2Of on every lane of K Quads in place, lane by lane the same arithmetic. Each step
        runs over all K before the next, so that K chains of the polynomial are in flight at
        once rather than one waiting on the other. */
    template <int K>
    [[gnu::always_inline]] inline void exp2Lanes (Quad (&x)[K]) noexcept
    {
        QuadInts whole[K];
        Quad r[K], p[K];

        for (int k = 0; k < K; ++k)
            whole[k] = __builtin_convertvector (x[k] + 1024.5, QuadInts) - 1024;

        for (int k = 0; k < K; ++k)
        {
            r[k] = (x[k] - __builtin_convertvector (whole[k], Quad)) * 0.69314718055994530942;
            p[k] = Quad {} + kExp2Terms[0];
        }

        for (std::size_t i = 1; i < std::size (kExp2Terms); ++i)
            for (int k = 0; k < K; ++k)
                p[k] = p[k] * r[k] + kExp2Terms[i];

        for (int k = 0; k < K; ++k)
            x[k] = p[k] * (Quad) (__builtin_convertvector (whole[k] + 1023, QuadBits) << 52);
    }

    /** log2Of on every lane of K Quads in place, in the same way. */
    template <int K>
    [[gnu::always_inline]] inline void log2Lanes (Quad (&x)[K]) noexcept
    {
        Quad z[K], zz[K], exponent[K], p[K];

        for (int k = 0; k < K; ++k)
        {
            const auto bits = (QuadBits) x[k];
            const QuadBits top = (bits + (0x3ff0000000000000ull - 0x3fe6a09e667f3bcdull)) >> 52;
            const Quad m = (Quad) (bits - ((top - 1023) << 52));
            z[k] = (m - 1.0) / (m + 1.0);
            exponent[k] = ((Quad) (top | 0x4330000000000000ull) - 4503599627370496.0) - 1023.0;
        }

        for (int k = 0; k < K; ++k)
        {
            zz[k] = z[k] * z[k];
            p[k] = Quad {} + kLog2Terms[0];
        }

        for (std::size_t i = 1; i < std::size (kLog2Terms); ++i)
            for (int k = 0; k < K; ++k)
                p[k] = p[k] * zz[k] + kLog2Terms[i];

        for (int k = 0; k < K; ++k)
            x[k] = exponent[k] + 2.8853900817779268147 * z[k] * p[k];
    }

    /** The floor of x for |x| < 2^51 (and of the infinities and NaN), as std::floor gives it but
        without a library call, so that loops of it run in vectors: the nearest integer by
        adding and taking away 1.5 x 2^52, one less where that lies above x (chosen by a bit
        mask: a choice made by a comparison would stay a branch). */
    inline double floorOf (double x) noexcept
    {
        const double nearest = (x + 6755399441055744.0) - 6755399441055744.0;
        const std::uint64_t above = (std::uint64_t) 0 - (std::uint64_t) (nearest > x);
        return std::bit_cast<double> ((std::bit_cast<std::uint64_t> (nearest - 1.0) & above) | (std::bit_cast<std::uint64_t> (nearest) & ~above));
    }

    /** sin x for |x| <= pi/2: its Taylor polynomial to x^17. */
    inline double sinHalfTurn (double x) noexcept
    {
        static constexpr double terms[] = { -1.0 / 355687428096000.0, 1.0 / 1307674368000.0, -1.0 / 6227020800.0, 1.0 / 39916800.0,
                                            -1.0 / 362880.0, 1.0 / 5040.0, -1.0 / 120.0, 1.0 / 6.0 };
        return x - x * (x * x) * horner (x * x, terms);
    }

    /** tan x for 0 <= x < pi/2, as sin x / sin(pi/2 - x). */
    inline double tanOfAcute (double x) noexcept
    {
        return sinHalfTurn (x) / sinHalfTurn (1.5707963267948966 - x);
    }
}
