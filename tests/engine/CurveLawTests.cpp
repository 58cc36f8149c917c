#include "engine/model/automation/CurveLaw.h"

#include <gtest/gtest.h>

#include <cmath>

using tracktion::engine::curvelaw::segmentValue;

// Worked values of the law on the segment (0, 0) → (1, 1), solved by hand:
//  c = 0.25:  m = 0.5, control (0.75, 0.25). At t = 0.5, 1.5u − 0.5u² = 0.5 gives
//             u = (3 − √5)/2 and y = 0.5u + 0.5u² = 2u − 0.5 = 2.5 − √5.
//  c = −0.25: control (0.25, 0.75); by symmetry y(0.5) = √5 − 1.5.
//  c = 0.75:  squeeze 0.25, ends (0.5, 0) and (1, 0.5), control (1, 0). At t = 0.75,
//             u = 1 − 1/√2, y = 0.5u² = 0.75 − √2/2.
//  c = −0.75: ends (0, 0.5) and (0.5, 1), control (0, 1). At t = 0.25, u = 1/√2,
//             y = 0.5(1 − u)² + 2u(1 − u) + u² = 0.25 + √2/2.
TEST (EngineCurveLaw, MatchesTheWorkedValues)
{
    const double r5 = std::sqrt (5.0), r2 = std::sqrt (2.0);

    struct Case { double t; float curve; double expected; };
    const Case cases[] = {
        { 0.5,    0.25f, 2.5 - r5 },
        { 0.5,   -0.25f, r5 - 1.5 },
        { 0.75,   0.75f, 0.75 - r2 / 2 },
        { 0.25,  -0.75f, 0.25 + r2 / 2 },
        { 0.5,    0.0f,  0.5 },
        { 0.25,   0.75f, 0.0 },   // before the squeezed start: still the start value
        { 0.75,  -0.75f, 1.0 },   // after the squeezed end: already the end value
    };

    for (auto& c : cases)
        EXPECT_NEAR (segmentValue (c.t, 0.0, 0.0f, c.curve, 1.0, 1.0f), c.expected, 1.0e-6) << c.t << " " << c.curve;
}

TEST (EngineCurveLaw, EdgeCasesOfTheLaw)
{
    EXPECT_EQ (segmentValue (1.5, 1.0, 0.0f, 0.0f, 2.0, 10.0f), 5.0f);
    EXPECT_LT (segmentValue (1.5, 1.0, 0.0f, 0.25f, 2.0, 10.0f), 5.0f);

    for (double t = 1.0; t < 2.0; t += 0.01)
        EXPECT_EQ (segmentValue (t, 1.0, 0.0f, 1.0f, 2.0, 10.0f), 0.0f) << t;

    EXPECT_EQ (segmentValue (2.0, 1.0, 0.0f, 1.0f, 2.0, 10.0f), 10.0f);

    // c = −1 jumps to the end value right after the start.
    EXPECT_EQ (segmentValue (1.0, 1.0, 0.0f, -1.0f, 2.0, 10.0f), 0.0f);
    EXPECT_EQ (segmentValue (1.0001, 1.0, 0.0f, -1.0f, 2.0, 10.0f), 10.0f);

    // Outside the segment, and a segment of no length.
    EXPECT_EQ (segmentValue (0.5, 1.0, 3.0f, 0.3f, 2.0, 7.0f), 3.0f);
    EXPECT_EQ (segmentValue (2.5, 1.0, 3.0f, 0.3f, 2.0, 7.0f), 7.0f);
    EXPECT_EQ (segmentValue (1.0, 1.0, 3.0f, 0.3f, 1.0, 7.0f), 3.0f);

    // A flat segment stays flat whatever its curve.
    for (float c : { -0.9f, -0.3f, 0.3f, 0.9f })
        EXPECT_EQ (segmentValue (1.4, 1.0, 4.0f, c, 2.0, 4.0f), 4.0f);
}

TEST (EngineCurveLaw, AFallingSegmentMirrorsARisingOne)
{
    for (float c = -1.0f; c <= 1.0f; c += 0.125f)
        for (double t = 0.0; t <= 1.0; t += 0.0625)
            EXPECT_NEAR (segmentValue (t, 0.0, 10.0f, c, 1.0, 0.0f),
                         10.0f - segmentValue (t, 0.0, 0.0f, c, 1.0, 10.0f), 1.0e-5) << c << " " << t;
}

TEST (EngineCurveLaw, StaysBetweenItsEndsAndRisesMonotonically)
{
    for (float c = -1.0f; c <= 1.0f; c += 0.05f)
    {
        float last = -1.0f;

        for (double t = 0.0; t <= 2.0; t += 0.001)
        {
            auto v = segmentValue (t, 0.0, -1.0f, c, 2.0, 3.0f);
            EXPECT_GE (v, last - 1.0e-6f) << c << " " << t;
            EXPECT_GE (v, -1.0f);
            EXPECT_LE (v, 3.0f);
            last = v;
        }
    }
}

TEST (EngineCurveLaw, BezierHelperFollowsItsEnds)
{
    using tracktion::core::getBezierYFromX;

    EXPECT_EQ (getBezierYFromX (0.5, 1.0, 2.0, 1.5, 3.0, 1.0, 4.0), 2.0);  // x1 == x2
    EXPECT_EQ (getBezierYFromX (1.5, 1.0, 2.0, 1.5, 9.0, 2.0, 2.0), 2.0);  // y1 == y2
    EXPECT_EQ (getBezierYFromX (0.0, 1.0, 2.0, 1.5, 3.0, 2.0, 4.0), 2.0);
    EXPECT_EQ (getBezierYFromX (3.0, 1.0, 2.0, 1.5, 3.0, 2.0, 4.0), 4.0);
    // Control point on the chord's midpoint: a straight line.
    EXPECT_NEAR (getBezierYFromX (1.25, 1.0, 2.0, 1.5, 3.0, 2.0, 4.0), 2.5, 1.0e-12);
}
