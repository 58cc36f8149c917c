#pragma once

/** The chorus's two lines, as the chain engine plays them and the chorus face draws them: each
    row is { rate in Hz, depth in ms, centre in ms, phase in cycles }. A line's left delay at
    time t is centre + depth × triangle (frac (rate × t + phase)) ms; the right channel adds half
    a cycle to the phase. */
namespace choruslaw
{
    inline constexpr int kRate = 0;
    inline constexpr int kDepth = 1;
    inline constexpr int kCentre = 2;
    inline constexpr int kPhase = 3;

    inline constexpr double kLines[2][4] = {
        { 0.39986, 1.9502, 3.2524, 0.25 },
        { 0.82982, 2.0964, 3.5021, 0.75 },
    };
}
