#include "domain/ShapeCurve.h"

#include <algorithm>
#include <cmath>

namespace zorel::domain
{
namespace
{
constexpr int linearSearchLimit = 8;

float clampTo (float v, float lo, float hi) noexcept
{
    return std::clamp (v, lo, hi);
}

float finiteOr (float v, float fallback) noexcept
{
    return std::isfinite (v) ? v : fallback;
}

// Inverts x(u) = 2u(1 - u)h + u^2, the phase of the quadratic segment whose
// control point sits at phase h, so the level can be read at phase s.
float warpTiming (float s, float h) noexcept
{
    if (h == 0.5f || s == 0.0f)
        return s;
    if (s == 1.0f)
        return 1.0f;
    const float e = 2.0f * h;
    return 2.0f * s / (std::sqrt (std::max (0.0f, e * e + (1.0f - e) * 4.0f * s)) + e);
}
} // namespace

float ShapeCurve::value (float t) const noexcept
{
    t = (t > 0.0f) ? std::min (t, 1.0f) : 0.0f;

    // An unsanitised count must not read past the array.
    const int n = std::clamp (count, 1, kMaxShapePoints);

    int i = 0;
    if (n <= linearSearchLimit)
    {
        while (i + 1 < n && points[(size_t) (i + 1)].x <= t)
            ++i;
    }
    else
    {
        const auto end = points.begin() + n;
        const auto above = std::upper_bound (points.begin(), end, t,
                                             [] (float phase, const ShapePoint& p) { return phase < p.x; });
        i = std::max (0, (int) (above - points.begin()) - 1);
    }

    if (i + 1 >= n)
        return points[(size_t) i].y;

    const auto& a = points[(size_t) i];
    const auto& b = points[(size_t) (i + 1)];
    const float width = b.x - a.x;
    const float s = width > 0.0f ? clampTo ((t - a.x) / width, 0.0f, 1.0f) : 1.0f;
    const float u = warpTiming (s, a.handleX);
    return clampTo (a.y + (b.y - a.y) * u + 2.0f * (1.0f - u) * u * a.bend, 0.0f, 1.0f);
}

void ShapeCurve::sanitize() noexcept
{
    count = std::clamp (count, 2, kMaxShapePoints);
    const int n = count;

    for (int k = 0; k < n; ++k)
    {
        auto& p = points[(size_t) k];
        p.x = clampTo (finiteOr (p.x, 0.0f), 0.0f, 1.0f);
        p.y = clampTo (finiteOr (p.y, 0.0f), 0.0f, 1.0f);
        p.bend = clampTo (finiteOr (p.bend, 0.0f), -1.0f, 1.0f);
        p.handleX = clampTo (finiteOr (p.handleX, 0.5f), 0.0f, 1.0f);
    }

    // Stable insertion sort: points sharing a phase keep their order, which
    // decides which side of a vertical step each one lands on.
    for (int k = 1; k < n; ++k)
    {
        const ShapePoint moving = points[(size_t) k];
        int j = k - 1;
        while (j >= 0 && points[(size_t) j].x > moving.x)
        {
            points[(size_t) (j + 1)] = points[(size_t) j];
            --j;
        }
        points[(size_t) (j + 1)] = moving;
    }

    points[0].x = 0.0f;
    points[(size_t) (n - 1)].x = 1.0f;

    // A run of equal phases keeps its first and last point when their levels
    // differ (a step), else only its last point.
    int written = 0;
    for (int runStart = 0; runStart < n;)
    {
        int runEnd = runStart;
        while (runEnd + 1 < n && points[(size_t) (runEnd + 1)].x == points[(size_t) runStart].x)
            ++runEnd;

        const ShapePoint first = points[(size_t) runStart];
        const ShapePoint last = points[(size_t) runEnd];
        if (runEnd > runStart && first.y != last.y)
            points[(size_t) written++] = first;
        points[(size_t) written++] = last;
        runStart = runEnd + 1;
    }
    count = written;

    for (int k = 1; k < count; ++k)
    {
        auto& left = points[(size_t) (k - 1)];
        const float mid = (left.y + points[(size_t) k].y) / 2.0f;
        left.bend = clampTo (left.bend, -mid, 1.0f - mid);
    }

    points[(size_t) (count - 1)].bend = 0.0f;
    points[(size_t) (count - 1)].handleX = 0.5f;

    for (int k = count; k < kMaxShapePoints; ++k)
        points[(size_t) k] = ShapePoint {};
}
} // namespace zorel::domain
