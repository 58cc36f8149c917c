#include "ImagerSpec.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** The entry's number at `key`: absent (or null) and non-finite values give `def`, others are
        limited to lo..hi. Text counts by its leading number, as everywhere in a chain entry. */
    double crossoverValue (const juce::var& entry, const char* key, double def, double lo, double hi)
    {
        const auto* object = entry.getDynamicObject();

        if (object == nullptr)
            return def;

        const auto& value = object->getProperty (key);

        if (value.isVoid() || value.isUndefined())
            return def;

        const double v = value.isString() ? value.toString().getDoubleValue() : (double) value;
        return std::isfinite (v) ? std::clamp (v, lo, hi) : def;
    }
}

void imagerspec::crossovers (const juce::var& entry, double& lo, double& hi)
{
    lo = crossoverValue (entry, "crossover_lo_hz", 150.0, 30.0, 4000.0);
    hi = crossoverValue (entry, "crossover_hi_hz", 2000.0, 200.0, 16000.0);

    if (hi <= lo)
        hi = 1.5 * lo;
}
