// Adding a point and flattening one grid cell: where the new points go, the
// vertical jumps that keep the curve whole, and the refusals that leave a
// curve untouched (a full curve, a third point at one time, no grid).

#include <gtest/gtest.h>

#include "panels/modengine/ShapeCurveEdits.h"
#include "panels/modengine/ShapeViewRig.h"

namespace zorel::test
{
namespace
{
using domain::ShapeCurve;
using domain::ShapePoint;

std::vector<ShapePoint> pointsOf (const ShapeCurve& c)
{
    return { c.points.begin(), c.points.begin() + c.count };
}

// n points: the start, n - 2 between 0.76 and 0.99, the end; all at `level`.
ShapeCurve crowdedAtTheEnd (int n, float level = 0.5f)
{
    ShapeCurve c;
    c.count = n;
    c.points[0] = { 0.0f, level, 0.0f, 0.5f };
    for (int i = 1; i < n - 1; ++i)
        c.points[(size_t) i] = { 0.76f + 0.004f * (float) (i - 1), level, 0.0f, 0.5f };
    c.points[(size_t) n - 1] = { 1.0f, level, 0.0f, 0.5f };
    return c;
}

TEST (ShapeCurveEdits, InsertPointKeepsTimeOrderAndRefusesWhatACurveCannotHold)
{
    const auto rise = ShapeCurve {};
    const auto jump = curveOf ({ { 0.0f, 0.0f }, { 0.5f, 0.2f }, { 0.5f, 0.8f }, { 1.0f, 1.0f } });
    const auto one = curveOf ({ { 0.0f, 0.0f }, { 0.5f, 0.2f }, { 1.0f, 1.0f } });
    struct Row
    {
        const char* what;
        ShapeCurve curve;
        float t, v;
        bool added;
        int at; // where the new point lands
    } rows[] = {
        { "between", rise, 0.3f, 0.7f, true, 1 },
        { "at the start goes after it", rise, 0.0f, 0.7f, true, 1 },
        { "at the end goes before the end point", rise, 1.0f, 0.7f, true, 1 },
        { "beside one point at that time", one, 0.5f, 0.9f, true, 2 },
        { "a third point at one time", jump, 0.5f, 0.5f, false, -1 },
        { "into a full curve", crowdedAtTheEnd (64), 0.3f, 0.5f, false, -1 },
        { "into a curve one short of full", crowdedAtTheEnd (63), 0.3f, 0.7f, true, 1 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        auto c = r.curve;
        EXPECT_EQ (shapeedits::insertPoint (c, r.t, r.v), r.added);
        if (! r.added)
        {
            EXPECT_EQ (c, r.curve);
            continue;
        }
        ASSERT_EQ (c.count, r.curve.count + 1);
        EXPECT_EQ (c.points[(size_t) r.at], (ShapePoint { r.t, r.v, 0.0f, 0.5f }));
        EXPECT_EQ (c.points[(size_t) c.count - 1].x, 1.0f) << "the end point stays last";
    }
}

TEST (ShapeCurveEdits, FlattenStepMakesOneFlatCellJoinedByJumps)
{
    const auto rise = ShapeCurve {};
    // A bent point at the cell's end keeps shaping the segment after it.
    const auto bentEnd = curveOf ({ { 0.0f, 0.0f }, { 0.5f, 0.5f, 0.2f, 0.3f }, { 1.0f, 1.0f } });
    struct Row
    {
        const char* what;
        ShapeCurve curve;
        float t, v;
        int grid;
        bool done;
        std::vector<ShapePoint> expected;
    } rows[] = {
        { "no grid", rise, 0.3f, 0.5f, 0, false, {} },
        { "the first cell: no jump at 0", rise, 0.1f, 0.6f, 4, true,
          { { 0.0f, 0.6f }, { 0.25f, 0.6f }, { 0.25f, 0.25f }, { 1.0f, 1.0f } } },
        { "an inner cell: jumps at both edges", rise, 0.3f, 0.9f, 4, true,
          { { 0.0f, 0.0f }, { 0.25f, 0.25f }, { 0.25f, 0.9f }, { 0.5f, 0.9f }, { 0.5f, 0.5f }, { 1.0f, 1.0f } } },
        { "the last cell: no jump at 1", rise, 0.9f, 0.2f, 4, true,
          { { 0.0f, 0.0f }, { 0.75f, 0.75f }, { 0.75f, 0.2f }, { 1.0f, 0.2f } } },
        { "time 1 is in the last cell", rise, 1.0f, 0.2f, 4, true,
          { { 0.0f, 0.0f }, { 0.75f, 0.75f }, { 0.75f, 0.2f }, { 1.0f, 0.2f } } },
        { "meeting the curve's own levels needs no jumps", bentEnd, 0.3f, 0.5f, 4, true,
          { { 0.0f, 0.0f }, { 0.25f, 0.25f }, { 0.25f, 0.5f }, { 0.5f, 0.5f, 0.2f, 0.3f }, { 1.0f, 1.0f } } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        auto c = r.curve;
        EXPECT_EQ (shapeedits::flattenStep (c, r.t, r.v, r.grid), r.done);
        EXPECT_EQ (pointsOf (c), r.done ? r.expected : pointsOf (r.curve));
    }

    // Capacity: the last cell of a crowded curve needs (0.75, start), (0.75, v) and
    // (1, v) after the points before 0.75; 64 are allowed, 65 refused untouched.
    auto exactly = crowdedAtTheEnd (62, 0.5f);
    exactly.points[61] = { 0.5f, 0.5f, 0.0f, 0.5f }; // the last of 62 points before 0.75
    for (int i = 1; i < 61; ++i)
        exactly.points[(size_t) i].x = 0.008f * (float) i;
    exactly.points[62] = { 1.0f, 0.5f, 0.0f, 0.5f };
    exactly.count = 63;
    auto c = exactly;
    EXPECT_TRUE (shapeedits::flattenStep (c, 0.9f, 0.5f, 4)) << "a level equal to the start adds no jump: 64 points";
    EXPECT_EQ (c.count, 64);
    c = exactly;
    EXPECT_FALSE (shapeedits::flattenStep (c, 0.9f, 0.8f, 4)) << "a jump would make 65";
    EXPECT_EQ (c, exactly);
}
} // namespace
} // namespace zorel::test
