/*
 * Converts curve time and level to pixels in the plot rectangle and back, exchanging the axes in
 * probability mode. Positions read from the screen are clamped to 0..1, while toScreen maps
 * whatever it is given. The static handle functions work in curve units, so their points still go
 * through toScreen.
 */
#include "panels/modengine/ShapePlotGeometry.h"

#include <algorithm>
#include <cmath>

namespace zorel
{
juce::Point<float> ShapePlotGeometry::toScreen (float time, float level) const noexcept
{
    if (probabilityMode)
        return { plot.getX() + level * plot.getWidth() / 2.0f, plot.getBottom() - time * plot.getHeight() };
    return { plot.getX() + time * plot.getWidth(), plot.getBottom() - level * plot.getHeight() };
}

float ShapePlotGeometry::timePosition (float coordinate, bool free) const noexcept
{
    // The floor of 1 px keeps an empty plot from dividing by zero.
    const float t = probabilityMode ? (plot.getBottom() - coordinate) / std::max (plot.getHeight(), 1.0f)
                                    : (coordinate - plot.getX()) / std::max (plot.getWidth(), 1.0f);
    const float clamped = std::clamp (t, 0.0f, 1.0f);
    if (free || grid <= 0)
        return clamped;
    // With grid 4, 0.3 becomes floor (1.2 + 0.5) / 4 = 0.25.
    return std::floor (clamped * (float) grid + 0.5f) / (float) grid;
}

float ShapePlotGeometry::levelPosition (float coordinate) const noexcept
{
    const float v = probabilityMode ? (coordinate - plot.getX()) / std::max (plot.getWidth() / 2.0f, 1.0f)
                                    : (plot.getBottom() - coordinate) / std::max (plot.getHeight(), 1.0f);
    return std::clamp (v, 0.0f, 1.0f);
}

juce::Point<float> ShapePlotGeometry::handleOf (const domain::ShapeCurve& curve, int segment) noexcept
{
    const auto& a = curve.points[(size_t) segment];
    const auto& b = curve.points[(size_t) segment + 1];
    // handleX is a fraction of the segment's time span; bend is added to its mean level.
    return { a.x + (b.x - a.x) * a.handleX, (a.y + b.y) / 2.0f + a.bend };
}

bool ShapePlotGeometry::handleVisible (const domain::ShapeCurve& curve, int segment, bool stepDrawing) noexcept
{
    // The last point starts no segment.
    if (segment < 0 || segment + 1 >= std::min (curve.count, domain::kMaxShapePoints))
        return false;
    const auto& a = curve.points[(size_t) segment];
    const auto& b = curve.points[(size_t) segment + 1];
    if (a.x == b.x)
        return false;
    if (a.bend == 0.0f && a.handleX == 0.5f)
        return false;
    return ! (stepDrawing && a.bend == 0.0f && a.y == b.y);
}
} // namespace zorel
