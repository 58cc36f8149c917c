#pragma once

/** The shape of automation segments: the law every automation curve of the engine follows
    between two points, and the bezier helper it is built on. */
namespace tracktion
{
inline namespace core
{
    /** The y of the quadratic bezier (x1, y1) → control (xc, yc) → (x2, y2) at x.
        y1 when x1 == x2 or y1 == y2, y1 up to x1, y2 from x2 on. */
    double getBezierYFromX (double x, double x1, double y1, double xc, double yc, double x2, double y2);
}
}

namespace tracktion::engine::curvelaw
{
    /** One segment from (t0, a) to (t1, b) bent by a curve value c in −1..1, taken apart:
        the value holds a on [t0, x1], follows the bezier (x1, y1) → (xc, yc) → (x2, y2) on
        [x1, x2] and holds b on [x2, t1]. A positive curve rises late, a negative one early;
        0 is a straight line; ±1 jump at the end or right after the start. */
    struct Shape
    {
        double t0 = 0, t1 = 0, a = 0, b = 0;
        double x1 = 0, y1 = 0, xc = 0, yc = 0, x2 = 0, y2 = 0;
    };

    Shape makeShape (double t0, double a, double curve, double t1, double b);

    /** The value of the shape at t, in double precision. */
    double valueAt (const Shape&, double t);

    /** The parameter u (0..1) of the shape's bezier at x in [x1, x2]. */
    double bezierParameterForX (const Shape&, double x);

    /** ∫ value dt from x1 to the bezier's point at parameter u. */
    double bezierAreaToParameter (const Shape&, double u);

    /** The segment law in the precision the stored curves use: a for t ≤ t0, b for t ≥ t1,
        a straight blend (fraction in double, blend in float) when the curve is 0 or the
        segment no longer than 1e−9, else the bent shape, rounded to float. */
    float segmentValue (double t, double t0, float a, float curve, double t1, float b);
}
