/*
 * Draws a five-letter mark as vector strokes in a fixed design space and maps it into the caller's
 * area. The shapes are built once and kept sorted by stroke style, while colours are looked up on
 * each draw, so theme, instance hue and muting changes show at the next paint. The mapping depends
 * on the area's position and width but not its height. Drawing runs from back to front: the
 * horizontal rule, the strokes, the dots, then the hub.
 */
#include "ui/ZorelOrnaments.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// The letters of the product name in design units: each 64 wide, 20 apart,
// from x 0 to 400 and y 6 to 66 within the 0..72 design height.
struct Strokes
{
    // Each path gathers the pieces of all letters that share one colour and thickness, so a single
    // stroke call draws them.
    juce::Path bodies, fine, hairlines, ellipses, heavy, chevron;
    juce::Array<juce::Point<float>> dots;
    juce::Point<float> hub;
};

// Joins the points in order and leaves the path open, so a stroke gets two free ends; an empty
// list gives an empty path.
juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;
    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }
    return p;
}

// A closed oval from four cubic quarters.
void addOval (juce::Path& p, juce::Point<float> c, float rx, float ry)
{
    // The usual factor for approximating a quarter circle with a cubic. With rx 30 the control
    // points sit about 16.6 from the centre line.
    constexpr float k = 0.5523f;
    p.startNewSubPath (c.x, c.y - ry);
    p.cubicTo (c.x + k * rx, c.y - ry, c.x + rx, c.y - k * ry, c.x + rx, c.y);
    p.cubicTo (c.x + rx, c.y + k * ry, c.x + k * rx, c.y + ry, c.x, c.y + ry);
    p.cubicTo (c.x - k * rx, c.y + ry, c.x - rx, c.y + k * ry, c.x - rx, c.y);
    p.cubicTo (c.x - rx, c.y - k * ry, c.x - k * rx, c.y - ry, c.x, c.y - ry);
    p.closeSubPath();
}

const Strokes& letterStrokes()
{
    // Built on the first call and shared by every later one, so nothing that varies by component
    // or theme may go in here.
    static const Strokes strokes = [] {
        Strokes s;
        // Z
        s.bodies.addPath (polyline ({ { 4, 8 }, { 60, 8 }, { 6, 64 }, { 60, 64 } }));
        s.fine.addPath (polyline ({ { 14, 16 }, { 44, 16 } }));
        s.fine.addPath (polyline ({ { 22, 56 }, { 52, 56 } }));
        s.dots.add ({ 4, 8 });
        s.dots.add ({ 60, 64 });
        // O
        addOval (s.bodies, { 116, 36 }, 30, 28);
        addOval (s.fine, { 116, 36 }, 20, 18);
        s.ellipses.addEllipse (110, 31, 12, 10);
        s.hairlines.addPath (polyline ({ { 116, 0 }, { 116, 4 } }));
        s.hairlines.addPath (polyline ({ { 116, 68 }, { 116, 72 } }));
        // R: stem, bowl from two cubics, leg
        juce::Path r;
        r.startNewSubPath (172, 64);
        r.lineTo (172, 8);
        r.lineTo (202, 8);
        r.cubicTo (218, 8, 228, 14, 228, 23);
        r.cubicTo (228, 32, 218, 38, 202, 38);
        r.lineTo (172, 38);
        s.bodies.addPath (r);
        s.bodies.addPath (polyline ({ { 200, 38 }, { 230, 64 } }));
        s.heavy.addPath (polyline ({ { 206, 46 }, { 222, 60 } }));
        s.fine.addPath (polyline ({ { 180, 16 }, { 180, 30 } }));
        // The point where the leg leaves the bowl; the hub drawn there covers the joint.
        s.hub = { 200, 38 };
        // E
        s.bodies.addPath (polyline ({ { 312, 8 }, { 256, 8 }, { 256, 64 }, { 312, 64 } }));
        s.bodies.addPath (polyline ({ { 256, 36 }, { 298, 36 } }));
        s.fine.addPath (polyline ({ { 266, 46 }, { 300, 46 } }));
        s.ellipses.addEllipse (302, 32, 8, 8);
        s.dots.add ({ 312, 8 });
        // L
        s.bodies.addPath (polyline ({ { 340, 8 }, { 340, 64 }, { 398, 64 } }));
        s.fine.addPath (polyline ({ { 348, 56 }, { 380, 56 } }));
        s.hairlines.addPath (polyline ({ { 352, 20 }, { 376, 20 } }));
        s.chevron.addPath (polyline ({ { 384, 26 }, { 392, 32 }, { 384, 38 } }));
        s.dots.add ({ 398, 64 });
        return s;
    }();
    return strokes;
}

void stroke (juce::Graphics& g, const juce::Path& p, juce::Colour c, float thickness)
{
    g.setColour (c);
    g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

float wordmark::scaleFor (float areaWidth)
{
    // Narrow areas shrink the mark in proportion, 105 wide giving 0.25. From about 205 wide the
    // cap holds and the mark stops growing.
    return juce::jmin (areaWidth / 420.0f, 0.4878049f);
}

juce::AffineTransform wordmark::transformFor (juce::Rectangle<int> area)
{
    const float s = scaleFor ((float) area.getWidth());
    // The order matters: design point (195, 36) goes to the origin first so that scaling leaves it
    // there, then it moves to the area's horizontal centre, 29 below its top. An area at (10, 5),
    // 210 wide, puts it at (115, 34).
    return juce::AffineTransform::translation (-195.0f, -36.0f)
        .scaled (s)
        .translated ((float) area.getX() + (float) area.getWidth() / 2.0f, (float) area.getY() + 29.0f);
}

void drawZorelWordmark (const juce::Component* component, juce::Graphics& g, juce::Rectangle<int> area)
{
    // A zero width would give a scale of 0 and a negative one would mirror the mark.
    if (area.getWidth() < 1)
        return;

    using namespace zorelui;
    const auto primary = instanceAccent (component, color::accentPrimary);
    const auto muted = instanceAccent (component, color::accentMuted);
    const auto text = discoveryMuted (component, color::textMuted);
    const auto letter = primary.withAlpha ((juce::uint8) 242);
    const auto& s = letterStrokes();

    // Restores the caller's transform and colour on return.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (wordmark::transformFor (area));

    stroke (g, polyline ({ { -12, 36 }, { 412, 36 } }), muted.withAlpha ((juce::uint8) 87), 1.0f);
    // Thicknesses are in design units and scale with the mark: at the full scale 8.2 comes out at
    // about 4.
    stroke (g, s.bodies, letter, 8.2f);
    stroke (g, s.fine, text.withAlpha ((juce::uint8) 179), 1.7f);
    stroke (g, s.hairlines, primary.withAlpha ((juce::uint8) 109), 0.95f);
    stroke (g, s.ellipses, text.withAlpha ((juce::uint8) 223), 1.35f);
    stroke (g, s.heavy, text.withAlpha ((juce::uint8) 208), 1.9f);
    stroke (g, s.chevron, muted.withAlpha ((juce::uint8) 150), 1.25f);

    g.setColour (letter);
    for (auto dot : s.dots)
        g.fillEllipse (juce::Rectangle<float> (7.2f, 7.2f).withCentre (dot));

    // The nearly opaque dark disc hides the strokes beneath, and the ring follows because the disc
    // would otherwise cover its inner half.
    const auto hub = juce::Rectangle<float> (7.6f, 7.6f).withCentre (s.hub);
    g.setColour (color::panelBottom.withAlpha ((juce::uint8) 235));
    g.fillEllipse (hub);
    g.setColour (letter);
    g.drawEllipse (hub, 1.2f);
}
} // namespace zorel
