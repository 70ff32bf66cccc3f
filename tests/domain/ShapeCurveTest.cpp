/*
 * Checks a curve over phase 0 to 1 made of points, each with a phase x, a level y, and the bend
 * and handleX of the segment that starts there. The tests build curves by hand with curveOf,
 * without repair, so they can give value() known shapes and sanitize() broken ones. Repaired
 * curves go through expectPoints for their exact content or expectInvariants for the rules that
 * hold after any repair. The last test sends random curves down the same path and then reads their
 * levels.
 */
#include <cmath>
#include <initializer_list>
#include <limits>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "domain/ShapeCurve.h"

namespace
{
using zorel::domain::kMaxShapePoints;
using zorel::domain::ShapeCurve;
using zorel::domain::ShapePoint;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Stores the points in the order and with the values given, so unsorted, NaN or out-of-range
// fields last until a test calls sanitize(). Nothing checks the length, so a list must not exceed
// kMaxShapePoints.
ShapeCurve curveOf (std::initializer_list<ShapePoint> points)
{
    ShapeCurve curve;
    int i = 0;
    for (const auto& p : points)
        curve.points[(size_t) i++] = p;
    curve.count = i;
    return curve;
}

ShapeCurve sanitized (ShapeCurve curve)
{
    curve.sanitize();
    return curve;
}

void expectPoints (const ShapeCurve& curve, std::initializer_list<ShapePoint> expected)
{
    ASSERT_EQ (curve.count, (int) expected.size());
    int i = 0;
    for (const auto& p : expected)
    {
        SCOPED_TRACE ("point " + std::to_string (i));
        const auto& actual = curve.points[(size_t) i++];
        EXPECT_FLOAT_EQ (actual.x, p.x);
        EXPECT_FLOAT_EQ (actual.y, p.y);
        EXPECT_FLOAT_EQ (actual.bend, p.bend);
        EXPECT_FLOAT_EQ (actual.handleX, p.handleX);
    }
}

void expectInvariants (const ShapeCurve& c)
{
    // Both limits are assertions because the code below indexes with count - 1 and loops up to
    // count; a bad count would read outside the array.
    ASSERT_GE (c.count, 2);
    ASSERT_LE (c.count, kMaxShapePoints);
    // The ends are compared exactly: sanitize() has to set phases 0 and 1 themselves, not values
    // close to them.
    EXPECT_EQ (c.points[0].x, 0.0f);
    EXPECT_EQ (c.points[(size_t) (c.count - 1)].x, 1.0f);
    EXPECT_EQ (c.points[(size_t) (c.count - 1)].bend, 0.0f);
    EXPECT_EQ (c.points[(size_t) (c.count - 1)].handleX, 0.5f);
    for (int k = 0; k < c.count; ++k)
    {
        const auto& p = c.points[(size_t) k];
        // These comparisons are also false for NaN, so a NaN field that survived the repair fails
        // here.
        EXPECT_TRUE (p.x >= 0.0f && p.x <= 1.0f);
        EXPECT_TRUE (p.y >= 0.0f && p.y <= 1.0f);
        EXPECT_TRUE (p.handleX >= 0.0f && p.handleX <= 1.0f);
        if (k + 1 < c.count)
        {
            const auto& next = c.points[(size_t) (k + 1)];
            EXPECT_LE (p.x, next.x);
            // The control point lies bend above the midpoint of the two levels: levels 0.2 and 0.6
            // with bend 0.1 give 0.5. The small margin absorbs float rounding left from limiting
            // the bend.
            const float level = (p.y + next.y) / 2.0f + p.bend;
            EXPECT_TRUE (level >= -1e-6f && level <= 1.0f + 1e-6f) << "control point of segment " << k;
            if (p.x == next.x)
            {
                EXPECT_NE (p.y, next.y) << "a shared phase must be a step";
                if (k + 2 < c.count)
                {
                    EXPECT_NE (next.x, c.points[(size_t) (k + 2)].x) << "three points share a phase";
                }
            }
        }
    }
    for (int k = c.count; k < kMaxShapePoints; ++k)
        EXPECT_EQ (c.points[(size_t) k], ShapePoint {});
}

TEST (ShapeCurve, DefaultIsTheStraightRise)
{
    const ShapeCurve rise;
    expectPoints (rise, { { 0, 0, 0, 0.5f }, { 1, 1, 0, 0.5f } });
    EXPECT_EQ (sanitized (rise), rise);
    for (int i = 0; i <= 64; ++i)
    {
        const float t = (float) i / 64.0f;
        EXPECT_EQ (rise.value (t), t);
    }
}

TEST (ShapeCurve, ValueFollowsBendsAndHandles)
{
    struct Case
    {
        const char* name;
        ShapeCurve curve;
        float t;
        float expected;
    };
    // The expected values are those of a quadratic Bezier curve whose control point sits at
    // handleX along the segment and at the midpoint level plus bend. Bend 0.5 on a rise from 0 to
    // 1 puts the control level at 1, so t 0.25 gives 2 x 0.25 x 0.75 + 0.0625 = 0.4375. With
    // handleX 0.25 the phase is 0.5u + 0.5u squared, which reaches 0.5 at u = 0.618034, and
    // without bend the level equals u. A control level of 2 would give 1.5 half way, hence the
    // clamp to 1.
    const Case cases[] = {
        { "bend bulges the level", curveOf ({ { 0, 0, 0.5f, 0.5f }, { 1, 1, 0, 0.5f } }), 0.25f, 0.4375f },
        { "negative bend", curveOf ({ { 0, 0, -0.5f, 0.5f }, { 1, 1, 0, 0.5f } }), 0.5f, 0.25f },
        { "early handle", curveOf ({ { 0, 0, 0, 0.25f }, { 1, 1, 0, 0.5f } }), 0.5f, 0.618034f },
        { "handle at 0", curveOf ({ { 0, 0, 0, 0.0f }, { 1, 1, 0, 0.5f } }), 0.25f, 0.5f },
        { "handle at 1", curveOf ({ { 0, 0, 0, 1.0f }, { 1, 1, 0, 0.5f } }), 0.75f, 0.5f },
        { "warped segment keeps its ends", curveOf ({ { 0, 0.2f, 0, 0.9f }, { 1, 0.7f, 0, 0.5f } }), 1.0f, 0.7f },
        { "falling segment", curveOf ({ { 0, 1, 0, 0.5f }, { 0.5f, 0, 0, 0.5f }, { 1, 1, 0, 0.5f } }), 0.25f, 0.5f },
        { "second segment", curveOf ({ { 0, 1, 0, 0.5f }, { 0.5f, 0, 0, 0.5f }, { 1, 1, 0, 0.5f } }), 0.75f, 0.5f },
        { "below the range clamps", ShapeCurve {}, -3.0f, 0.0f },
        { "beyond the range clamps", ShapeCurve {}, 7.0f, 1.0f },
        { "NaN phase reads the start", curveOf ({ { 0, 0.3f, 0, 0.5f }, { 1, 1, 0, 0.5f } }), nan, 0.3f },
        { "level clamps at 1", curveOf ({ { 0, 1, 1, 0.5f }, { 1, 1, 0, 0.5f } }), 0.5f, 1.0f },
        { "level clamps at 0", curveOf ({ { 0, 0, -1, 0.5f }, { 1, 0, 0, 0.5f } }), 0.5f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (c.curve.value (c.t), c.expected, 1e-6f);
    }
}

TEST (ShapeCurve, VerticalStepJumpsExactlyAtItsPhase)
{
    // At a shared phase the later point wins: just before 0.5 the level is still 0.2, at 0.5 it is
    // already 0.8. At phase 0 this makes the curve start at the second point's level.
    const auto step = curveOf ({ { 0, 0.2f, 0, 0.5f }, { 0.5f, 0.2f, 0, 0.5f }, { 0.5f, 0.8f, 0, 0.5f }, { 1, 0.8f, 0, 0.5f } });
    EXPECT_FLOAT_EQ (step.value (0.49999f), 0.2f);
    EXPECT_FLOAT_EQ (step.value (0.5f), 0.8f);
    EXPECT_FLOAT_EQ (step.value (0.75f), 0.8f);

    const auto stepAtStart = curveOf ({ { 0, 0.0f, 0, 0.5f }, { 0, 1.0f, 0, 0.5f }, { 1, 0.5f, 0, 0.5f } });
    EXPECT_FLOAT_EQ (stepAtStart.value (0.0f), 1.0f);
}

TEST (ShapeCurve, ValueIsTheSameForShortAndLongCurves)
{
    // Long curves are searched by bisection, short ones by scanning; the
    // segment found must not depend on which.
    for (int n : { 2, 5, 8, 9, 17, 64 })
    {
        ShapeCurve curve;
        curve.count = n;
        for (int k = 0; k < n; ++k)
        {
            const float x = (float) k / (float) (n - 1);
            // Bend 0 with handle 0.5 keeps the segments straight, so the reference below can use
            // linear interpolation.
            curve.points[(size_t) k] = { x, (k % 2 == 0) ? 0.1f : 0.9f, 0.0f, 0.5f };
        }
        if (n >= 4) // a step in the middle: two points at one phase
            curve.points[(size_t) (n / 2)].x = curve.points[(size_t) (n / 2 - 1)].x;

        for (int i = 0; i <= 512; ++i)
        {
            const float t = (float) i / 512.0f;
            // Plain reference search for the last point at or before t. It passes both points of a
            // step, so the next point lies strictly after t and the division below never sees a
            // zero width.
            int seg = 0;
            while (seg + 1 < n && curve.points[(size_t) (seg + 1)].x <= t)
                ++seg;
            float expected = curve.points[(size_t) seg].y;
            if (seg + 1 < n)
            {
                const auto& a = curve.points[(size_t) seg];
                const auto& b = curve.points[(size_t) (seg + 1)];
                expected = a.y + (b.y - a.y) * ((t - a.x) / (b.x - a.x));
            }
            ASSERT_NEAR (curve.value (t), expected, 1e-5f) << n << " points, t " << t;
        }
    }
}

TEST (ShapeCurve, SanitizeRepairsCountsOutsideTwoToSixtyFour)
{
    // A count below 2 is raised to 2, which takes the first two stored points and leaves out the
    // third. They are sorted by phase, 0.2 before 0.7, and then moved to the ends 0 and 1, so
    // level 0.9 comes first.
    for (int count : { 0, 1, -3 })
    {
        SCOPED_TRACE (count);
        auto curve = curveOf ({ { 0.7f, 0.3f, 0, 0.5f }, { 0.2f, 0.9f, 0, 0.5f }, { 0.5f, 0.5f, 0, 0.5f } });
        curve.count = count;
        curve.sanitize();
        expectPoints (curve, { { 0, 0.9f, 0, 0.5f }, { 1, 0.3f, 0, 0.5f } });
        expectInvariants (curve);
    }

    ShapeCurve crowded;
    for (int k = 0; k < kMaxShapePoints; ++k)
        crowded.points[(size_t) k] = { (float) k / 63.0f, 0.5f, 0, 0.5f };
    crowded.count = 65;
    crowded.sanitize();
    EXPECT_EQ (crowded.count, 64);
    expectInvariants (crowded);
}

TEST (ShapeCurve, SanitizeClampsAndReplacesFieldsOutOfRange)
{
    auto curve = curveOf ({ { 1.5f, 0.1f, 0, 0.5f }, { nan, nan, nan, nan }, { -0.2f, 2.0f, -5.0f, 3.0f } });
    curve.sanitize();
    // x: 1.5 -> 1, NaN -> 0, -0.2 -> 0; the two at 0 differ in level and form a
    // step. The bend of -5 becomes -1, then -0.55 to keep its control point at 0.
    expectPoints (curve, { { 0, 0.0f, 0.0f, 0.5f }, { 0, 1.0f, -0.55f, 1.0f }, { 1, 0.1f, 0, 0.5f } });
    expectInvariants (curve);
}

TEST (ShapeCurve, SanitizeMergesPointsThatShareAPhase)
{
    // Of a run at one phase the first and last points remain. Here both have level 0.2, so there
    // is no jump and the last one stays alone, with its own bend and handle.
    const auto same = sanitized (curveOf ({ { 0, 0, 0, 0.5f },
                                            { 0.5f, 0.2f, 0.01f, 0.1f },
                                            { 0.5f, 0.8f, 0.02f, 0.2f },
                                            { 0.5f, 0.2f, 0.03f, 0.3f },
                                            { 1, 1, 0, 0.5f } }));
    expectPoints (same, { { 0, 0, 0, 0.5f }, { 0.5f, 0.2f, 0.03f, 0.3f }, { 1, 1, 0, 0.5f } });

    // The first and last levels differ, 0.2 and 0.8, so both stay as a step and the point between
    // them goes.
    const auto step = sanitized (curveOf ({ { 0, 0, 0, 0.5f },
                                            { 0.5f, 0.2f, 0.01f, 0.1f },
                                            { 0.5f, 0.5f, 0.02f, 0.2f },
                                            { 0.5f, 0.8f, 0.03f, 0.3f },
                                            { 1, 1, 0, 0.5f } }));
    expectPoints (step, { { 0, 0, 0, 0.5f }, { 0.5f, 0.2f, 0.01f, 0.1f }, { 0.5f, 0.8f, 0.03f, 0.3f }, { 1, 1, 0, 0.5f } });
    expectInvariants (step);
}

TEST (ShapeCurve, SanitizeSortsStablyBeforeMerging)
{
    // Equal phases keep their stored order, so the step goes from 0.8 down to 0.2.
    const auto curve = sanitized (curveOf ({ { 0.5f, 0.8f, 0, 0.5f }, { 1, 1, 0, 0.5f }, { 0.5f, 0.2f, 0, 0.5f }, { 0, 0, 0, 0.5f } }));
    expectPoints (curve, { { 0, 0, 0, 0.5f }, { 0.5f, 0.8f, 0, 0.5f }, { 0.5f, 0.2f, 0, 0.5f }, { 1, 1, 0, 0.5f } });
}

TEST (ShapeCurve, SanitizeLimitsBendsToKeepControlPointsInRange)
{
    // The midpoint of 0.9 and 1.0 is 0.95, which leaves room for a bend of 0.05 upwards. The
    // mirrored case allows -0.05. From 0 to 1 a bend of 0.5 puts the control point exactly on 1
    // and is kept.
    const auto high = sanitized (curveOf ({ { 0, 0.9f, 0.5f, 0.5f }, { 1, 1.0f, 0.7f, 0.2f } }));
    EXPECT_FLOAT_EQ (high.points[0].bend, 0.05f);
    EXPECT_EQ (high.points[1].bend, 0.0f); // the last point's bend and handle are unused
    EXPECT_EQ (high.points[1].handleX, 0.5f);

    const auto low = sanitized (curveOf ({ { 0, 0.1f, -0.5f, 0.5f }, { 1, 0.0f, 0, 0.5f } }));
    EXPECT_FLOAT_EQ (low.points[0].bend, -0.05f);

    const auto inside = sanitized (curveOf ({ { 0, 0.0f, 0.5f, 0.5f }, { 1, 1.0f, 0, 0.5f } }));
    EXPECT_EQ (inside.points[0].bend, 0.5f);
}

TEST (ShapeCurve, SanitizeResetsUnusedPoints)
{
    auto curve = curveOf ({ { 0, 0, 0, 0.5f }, { 0.5f, 1, 0, 0.5f }, { 1, 0, 0, 0.5f } });
    for (int k = 3; k < kMaxShapePoints; ++k)
        curve.points[(size_t) k] = { 0.3f, 0.7f, 0.2f, 0.9f };
    curve.sanitize();
    expectInvariants (curve);
    EXPECT_EQ (curve.count, 3);
}

TEST (ShapeCurve, SanitizeBringsAnyCurveIntoShapeAndIsStable)
{
    juce::Random random (20240611);
    const float specials[] = { nan, std::numeric_limits<float>::infinity(), -2.0f, 1.5f, 0.0f, 1.0f, 0.5f };
    // About one draw in six is NaN, infinite or a round value in or out of range; the rest lie
    // between -0.2 and 1.2.
    auto field = [&] {
        if (random.nextInt (6) == 0)
            return specials[random.nextInt ((int) std::size (specials))];
        return random.nextFloat() * 1.4f - 0.2f;
    };

    for (int trial = 0; trial < 500; ++trial)
    {
        ShapeCurve curve;
        for (auto& p : curve.points)
        {
            // Coarse phases make shared phases and runs of three common.
            p = { std::round (field() * 8.0f) / 8.0f, field(), field() * 2.0f - 1.0f, field() };
        }
        // The upper end is exclusive, so counts run from -2 to 69 and fall on both sides of the
        // allowed 2 to 64.
        curve.count = random.nextInt ({ -2, 70 });

        curve.sanitize();
        SCOPED_TRACE (trial);
        expectInvariants (curve);

        // A second repair must find nothing to change, so repairing an already repaired curve does
        // no harm.
        const auto again = sanitized (curve);
        EXPECT_EQ (again, curve);
        for (int i = 0; i <= 32; ++i)
        {
            const float v = curve.value ((float) i / 32.0f);
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f);
        }
    }
}
} // namespace
