/*
 * Draws the editor from back to front: the panel in shape mode, the grid, the curve, its handles
 * and points, and in shape mode the playheads. The curve comes from displayedCurve, so a point
 * drag's preview appears before it is stored. Its path is cached and rebuilt only when the curve
 * or the plot area changes. Playheads come either from the single phase the editor set or, while
 * the source's evolution is on, from the grain records.
 */
#include <algorithm>
#include <cmath>

#include "domain/TargetDescriptors.h"
#include "panels/modengine/ShapeModulationView.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
namespace color = zorelui::color;

// Whole coordinates keep the grid's one-unit lines from being smeared across two.
float rounded (float v)
{
    return std::nearbyint (v);
}

juce::uint8 alphaOf (float fraction)
{
    return (juce::uint8) std::clamp ((int) std::lround (fraction * 255.0f), 0, 255);
}

void fillDot (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}
} // namespace

juce::Colour ShapeModulationView::accent (juce::Colour paletteColour, juce::uint8 alpha) const
{
    // The given alpha replaces the one the colour carries; the two are not multiplied.
    return zorelui::instanceAccent (this, paletteColour).withAlpha (alpha);
}

void ShapeModulationView::paint (juce::Graphics& g)
{
    // The probability view lies transparently over another one, so it paints no background.
    if (! probabilityMode)
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (color::panelBottom);
        g.fillRoundedRectangle (bounds, 2.0f);
        g.setColour (color::border);
        // Moved in by half the stroke's width, so the outline is not cut off at the component's
        // edge.
        g.drawRoundedRectangle (bounds.reduced (0.25f), 2.0f, 0.5f);
    }
    if (plotArea.getWidth() <= 0.0f || plotArea.getHeight() <= 0.0f)
        return;

    paintGrid (g);
    // Has to run before the fill copies curvePath and the stroke draws it.
    rebuildPathIfNeeded();

    // Also covers the handles and points painted further down; the clip is restored when paint
    // returns.
    const juce::Graphics::ScopedSaveState clipped (g);
    if (probabilityMode)
    {
        const auto left = std::floor (plotArea.getX()), right = std::ceil (plotArea.getX() + plotArea.getWidth() / 2.0f);
        // Time runs vertically here, so the first and last points sit on the bottom and top edges.
        // The extra 5 keeps their rings whole: a plot from 20 to 120 is clipped at 15 and 125.
        const auto top = std::floor (plotArea.getY() - 5.0f), bottom = std::ceil (plotArea.getBottom() + 5.0f);
        g.reduceClipRegion (juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom).toNearestInt());

        // A copy, because the closing lines must not end up in the cached path. The curve ends at
        // the top, so going to the top left corner, then the bottom left, encloses the area
        // between the curve and level 0.
        auto fill = curvePath;
        fill.lineTo (plotArea.getX(), plotArea.getY());
        fill.lineTo (plotArea.getX(), plotArea.getBottom());
        fill.closeSubPath();
        g.setColour (accent (color::accentPrimary, 0x12));
        g.fillPath (fill);
    }

    g.setColour (accent (color::accentPrimary, probabilityMode ? 0xa6 : 0xff));
    g.strokePath (curvePath, juce::PathStrokeType (1.4f));
    paintHandlesAndPoints (g);
    if (! probabilityMode)
        paintPlayheads (g);
}

void ShapeModulationView::paintGrid (juce::Graphics& g) const
{
    const auto px = plotArea.getX(), py = plotArea.getY(), pw = plotArea.getWidth(), ph = plotArea.getHeight();
    const auto pb = plotArea.getBottom();
    // With the grid off, 8 divisions are still drawn as a guide.
    const int n = config.grid > 0 ? config.grid : 8;
    g.setColour (accent (color::accentMuted, 0x38));
    if (probabilityMode)
    {
        // Division 0 is at the bottom, since time rises up the plot. Counting to n inclusive draws
        // both borders.
        for (int i = 0; i <= n; ++i)
            g.fillRect (juce::Rectangle<float> (px, rounded (pb - (float) i * ph / (float) n), pw / 2.0f, 1.0f));
        return;
    }
    for (int i = 0; i <= n; ++i)
        g.fillRect (juce::Rectangle<float> (rounded (px + (float) i * pw / (float) n), py, 1.0f, ph));
    // Level lines stay at quarters whatever the grid is; only the time lines follow it.
    for (int k = 0; k <= 4; ++k)
        g.fillRect (juce::Rectangle<float> (px, rounded (py + (float) k * ph / 4.0f), pw, 1.0f));
}

void ShapeModulationView::rebuildPathIfNeeded()
{
    const auto& curve = displayedCurve();
    // The view's orientation is fixed at construction, so it need not be compared. The check for
    // an empty path forces the first build.
    if (curve == pathCurve && plotArea == pathArea && ! curvePath.isEmpty())
        return;

    const auto geo = geometry();
    const int n = std::clamp (curve.count, 2, domain::kMaxShapePoints);
    curvePath.clear();
    curvePath.startNewSubPath (geo.toScreen (curve.points[0].x, curve.points[0].y));
    for (int i = 1; i < n; ++i)
    {
        const auto& p = curve.points[(size_t) i];
        const auto end = geo.toScreen (p.x, p.y);
        // Two points at the same time form a jump, drawn as a straight line with no control point.
        if (p.x == curve.points[(size_t) i - 1].x)
        {
            curvePath.lineTo (end);
            continue;
        }
        const auto handle = ShapePlotGeometry::handleOf (curve, i - 1);
        // The visible handle is the control point itself: the curve is pulled towards it but in
        // general does not pass through it.
        curvePath.quadraticTo (geo.toScreen (handle.x, handle.y), end);
    }
    pathCurve = curve;
    pathArea = plotArea;
}

void ShapeModulationView::paintHandlesAndPoints (juce::Graphics& g) const
{
    const auto& curve = displayedCurve();
    const auto geo = geometry();
    const int n = std::clamp (curve.count, 2, domain::kMaxShapePoints);

    for (int i = 0; i + 1 < n; ++i)
    {
        // Matches the test in hitHandle, so the handles shown are the ones that can be grabbed.
        if (! ShapePlotGeometry::handleVisible (curve, i, config.step))
            continue;
        const auto h = ShapePlotGeometry::handleOf (curve, i);
        const auto handle = geo.toScreen (h.x, h.y);
        const auto& a = curve.points[(size_t) i];
        const auto& b = curve.points[(size_t) i + 1];
        g.setColour (accent (color::accentTertiary, 0x38));
        g.drawLine ({ geo.toScreen (a.x, a.y), handle }, 0.6f);
        g.drawLine ({ geo.toScreen (b.x, b.y), handle }, 0.6f);

        juce::Path diamond;
        diamond.startNewSubPath (handle.translated (0.0f, -3.0f));
        diamond.lineTo (handle.translated (3.0f, 0.0f));
        diamond.lineTo (handle.translated (0.0f, 3.0f));
        diamond.lineTo (handle.translated (-3.0f, 0.0f));
        diamond.closeSubPath();
        g.setColour (accent (color::accentTertiary, 0xb2));
        g.strokePath (diamond, juce::PathStrokeType (0.8f));
    }

    // Points are painted after the handles and their lines, so they stay on top.
    g.setColour (accent (color::accentPrimary, 0xff));
    for (int i = 0; i < n; ++i)
    {
        const auto& p = curve.points[(size_t) i];
        const auto centre = geo.toScreen (p.x, p.y);
        fillDot (g, centre, 5.0f);
        // The ring marks the two ends, which can neither move in time nor be removed.
        if (i == 0 || i == n - 1)
            g.drawEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (centre), 0.6f);
    }
}

void ShapeModulationView::paintPlayheads (juce::Graphics& g) const
{
    if (! validSource())
        return;
    const auto& curve = displayedCurve();
    const auto geo = geometry();
    const auto slot = selectedHandle->id;
    const auto source = model.configuration (slot);

    // Draws a line centred on the phase, with a dot where the curve has its level at that phase.
    auto drawHead = [&] (float phase, juce::Colour colour, juce::uint8 lineAlpha, juce::uint8 dotAlpha, float dot)
    {
        const float x = plotArea.getX() + phase * plotArea.getWidth();
        g.setColour (colour.withAlpha (lineAlpha));
        g.fillRect (juce::Rectangle<float> (x - 0.8f, plotArea.getY(), 1.6f, plotArea.getHeight()));
        g.setColour (colour.withAlpha (dotAlpha));
        fillDot (g, geo.toScreen (phase, curve.value (phase)), dot);
    };

    // Without evolution the source has one phase, so a single head is enough. With it, each
    // qualifying grain gets its own head and the editor's phase is ignored.
    if (! source.evolution.enabled)
    {
        if (playhead)
            drawHead (*playhead, zorelui::instanceAccent (this, color::accentTertiary), 0x59, 0xa6, 6.0f);
        return;
    }
    if (source.bypassed || evolutionRecords == nullptr)
        return;

    // A negative layer means no filter. Without a focused target, or with one whose layer is above
    // 5, grains of all layers show.
    int layer = -1;
    if (const auto focused = selection.focusedTarget())
        layer = domain::targetDescriptors[(size_t) targetIndex (*focused)].layer;
    const auto slotIndex = (size_t) domain::slotIndex (slot);
    auto qualifies = [&] (const GrainActivityEntry& e)
    {
        // An id of 0, no opacity or a negative phase rules an entry out. The generation must match
        // too, or grains recorded for an earlier source in this slot would be shown on the present
        // one's curve.
        return e.id != 0 && e.alpha > 0.0f && (layer < 0 || layer > 5 || e.layer == layer)
               && (std::uint32_t) e.generation[slotIndex] == source.generation && e.evolution[slotIndex] >= 0.0f;
    };

    const GrainActivityEntry* newest = nullptr;
    for (const auto& e : evolutionRecords->entries)
        if (qualifies (e) && (newest == nullptr || e.id > newest->id))
            newest = &e;

    auto drawRecord = [&] (const GrainActivityEntry& e, juce::Colour colour)
    {
        const float opacity = std::clamp (e.alpha, 0.0f, 1.0f);
        // The line gets 60 percent of the grain's opacity: at full opacity the dot's alpha is 255
        // and the line's is 153.
        drawHead (std::clamp (e.evolution[slotIndex], 0.0f, 1.0f), colour, alphaOf (opacity * 0.6f), alphaOf (opacity),
                  5.0f);
    };
    for (const auto& e : evolutionRecords->entries)
        if (&e != newest && qualifies (e))
            drawRecord (e, color::textMuted);
    // The newest grain last, so the others never cover it.
    if (newest != nullptr)
        drawRecord (*newest, zorelui::instanceAccent (this, color::accentTertiary));
}
} // namespace zorel
