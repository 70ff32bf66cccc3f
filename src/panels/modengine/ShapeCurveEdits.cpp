/*
 * Edits a shape's point array in place. insertPoint shifts the tail to open a gap, while
 * flattenStep builds a new list, checks its size and copies it back only at the end, so a refusal
 * leaves the caller's curve as it was. Times are compared exactly, because two points at the same
 * x form a vertical jump.
 */
#include "panels/modengine/ShapeCurveEdits.h"

#include <algorithm>
#include <cmath>

namespace zorel::shapeedits
{
namespace
{
using domain::kMaxShapePoints;
using domain::ShapePoint;

// A point list that refuses to grow past a curve's capacity.
struct PointList
{
    std::array<ShapePoint, kMaxShapePoints> points {};
    int count = 0;
    bool overflow = false;

    void add (const ShapePoint& p) noexcept
    {
        if (count >= kMaxShapePoints)
        {
            // Remembered instead of reported at once, so the caller can add everything and check a
            // single time.
            overflow = true;
            return;
        }
        points[(size_t) count++] = p;
    }
};
} // namespace

bool insertPoint (domain::ShapeCurve& curve, float time, float level) noexcept
{
    const int n = std::clamp (curve.count, 0, kMaxShapePoints);
    if (n >= kMaxShapePoints)
        return false;
    if (std::count_if (curve.points.begin(), curve.points.begin() + n, [time] (const ShapePoint& p) { return p.x == time; })
        >= 2)
        return false;

    int at = (int) (std::find_if (curve.points.begin(), curve.points.begin() + n,
                                  [time] (const ShapePoint& p) { return p.x > time; })
                    - curve.points.begin());
    // The search finds nothing beyond 1 and gives the end of the list; one step back keeps the
    // last point last. An empty curve has no point to step over.
    if (time == 1.0f && at > 0)
        --at;
    // Moves from the back, since the ranges overlap; the capacity check above guarantees the extra
    // place.
    std::move_backward (curve.points.begin() + at, curve.points.begin() + n, curve.points.begin() + n + 1);
    curve.points[(size_t) at] = ShapePoint { time, level, 0.0f, 0.5f };
    curve.count = n + 1;
    return true;
}

bool flattenStep (domain::ShapeCurve& curve, float time, float level, int grid) noexcept
{
    if (grid <= 0)
        return false;

    const int n = std::clamp (curve.count, 0, kMaxShapePoints);
    // With a grid of 4, time 0.3 gives cell 1, from 0.25 to 0.5. Time 1 would give cell 4 and is
    // held at 3.
    const int cell = std::min ((int) std::floor (time * (float) grid), grid - 1);
    const float a = (float) cell / (float) grid;
    const float b = (float) (cell + 1) / (float) grid;
    const auto begin = curve.points.begin(), end = curve.points.begin() + n;

    // Of two points at the left edge the first is the level the curve arrives with; at the right
    // edge the loop below keeps the last, the level it leaves with.
    const auto firstAtA = std::find_if (begin, end, [a] (const ShapePoint& p) { return p.x == a; });
    const float startLevel = firstAtA != end ? firstAtA->y : curve.value (a);

    ShapePoint endPoint { b, curve.value (b), 0.0f, 0.5f };
    for (auto it = begin; it != end; ++it)
        if (it->x == b)
            endPoint = *it;

    PointList list;
    for (auto it = begin; it != end; ++it)
        if (it->x < a)
            list.add (*it);
    if (a > 0.0f && startLevel != level)
        list.add ({ a, startLevel, 0.0f, 0.5f });
    list.add ({ a, level, 0.0f, 0.5f });
    ShapePoint stepEnd { b, level, 0.0f, 0.5f };
    // No jump is needed here, so one point serves both sides and takes over the bend and handle of
    // the point it replaces.
    if (b < 1.0f && endPoint.y == level)
    {
        stepEnd.bend = endPoint.bend;
        stepEnd.handleX = endPoint.handleX;
    }
    list.add (stepEnd);
    if (b < 1.0f && endPoint.y != level)
        list.add (endPoint);
    for (auto it = begin; it != end; ++it)
        if (it->x > b)
            list.add (*it);

    if (list.overflow)
        return false;

    domain::ShapeCurve result;
    std::copy_n (list.points.begin(), list.count, result.points.begin());
    std::fill (result.points.begin() + list.count, result.points.end(), ShapePoint {});
    result.count = list.count;
    result.sanitize();
    curve = result;
    return true;
}
} // namespace zorel::shapeedits
