#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// The bevelled metal frames of the editor (the selector's rings, the envelope
// display's frame): a shape record, the one bevel style, direct drawing and an
// image cache for shapes that are repainted often. Message thread only.
class ZorelBeveledShape
{
public:
    struct Geometry
    {
        juce::Path outline; // filled with metal
        juce::Path outerEdge, innerEdge; // lines along the two edges
        juce::Path outerGroove, innerGroove; // lines 1.6 inside the edges
        juce::Path recess; // sunken area the frame encloses
        std::vector<juce::Line<float>> endLines; // cut ends of an open ring segment

        // Exact: the same fill rules and element data, no tolerance.
        bool operator== (const Geometry& other) const;
        bool operator!= (const Geometry& other) const { return ! operator== (other); }
    };

    struct Style
    {
        float depth;
        float metalBrightness;
        float lightAngleDegrees;
        float rimWidth;
        float highlightAlpha;
        float rimAlpha;
        float glintAlpha;
        float shadowAlpha;
        int shadowRadius;
        int shadowOffsetX;
        int shadowOffsetY;
        float accentMix;
        float whiteMix;
        float recessRimAlpha;
        float edgeInset;

        bool operator== (const Style&) const = default;
    };

    static const Style& sharedStyle();

    // The band between two radii from `startAngle` to `endAngle` (radians,
    // clockwise from twelve o'clock), with its bevel arcs and, unless it is a
    // full circle, its two radial end lines.
    static Geometry ring (juce::Point<float> centre, float innerRadius, float outerRadius, float startAngle,
                          float endAngle, bool fullCircle);

    static void draw (const juce::Component* component, juce::Graphics& g, const Geometry& geometry);
    static void drawRecess (const juce::Component* component, juce::Graphics& g, const juce::Path& recess);

    // The last rendering of one shape, re-rendered only when the geometry, the
    // area, the physical pixel scale, the style or a themed colour changed.
    class Cache
    {
    public:
        void draw (const juce::Component* component, juce::Graphics& g, juce::Rectangle<int> area,
                   const Geometry& geometry);

        // How often it rendered, for tests and diagnostics.
        int renderCount() const { return renders; }

    private:
        juce::Image image;
        juce::Rectangle<int> area;
        Geometry geometry;
        Style style {};
        std::array<juce::Colour, 5> keyColours;
        float pixelScale = 0.0f;
        int renders = 0;
    };
};
} // namespace zorel
