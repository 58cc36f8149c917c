#pragma once

#include "DeviceChainFilters.h"

#include <cstring>

/** The three-band split the imager and the band width share: eighth-order Linkwitz-Riley
    crossovers (a fourth-order Butterworth applied twice) at a low and a high edge, both channels
    of a stereo pair run side by side in one vector of two doubles.

    A Linkwitz-Riley pair of this order sums to the all-pass whose sections have the Butterworth
    poles and mirrored zeros, so the split needs no more than
        low0 = LP_lo(x),  rest = AP_lo(x) - low0,
        low  = AP_hi(low0),  mid = LP_hi(rest),  high = AP_hi(rest) - mid,
    which is LP_hi(low0) + HP_hi(low0), LP_hi(HP_lo(x)) and HP_hi(HP_lo(x)) to rounding. */
namespace stereosplit
{
    using Pair = double __attribute__ ((vector_size (16)));

    inline Pair pair (double v) noexcept           { return Pair { v, v }; }
    inline Pair pair (double l, double r) noexcept { return Pair { l, r }; }

    /** One section's coefficients for both channels. */
    struct Coeffs { Pair b0, b1, b2, a1, a2; };

    inline Coeffs coeffsOf (const DeviceChainBiquadD& s) noexcept
    {
        return { pair (s.b0), pair (s.b1), pair (s.b2), pair (s.a1), pair (s.a2) };
    }

    /** The all-pass with the poles of `s`: its zeros mirror them. */
    inline Coeffs allPassOf (const DeviceChainBiquadD& s) noexcept
    {
        return { pair (s.a2), pair (s.a1), pair (1.0), pair (s.a1), pair (s.a2) };
    }

    /** One section's memory for both channels (transposed direct form II). */
    struct Memory { Pair z1, z2; };

    inline Pair run (const Coeffs& c, Memory& m, Pair x) noexcept
    {
        const Pair y = c.b0 * x + m.z1;
        m.z1 = c.b1 * x - c.a1 * y + m.z2;
        m.z2 = c.b2 * x - c.a2 * y;
        return y;
    }

    /** Designs the eight sections a split reads, at `rate`: low-pass ("lpf2") at `lo` with the
        Qs 0.541196100146197 and 1.3065629648763766 (a fourth-order Butterworth), high-pass
        ("hpf2") at `lo` with the same two, then the same four at `hi`. Message thread. */
    void design (DeviceChainBiquadD (&out)[8], double rate, double lo, double hi) noexcept;

    /** The coefficients of one split, made once per block from the eight sections. */
    struct Split
    {
        Coeffs lpLo[2], apLo[2], lpHi[2], apHi[2];

        explicit Split (const DeviceChainBiquadD (&s)[8]) noexcept
            : lpLo { coeffsOf (s[0]), coeffsOf (s[1]) },
              apLo { allPassOf (s[0]), allPassOf (s[1]) },
              lpHi { coeffsOf (s[4]), coeffsOf (s[5]) },
              apHi { allPassOf (s[4]), allPassOf (s[5]) }
        {}
    };

    /** The running memory of a split: fourteen sections for both channels (56 doubles). */
    struct State
    {
        static constexpr int kSections = 14;
        static constexpr int kDoubles = kSections * 4;
        Memory lpLo[4], apLo[2], lpHi[4], apHi[2], apLow[2];

        void load (const double* from) noexcept   { std::memcpy ((void*) this, from, sizeof (State)); }
        void store (double* to) const noexcept    { std::memcpy (to, (const void*) this, sizeof (State)); }
    };

    static_assert (sizeof (State) == State::kDoubles * sizeof (double));

    /** The three bands of one input pair. */
    struct Bands { Pair low, mid, high; };

    inline Bands bands (const Split& c, State& m, Pair x) noexcept
    {
        const Pair low0 = run (c.lpLo[1], m.lpLo[3], run (c.lpLo[0], m.lpLo[2], run (c.lpLo[1], m.lpLo[1], run (c.lpLo[0], m.lpLo[0], x))));
        const Pair rest = run (c.apLo[1], m.apLo[1], run (c.apLo[0], m.apLo[0], x)) - low0;
        const Pair mid = run (c.lpHi[1], m.lpHi[3], run (c.lpHi[0], m.lpHi[2], run (c.lpHi[1], m.lpHi[1], run (c.lpHi[0], m.lpHi[0], rest))));
        const Pair high = run (c.apHi[1], m.apHi[1], run (c.apHi[0], m.apHi[0], rest)) - mid;
        const Pair low = run (c.apHi[1], m.apLow[1], run (c.apHi[0], m.apLow[0], low0));
        return { low, mid, high };
    }

    /** The middle band and the whole signal through both all-passes (the sum of the three bands),
        for a device that changes only the middle band. */
    inline Pair middle (const Split& c, State& m, Pair x, Pair& whole) noexcept
    {
        const Pair low0 = run (c.lpLo[1], m.lpLo[3], run (c.lpLo[0], m.lpLo[2], run (c.lpLo[1], m.lpLo[1], run (c.lpLo[0], m.lpLo[0], x))));
        const Pair passed = run (c.apLo[1], m.apLo[1], run (c.apLo[0], m.apLo[0], x));
        whole = run (c.apHi[1], m.apHi[1], run (c.apHi[0], m.apHi[0], passed));
        return run (c.lpHi[1], m.lpHi[3], run (c.lpHi[0], m.lpHi[2], run (c.lpHi[1], m.lpHi[1], run (c.lpHi[0], m.lpHi[0], passed - low0))));
    }
}
