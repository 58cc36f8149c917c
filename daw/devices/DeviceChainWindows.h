#pragma once

#include "DeviceChainMem.h"

#include <cstdint>

/** The sliding extremes of the dynamics devices: a monotonic deque over preallocated storage, so
    that a hold or a peak window costs constant amortised time per sample and never allocates. */
namespace monitorchain
{
    /** Pushes `value` stamped `stamp`, drops the entries stamped before `oldest`, and answers the
        extreme left at the front (`empty` when none is). `before (a, b)` is true when `a` wins
        over `b` (greater for a maximum, less for a minimum). A full deque drops its oldest.
        Built into each per-sample loop that calls it (a call per sample costs more than it). */
    template <typename Before>
    [[gnu::always_inline]] inline float pushWindowExtreme (PeakWindow& w, float value, std::int64_t stamp, std::int64_t oldest, float empty, Before before) noexcept
    {
        const int cap = (int) w.values.size();

        if (cap < 1)
            return value;

        // head < cap and count <= cap, so one wrap keeps every position inside the storage.
        const auto wrap = [cap] (int at) noexcept { return at >= cap ? at - cap : at; };
        float* values = w.values.data();
        std::int64_t* stamps = w.stamps.data();

        while (w.count > 0 && ! before (values[wrap (w.head + w.count - 1)], value))
            --w.count;

        if (w.count == cap)
        {
            w.head = wrap (w.head + 1);
            --w.count;
        }

        const int at = wrap (w.head + w.count);
        values[at] = value;
        stamps[at] = stamp;
        ++w.count;

        while (w.count > 0 && stamps[w.head] < oldest)
        {
            w.head = wrap (w.head + 1);
            --w.count;
        }

        return w.count > 0 ? w.values[(size_t) w.head] : empty;
    }

    /** The sliding maximum: the largest value stamped at or after `oldest`. */
    [[gnu::always_inline]] inline float pushWindowMax (PeakWindow& w, float value, std::int64_t stamp, std::int64_t oldest) noexcept
    {
        return pushWindowExtreme (w, value, stamp, oldest, 0.0f, [] (float a, float b) noexcept { return a > b; });
    }

    /** The sliding minimum (1 when empty): the limiter's required-gain window. */
    [[gnu::always_inline]] inline float pushWindowMin (PeakWindow& w, float value, std::int64_t stamp, std::int64_t oldest) noexcept
    {
        return pushWindowExtreme (w, value, stamp, oldest, 1.0f, [] (float a, float b) noexcept { return a < b; });
    }

    /** Pushes a value of at least 0 and answers the largest of the last `width` pushed. */
    [[gnu::always_inline]] inline float pushBlockWindowMax (BlockWindowMax& w, float value) noexcept
    {
        const int width = w.width(), at = w.at;

        if (width < 1)
            return value;

        w.block[(size_t) at] = value;
        w.prefix = at == 0 ? value : std::max (w.prefix, value);
        const float largest = std::max (w.prefix, at + 1 < width ? w.suffix[(size_t) at + 1] : 0.0f);

        if (at + 1 < width)
        {
            w.at = at + 1;
            return largest;
        }

        // The block is full: its largest from each place on serve the next block.
        float m = 0.0f;

        for (int k = width - 1; k >= 0; --k)
        {
            m = std::max (m, w.block[(size_t) k]);
            w.suffix[(size_t) k] = m;
        }

        w.at = 0;
        return largest;
    }

    /** One transposed direct form II step of a single-precision section. */
    inline float tdf2 (const Biquad& f, float x, float* z) noexcept
    {
        const float y = f.b0 * x + z[0];
        z[0] = f.b1 * x - f.a1 * y + z[1];
        z[1] = f.b2 * x - f.a2 * y;
        return y;
    }

    /** The same step in double precision. */
    inline double tdf2 (const BiquadD& f, double x, double* z) noexcept
    {
        const double y = f.b0 * x + z[0];
        z[0] = f.b1 * x - f.a1 * y + z[1];
        z[1] = f.b2 * x - f.a2 * y;
        return y;
    }

    /** A one-pole coefficient for `ms` milliseconds at `rate`: e^(-1000/(rate ms)); 0 when the
        time is not above 0. */
    inline double poleMs (double ms, double rate) noexcept
    {
        return ms > 0.0 && rate > 0.0 ? std::exp (-1000.0 / (rate * ms)) : 0.0;
    }

    /** The gain factor of a level in decibels: 10^(dB/20). */
    inline float gainOfDb (float db) noexcept      { return std::exp (db * 0.1151292546f); }
    inline double gainOfDb (double db) noexcept    { return std::exp (db * 0.11512925464970229); }

    /** Decibels of a magnitude, floored. */
    inline double dbOf (double x, double floor) noexcept
    {
        return 20.0 * std::log10 (std::max (x, floor));
    }
}
