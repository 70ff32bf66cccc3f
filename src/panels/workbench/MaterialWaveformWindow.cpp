/*
 * Holds the display state of a waveform view and turns it into the numbers that drawing needs.
 * Setters store markers, overview buckets, trim and probe values, and repaint on a visible change;
 * those that affect cached paths also clear pathsValid. The const helpers then derive from that
 * state which markers lie inside the trim, which source section the probe selects, and how far to
 * zoom. Trim and marker positions are fractions of the material, while section bounds are in
 * frames.
 */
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
// Index into domain::targetDescriptors, so it has to follow any reordering of that table.
constexpr int zoruveziProbeTarget = 12;
// Narrowest zoom in frames; a section shorter than this is shown whole instead.
constexpr double minimumWindowFrames = 48.0;

// Subtracting the floor from a tiny negative float can round up to exactly 1.0; this keeps wrapped
// values inside [0, 1).
float belowOne (float value) { return value < 1.0f ? value : std::nextafter (1.0f, 0.0f); }
} // namespace

MaterialWaveformWindow::MaterialWaveformWindow()
{
    markerMap = domain::markerMap (markerState);
    // An opaque JUCE component must fill its whole area when painting, as nothing behind it is
    // drawn.
    setOpaque (true);
}

MaterialWaveformWindow::~MaterialWaveformWindow() = default;

void MaterialWaveformWindow::setMarkerState (const domain::MaterialMarkerState& state,
                                             std::shared_ptr<const PreparedMaterial> prepared)
{
    // Compares pointers, not contents. A new material ends the current drag, but a marker change
    // on the same material leaves it running.
    const bool sameMaterial = prepared == material;
    if (! sameMaterial)
        cancelDrag();
    if (sameMaterial && state == markerState)
        return;

    markerState = state;
    material = std::move (prepared);
    markerMap = domain::markerMap (markerState);
    // Reached only when state or material really changed, so an unchanged revision means unchanged
    // markers.
    ++markersRevision;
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

// Zero is allowed: readers use max(length, 2) - 1, which keeps the last frame at 1 or more.
void MaterialWaveformWindow::setMaterialLength (int frames) { materialLength = std::max (frames, 0); }

void MaterialWaveformWindow::setOverview (std::vector<float> minimum, std::vector<float> maximum)
{
    overviewMinimum = std::move (minimum);
    overviewMaximum = std::move (maximum);
    pathsValid = false;

    // The arrays may differ in length; only buckets present in both count towards the peak.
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
    // Only a trim change invalidates the paths; other overlay changes just need a repaint.
    if (newTrimStart != trimStart || newTrimEnd != trimEnd)
        pathsValid = false;
    trimStart = newTrimStart;
    trimEnd = newTrimEnd;
    overlay = newOverlay;
    repaint();
}

void MaterialWaveformWindow::setLiveProbe (LiveProbe probe)
{
    if (probe == liveProbe)
        return;
    // Value and area must be taken before liveProbe is overwritten, or the old position would not
    // be repainted. The new probe is stored even when the displayed value stays the same.
    const float shown = displayedProbeControl();
    auto changed = liveProbeArea();
    liveProbe = probe;
    if (displayedProbeControl() == shown)
        return;
    // What it showed and what it shows now.
    changed.add (liveProbeArea());
    for (const auto& area : changed)
        repaint (area);
}

void MaterialWaveformWindow::cancelDrag()
{
    dragMode = DragMode::none;
    ++menuGeneration;
    endAdjust();
}

void MaterialWaveformWindow::setGrainFlashes (const GrainDisplayTable* table, int layer)
{
    // Keeps the pointer without taking ownership, so the table must stay alive while it is set
    // here.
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
    // Binary search, so positions must be ascending. The range includes the lower trim edge and
    // excludes the upper: markers 0.25, 0.5, 0.75 with trim 0.25 to 0.75 give first 0, count 2.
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
    // With markers inside the trim, the value snaps to the marker of its section, rescaled to the
    // trim: marker 0.5 in trim 0.25 to 0.75 gives 0.5. Without any, the value just wraps, so 1.25
    // gives 0.25.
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
    // Only the base probe is clamped; the sum can leave 0 to 1, and callers have to wrap it.
    return std::clamp (overlay.probe, 0.0f, 1.0f)
           + mapping.evaluateModulation (overlay.probeDisplay - overlay.probe, liveProbe.zoruveziProbeModulation)
           + liveProbe.layerProbeModulation;
}

std::optional<juce::Range<double>> MaterialWaveformWindow::magnifyWindow (float magnify) const
{
    const auto section = shownSection();
    const double s = section.start, e = section.end;
    // Written as a negated comparison so that NaN bounds are rejected too.
    if (! (e - s > 1.0))
        return std::nullopt;

    const double length = std::max (e, s + 1.0) - s;
    const double shortest = std::min (length, minimumWindowFrames);
    const double minWin = std::max (shortest, 1.0);
    // Geometric interpolation, so equal magnify steps zoom by equal ratios. For a 4800-frame
    // section, magnify 0 gives 4800 frames, 0.5 gives 480 and 1 gives 48.
    const double wanted = minWin * std::pow (length / minWin, 1.0 - std::clamp ((double) magnify, 0.0, 1.0));
    const double window = std::clamp (wanted, shortest, length);
    const double centre = s + std::clamp ((double) section.position, 0.0, 1.0) * length;
    // Slides the window back inside the section near its edges, so the probe is off centre there.
    const double start = std::max (s, std::min (centre - window / 2.0, s + length - window));
    return juce::Range<double> (start, start + window);
}

std::vector<MaterialWaveformWindow::Segment> MaterialWaveformWindow::probeRangeSegments (float low, float high)
{
    // A span of a full turn or more covers everything; wrapping its ends would lose that.
    if (high - low >= 1.0f)
        return { { 0.0f, 1.0f } };
    const float lo = belowOne (low - std::floor (low));
    const float hi = belowOne (high - std::floor (high));
    if (std::floor (low) == std::floor (high))
        return { { lo, hi } };
    // The range crosses a whole number and is split at the seam: 0.8 to 1.3 becomes 0.8 to 1 and 0
    // to 0.3.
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
    // Takes in at least two neighbouring buckets where possible: with 100 buckets, 0.5 to 0.5
    // reads 49 and 50.
    const int hi = std::min (std::max (std::max (a, b), lo + 1), last);

    // Inverted start values let the first bucket replace both. If no bucket is read, the swap
    // below leaves -1 and 1, and the peak is 1.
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

} // namespace zorel
