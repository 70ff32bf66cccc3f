/*
 * Draws the six layer emblems from a table of strokes and dots, and supplies the warning sign as a
 * path ready to fill. Both are built once, on first use, and then shared. The sign starts as a
 * hexagon whose corners are rounded, gains the stem of its mark, and is turned from lines into a
 * filled outline before the dot is added.
 */
#include "ui/ZorelGlyphs.h"

#include <array>

#include "ui/GlyphArtDrawing.h"

namespace zorel::zorelui
{
namespace
{
using namespace glyphArt;

// The position in the table is the index that artIndexFor returns, so reordering entries changes
// which emblem a layer shows.
const std::array<Art, 6>& layerArts()
{
    static const std::array<Art, 6> arts {
        Art { mainStroke ("M 46,83 C 59,43 83,43 96,83"), fineStroke ("M 52,53 C 65,73 77,73 90,53"),
              brightDot (46, 83, 3.584f), brightDot (96, 83, 3.584f), smallDot (71, 46, 2.912f) },
        Art { mainCircle (71, 66, 27), fineStroke ("M 53,66 C 62,54 80,54 89,66"), brightDot (71, 39, 3.584f),
              smallDot (71, 66, 2.912f) },
        Art { mainStroke ("M 49,43 C 64,57 78,57 93,43 M 49,89 C 64,75 78,75 93,89"), fineStroke ("M 48,66 L 94,66"),
              brightDot (71, 43, 3.472f), brightDot (71, 89, 3.472f) },
        Art { mainStroke ("M 47,49 C 60,38 82,38 95,49 C 84,62 58,62 47,49"),
              fineStroke ("M 47,83 C 60,94 82,94 95,83 C 84,70 58,70 47,83"), brightDot (71, 66, 3.584f),
              smallDot (71, 49, 2.8f), smallDot (71, 83, 2.8f) },
        Art { mainStroke ("M 51,88 C 59,61 77,43 95,38"), fineStroke ("M 48,60 C 65,67 81,63 94,50"),
              brightDot (51, 88, 3.472f), brightDot (95, 38, 3.472f), smallDot (48, 60, 2.8f) },
        Art { faintRing (71, 66, 35), mainStroke ("M 71,35 L 97,80 L 45,80 Z"), fineStroke ("M 56,56 C 64,64 78,64 86,56"),
              brightDot (71, 91, 3.584f) },
    };
    return arts;
}

// A closed hexagon through the corners, each corner replaced by a short cubic
// that starts and ends `cut` units along its two edges.
juce::Path roundedPolygon (const std::array<juce::Point<float>, 6>& corners, float cut)
{
    // Neighbouring corners must differ, or the division by their distance fails, and no edge may
    // be shorter than two cuts, or the cuts overlap.
    juce::Path p;
    const size_t n = corners.size();
    for (size_t i = 0; i < n; ++i)
    {
        // Adding n before subtracting keeps the unsigned index from wrapping: for i = 0 the
        // previous corner is 5.
        const auto previous = corners[(i + n - 1) % n], corner = corners[i], next = corners[(i + 1) % n];
        const auto in = corner + (previous - corner) * (cut / corner.getDistanceFrom (previous));
        const auto out = corner + (next - corner) * (cut / corner.getDistanceFrom (next));
        if (i == 0)
            p.startNewSubPath (in);
        else
            p.lineTo (in);
        p.cubicTo (in + (corner - in) * 0.55f, out + (corner - out) * 0.55f, out);
    }
    // Closing draws the last edge, from the end of corner 5's curve to the start of corner 0's.
    p.closeSubPath();
    return p;
}

juce::Path buildWarning()
{
    // The vertical sides run at x 2.91 and 21.08 between y 8.58 and 15.42.
    const float left = 2.91f, right = 21.08f, cut = 1.33f;
    // The side corners lie one cut beyond the straight part, since rounding takes that much away:
    // 8.58 - 1.33 = 7.25 above and 15.42 + 1.33 = 16.75 below.
    const std::array<juce::Point<float>, 6> corners { {
        { 12.0f, 2.0f }, { right, 8.58f - cut }, { right, 15.42f + cut },
        { 12.0f, 22.0f }, { left, 15.42f + cut }, { left, 8.58f - cut },
    } };
    auto outline = roundedPolygon (corners, cut);
    outline.startNewSubPath (12.0f, 7.75f);
    outline.lineTo (12.0f, 13.0f);

    juce::Path shape;
    juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (shape, outline);

    juce::Path dotLine;
    dotLine.startNewSubPath (12.0f, 16.2f);
    // The line is only 0.0999 long, so the round caps of the 2-unit stroke turn it into a dot
    // about 2 units across.
    dotLine.lineTo (12.0f, 16.2999f);
    juce::Path dot;
    juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (dot, dotLine);
    shape.addPath (dot);
    return shape;
}
} // namespace

void drawZorelGlyph (juce::Graphics& g, int id, juce::Rectangle<float> area, GlyphPalette palette, GlyphStrokeStyle style)
{
    // No range check is needed here, as artIndexFor maps every id into 0..5: -3 gives 0 and 9
    // gives 5.
    drawArt (g, layerArts()[(size_t) artIndexFor (id)], area, palette, style);
}

namespace symbols
{
const juce::Path& warning()
{
    static const juce::Path path = buildWarning();
    return path;
}
} // namespace symbols
} // namespace zorel::zorelui
