#pragma once

#include "ColourOverdriveAmps.h"

#include <cmath>

namespace odchar
{
    /** The index of the reference rate nearest to a sample rate in log distance; a later rate
        replaces the choice only when strictly nearer. The engine's design pass and the
        overdrive's face both choose the voicing row through this. */
    inline int nearestRateIndex (double sampleRate) noexcept
    {
        int nearest = 0;

        for (int r = 1; r < kRates; ++r)
            if (std::abs (std::log (sampleRate / kReferenceRates[r])) < std::abs (std::log (sampleRate / kReferenceRates[nearest])))
                nearest = r;

        return nearest;
    }
}
