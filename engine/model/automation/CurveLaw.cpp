#include "CurveLaw.h"

#include <algorithm>
#include <cmath>

namespace tracktion
{
inline namespace core
{
namespace curve_law_detail
{
    /** u for x on the quadratic bezier x1 → xc → x2, taking the root that lies in 0..1. */
    static double solveBezierParameter (double x, double x1, double xc, double x2)
    {
        const double k2 = x1 - 2.0 * xc + x2;
        const double k1 = 2.0 * xc - 2.0 * x1;
        const double k0 = x1 - x;

        if (k2 == 0.0)
            return k1 == 0.0 ? 0.0 : -k0 / k1;

        const double root = std::sqrt (std::max (0.0, k1 * k1 - 4.0 * k2 * k0));
        double u = (-k1 + root) / (2.0 * k2);

        if (u < 0.0 || u > 1.0)
            u = (-k1 - root) / (2.0 * k2);

        return u;
    }
}

double getBezierYFromX (double x, double x1, double y1, double xc, double yc, double x2, double y2)
{
    if (x1 == x2 || y1 == y2)  return y1;
    if (x <= x1)               return y1;
    if (x >= x2)               return y2;

    const double u = curve_law_detail::solveBezierParameter (x, x1, xc, x2);
    const double v = 1.0 - u;
    return v * v * y1 + 2.0 * u * v * yc + u * u * y2;
}
}
}

namespace tracktion::engine::curvelaw
{
Shape makeShape (double t0, double a, double curve, double t1, double b)
{
    Shape s;
    s.t0 = t0;  s.t1 = t1;  s.a = a;  s.b = b;
    const double r = t1 - t0;
    const double c = std::clamp (curve, -1.0, 1.0);

    if (std::abs (c) <= 0.5)
    {
        // One control point, slid along the segment by the curve: at 0 it sits in the
        // middle of the chord (a straight line), at ±0.5 in a corner.
        const double m = std::clamp (2.0 * c, -1.0, 1.0);
        s.x1 = t0;  s.y1 = a;
        s.x2 = t1;  s.y2 = b;
        s.xc = t0 + r / 2.0 + (r / 2.0) * m;
        s.yc = b > a ? a + ((b - a) / 2.0) * (1.0 - m)
                     : b + ((a - b) / 2.0) * (1.0 + m);
        return s;
    }

    // Past ±0.5 the ends are squeezed in and the control point stays in the corner.
    const double squeeze = std::abs (c) - 0.5;
    const double dx = 2.0 * squeeze * r;
    const double dy = 2.0 * squeeze * std::abs (b - a);

    if (c > 0)
    {
        s.x1 = t0 + dx;  s.y1 = a;
        s.x2 = t1;       s.y2 = b > a ? b - dy : b + dy;
        s.xc = s.x2;     s.yc = s.y1;
    }
    else
    {
        s.x1 = t0;       s.y1 = b > a ? a + dy : a - dy;
        s.x2 = t1 - dx;  s.y2 = b;
        s.xc = s.x1;     s.yc = s.y2;
    }

    return s;
}

double valueAt (const Shape& s, double t)
{
    if (t <= s.t0 || t <= s.x1)  return s.a;
    if (t >= s.t1 || t >= s.x2)  return s.b;
    return getBezierYFromX (t, s.x1, s.y1, s.xc, s.yc, s.x2, s.y2);
}

double bezierParameterForX (const Shape& s, double x)
{
    if (x <= s.x1)  return 0.0;
    if (x >= s.x2)  return 1.0;
    return std::clamp (tracktion::core::curve_law_detail::solveBezierParameter (x, s.x1, s.xc, s.x2), 0.0, 1.0);
}

double bezierAreaToParameter (const Shape& s, double u)
{
    // y(u) = y0 + y1 u + y2 u², x'(u) = p0 + p1 u; the area is the integral of their product.
    const double y0 = s.y1, y1 = 2.0 * (s.yc - s.y1), y2 = s.y1 - 2.0 * s.yc + s.y2;
    const double p0 = 2.0 * (s.xc - s.x1), p1 = 2.0 * (s.x2 - 2.0 * s.xc + s.x1);

    const double c1 = y0 * p0;
    const double c2 = y0 * p1 + y1 * p0;
    const double c3 = y1 * p1 + y2 * p0;
    const double c4 = y2 * p1;

    return u * (c1 + u * (c2 / 2.0 + u * (c3 / 3.0 + u * (c4 / 4.0))));
}

float segmentValue (double t, double t0, float a, float curve, double t1, float b)
{
    if (t <= t0)  return a;
    if (t >= t1)  return b;

    const double r = t1 - t0;

    if (curve == 0.0f || r <= 1.0e-9)
    {
        const float f = (float) ((t - t0) / std::max (r, 1.0e-9));
        return a + (b - a) * f;
    }

    if (std::abs (curve) <= 0.5f && a == b)
        return a;

    return (float) valueAt (makeShape (t0, a, curve, t1, b), t);
}
}
