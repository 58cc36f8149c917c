#pragma once

#include <algorithm>
#include <cmath>

/** What the stereo devices share: the ramps that move their settings without clicks and the
    correlation meter of their faces. */
namespace stereometer
{
    /** Moves `value` toward `target` by `step`, landing exactly on the target within one step. */
    inline float rampToward (float value, float target, float step) noexcept
    {
        const float d = target - value;
        return std::abs (d) <= step ? target : value + (d > 0.0f ? step : -step);
    }

    /** The per-sample step of a 30 ms ramp over `span` units at `rate` (a rate below 1 counts 1). */
    inline float rampStep (float span, double rate) noexcept
    {
        return (float) (span / (0.03 * std::max (rate, 1.0)));
    }

    /** The block's sums of L·R, L² and R² fold into the running means (time constant 0.3 s);
        answers the correlation, clamped to ±1, and 1 when both means are (nearly) silent. */
    inline float correlation (double& meanLR, double& meanLL, double& meanRR, double sumLR, double sumLL, double sumRR,
                              int n, double rate) noexcept
    {
        if (n <= 0)
            return 1.0f;

        const double a = std::exp (-(double) n / (0.3 * std::max (rate, 1.0)));
        meanLR = a * meanLR + (1.0 - a) * (sumLR / n);
        meanLL = a * meanLL + (1.0 - a) * (sumLL / n);
        meanRR = a * meanRR + (1.0 - a) * (sumRR / n);

        if (meanLL + meanRR <= 0.000001)
            return 1.0f;

        return (float) std::clamp (meanLR / std::sqrt (meanLL * meanRR + 1.0e-24), -1.0, 1.0);
    }
}
