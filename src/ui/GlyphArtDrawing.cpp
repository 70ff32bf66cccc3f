/*
 * Builds emblem pieces from SVG paths, circles and dots in design units, and paints a list of them
 * into an area. The factory functions pair a shape with an element, and `drawArt` turns that
 * element into a colour and a stroke width. One scale, taken from the area's shorter side, governs
 * positions, widths and radii, so an emblem keeps its proportions and sits centred.
 */
#include "ui/GlyphArtDrawing.h"

namespace zorel::zorelui::glyphArt
{
namespace
{
Piece stroke (Element element, const char* svgPath)
{
    return { element, juce::Drawable::parseSVGPath (svgPath) };
}

Piece circle (Element element, float x, float y, float radius)
{
    juce::Path p;
    p.addEllipse (x - radius, y - radius, 2.0f * radius, 2.0f * radius);
    return { element, std::move (p) };
}

Piece dot (Element element, float x, float y, float radius)
{
    // A dot carries no path, only a centre and a radius, so it is filled as an ellipse rather than
    // stroked.
    return { element, {}, { x, y }, radius };
}
} // namespace

Piece mainStroke (const char* svgPath) { return stroke (Element::mainStroke, svgPath); }
Piece fineStroke (const char* svgPath) { return stroke (Element::fineStroke, svgPath); }
Piece mainCircle (float x, float y, float radius) { return circle (Element::mainStroke, x, y, radius); }
Piece faintRing (float x, float y, float radius) { return circle (Element::faintRing, x, y, radius); }
Piece brightDot (float x, float y, float radius) { return dot (Element::brightDot, x, y, radius); }
Piece plainDot (float x, float y, float radius) { return dot (Element::plainDot, x, y, radius); }
Piece smallDot (float x, float y, float radius) { return dot (Element::smallDot, x, y, radius); }

int artIndexFor (int id) noexcept
{
    // Clamps to 0 through 5: -1 gives 0, 3 stays 3 and 9 gives 5.
    return id < 0 ? 0 : juce::jmin (id, 5);
}

juce::AffineTransform designToArea (juce::Rectangle<float> area)
{
    const float s = juce::jmin (area.getWidth(), area.getHeight()) / designSpan;
    const auto centre = area.getCentre();
    // The order matters: the design centre moves to the origin, is scaled there, then moves to the
    // area's centre. With a span of 74, an area of 148 by 200 gives a scale of 2, so a point 10
    // units right of the design centre lands 20 right of the area's centre.
    return juce::AffineTransform::translation (-designCentre.x, -designCentre.y).scaled (s).translated (centre.x, centre.y);
}

void drawArt (juce::Graphics& g, const Art& art, juce::Rectangle<float> area, const GlyphPalette& palette,
              const GlyphStrokeStyle& style)
{
    const float s = juce::jmin (area.getWidth(), area.getHeight()) / designSpan;
    // Written as a negation so that a NaN scale is turned away along with zero and negative ones.
    if (! (s > 0.0f))
        return;

    const auto toArea = designToArea (area);
    const juce::PathStrokeType mainType (style.mainWidth * s, style.joint, style.cap);
    const juce::PathStrokeType fineType (style.fineWidth * s, style.joint, style.cap);

    for (const auto& piece : art)
    {
        const auto strokePiece = [&] (juce::Colour colour, const juce::PathStrokeType& type) {
            // Transforms a copy, since the art is const and can be drawn again at another size.
            // The points are scaled before stroking, so the pen does not scale with them; that is
            // why the stroke widths were multiplied by `s` above.
            auto path = piece.path;
            path.applyTransform (toArea);
            g.setColour (colour);
            g.strokePath (path, type);
        };
        const auto dotPiece = [&] (juce::Colour colour) {
            // The radius needs scaling by hand because the transform is applied to the centre
            // alone: radius 3 at scale 2 fills an ellipse 12 wide.
            const float r = piece.radius * s;
            g.setColour (colour);
            g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (piece.centre.transformedBy (toArea)));
        };

        switch (piece.element)
        {
            case Element::mainStroke: strokePiece (palette.primary, mainType); break;
            case Element::fineStroke: strokePiece (palette.secondary, fineType); break;
            // Multiplies the alpha the palette gives, so a tertiary at 0.5 is drawn at 0.34.
            case Element::faintRing: strokePiece (palette.tertiary.withMultipliedAlpha (0.68f), fineType); break;
            case Element::brightDot: dotPiece (palette.primary.brighter (brightDotBoost)); break;
            case Element::plainDot: dotPiece (palette.primary); break;
            case Element::smallDot: dotPiece (palette.tertiary); break;
        }
    }
}
} // namespace zorel::zorelui::glyphArt
