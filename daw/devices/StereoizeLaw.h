#pragma once

#include <cstdint>

/** The stereoize taps of the width device: a fixed, sparse set of delays and signed gains per
    length (1 to 20 ms) that turns the mid signal into a decorrelated side signal. */
namespace stereoizelaw
{
    inline constexpr int kMaxTaps = 64;
    inline constexpr int kLengths = 20;

    /** The generator seed of each length, indexed by the length in ms (1..20; entry 0 unused). */
    inline constexpr std::uint32_t kSeeds[kLengths + 1] = { 0, 5, 1519, 3736, 3004, 2740, 4800, 5428, 5762, 3687, 3756,
                                                            1189, 1087, 4807, 1131, 5781, 1393, 991, 294, 2823, 2693 };

    /** Taps per zone (1 to 4) of each length, indexed by the length in ms (1..20; row 0 unused). */
    inline constexpr int kCounts[kLengths + 1][4] = {
        { 0, 0, 0, 0 },
        { 1, 0, 1, 0 }, { 1, 1, 1, 1 }, { 2, 1, 2, 1 }, { 2, 2, 2, 2 }, { 3, 2, 3, 2 },
        { 3, 3, 3, 3 }, { 4, 3, 4, 3 }, { 4, 4, 4, 4 }, { 5, 4, 5, 4 }, { 5, 5, 5, 5 },
        { 6, 6, 6, 5 }, { 7, 6, 6, 6 }, { 7, 7, 7, 6 }, { 8, 7, 7, 7 }, { 8, 8, 8, 7 },
        { 9, 8, 8, 8 }, { 9, 9, 9, 8 }, { 10, 9, 9, 9 }, { 10, 10, 10, 9 }, { 11, 10, 11, 10 },
    };

    /** The length a value in ms stands for: rounded (halves up) and limited to 1..20; a value
        that is not finite counts as 1. */
    int lengthOf (double ms) noexcept;

    /** Writes the taps of a length at `rate` (delays in samples, ascending; signed gains) and
        answers their count (at most kMaxTaps). Taps that land on the same delay add their gains.
        No allocation. */
    int taps (double ms, double rate, int* delays, double* gains) noexcept;
}
