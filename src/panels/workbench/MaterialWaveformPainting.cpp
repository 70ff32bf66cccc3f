/*
 * Draws the window as layers: the backing, the probe's art, the wave with its strip, the probe
 * line, then flashes, markers and handles. The paint method picks direct drawing or a cached route
 * with two images, one of the wave art and one of the scene beneath the live parts. Each image is
 * stored with a key of what went into it and is composed again when that key differs. Both routes
 * call rebuildPaths first, because the wave and the strip are drawn from paths kept in members.
 */
#include "panels/workbench/MaterialWaveformWindow.h"

#include <algorithm>
#include <cmath>

#include "ui/GrainDisplayTable.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
juce::Rectangle<float> clipAreaOf (const WaveformGeometry& geometry)
{
    // Inset by 3 on each side, and empty rather than negative in a window narrower or lower than
    // 6.
    return { 3.0f, 3.0f, std::max ((float) geometry.width - 6.0f, 0.0f), std::max ((float) geometry.height - 6.0f, 0.0f) };
}

// Everything but the backing and the frame lies within the rounded inner area.
void clipToInnerArea (juce::Graphics& g, const WaveformGeometry& geometry)
{
    juce::Path clip;
    clip.addRoundedRectangle (clipAreaOf (geometry), 4.0f);
    g.reduceClipRegion (clip);
}

// An image of the window's area on the device's pixel grid, cleared for a new
// composition; the old one is reused while the size stays.
juce::Image& freshImage (juce::Image& image, juce::Image::PixelFormat format, int width, int height,
                         const DeviceScaleArtImage::Placement& placement)
{
    const auto pixels = placement.pixelsOf ({ (float) width, (float) height });
    // A reused image has to be cleared, since the old wave would show through wherever the new one
    // leaves pixels transparent.
    if (image.isValid() && image.getFormat() == format && image.getBounds() == pixels)
        image.clear (image.getBounds());
    else
        image = juce::Image (format, pixels.getWidth(), pixels.getHeight(), true);
    return image;
}

// Onto whole device pixels: the copy needs no filtering.
void copyImage (juce::Graphics& g, const juce::Image& image, const DeviceScaleArtImage::Placement& placement)
{
    DeviceScaleArtImage::PixelCopy (g).copy (image, placement.copying());
}
} // namespace

// Samples the overview into one point per column for the outlines and the body, and into bars for
// the strip. It returns early while the size is unchanged and no edit has cleared pathsValid.
void MaterialWaveformWindow::rebuildPaths (const WaveformGeometry& geometry)
{
    const auto bounds = getLocalBounds();
    if (pathsValid && pathCacheBounds == bounds)
        return;

    upperOutline.clear();
    lowerOutline.clear();
    bodyPath.clear();
    stripBars.clear();
    // Scales the loudest peak to full height; silent material divides by 1 instead of 0.
    const float divisor = overviewPeak > 0.0f ? overviewPeak : 1.0f;
    if (geometry.waveW > 0)
    {
        const double span = (double) trimEnd - (double) trimStart;
        // Kept so that the body can run along the upper edge from left to right and return along
        // the lower edge from right to left as one closed shape.
        std::vector<juce::Point<float>> lowerPoints ((size_t) geometry.waveW);
        for (int i = 0; i < geometry.waveW; ++i)
        {
            float low = 0.0f, high = 0.0f;
            // Each column covers its own slice of the trim: with 0.2 to 0.6 over 100 columns, the
            // first one takes 0.2 to 0.204.
            bucketPeak (trimStart + span * i / geometry.waveW, trimStart + span * (i + 1) / geometry.waveW, low, high);
            low = std::clamp (low / divisor, -1.0f, 1.0f);
            high = std::clamp (high / divisor, -1.0f, 1.0f);
            const juce::Point<float> upper ((float) (geometry.plotX + i), geometry.amplitudeY (high));
            const juce::Point<float> lower ((float) (geometry.plotX + i), geometry.amplitudeY (low));
            lowerPoints[(size_t) i] = lower;
            if (i == 0)
            {
                upperOutline.startNewSubPath (upper);
                lowerOutline.startNewSubPath (lower);
                bodyPath.startNewSubPath (upper);
            }
            else
            {
                upperOutline.lineTo (upper);
                lowerOutline.lineTo (lower);
                bodyPath.lineTo (upper);
            }
        }
        for (auto it = lowerPoints.rbegin(); it != lowerPoints.rend(); ++it)
            bodyPath.lineTo (*it);
        bodyPath.closeSubPath();
    }

    // The strip's bars show the whole material, whatever the trim.
    if (geometry.width >= 11)
        for (int x = geometry.plotX; x < geometry.plotRight; x += 4)
        {
            float low = 0.0f, high = 0.0f;
            const double plotW = geometry.plotW;
            // A bar stands every 4 px but is measured over a slice one pixel wide, as a fraction
            // of the plot's width.
            const float a = std::min (bucketPeak ((x - 5) / plotW, (x - 4) / plotW, low, high), 1.0f) / divisor;
            if (a < 0.035f)
                continue;
            const float barH = std::max ((a - 0.035f) / 0.965f * 12.0f * 0.48f, 1.0f);
            stripBars.addRoundedRectangle ((float) x, (float) (geometry.height - 9) - barH, 3.0f, 2.0f * barH, 1.0f);
        }

    pathCacheBounds = bounds;
    pathsValid = true;
    // Part of the wave art's key: new paths count as new art even when trim and size are the same.
    ++pathsBuilt;
}

// Brings the paths up to date before handing out the member itself, so the contents behind the
// reference change at a later rebuild.
const juce::Path& MaterialWaveformWindow::upperOutlinePath()
{
    rebuildPaths (WaveformGeometry::of (getWidth(), getHeight()));
    return upperOutline;
}

void MaterialWaveformWindow::setDrawnDirectly (bool direct)
{
    // Done even when the mode stays the same; the repaint below is for a real change.
    motion.forget();
    if (std::exchange (drawnDirectly, direct) != direct)
        repaint();
}

// Collects what the magnify windows, the range and the probe line are drawn from. A value newly
// read by those painters has to be added here too, or the cached scene would go on showing the old
// one.
MaterialWaveformWindow::ProbeLook MaterialWaveformWindow::probeLook() const
{
    return { overlay,
             displayedProbeControl(),
             trimStart,
             trimEnd,
             materialLength,
             markersRevision,
             accent (zorelui::color::accentPrimary),
             accent (zorelui::color::accentTertiary),
             accent (zorelui::color::accentTertiaryMuted) };
}

// Returns the columns taken up by the magnify windows, the displayed probe and either the active
// marker or the probe's range. It repeats the coordinate formulas of the painters, so a change to
// one has to be made in the other, or parts of the art would fall outside the area. Without a
// waveform the result is empty.
juce::RectangleList<int> MaterialWaveformWindow::liveProbeArea() const
{
    juce::RectangleList<int> area;
    if (! hasMaterial || overviewMinimum.empty() || overviewMaximum.empty())
        return area;
    const auto geometry = WaveformGeometry::of (getWidth(), getHeight());
    // All of it lies above the bottom strip; a column or two more for antialiasing.
    const auto columns = [&] (float from, float to) {
        area.add (juce::Rectangle<float> (from - 2.0f, 0.0f, to - from + 4.0f, (float) geometry.stripTop + 1.0f)
                      .getSmallestIntegerContainer());
    };

    const double lastFrame = std::max (materialLength, 2) - 1;
    const double origin = trimStart * lastFrame;
    // At least one frame, so an extremely narrow trim does not divide by zero.
    const double scale = std::max ((double) (trimEnd - trimStart) * lastFrame, 1.0);
    const auto xOf = [&] (double frame) {
        // With 1001 frames and a trim of 0.25 to 0.75 the origin is 250 and the scale 500, so
        // frame 500 lands halfway across the wave.
        return (float) (geometry.plotX + ((frame - origin) / scale) * (geometry.waveW - 1));
    };
    for (const float magnify : { overlay.magnify, overlay.magnifyLow, overlay.magnifyHigh })
        if (const auto window = magnifyWindow (magnify))
        {
            const float left = xOf (window->getStart());
            columns (left, std::max (xOf (window->getEnd()), left + 1.0f));
        }

    const float xp = (float) geometry.columnOf (markerProbePosition (displayedProbeControl())) + 0.5f;
    // The probe's heads reach 3.5 to each side of its line, as do those of the markers.
    columns (xp - 4.0f, xp + 4.0f);

    const auto trimmed = trimmedMarkers();
    if (trimmed.count > 0)
    {
        // A different section highlights a different marker, so the active one belongs to the
        // area. With markers present no range bands are drawn, hence the two branches.
        const double active = markerMap.positions[(size_t) (trimmed.first + std::max (shownSection().sectionIndex, 0))];
        const float x = (float) geometry.columnOf ((active - trimStart) / (trimEnd - trimStart));
        columns (x - 4.0f, x + 4.0f);
    }
    else
    {
        const float span = (float) (geometry.waveW - 1);
        for (const auto& s : probeRangeSegments (overlay.probeLow, overlay.probeHigh))
            if (s.from < s.to)
                columns (geometry.plotX + s.from * span, geometry.plotX + s.to * span);
    }
    area.clipTo (getLocalBounds());
    return area;
}

void MaterialWaveformWindow::paint (juce::Graphics& g)
{
    paints.note (g);
    const auto geometry = WaveformGeometry::of (getWidth(), getHeight());
    // Without overview data there is nothing worth caching, so the empty state takes the direct
    // route as well.
    if (drawnDirectly || ! hasMaterial || overviewMinimum.empty() || overviewMaximum.empty())
        paintDirect (g, geometry);
    else
        paintCached (g, geometry);
}

void MaterialWaveformWindow::paintDirect (juce::Graphics& g, const WaveformGeometry& geometry)
{
    if (! hasMaterial || overviewMinimum.empty() || overviewMaximum.empty())
    {
        paintBacking (g, geometry);
        paintEmpty (g, geometry);
    }
    else
    {
        rebuildPaths (geometry);
        paintScene (g, geometry, nullptr, false);
        paintLive (g, geometry);
    }
    // The backing has drawn the frame once already. The cached scene also draws it a second time,
    // through withFrame, so a translucent border blends alike on both routes.
    paintFrame (g);
}

// A frame of grain flashes copies one picture of everything that stays and draws
// the flashes, markers and handles over it. While the probe moves, the picture
// would be composed at every frame: its two layers are copied instead, with the
// probe's art drawn between them, until the probe rests for a frame. While the
// window itself moves on the device's grid, it is drawn directly until it rests.
void MaterialWaveformWindow::paintCached (juce::Graphics& g, const WaveformGeometry& geometry)
{
    const auto placement = DeviceScaleArtImage::placementOf (g, juce::Point<float>());
    // Where the image's pixels cannot be copied straight onto the target's, the picture is drawn
    // afresh instead.
    if (! placement.copyable)
    {
        paintDirect (g, geometry);
        return;
    }
    // Has to come before the key, which contains the pathsBuilt count this call may raise.
    rebuildPaths (geometry);
    const WaveArtKey art { pathsBuilt,
                           placement.grid(),
                           trimStart,
                           trimEnd,
                           muted (zorelui::color::textPrimary),
                           muted (zorelui::color::textMuted),
                           accent (zorelui::color::accentPrimary),
                           getWidth(),
                           getHeight() };
    const SceneKey key { art, probeLook(), bypassed, zorelui::color::panelBottom, zorelui::color::border };
    // True when the probe looks as it did at the last cached paint. If it moves in paints 1 and 2
    // and holds in paint 3, the first two combine the layers, the third composes the picture and
    // the fourth just copies it.
    const bool resting = lastProbeLook == key.probe;
    lastProbeLook = key.probe;

    const bool composed = sceneImage.isValid() && sceneKey == key;
    // The motion test stands first so that it is called at each paint that gets here, even when
    // the picture is up to date. A finished picture is still copied while the window moves; it is
    // composing a new one that is put off.
    if (motion.moving (placement) && ! composed)
    {
        paintDirect (g, geometry);
        return;
    }
    if (composed || resting)
    {
        if (! composed)
        {
            // Opaque, so the copy is a plain copy of rows: the backing fills the
            // image to its partly covered edge pixels, which the window's clip
            // blends with what lies beneath as it blends the direct drawing.
            juce::Graphics ig (freshImage (sceneImage, juce::Image::RGB, getWidth(), getHeight(), placement));
            // Lets the painters go on using component coordinates while they draw into the image's
            // device pixels.
            ig.addTransform (placement.composing ({}));
            paintScene (ig, geometry, &art, true);
            // Recorded with the finished picture, so the next paint with an equal key can skip
            // composing.
            sceneKey = key;
            ++sceneCompositions;
        }
        copyImage (g, sceneImage, placement);
    }
    else
        paintScene (g, geometry, &art, true);
    paintLive (g, geometry);
}

void MaterialWaveformWindow::paintBacking (juce::Graphics& g, const WaveformGeometry& geometry)
{
    // Opaque over its whole bounds in the colour of the workbench beneath, so a
    // repaint of the window never repaints the workbench.
    g.fillAll (zorelui::color::panelBottom.withAlpha (1.0f));
    // The bypass shade that follows starts 3 px in and so does not darken the frame.
    paintFrame (g);
    if (bypassed)
    {
        g.setColour (zorelui::color::black.withAlpha ((juce::uint8) 0x8a));
        g.fillRoundedRectangle (clipAreaOf (geometry), 4.0f);
    }
}

void MaterialWaveformWindow::paintFrame (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (zorelui::color::border);
    // A stroke of 0.5 centred at 1.25 covers the band from 1 to 1.5 inside the bounds.
    g.drawRoundedRectangle ({ 1.25f, 1.25f, w - 2.5f, h - 2.5f }, 2.0f, 0.5f);
}

// The backing, the probe's art beneath the wave, the wave art (its paths drawn
// directly without `art`) and the probe; with the frame when it is composed,
// whose pixels nothing drawn later reaches.
void MaterialWaveformWindow::paintScene (juce::Graphics& g, const WaveformGeometry& geometry, const WaveArtKey* art,
                                         bool withFrame)
{
    paintBacking (g, geometry);
    {
        // The clip has to end with this block, because the art copied next is already clipped;
        // clipping it again would thin its antialiased corners.
        const juce::Graphics::ScopedSaveState saved (g);
        clipToInnerArea (g, geometry);
        paintMagnify (g, geometry);
        paintProbeOverlay (g, geometry);
        if (art == nullptr)
        {
            paintWaveformDirect (g);
            paintStrip (g, geometry);
        }
    }
    // The art holds the inner area's clip already: where a trim handle meets a
    // rounded corner, its edge is clipped once, as the direct drawing clips it.
    if (art != nullptr)
    {
        // Taken from this context, which may belong to the scene image rather than the window, so
        // the copy lands on the grid of whatever is being drawn into.
        const auto placement = DeviceScaleArtImage::placementOf (g, juce::Point<float>());
        copyImage (g, waveArt (*art, geometry, placement), placement);
    }
    {
        const juce::Graphics::ScopedSaveState saved (g);
        clipToInnerArea (g, geometry);
        // Drawn after the wave so that the line and its heads stay visible over it.
        paintProbe (g, geometry);
    }
    if (withFrame)
        paintFrame (g);
}

// Returns the wave and strip as a transparent image, composed again when the key differs. The
// reference is to a member that the next composition overwrites, so it is meant for immediate
// copying.
const juce::Image& MaterialWaveformWindow::waveArt (const WaveArtKey& key, const WaveformGeometry& geometry,
                                                    const DeviceScaleArtImage::Placement& placement)
{
    if (! waveArtImage.isValid() || ! (waveArtKey == key))
    {
        juce::Graphics ig (freshImage (waveArtImage, juce::Image::ARGB, key.width, key.height, placement));
        ig.addTransform (placement.composing ({}));
        // The clip is part of the image, which is why paintScene copies it without one.
        clipToInnerArea (ig, geometry);
        paintWaveformDirect (ig);
        paintStrip (ig, geometry);
        waveArtKey = key;
        ++waveArtCompositions;
    }
    return waveArtImage;
}

void MaterialWaveformWindow::paintWaveformDirect (juce::Graphics& g)
{
    const auto colour = muted (zorelui::color::textPrimary);
    g.setColour (colour.withAlpha ((juce::uint8) 0x29));
    // The translucent body goes first, so the stronger outlines lie on top of its edges.
    g.fillPath (bodyPath);
    g.setColour (colour.withAlpha ((juce::uint8) 0xb8));
    g.strokePath (upperOutline, juce::PathStrokeType (1.0f));
    g.strokePath (lowerOutline, juce::PathStrokeType (1.0f));
}

void MaterialWaveformWindow::paintStrip (juce::Graphics& g, const WaveformGeometry& geometry)
{
    const int startX = geometry.handleX (trimStart), endX = geometry.handleX (trimEnd);
    const float stripTop = (float) geometry.stripTop;
    // Skips the bars and handles when the area being repainted lies wholly above the strip, with 1
    // px to spare.
    if (! g.clipRegionIntersects ({ 0, geometry.stripTop - 1, getWidth(), getHeight() - geometry.stripTop + 1 }))
        return;
    if (! stripBars.isEmpty())
    {
        // The bars are filled twice: faintly across the whole material, then more strongly within
        // the trim.
        g.setColour (muted (zorelui::color::textMuted).withAlpha ((juce::uint8) 0x47));
        g.fillPath (stripBars);
        juce::Graphics::ScopedSaveState saved (g);
        // The extra 1 includes the end handle's own column. This clip ends with the block, so the
        // handles below are drawn in full.
        g.reduceClipRegion (startX, geometry.stripTop, endX - startX + 1, 12);
        g.setColour (muted (zorelui::color::textPrimary).withAlpha ((juce::uint8) 0xb8));
        g.fillPath (stripBars);
    }
    g.setColour (accent (zorelui::color::accentPrimary).withAlpha ((juce::uint8) 0xfa));
    g.fillRoundedRectangle ((float) (startX - 1), stripTop, 2.0f, 12.0f, 1.0f);
    g.fillRoundedRectangle ((float) (endX - 1), stripTop, 2.0f, 12.0f, 1.0f);
}

// What changes while grains flash, drawn over the scene at every paint.
void MaterialWaveformWindow::paintLive (juce::Graphics& g, const WaveformGeometry& geometry)
{
    const juce::Graphics::ScopedSaveState saved (g);
    // The scene restored its own clip, so the live parts need it again to stay inside the rounded
    // corners.
    clipToInnerArea (g, geometry);
    paintFlashes (g, geometry);
    paintMarkers (g, geometry);
    paintSpacingHandles (g, geometry);
    // A second shade, over the flashes, markers and handles; the one in the backing lies beneath
    // the wave. The label comes last so that it is not dimmed.
    if (bypassed)
    {
        const auto wave = geometry.waveArea().toFloat().reduced (1.0f);
        g.setColour (zorelui::color::black.withAlpha ((juce::uint8) 0x94));
        g.fillRoundedRectangle (wave, 4.0f);
        g.setColour (muted (zorelui::color::textPrimary).withAlpha ((juce::uint8) 0xc7));
        g.setFont (zorelui::typography::font (zorelui::typography::FontRole::waveformEmphasis));
        g.drawFittedText ("BYPASSED", geometry.waveArea(), juce::Justification::centred, 1);
    }
}

void MaterialWaveformWindow::paintEmpty (juce::Graphics& g, const WaveformGeometry& geometry)
{
    g.setFont (zorelui::typography::font (zorelui::typography::FontRole::waveformHint));
    if (mediaMissing)
    {
        g.setColour (accent (zorelui::color::accentPrimary));
        g.drawFittedText ("MISSING FILE - RELOCATE", geometry.innerArea(), juce::Justification::centred, 1);
    }
    else
    {
        g.setColour (zorelui::color::textPrimary.withAlpha ((juce::uint8) 0x80));
        g.drawFittedText ("EMPTY MATERIAL - CLICK OR DROP", geometry.innerArea(), juce::Justification::centred, 1);
    }
}

// Draws the magnify windows as bands across the wave. Positions go through frames of the whole
// material and then to the trimmed view, so a window can reach past the wave's edges, where the
// clip cuts it.
void MaterialWaveformWindow::paintMagnify (juce::Graphics& g, const WaveformGeometry& geometry)
{
    const double lastFrame = std::max (materialLength, 2) - 1;
    const double origin = trimStart * lastFrame;
    const double scale = std::max ((double) (trimEnd - trimStart) * lastFrame, 1.0);
    const float top = (float) (geometry.lane + 5);
    const float bottom = (float) (geometry.lane + geometry.waveH + 1);
    const auto xOf = [&] (double frame) {
        return (float) (geometry.plotX + ((frame - origin) / scale) * (geometry.waveW - 1));
    };
    const auto span = [&] (const juce::Range<double>& window) {
        const float left = xOf (window.getStart());
        // At least 1 px wide, so a very small window remains visible.
        return juce::Range<float> (left, std::max (xOf (window.getEnd()), left + 1.0f));
    };
    const auto edges = [&] (const juce::Range<float>& x, juce::Colour colour) {
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (x.getStart(), top, 1.0f, bottom - top));
        // Both edges lie inside the band, the right one starting 1 px before its end, so they do
        // not widen it.
        g.fillRect (juce::Rectangle<float> (x.getEnd() - 1.0f, top, 1.0f, bottom - top));
    };
    const auto fill = [&] (const juce::Range<float>& x, juce::Colour colour) {
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (x.getStart(), top, x.getLength(), bottom - top));
    };

    const auto tertiary = accent (zorelui::color::accentTertiary);
    // The range is drawn when either end differs from the current value. The low end is filled and
    // edged, the high end just edged, and the current window goes over both.
    if (overlay.magnifyLow != overlay.magnify || overlay.magnifyHigh != overlay.magnify)
    {
        if (const auto widest = magnifyWindow (overlay.magnifyLow))
        {
            fill (span (*widest), accent (zorelui::color::accentTertiaryMuted).withAlpha ((juce::uint8) 0x1f));
            edges (span (*widest), tertiary.withAlpha ((juce::uint8) 0x73));
        }
        if (const auto narrowest = magnifyWindow (overlay.magnifyHigh))
            edges (span (*narrowest), tertiary.withAlpha ((juce::uint8) 0x73));
    }
    if (const auto window = magnifyWindow (overlay.magnify))
    {
        fill (span (*window), tertiary.withAlpha ((juce::uint8) 0x33));
        edges (span (*window), tertiary.withAlpha ((juce::uint8) 0xf2));
    }
}

// Shows where the probe's range reaches. With markers it ticks the sections that can be reached
// and stops; without them it draws bands, wedges pointing from the probe to the ends of the range,
// and a baseline.
void MaterialWaveformWindow::paintProbeOverlay (juce::Graphics& g, const WaveformGeometry& geometry)
{
    const auto primary = accent (zorelui::color::accentPrimary);
    const auto segments = probeRangeSegments (overlay.probeLow, overlay.probeHigh);
    const float span = (float) (geometry.waveW - 1);
    const float lane = (float) geometry.lane;
    const float waveBottom = (float) (geometry.lane + geometry.waveH);
    const float baseX = (float) geometry.columnOf (markerProbePosition (overlay.probe)) + 0.5f;
    const auto trimmed = trimmedMarkers();
    g.setColour (primary.withAlpha ((juce::uint8) 0xa6));

    if (trimmed.count > 0)
    {
        const int n = trimmed.count;
        for (int k = 0; k < n; ++k)
        {
            // Each marker owns half a step to either side, and the outer two are open-ended. With
            // five markers the third covers 0.375 to 0.625.
            const double from = n == 1 || k == 0 ? -INFINITY : (k - 0.5) / (n - 1);
            const double to = n == 1 || k == n - 1 ? INFINITY : (k + 0.5) / (n - 1);
            const double selectFrom = n == 1 ? 0.0 : from, selectTo = n == 1 ? 1.0 : to;
            const bool reached = std::any_of (segments.begin(), segments.end(), [&] (const Segment& s) {
                // An empty segment reaches nothing, while one that just touches a section's edge
                // counts for both neighbours.
                return s.from < s.to && s.from <= selectTo && s.to >= selectFrom;
            });
            const double marker = markerMap.positions[(size_t) (trimmed.first + k)];
            const float x = (float) (geometry.plotX + ((marker - trimStart) / (trimEnd - trimStart)) * span);
            // A tick within 1 px of the base probe is left out, because the probe's lower head is
            // drawn there.
            if (reached && std::abs (x - baseX) > 1.0f)
                g.drawLine (x, waveBottom - 3.0f, x, waveBottom + 1.0f, 2.0f);
        }
        return;
    }

    const float p = displayedProbeControl();
    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path bands;
        for (const auto& s : segments)
            bands.addRectangle (geometry.plotX + s.from * span, lane + 6.0f, (s.to - s.from) * span,
                                waveBottom - lane - 6.0f);
        // The wedges below are drawn whole and cut to the bands, so they show just where the range
        // applies.
        g.reduceClipRegion (bands);

        const float floorP = std::floor (p);
        // Each side extends at most one unit from the probe and collapses to p when the range does
        // not reach that way, which the loop then skips.
        const float towardLow = std::max (p - 1.0f, std::min (p, overlay.probeLow));
        const float towardHigh = std::min (p + 1.0f, std::max (p, overlay.probeHigh));
        // Three copies, one unit apart, show a range that wraps round the edge. With p = 0.9 and a
        // high end of 1.2, the copy at k = 0 runs off the right side and the one at k = -1 covers
        // -0.1 to 0.2 on the left.
        for (float k = -floorP - 1.0f; k <= -floorP + 1.0f; k += 1.0f)
            for (const float q : { towardLow, towardHigh })
            {
                if (q == p)
                    continue;
                const float xa = std::floor ((p + k) * span) + 5.5f;
                const float xb = (q + k) * span + 5.0f;
                const float right = (float) (geometry.plotX + geometry.waveW);
                // Skips copies that lie wholly outside the wave.
                if (std::max (xa, xb) < 5.0f || std::min (xa, xb) > right)
                    continue;
                juce::Path wedge;
                // Full height at the probe, narrowing to a point at the end of the range, with the
                // gradient fading the same way.
                wedge.addTriangle (xa, lane + 6.0f, xb, (float) geometry.centreY, xa, waveBottom);
                g.setGradientFill (juce::ColourGradient (primary.withAlpha ((juce::uint8) 0x57), xa, (float) geometry.centreY,
                                                         primary.withAlpha ((juce::uint8) 0x0d), xb,
                                                         (float) geometry.centreY, false));
                g.fillPath (wedge);
            }
    }

    g.setColour (primary.withAlpha ((juce::uint8) 0xa6));
    const float y = waveBottom - 1.0f;
    for (const auto& s : segments)
    {
        if (! (s.from < s.to))
            continue;
        const float a = geometry.plotX + s.from * span, b = geometry.plotX + s.to * span;
        g.drawLine (a, y, b, y, 1.5f);
        // Marks both ends of the segment, except next to the base probe, whose head would cover
        // the tick.
        for (const float end : { a, b })
            if (std::abs (end - baseX) > 1.0f)
                g.drawLine (end, y - 3.0f, end, y + 1.0f, 1.0f);
    }
}

void MaterialWaveformWindow::paintProbe (juce::Graphics& g, const WaveformGeometry& geometry)
{
    const float lane = (float) geometry.lane, bottom = (float) geometry.plotBottom;
    // The line and its upper head follow the displayed value, while the lower head stays at the
    // base value. mouseDown treats these as two separate grips. The added 0.5 centres the 1 px
    // line on its pixel column.
    const float xp = (float) geometry.columnOf (markerProbePosition (displayedProbeControl())) + 0.5f;
    const float xb = (float) geometry.columnOf (markerProbePosition (overlay.probe)) + 0.5f;
    g.setColour (accent (zorelui::color::accentPrimary).withAlpha ((juce::uint8) 0xfa));
    g.drawLine (xp, lane + 4.0f, xp, bottom - 1.0f, 1.0f);
    juce::Path heads;
    heads.addTriangle (xp - 3.5f, lane + 4.0f, xp + 3.5f, lane + 4.0f, xp, lane + 10.0f);
    heads.addTriangle (xb - 3.5f, bottom - 1.0f, xb + 3.5f, bottom - 1.0f, xb, bottom - 7.0f);
    g.fillPath (heads);
}

void MaterialWaveformWindow::paintFlashes (juce::Graphics& g, const WaveformGeometry& geometry)
{
    if (grainFlashes == nullptr)
        return;
    const auto text = muted (zorelui::color::textPrimary);
    // The lower limit avoids a division by zero when the trim is empty.
    const float span = std::max (trimEnd - trimStart, 0.0001f);
    for (const auto& grain : grainFlashes->entries)
    {
        // Written as a negated comparison so that a NaN alpha is skipped too. Unlike markers, a
        // grain exactly at the trim's end is still drawn.
        if (! (grain.alpha > 0.0f) || grain.layer != flashLayer || grain.position < trimStart || grain.position > trimEnd)
            continue;
        const float x = geometry.plotX + ((grain.position - trimStart) / span) * (float) geometry.waveSpan();
        // Full level leaves 2 px free at the top and bottom: with a wave height of 104, a level of
        // 0.5 reaches 25 px to each side of the centre.
        const float half = std::clamp (grain.level, 0.0f, 1.0f) * (float) (geometry.waveH - 4) * 0.5f;
        g.setColour (text.withAlpha ((juce::uint8) juce::roundToInt (255.0f * std::min (grain.alpha, 1.0f))));
        g.drawLine (x, (float) geometry.centreY - half, x, (float) geometry.centreY + half, 1.5f);
    }
}

void MaterialWaveformWindow::paintMarkers (juce::Graphics& g, const WaveformGeometry& geometry)
{
    const auto trimmed = trimmedMarkers();
    // Positions start at 0, so -1 matches no marker when there is no active section.
    double active = -1.0;
    if (trimmed.count > 0)
        active = markerMap.positions[(size_t) (trimmed.first + std::max (shownSection().sectionIndex, 0))];

    const float lane = (float) geometry.lane;
    for (const auto& marker : markerState.markers)
    {
        if (marker.position < trimStart || marker.position >= trimEnd)
            continue;
        const float x = (float) geometry.columnOf ((marker.position - trimStart) / (trimEnd - trimStart));
        // The active position comes from the map rather than from this list, so the two are
        // compared with a small tolerance. The shown section gets full strength.
        float alpha = std::abs (marker.position - active) <= 1.0e-10 ? 1.0f : 0.65f;
        // Comes second so that disabled markers are dim even when one of them is active.
        if (! markerState.enabled)
            alpha = 0.28f;
        const auto colour = accent (marker.automatic ? zorelui::color::accentTertiary : zorelui::color::accentPrimary);
        g.setColour (colour.withMultipliedAlpha (alpha));
        g.drawLine (x, lane + 3.0f, x, (float) geometry.plotBottom, 0.7f);
        juce::Path head;
        head.addTriangle (x - 3.5f, lane - 4.0f, x + 3.5f, lane - 4.0f, x, lane + 2.0f);
        // Automatic markers have a hollow head and confirmed ones a filled head, so the two differ
        // in shape as well as colour.
        if (marker.automatic)
            g.strokePath (head, juce::PathStrokeType (1.0f));
        else
            g.fillPath (head);
    }
}

// Draws the two handles of the right column: a filled one for the threshold, with its level lines
// across the wave, and an outlined one for the minimum length.
void MaterialWaveformWindow::paintSpacingHandles (juce::Graphics& g, const WaveformGeometry& geometry)
{
    const auto tertiary = accent (zorelui::color::accentTertiary);
    const float xc = (float) geometry.columnX;
    const float full = (float) geometry.waveH * WaveformGeometry::fullScale;

    g.setColour (tertiary.withAlpha ((juce::uint8) 0x59));
    g.drawLine (xc, (float) geometry.waveTop(), xc, (float) geometry.centreY, 1.0f);
    const float y = geometry.amplitudeY (markerState.threshold);
    const float left = (float) geometry.plotX, right = (float) (geometry.plotX + geometry.waveW);
    g.drawLine (left, y, right, y, 0.7f);
    const float mirrored = (float) geometry.centreY + markerState.threshold * full;
    // The threshold applies to both signs, so its line is mirrored below the centre. Near zero the
    // two would coincide and blend into a stronger line, so one is enough.
    if (mirrored - y > 0.5f)
        g.drawLine (left, mirrored, right, mirrored, 0.7f);
    g.setColour (tertiary);
    g.fillRoundedRectangle (xc - 4.0f, y - 2.0f, 8.0f, 4.0f, 1.0f);

    g.setColour (tertiary.withAlpha ((juce::uint8) 0x59));
    g.drawLine (xc, (float) geometry.trackTop, xc, (float) geometry.trackBottom, 1.0f);
    const float lengthY = geometry.minimumLengthY (markerState.minimumLengthMs);
    g.setColour (tertiary);
    g.drawRoundedRectangle (xc - 4.0f, lengthY - 2.0f, 8.0f, 4.0f, 1.0f, 1.0f);

    // The readout exists during the drag; endOpenGestures repaints to take it away.
    if (dragMode == DragMode::minimumLength)
    {
        g.setFont (zorelui::typography::font (zorelui::typography::FontRole::waveformHint));
        // The text box ends at waveW + 5 at any width: a wave of 300 gives 205 to 305, and one of
        // 60 gives 5 to 65.
        g.drawText ("Min " + juce::String (markerState.minimumLengthMs) + " ms",
                    juce::Rectangle<int> (std::max (geometry.waveW, 100) - 95, geometry.plotBottom - 14,
                                          std::min (geometry.waveW, 100), 14),
                    juce::Justification::centredRight, false);
    }
}
} // namespace zorel
