/*
 * Renders bevelled metal frames layer by layer, from the shadow and side wall up to the fine edge
 * lines, in colours derived from the component's accents and one shared style. A shape is a
 * Geometry, built by ring or filled in by the caller. The static draw paints it and has drawRecess
 * paint the enclosed area; Cache::draw runs the same code into an image and replays that until an
 * input changes. Later layers cover earlier ones, so the order of the steps is part of the look.
 */
#include "ui/ZorelBeveledShape.h"

#include <cmath>

#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// The values follow the declaration order of Style, so a field inserted there shifts all values
// after it.
constexpr ZorelBeveledShape::Style theStyle { 1.5f, 0.8f, 45.0f, 0.8f, 0.38f, 0.26f, 0.16f, 0.6f, 3, 1, 2,
                                              0.14f, 0.06f, 0.24f, 3.2f };

juce::uint8 alphaByte (float proportion)
{
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (proportion * 255.0f));
}

bool drawable (const juce::Path& p)
{
    for (juce::Path::Iterator it (p); it.next();)
        if (it.elementType != juce::Path::Iterator::startNewSubPath)
            return true;
    return false;
}

// Each channel times f, truncated; alpha kept.
juce::Colour scaled (juce::Colour c, float f)
{
    // Factors must stay within 0..1 so that the products fit a byte. A channel of 100 times 0.125
    // gives 12, not 13.
    return juce::Colour ((juce::uint8) ((float) c.getRed() * f), (juce::uint8) ((float) c.getGreen() * f),
                         (juce::uint8) ((float) c.getBlue() * f), c.getAlpha());
}

juce::Colour metalColour (const juce::Component* component, const ZorelBeveledShape::Style& style)
{
    using namespace zorelui;
    // The secondary accent moves 14 % towards the primary, then 6 % towards white. Brightness is
    // scaled afterwards in HSB, which keeps hue and saturation; the limit matters once
    // metalBrightness exceeds 1.
    const auto mixed = instanceAccent (component, color::accentSecondary)
                           .interpolatedWith (instanceAccent (component, color::accentPrimary), style.accentMix)
                           .interpolatedWith (color::white, style.whiteMix);
    float h = 0, s = 0, b = 0;
    mixed.getHSB (h, s, b);
    return juce::Colour::fromHSV (h, s, juce::jmin (1.0f, b * style.metalBrightness), 1.0f).withAlpha (mixed.getAlpha());
}

// The light falls from the upper left: gradients run along the light angle
// across the bounds of the path they paint.
juce::ColourGradient lightGradient (const juce::Path& path, const ZorelBeveledShape::Style& style, juce::Colour from,
                                    juce::Colour to)
{
    const auto bounds = path.getBounds();
    const float angle = juce::degreesToRadians (style.lightAngleDegrees);
    const juce::Point<float> direction (std::cos (angle), std::sin (angle));
    // Half the length of the bounds projected onto the light direction, so the end colours fall
    // level with the upper left and lower right corners. For 100 x 40 at 45 degrees it is 140 *
    // 0.707 / 2 = 49.5, which puts the ends 35 to either side of the centre on both axes. This
    // holds for angles from 0 to 90 degrees, where neither component of the direction is negative.
    const float half = (bounds.getWidth() * direction.x + bounds.getHeight() * direction.y) / 2.0f;
    const auto centre = bounds.getCentre();
    return juce::ColourGradient (from, centre - direction * half, to, centre + direction * half, false);
}

juce::PathStrokeType roundStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

void strokeIfAny (juce::Graphics& g, const juce::Path& p, float width)
{
    if (! p.isEmpty())
        g.strokePath (p, roundStroke (width));
}

// Angle 0 points up and grows clockwise, as in addCentredArc, so these points coincide with the
// ends of the arcs.
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}
} // namespace

bool ZorelBeveledShape::Geometry::operator== (const Geometry& other) const
{
    // The fill rule counts too, since it can change the filled area of identical elements.
    auto same = [] (const juce::Path& a, const juce::Path& b) {
        return a.isUsingNonZeroWinding() == b.isUsingNonZeroWinding() && a == b;
    };
    return same (outline, other.outline) && same (outerEdge, other.outerEdge) && same (innerEdge, other.innerEdge)
        && same (outerGroove, other.outerGroove) && same (innerGroove, other.innerGroove)
        && same (recess, other.recess) && endLines == other.endLines;
}

const ZorelBeveledShape::Style& ZorelBeveledShape::sharedStyle()
{
    return theStyle;
}

ZorelBeveledShape::Geometry ZorelBeveledShape::ring (juce::Point<float> centre, float innerRadius, float outerRadius,
                                                     float startAngle, float endAngle, bool fullCircle)
{
    Geometry g;
    g.outline.startNewSubPath (polar (centre, outerRadius, startAngle));
    g.outline.addCentredArc (centre.x, centre.y, outerRadius, outerRadius, 0.0f, startAngle, endAngle, false);
    g.outline.lineTo (polar (centre, innerRadius, endAngle));
    // The inner arc runs backwards, from the end angle to the start, so the contour goes round the
    // band without crossing itself.
    g.outline.addCentredArc (centre.x, centre.y, innerRadius, innerRadius, 0.0f, endAngle, startAngle, false);
    g.outline.closeSubPath();

    auto arc = [&] (juce::Path& p, float radius) {
        p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, endAngle, true);
    };
    // Both offsets point into the band. The grooves lie 3.2 / 2 = 1.6 inside the edges, so a band
    // narrower than 3.2 would make them change places.
    const float rimOffset = 0.3f, grooveOffset = sharedStyle().edgeInset / 2.0f;
    arc (g.outerEdge, outerRadius - rimOffset);
    arc (g.innerEdge, innerRadius + rimOffset);
    arc (g.outerGroove, outerRadius - grooveOffset);
    arc (g.innerGroove, innerRadius + grooveOffset);

    if (! fullCircle)
    {
        g.endLines.emplace_back (polar (centre, innerRadius, startAngle), polar (centre, outerRadius, startAngle));
        g.endLines.emplace_back (polar (centre, innerRadius, endAngle), polar (centre, outerRadius, endAngle));
    }
    return g;
}

void ZorelBeveledShape::draw (const juce::Component* component, juce::Graphics& g, const Geometry& geometry)
{
    // An outline without a segment ends the drawing here, so its recess is not painted either.
    if (! zorelui::visualEffects.metalFrames || ! drawable (geometry.outline))
        return;

    using namespace zorelui;
    const auto& style = sharedStyle();
    const auto metal = metalColour (component, style);

    juce::DropShadow (color::black.withAlpha (alphaByte (style.shadowAlpha)), style.shadowRadius,
                      { style.shadowOffsetX, style.shadowOffsetY })
        .drawForPath (g, geometry.outline);

    // A nearly black copy, 1.5 lower than the body. The body covers most of it, and the strip left
    // below reads as the frame's thickness.
    g.setColour (color::black.withAlpha ((juce::uint8) 0xf2));
    g.fillPath (geometry.outline, juce::AffineTransform::translation (0.0f, style.depth));

    const juce::Point<float> down (0.0f, style.depth);
    for (const auto& line : geometry.endLines)
    {
        juce::Path face;
        face.startNewSubPath (line.getStart());
        face.lineTo (line.getEnd());
        face.lineTo (line.getEnd() + down);
        face.lineTo (line.getStart() + down);
        face.closeSubPath();
        g.setGradientFill (juce::ColourGradient (scaled (metal, 10.0f / 27.0f), line.getStart(), color::black,
                                                 line.getEnd() + down, false));
        g.fillPath (face);
    }

    auto body = lightGradient (geometry.outline, style, scaled (metal, 0.4f), scaled (metal, 1.0f / 6.0f));
    // The stops do not darken steadily: the metal falls from 0.4 to 0.125, rises again to a third
    // at 0.52 and drops to a ninth, which gives a second reflection across the band.
    body.addColour (0.16, scaled (metal, 0.25f));
    body.addColour (0.38, scaled (metal, 0.125f));
    body.addColour (0.52, scaled (metal, 1.0f / 3.0f));
    body.addColour (0.69, scaled (metal, 1.0f / 9.0f));
    g.setGradientFill (body);
    g.fillPath (geometry.outline);

    // Painted after the body so that it stays visible, and before the clip is narrowed to the
    // outline, which need not contain the recess.
    drawRecess (component, g, geometry.recess);

    // The saved state ends the clip with this function. The clip trims the edge lines: the outer
    // rim, 0.8 wide and 0.3 inside the edge of a ring, would otherwise stick out by 0.1.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (geometry.outline);

    g.setGradientFill (lightGradient (geometry.outline, style, metal.brighter (0.2f).withAlpha (alphaByte (style.highlightAlpha)),
                                      color::black.withAlpha ((juce::uint8) 0xe6)));
    strokeIfAny (g, geometry.outerEdge, style.rimWidth);

    // Reverses the outer rim's light: dark at the upper left and metal at the lower right, so the
    // band looks raised between its two edges.
    g.setGradientFill (lightGradient (geometry.outline, style, color::black.withAlpha ((juce::uint8) 0xf2),
                                      metal.withAlpha (alphaByte (style.rimAlpha))));
    strokeIfAny (g, geometry.innerEdge, 0.72f);

    g.setColour (color::black.withAlpha ((juce::uint8) 0xa6));
    strokeIfAny (g, geometry.outerGroove, 0.52f);

    g.setGradientFill (lightGradient (geometry.outline, style, metal.withAlpha (alphaByte (style.glintAlpha)),
                                      metal.withAlpha ((juce::uint8) 0x08)));
    strokeIfAny (g, geometry.innerGroove, 0.44f);

    g.setColour (metal.withAlpha (alphaByte (style.rimAlpha)));
    for (const auto& line : geometry.endLines)
    {
        juce::Path p;
        p.startNewSubPath (line.getStart());
        p.lineTo (line.getEnd());
        // On a ring these lines lie exactly on the outline's straight edges, so the clip leaves
        // the inner half of the stroke.
        g.strokePath (p, roundStroke (0.64f));
    }
}

void ZorelBeveledShape::drawRecess (const juce::Component* component, juce::Graphics& g, const juce::Path& recess)
{
    if (! zorelui::visualEffects.metalFrames || ! drawable (recess))
        return;

    using namespace zorelui;
    const auto& style = sharedStyle();
    // Black on the lit side and lighter opposite, the shading of a hollow.
    g.setGradientFill (lightGradient (recess, style, color::black, color::surfaceRaised.darker (0.45f)));
    g.fillPath (recess);
    g.setGradientFill (lightGradient (recess, style, color::black.withAlpha ((juce::uint8) 0xf2),
                                      instanceAccent (component, color::accentPrimary).withAlpha (alphaByte (style.recessRimAlpha))));
    g.strokePath (recess, roundStroke (0.64f));
}

void ZorelBeveledShape::Cache::draw (const juce::Component* component, juce::Graphics& g,
                                     juce::Rectangle<int> target, const Geometry& shape)
{
    if (! zorelui::visualEffects.metalFrames || target.getWidth() <= 0 || target.getHeight() <= 0)
        return;

    using namespace zorelui;
    const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // These are the theme colours that draw and drawRecess read. A further one used there must be
    // added here, or a theme change would keep the old image.
    const std::array<juce::Colour, 5> keys { instanceAccent (component, color::accentPrimary),
                                             instanceAccent (component, color::accentSecondary),
                                             color::surfaceRaised, color::black, color::white };

    const bool current = image.isValid() && area == target && pixelScale == scale && geometry == shape
                      && style == sharedStyle() && keyColours == keys;
    if (! current)
    {
        // Rounded up so that a fraction of a pixel is not cut off: 33 units at scale 1.5 need 50
        // pixels.
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) std::ceil ((float) target.getWidth() * scale)),
                             juce::jmax (1, (int) std::ceil ((float) target.getHeight() * scale)), true);
        {
            // The block ends this Graphics before the image is used below.
            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform::scale (scale));
            ZorelBeveledShape::draw (component, ig, shape);
        }
        area = target;
        pixelScale = scale;
        geometry = shape;
        style = sharedStyle();
        keyColours = keys;
        ++renders;
    }

    // The image is placed at the context's origin, not at the target's position, so a shape has to
    // lie between 0 and the target's width and height to be kept whole.
    if (image.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}
} // namespace zorel
