#pragma once

// The saturation curve evaluated independently, all in double precision, from the engine's
// character rows: what the saturation faces' tests check their curves and analyses against.
#include "daw/devices/DeviceChainFilters.h"

#include <algorithm>
#include <cmath>

namespace facecolourtest
{
    inline double satReferenceCurve (int c, double d, double x)
    {
        const auto& row = satchar::kCurve[c];
        const auto& lv = satchar::kLevel[c];
        const double g = std::pow (10.0, (d + row.offsetDb) / 20.0);
        double u = g * x;

        if (row.asymmetry > 0.0)
            u = (1.0 - std::exp (std::min (-2.0 * row.asymmetry * u, 60.0))) / (2.0 * row.asymmetry);

        double y;

        if (row.ceiling != 1.0 && u >= 0.0)
            y = row.ceiling * (u / row.ceiling) / std::pow (1.0 + std::pow (std::abs (u / row.ceiling), row.p), 1.0 / row.p);
        else
            y = u / std::pow (1.0 + std::pow (std::abs (u), row.p), 1.0 / row.p);

        const double softMin = std::min (d, lv.bDb) - std::log1p (std::exp (-lv.k * std::abs (d - lv.bDb))) / lv.k;
        return y * std::pow (10.0, (d + lv.aDb - softMin) / 20.0) / g;
    }
}
