#include "panels/workbench/MaterialWaveformWindow.h"

#include <algorithm>
#include <cmath>

#include "domain/MarkerMap.h"
#include "domain/TargetDescriptors.h"
#include "ui/GrainDisplayTable.h"
#include "processor/material/PreparedMaterial.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
constexpr int zoruveziProbeTarget = 12;
constexpr double minimumWindowFrames = 48.0;

float belowOne (float value) { return value < 1.0f ? value : std::nextafter (1.0f, 0.0f); }
} // namespace

MaterialWaveformWindow::MaterialWaveformWindow()
{
    markerMap = domain::markerMap (markerState);
}

MaterialWaveformWindow::~MaterialWaveformWindow() = default;

void MaterialWaveformWindow::setMarkerState (const domain::MaterialMarkerState& state,
                                             std::shared_ptr<const PreparedMaterial> prepared)
{
    const bool sameMaterial = prepared == material;
    if (! sameMaterial)
        cancelDrag();
    if (sameMaterial && state == markerState)
        return;

    markerState = state;
    material = std::move (prepared);
    markerMap = domain::markerMap (markerState);
    repaint();
}

void MaterialWaveformWindow::setHasMaterial (bool shouldHave)
{
    if (std::exchange (hasMaterial, shouldHave) != shouldHave)
        repaint();
}

void MaterialWaveformWindow::setMediaMissing (bool missing)
{
    if (std::exchange (mediaMissing, missing) != missing)
        repaint();
}

void MaterialWaveformWindow::setBypassed (bool shouldBeBypassed)
{
    if (std::exchange (bypassed, shouldBeBypassed) != shouldBeBypassed)
        repaint();
}

void MaterialWaveformWindow::setMaterialLength (int frames) { materialLength = std::max (frames, 0); }

void MaterialWaveformWindow::setOverview (std::vector<float> minimum, std::vector<float> maximum)
{
    overviewMinimum = std::move (minimum);
    overviewMaximum = std::move (maximum);
    pathCacheArea = {};

    const auto buckets = std::min (overviewMinimum.size(), overviewMaximum.size());
    overviewPeak = 0.0f;
    for (size_t i = 0; i < buckets; ++i)
        overviewPeak = std::max ({ overviewPeak, std::abs (overviewMinimum[i]), std::abs (overviewMaximum[i]) });
    repaint();
}

void MaterialWaveformWindow::setOverlay (float newTrimStart, float newTrimEnd, WaveformOverlay newOverlay)
{
    if (newTrimStart == trimStart && newTrimEnd == trimEnd && newOverlay == overlay)
        return;
    if (newTrimStart != trimStart || newTrimEnd != trimEnd)
        pathCacheArea = {};
    trimStart = newTrimStart;
    trimEnd = newTrimEnd;
    overlay = newOverlay;
    repaint();
}

void MaterialWaveformWindow::setLiveProbe (LiveProbe probe)
{
    if (probe == liveProbe)
        return;
    liveProbe = probe;
    repaint();
}

void MaterialWaveformWindow::cancelDrag()
{
    dragMode = DragMode::none;
    ++menuGeneration;
    endAdjust();
}

void MaterialWaveformWindow::setGrainFlashes (const GrainDisplayTable* table, int layer)
{
    grainFlashes = table;
    flashLayer = layer;
}

juce::String MaterialWaveformWindow::getTooltip()
{
    return juce::SettableTooltipClient::getTooltip() + " Minimum length: " + juce::String (markerState.minimumLengthMs)
           + " ms (25-1000 ms). Drag up for wider spacing.";
}

MaterialWaveformWindow::TrimmedMarkers MaterialWaveformWindow::trimmedMarkers() const
{
    if (! markerMap.enabled)
        return {};
    const double lo = std::min ((double) trimStart, (double) trimEnd);
    const double hi = std::max ((double) trimStart, (double) trimEnd);
    const double* begin = markerMap.positions.data();
    const double* end = begin + std::clamp (markerMap.count, 0, domain::MaterialMarkerMap::capacity);
    const double* first = std::lower_bound (begin, end, lo);
    const double* past = std::lower_bound (first, end, hi);
    return { (int) (first - begin), (int) (past - first) };
}

domain::SourceSection MaterialWaveformWindow::shownSection() const
{
    const double lastFrame = std::max (materialLength, 2) - 1;
    return domain::resolveSourceSection (&markerMap, displayedProbeControl(), trimStart, trimEnd, lastFrame);
}

float MaterialWaveformWindow::markerProbePosition (float value) const
{
    const auto trimmed = trimmedMarkers();
    if (trimmed.count > 0)
    {
        const double lastFrame = std::max (materialLength, 2) - 1;
        const auto section = domain::resolveSourceSection (&markerMap, value, trimStart, trimEnd, lastFrame);
        const double marker = markerMap.positions[(size_t) (trimmed.first + std::max (section.sectionIndex, 0))];
        return (float) ((marker - trimStart) / std::max ((double) (trimEnd - trimStart), 0.000001));
    }
    return belowOne (value - std::floor (value));
}

float MaterialWaveformWindow::displayedProbeControl() const
{
    if (! liveProbe.active)
        return overlay.probeDisplay;
    const auto& mapping = domain::targetDescriptors[(size_t) zoruveziProbeTarget].mapping;
    return std::clamp (overlay.probe, 0.0f, 1.0f)
           + mapping.evaluateModulation (overlay.probeDisplay - overlay.probe, liveProbe.zoruveziProbeModulation)
           + liveProbe.layerProbeModulation;
}

std::optional<juce::Range<double>> MaterialWaveformWindow::magnifyWindow (float magnify) const
{
    const auto section = shownSection();
    const double s = section.start, e = section.end;
    if (! (e - s > 1.0))
        return std::nullopt;

    const double length = std::max (e, s + 1.0) - s;
    const double shortest = std::min (length, minimumWindowFrames);
    const double minWin = std::max (shortest, 1.0);
    const double wanted = minWin * std::pow (length / minWin, 1.0 - std::clamp ((double) magnify, 0.0, 1.0));
    const double window = std::clamp (wanted, shortest, length);
    const double centre = s + std::clamp ((double) section.position, 0.0, 1.0) * length;
    const double start = std::max (s, std::min (centre - window / 2.0, s + length - window));
    return juce::Range<double> (start, start + window);
}

std::vector<MaterialWaveformWindow::Segment> MaterialWaveformWindow::probeRangeSegments (float low, float high)
{
    if (high - low >= 1.0f)
        return { { 0.0f, 1.0f } };
    const float lo = belowOne (low - std::floor (low));
    const float hi = belowOne (high - std::floor (high));
    if (std::floor (low) == std::floor (high))
        return { { lo, hi } };
    return { { lo, 1.0f }, { 0.0f, hi } };
}

juce::Colour MaterialWaveformWindow::accent (juce::Colour colour) const { return zorelui::instanceAccent (this, colour); }
juce::Colour MaterialWaveformWindow::muted (juce::Colour colour) const { return zorelui::discoveryMuted (this, colour); }

// The smallest minimum and largest maximum of the overview buckets that the
// fractions of the whole material cover; the peak of both is returned.
float MaterialWaveformWindow::bucketPeak (double fromFraction, double toFraction, float& low, float& high) const
{
    const auto buckets = (int) std::min (overviewMinimum.size(), overviewMaximum.size());
    const int last = std::max (buckets, 2) - 1;
    const auto indexOf = [last] (double fraction) { return std::clamp ((int) (fraction * last), 0, last); };
    const int a = indexOf (fromFraction), b = indexOf (toFraction);
    const int lo = std::min (a, b);
    const int hi = std::min (std::max (std::max (a, b), lo + 1), last);

    low = 1.0f;
    high = -1.0f;
    for (int i = lo; i <= hi && i < buckets; ++i)
    {
        low = std::min (low, overviewMinimum[(size_t) i]);
        high = std::max (high, overviewMaximum[(size_t) i]);
    }
    if (low > high)
        std::swap (low, high);
    return std::max (std::abs (low), std::abs (high));
}

void MaterialWaveformWindow::rebuildPaths (const WaveformGeometry& geometry)
{
    const auto area = geometry.waveArea();
    if (pathCacheArea == area || geometry.waveW <= 0)
        return;

    upperOutline.clear();
    lowerOutline.clear();
    bodyPath.clear();
    const float divisor = overviewPeak > 0.0f ? overviewPeak : 1.0f;
    const double span = (double) trimEnd - (double) trimStart;
    std::vector<juce::Point<float>> lowerPoints ((size_t) geometry.waveW);

    for (int i = 0; i < geometry.waveW; ++i)
    {
        float low = 0.0f, high = 0.0f;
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
    pathCacheArea = area;
    ++pathsBuilt;
}

const juce::Path& MaterialWaveformWindow::upperOutlinePath()
{
    rebuildPaths (WaveformGeometry::of (getWidth(), getHeight()));
    return upperOutline;
}

void MaterialWaveformWindow::paint (juce::Graphics& g)
{
    namespace color = zorelui::color;
    const auto geometry = WaveformGeometry::of (getWidth(), getHeight());
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto frame = [&] {
        g.setColour (color::border);
        g.drawRoundedRectangle ({ 1.25f, 1.25f, w - 2.5f, h - 2.5f }, 2.0f, 0.5f);
    };

    g.setColour (color::panelBottom.withAlpha (1.0f));
    g.fillRoundedRectangle (geometry.innerArea().toFloat(), 2.0f);
    frame();
    const juce::Rectangle<float> clipArea (3.0f, 3.0f, std::max (w - 6.0f, 0.0f), std::max (h - 6.0f, 0.0f));
    if (bypassed)
    {
        g.setColour (color::black.withAlpha ((juce::uint8) 0x8a));
        g.fillRoundedRectangle (clipArea, 4.0f);
    }

    if (! hasMaterial || overviewMinimum.empty() || overviewMaximum.empty())
    {
        paintEmpty (g, geometry);
        frame();
        return;
    }

    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (clipArea, 4.0f);
        g.reduceClipRegion (clip);

        paintMagnify (g, geometry);
        paintProbeOverlay (g, geometry);
        paintWaveform (g, geometry);
        paintStrip (g, geometry);
        paintProbe (g, geometry);
        paintFlashes (g, geometry);
        paintMarkers (g, geometry);
        paintSpacingHandles (g, geometry);

        if (bypassed)
        {
            const auto wave = geometry.waveArea().toFloat().reduced (1.0f);
            g.setColour (color::black.withAlpha ((juce::uint8) 0x94));
            g.fillRoundedRectangle (wave, 4.0f);
            g.setColour (muted (color::textPrimary).withAlpha ((juce::uint8) 0xc7));
            g.setFont (zorelui::typography::font (zorelui::typography::FontRole::waveformEmphasis));
            g.drawFittedText ("BYPASSED", geometry.waveArea(), juce::Justification::centred, 1);
        }
    }
    frame();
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
        return juce::Range<float> (left, std::max (xOf (window.getEnd()), left + 1.0f));
    };
    const auto edges = [&] (const juce::Range<float>& x, juce::Colour colour) {
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (x.getStart(), top, 1.0f, bottom - top));
        g.fillRect (juce::Rectangle<float> (x.getEnd() - 1.0f, top, 1.0f, bottom - top));
    };
    const auto fill = [&] (const juce::Range<float>& x, juce::Colour colour) {
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (x.getStart(), top, x.getLength(), bottom - top));
    };

    const auto tertiary = accent (zorelui::color::accentTertiary);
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
            const double from = n == 1 || k == 0 ? -INFINITY : (k - 0.5) / (n - 1);
            const double to = n == 1 || k == n - 1 ? INFINITY : (k + 0.5) / (n - 1);
            const double selectFrom = n == 1 ? 0.0 : from, selectTo = n == 1 ? 1.0 : to;
            const bool reached = std::any_of (segments.begin(), segments.end(), [&] (const Segment& s) {
                return s.from < s.to && s.from <= selectTo && s.to >= selectFrom;
            });
            const double marker = markerMap.positions[(size_t) (trimmed.first + k)];
            const float x = (float) (geometry.plotX + ((marker - trimStart) / (trimEnd - trimStart)) * span);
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
        g.reduceClipRegion (bands);

        const float floorP = std::floor (p);
        const float towardLow = std::max (p - 1.0f, std::min (p, overlay.probeLow));
        const float towardHigh = std::min (p + 1.0f, std::max (p, overlay.probeHigh));
        for (float k = -floorP - 1.0f; k <= -floorP + 1.0f; k += 1.0f)
            for (const float q : { towardLow, towardHigh })
            {
                if (q == p)
                    continue;
                const float xa = std::floor ((p + k) * span) + 5.5f;
                const float xb = (q + k) * span + 5.0f;
                const float right = (float) (geometry.plotX + geometry.waveW);
                if (std::max (xa, xb) < 5.0f || std::min (xa, xb) > right)
                    continue;
                juce::Path wedge;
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
        for (const float end : { a, b })
            if (std::abs (end - baseX) > 1.0f)
                g.drawLine (end, y - 3.0f, end, y + 1.0f, 1.0f);
    }
}

void MaterialWaveformWindow::paintWaveform (juce::Graphics& g, const WaveformGeometry& geometry)
{
    rebuildPaths (geometry);
    if (geometry.waveW <= 0)
        return;
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const WaveLayerKey key { pathsBuilt, pixelScale > 0.0f ? pixelScale : 1.0f, muted (zorelui::color::textPrimary),
                             getWidth(), getHeight() };
    if (! waveLayer.isValid() || ! (waveLayerKey == key))
    {
        waveLayer = juce::Image (juce::Image::ARGB,
                                 std::max (1, (int) std::ceil ((float) key.width * key.pixelScale)),
                                 std::max (1, (int) std::ceil ((float) key.height * key.pixelScale)), true);
        juce::Graphics ig (waveLayer);
        ig.addTransform (juce::AffineTransform::scale (key.pixelScale));
        ig.setColour (key.colour.withAlpha ((juce::uint8) 0x29));
        ig.fillPath (bodyPath);
        ig.setColour (key.colour.withAlpha ((juce::uint8) 0xb8));
        ig.strokePath (upperOutline, juce::PathStrokeType (1.0f));
        ig.strokePath (lowerOutline, juce::PathStrokeType (1.0f));
        waveLayerKey = key;
    }
    // Pixel for pixel: the copy needs no filtering.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (waveLayer, juce::AffineTransform::scale (1.0f / key.pixelScale));
}

void MaterialWaveformWindow::paintStrip (juce::Graphics& g, const WaveformGeometry& geometry)
{
    const int startX = geometry.handleX (trimStart), endX = geometry.handleX (trimEnd);
    const float stripTop = (float) geometry.stripTop;
    // The grain area's repaints do not reach the strip: its bars need not be gathered.
    if (! g.clipRegionIntersects ({ 0, geometry.stripTop - 1, getWidth(), getHeight() - geometry.stripTop + 1 }))
        return;
    if (getWidth() >= 11)
    {
        const float divisor = overviewPeak > 0.0f ? overviewPeak : 1.0f;
        juce::Path bars;
        for (int x = geometry.plotX; x < geometry.plotRight; x += 4)
        {
            float low = 0.0f, high = 0.0f;
            const double plotW = geometry.plotW;
            const float a = std::min (bucketPeak ((x - 5) / plotW, (x - 4) / plotW, low, high), 1.0f) / divisor;
            if (a < 0.035f)
                continue;
            const float barH = std::max ((a - 0.035f) / 0.965f * 12.0f * 0.48f, 1.0f);
            bars.addRoundedRectangle ((float) x, (float) (getHeight() - 9) - barH, 3.0f, 2.0f * barH, 1.0f);
        }
        g.setColour (muted (zorelui::color::textMuted).withAlpha ((juce::uint8) 0x47));
        g.fillPath (bars);
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (startX, geometry.stripTop, endX - startX + 1, 12);
        g.setColour (muted (zorelui::color::textPrimary).withAlpha ((juce::uint8) 0xb8));
        g.fillPath (bars);
    }
    g.setColour (accent (zorelui::color::accentPrimary).withAlpha ((juce::uint8) 0xfa));
    g.fillRoundedRectangle ((float) (startX - 1), stripTop, 2.0f, 12.0f, 1.0f);
    g.fillRoundedRectangle ((float) (endX - 1), stripTop, 2.0f, 12.0f, 1.0f);
}

void MaterialWaveformWindow::paintProbe (juce::Graphics& g, const WaveformGeometry& geometry)
{
    const float lane = (float) geometry.lane, bottom = (float) geometry.plotBottom;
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
    const float span = std::max (trimEnd - trimStart, 0.0001f);
    for (const auto& grain : grainFlashes->entries)
    {
        if (! (grain.alpha > 0.0f) || grain.layer != flashLayer || grain.position < trimStart || grain.position > trimEnd)
            continue;
        const float x = geometry.plotX + ((grain.position - trimStart) / span) * (float) geometry.waveSpan();
        const float half = std::clamp (grain.level, 0.0f, 1.0f) * (float) (geometry.waveH - 4) * 0.5f;
        g.setColour (text.withAlpha ((juce::uint8) juce::roundToInt (255.0f * std::min (grain.alpha, 1.0f))));
        g.drawLine (x, (float) geometry.centreY - half, x, (float) geometry.centreY + half, 1.5f);
    }
}

void MaterialWaveformWindow::paintMarkers (juce::Graphics& g, const WaveformGeometry& geometry)
{
    const auto trimmed = trimmedMarkers();
    double active = -1.0;
    if (trimmed.count > 0)
        active = markerMap.positions[(size_t) (trimmed.first + std::max (shownSection().sectionIndex, 0))];

    const float lane = (float) geometry.lane;
    for (const auto& marker : markerState.markers)
    {
        if (marker.position < trimStart || marker.position >= trimEnd)
            continue;
        const float x = (float) geometry.columnOf ((marker.position - trimStart) / (trimEnd - trimStart));
        float alpha = std::abs (marker.position - active) <= 1.0e-10 ? 1.0f : 0.65f;
        if (! markerState.enabled)
            alpha = 0.28f;
        const auto colour = accent (marker.automatic ? zorelui::color::accentTertiary : zorelui::color::accentPrimary);
        g.setColour (colour.withMultipliedAlpha (alpha));
        g.drawLine (x, lane + 3.0f, x, (float) geometry.plotBottom, 0.7f);
        juce::Path head;
        head.addTriangle (x - 3.5f, lane - 4.0f, x + 3.5f, lane - 4.0f, x, lane + 2.0f);
        if (marker.automatic)
            g.strokePath (head, juce::PathStrokeType (1.0f));
        else
            g.fillPath (head);
    }
}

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
    if (mirrored - y > 0.5f)
        g.drawLine (left, mirrored, right, mirrored, 0.7f);
    g.setColour (tertiary);
    g.fillRoundedRectangle (xc - 4.0f, y - 2.0f, 8.0f, 4.0f, 1.0f);

    g.setColour (tertiary.withAlpha ((juce::uint8) 0x59));
    g.drawLine (xc, (float) geometry.trackTop, xc, (float) geometry.trackBottom, 1.0f);
    const float lengthY = geometry.minimumLengthY (markerState.minimumLengthMs);
    g.setColour (tertiary);
    g.drawRoundedRectangle (xc - 4.0f, lengthY - 2.0f, 8.0f, 4.0f, 1.0f, 1.0f);

    if (dragMode == DragMode::minimumLength)
    {
        g.setFont (zorelui::typography::font (zorelui::typography::FontRole::waveformHint));
        g.drawText ("Min " + juce::String (markerState.minimumLengthMs) + " ms",
                    juce::Rectangle<int> (std::max (geometry.waveW, 100) - 95, geometry.plotBottom - 14,
                                          std::min (geometry.waveW, 100), 14),
                    juce::Justification::centredRight, false);
    }
}
} // namespace zorel
