#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include <juce_graphics/juce_graphics.h>

namespace zorel
{
// Where everything on the material selector ring sits, from the panel's size and
// the height its owner adds. Angles are radians clockwise from straight up.
struct SelectorRingGeometry
{
    SelectorRingGeometry (int width, int height, int extraHeight)
    {
        const auto h = std::max (height + extraHeight, 0);
        innerWidth = static_cast<float> (std::max (width - 8, 0));
        innerHeight = static_cast<float> (std::max (h - 8, 0));
        extendedHeight = h;
        centre = { innerWidth / 2.0f + 4.0f, innerHeight / 2.0f + 4.0f };
        hubRadius = 0.185f * std::min (innerWidth, innerHeight);
        trackInner = hubRadius + 30.0f;
        trackOuter = trackInner + 12.0f;
        trackMiddle = hubRadius + 36.0f;
        glyphRadius = hubRadius + 66.0f;
    }

    static float degrees (float d) { return d * juce::MathConstants<float>::pi / 180.0f; }

    // Layer 0 at the lower left, then clockwise over the top to the lower right.
    static float layerAngle (int layer) { return degrees (225.0f + 54.0f * static_cast<float> (layer)); }

    juce::Point<float> at (float angle, float radius) const
    {
        return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
    }

    juce::Point<float> glyphCentre (int layer) const { return at (layerAngle (layer), glyphRadius); }

    float innerWidth = 0, innerHeight = 0;
    int extendedHeight = 0;
    juce::Point<float> centre;
    float hubRadius = 0, trackInner = 0, trackOuter = 0, trackMiddle = 0, glyphRadius = 0;
};
} // namespace zorel
