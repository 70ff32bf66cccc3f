/*
 * Paints the backdrop and the overlay from images composed at device resolution. paintUnder() and
 * paintOver() both lead to paintComposed(), each with its own cached image. That image is composed
 * again when the look or the pixel grid changes, and then only the stretches inside the clip are
 * copied. Where copying is not possible, or the placement is moving and the image is stale,
 * drawUnder() or drawOver() draws straight to the window.
 */
#include "editor/EditorBackdrop.h"

#include <algorithm>
#include <cmath>

#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// The clip as a few rectangles of whole tiles. Given a scattered clip at once,
// the framework turns it into a mask of everything between its farthest corners
// for each image it draws, a cost of the window's size at every small repaint;
// one copy for each stretch costs only what the stretches cover.
juce::RectangleList<int> clipStretches (const juce::Graphics& g, juce::Rectangle<int> window)
{
    constexpr int tile = 32;
    juce::RectangleList<int> stretches;
    const auto bounds = g.getClipBounds().getIntersection (window);
    for (int y = bounds.getY(); y < bounds.getBottom(); y += tile)
    {
        const auto h = std::min (tile, bounds.getBottom() - y);
        int runStart = -1;
        // The loop takes one step past the right edge, so a run still open there gets closed. With
        // bounds from 0 to 100, a run from 64 ends at x = 128, cut to 100: 36 wide.
        for (int x = bounds.getX();; x += tile)
        {
            const bool ended = x >= bounds.getRight();
            const bool hit = ! ended && g.clipRegionIntersects ({ x, y, std::min (tile, bounds.getRight() - x), h });
            if (hit && runStart < 0)
                runStart = x;
            if (! hit && runStart >= 0)
            {
                stretches.addWithoutMerging ({ runStart, y, std::min (x, bounds.getRight()) - runStart, h });
                runStart = -1;
            }
            if (ended)
                break;
        }
    }
    stretches.consolidate();
    return stretches;
}

juce::AffineTransform designToWindow (const EditorBackdrop::Look& look)
{
    // The shift comes before the scaling and so counts in design units: x = 10 with a shift of 5
    // and a scale of 2 lands on 30.
    return juce::AffineTransform::translation (look.frameShift, 0.0f).scaled (look.scale);
}

const juce::Rectangle<float> designFrame { 0.0f, 0.0f, static_cast<float> (zorelui::designWidth),
                                           static_cast<float> (zorelui::designHeight) };
} // namespace

EditorBackdrop::Look EditorBackdrop::Look::ofTheme()
{
    namespace color = zorelui::color;
    Look look;
    // drawUnder() unpacks these by position, so the order here must match its list of names.
    look.colours = { color::panelBottom, color::editorTop,   color::editorMidTop, color::editorMidBottom,
                     color::editorBottom, color::white, color::black };
    return look;
}

void EditorBackdrop::drawUnder (juce::Graphics& g, const Look& look)
{
    const auto& [panelBottom, top, midTop, midBottom, bottom, white, black] = look.colours;
    const auto width = designFrame.getWidth(), height = designFrame.getHeight();

    // Filled before the transform is added, so window areas outside the design frame are covered
    // too, and opaque because the cached image has no alpha.
    g.fillAll (panelBottom.withAlpha (1.0f));
    // The transform stays on g after the return; the caller must save the state or pass a context
    // of its own, as paintComposed() does.
    g.addTransform (designToWindow (look));

    juce::ColourGradient gradient (top, 0.0f, 0.0f, bottom, 0.0f, height, false);
    gradient.addColour (0.28, midTop);
    gradient.addColour (0.72, midBottom);
    g.setGradientFill (gradient);
    g.fillRect (designFrame);

    g.setColour (white.withAlpha (static_cast<juce::uint8> (0x0d)));
    for (int y = 2; y <= 682; y += 4)
        g.fillRect (0.0f, static_cast<float> (y), width, 1.0f);

    g.setColour (black.withAlpha (static_cast<juce::uint8> (0x6b)));
    g.drawRect (1.0f, 1.0f, width - 2.0f, height - 2.0f, 1.0f);
    g.setColour (white.withAlpha (static_cast<juce::uint8> (0x21)));
    g.fillRect (0.0f, 0.0f, width, 1.0f);

    // Images are drawn with the current opacity; without this they would take on the faint alpha
    // of the highlight line above.
    g.setOpacity (1.0f);
    if (look.plateEnabled && look.plate.isValid())
        g.drawImage (look.plate, designFrame, juce::RectanglePlacement::stretchToFit);
    // Drawn after the plate, so the underlay lies on top of it.
    if (look.underlay.isValid())
        g.drawImage (look.underlay, designFrame, juce::RectanglePlacement::stretchToFit);
}

void EditorBackdrop::drawOver (juce::Graphics& g, const Look& look)
{
    if (! look.overlay.isValid())
        return;
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (designToWindow (look));
    g.setOpacity (1.0f);
    g.drawImage (look.overlay, designFrame, juce::RectanglePlacement::stretchToFit);
}

void EditorBackdrop::paintUnder (juce::Graphics& g, const Look& look)
{
    // drawUnder() tests only whether the underlay is a valid image, so a hidden one is blanked in
    // a copy of the look.
    auto shown = look;
    if (! shown.underlayShows)
        shown.underlay = {};
    paintComposed (g, shown, under, false);
}

void EditorBackdrop::paintOver (juce::Graphics& g, const Look& look)
{
    if (! look.overlay.isValid() || ! look.overlayShows)
    {
        // Gives up the cached image, so a hidden overlay holds no window-sized memory.
        over = {};
        return;
    }
    paintComposed (g, look, over, true);
}

void EditorBackdrop::paintComposed (juce::Graphics& g, const Look& look, Composed& composed, bool overlay)
{
    if (look.width <= 0 || look.height <= 0)
        return;
    const auto placement = DeviceScaleArtImage::placementOf (g, juce::Point<float>());
    const juce::Point<float> extent (static_cast<float> (look.width), static_cast<float> (look.height));
    // Reusable only if the image exists, shows the same look and was composed for the same pixel
    // grid.
    const auto fresh = composed.image.isValid() && composed.look == look && composed.placement.sameGrid (placement);
    // moving() stands before the freshness test so that it is asked on every copyable paint; with
    // the order swapped, a fresh image would skip the call.
    if (! placement.copyable || (composed.motion.moving (placement, extent) && ! fresh))
    {
        const juce::Graphics::ScopedSaveState saved (g);
        if (overlay)
            drawOver (g, look);
        else
            drawUnder (g, look);
        return;
    }
    if (! fresh)
    {
        // The backdrop covers every pixel, so it needs no alpha and copies as plain rows.
        const auto pixels = placement.pixelsOf (extent);
        // The overlay needs alpha so the controls below show through, and it starts out cleared to
        // transparent.
        composed.image = juce::Image (overlay ? juce::Image::ARGB : juce::Image::RGB, pixels.getWidth(), pixels.getHeight(), true);
        juce::Graphics ig (composed.image);
        ig.addTransform (placement.composing ({}));
        if (overlay)
            drawOver (ig, look);
        else
            drawUnder (ig, look);
        // Stored together with the image, as the next paint compares both to decide whether it may
        // be reused.
        composed.look = look;
        composed.placement = placement;
        ++compositions;
    }

    const DeviceScaleArtImage::PixelCopy copier (g);
    const auto toImage = placement.composing ({});
    for (const auto& area : clipStretches (g, { look.width, look.height }))
    {
        // Rounded outwards so that partly covered edge pixels are copied too, then cut to the
        // image, which the rounding can overshoot.
        const auto source = area.toFloat().transformedBy (toImage).getSmallestIntegerContainer().getIntersection (
            composed.image.getBounds());
        // The clipped image refers to the same pixels, so each stretch costs one copy to the
        // window and no copy in between.
        if (! source.isEmpty())
            copier.copy (composed.image.getClippedImage (source), placement.copying (source.getPosition()));
    }
}
} // namespace zorel
