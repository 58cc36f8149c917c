#pragma once

// The step a paint loop over time takes: however far out the values in an edit lie, a loop
// from one end of what is painted to the other takes no more steps than there are pixels,
// and every step moves the value on.

#include <cmath>
#include <algorithm>

namespace timesteps
{
    /** The step doubled as often as needed for at most maxSteps steps to span [from, to],
        and for each step to change a value as large as either end (a double's 52 bits less
        a margin). Zero when the step or the range is not a finite, positive one: there is
        nothing to paint then. */
    inline double bounded (double step, double from, double to, double maxSteps)
    {
        if (! (step > 0.0) || ! std::isfinite (step) || ! std::isfinite (from) || ! std::isfinite (to) || ! (to >= from))
            return 0.0;

        maxSteps = std::max (maxSteps, 1.0);
        const double magnitude = std::max (std::abs (from), std::abs (to));
        const double least = std::max ((to - from) / maxSteps, magnitude * 0x1p-48);

        if (step >= least)
            return step;

        // A whole power of two times the step, so lines stay on the grid the step makes.
        const double grown = step * std::exp2 (std::ceil (std::log2 (least / step)));
        return std::isfinite (grown) ? grown : 0.0;
    }

    /** Most steps a loop over a width of pixels takes: one a pixel, and a few to spare. */
    inline double forPixels (int pixels)
    {
        return (double) std::max (pixels, 1) + 4.0;
    }
}
