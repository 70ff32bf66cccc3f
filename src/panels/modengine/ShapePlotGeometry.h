#pragma once

#include <juce_graphics/juce_graphics.h>

#include "domain/ShapeCurve.h"

namespace zorel
{
// Where a curve lies on the shape editor's plot. Shape mode runs time from left
// to right and level from bottom to top; probability mode runs time (the random
// value) from bottom to top and level (its weight) over the left half only.
struct ShapePlotGeometry
{
    juce::Rectangle<float> plot;
    bool probabilityMode = false;
    int grid = 0; // divisions of time; 0: none

    juce::Point<float> toScreen (float time, float level) const noexcept;

    // The coordinate of a screen position that carries time, and the one that carries level.
    float timeCoordinate (juce::Point<float> p) const noexcept { return probabilityMode ? p.y : p.x; }
    float levelCoordinate (juce::Point<float> p) const noexcept { return probabilityMode ? p.x : p.y; }

    // 0..1, snapped to the grid (halves up) unless free or without one.
    float timePosition (float coordinate, bool free) const noexcept;
    // 0..1, never snapped.
    float levelPosition (float coordinate) const noexcept;

    // The control point (time, level) of the segment starting at point `segment`.
    static juce::Point<float> handleOf (const domain::ShapeCurve& curve, int segment) noexcept;
    // Vertical, straight and (with step drawing) flat segments show no handle.
    static bool handleVisible (const domain::ShapeCurve& curve, int segment, bool stepDrawing) noexcept;
};
} // namespace zorel
