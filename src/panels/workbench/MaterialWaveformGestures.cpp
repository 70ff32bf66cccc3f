/*
 * Maps presses, drags and double clicks in the waveform window to edits of the trim, the probe,
 * the markers, the threshold and the minimum length. A press tests the zones in a fixed order and
 * stores the winner in dragMode; the drags that follow are dispatched on that mode, and the
 * release resets it. Trim, probe and marker drags are bracketed by the adjust callbacks. Edits of
 * the marker state end in reportMarkerEdit, which rebuilds the derived marker map before it tells
 * the owner.
 */
#include <algorithm>
#include <cmath>

#include "domain/MarkerMap.h"
#include "panels/workbench/MaterialWaveformWindow.h"
#include "processor/material/PreparedMaterial.h"
#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"

// The waveform window's mouse gestures: trim handles, probe, markers and the
// threshold and minimum-length handles of the right column.
namespace zorel
{
namespace
{
constexpr int handleReach = 3;  // a handle grabs from 3 px left to 2 px right of its column
constexpr int markerReach = 6;  // a marker is hit up to 5 px away
// A marker stays put while the pointer is less than 3 px from the press, so a slightly shaky click
// does not move or confirm it.
constexpr int markerDeadZone = 3;
constexpr int confirmAllItem = 1;
constexpr int clearAllItem = 2;

bool isPopup (const juce::MouseEvent& e) { return zorelui::isContextPress (zorelui::readModifiers (e)); }
} // namespace

// Returns the index of the marker nearest to column x within the trim, or -1. The strict
// comparison gives a tie to the earlier marker.
int MaterialWaveformWindow::markerHit (int x) const
{
    const auto geometry = WaveformGeometry::of (getWidth(), getHeight());
    int best = -1, bestDistance = markerReach;
    for (size_t i = 0; i < markerState.markers.size(); ++i)
    {
        const double position = markerState.markers[i].position;
        // The range is half open, as in clampToTrim. It also guards the division below: with an
        // empty trim no marker gets past this test.
        if (position < trimStart || position >= trimEnd)
            continue;
        const int column = geometry.columnOf ((position - trimStart) / (trimEnd - trimStart));
        const int distance = std::abs (column - x);
        if (distance < bestDistance)
        {
            best = (int) i;
            bestDistance = distance;
        }
    }
    return best;
}

// Limits a position to the trim with its end excluded, so that a marker placed at the far right
// still passes the range test in markerHit.
double MaterialWaveformWindow::clampToTrim (double position) const
{
    const double below = std::nextafter (std::min (1.0, (double) trimEnd), 0.0);
    // The inner max keeps the bounds in order when the trim is empty, since std::clamp is
    // undefined with a low bound above the high one.
    return std::clamp (position, (double) trimStart, std::max (below, (double) trimStart));
}

double MaterialWaveformWindow::laneToPosition (int x) const
{
    const auto geometry = WaveformGeometry::of (getWidth(), getHeight());
    // Columns beyond the wave clamp to its ends. With a trim of 0.2 to 0.6, a fraction of 0.5
    // gives 0.4, and a fraction of 1 gives the largest double below the trim's end.
    const double fraction = std::clamp ((double) (x - WaveformGeometry::plotX) / geometry.waveSpan(), 0.0, 1.0);
    return clampToTrim (trimStart + ((double) trimEnd - trimStart) * fraction);
}

void MaterialWaveformWindow::mouseDown (const juce::MouseEvent& e)
{
    const auto geometry = WaveformGeometry::of (getWidth(), getHeight());
    const int x = e.x, y = e.y;
    // Closes an adjustment left open by a press whose release did not arrive, so begin and end
    // callbacks stay paired.
    endAdjust();
    const bool inLaneColumns = x >= WaveformGeometry::plotX && x < WaveformGeometry::plotX + geometry.waveW;
    const bool inLane = inLaneColumns && y >= WaveformGeometry::plotY && y < geometry.waveTop();

    if (isPopup (e))
    {
        if (hasMaterial && inLane)
            showMarkerMenu();
        return;
    }
    if (! hasMaterial)
    {
        if (onEmptyClicked)
            onEmptyClicked();
        return;
    }

    // Marks the next gesture report as the start of a new edit. dragMarker also reads it, to
    // suppress the marker's candidate once before that report clears it.
    startsNewEdit = true;
    const bool inColumn = x >= WaveformGeometry::plotX + geometry.waveW && x < geometry.plotRight;
    // The zone ends 4 px above plotBottom: a track from 60 to 100 can be pressed from 60 to 95.
    // With 4 px or less of track the tail equals trackTop and the zone is empty.
    const int trackTail = geometry.trackTop - 4 + std::max (geometry.plotBottom - geometry.trackTop, 4);
    if (inColumn && y >= geometry.trackTop && y < trackTail)
    {
        dragMode = DragMode::minimumLength;
        // The handle jumps to the press at once, without waiting for a drag; the threshold below
        // does the same.
        updateMinimumLength (y);
        return;
    }
    if (inColumn && y >= geometry.waveTop() && y <= geometry.centreY + 2 && y < geometry.plotBottom)
    {
        dragMode = DragMode::threshold;
        updateThreshold (y);
        return;
    }
    if (inLane)
    {
        draggedMarker = markerHit (x);
        dragMode = draggedMarker >= 0 ? DragMode::marker : DragMode::none;
        if (draggedMarker >= 0)
            beginAdjust();
        return;
    }
    if (y >= geometry.stripTop && y < geometry.stripBottom)
    {
        const int startX = geometry.handleX (trimStart), endX = geometry.handleX (trimEnd);
        const auto grabs = [x] (int column) { return x >= column - handleReach && x < column + handleReach; };
        if (grabs (startX) || grabs (endX))
        {
            // Where the two handles overlap, the start handle wins.
            dragMode = grabs (startX) ? DragMode::trimStart : DragMode::trimEnd;
            beginAdjust();
            updateTrimFromMouse (x);
            return;
        }
    }

    const int probeX = geometry.columnOf (markerProbePosition (displayedProbeControl()));
    const int baseX = geometry.columnOf (markerProbePosition (overlay.probe));
    // The probe has two grips, its foot at the base value and its line at the displayed value.
    // Both take presses from 4 px left to 3 px right of their column, and the foot wins where they
    // meet.
    const auto near = [x] (int column) { return x - column >= -4 && x - column <= 3; };
    const bool onBase = near (baseX) && y >= geometry.plotBottom - 8 && y < geometry.plotBottom;
    const bool onLine = near (probeX) && y > geometry.waveTop() && y < geometry.plotBottom - 1;
    if (onBase || onLine)
    {
        dragStartX = x;
        dragStartProbe = overlay.probe;
        // The grabbed value is kept apart from the base value because dragProbe moves the base by
        // the change in the grabbed one. Grabbing the displayed line therefore does not make the
        // base jump to it.
        dragStartValue = onBase ? overlay.probe : displayedProbeControl();
        dragMode = DragMode::probe;
        beginAdjust();
        return;
    }
    dragMode = DragMode::none;
}

void MaterialWaveformWindow::mouseDrag (const juce::MouseEvent& e)
{
    switch (dragMode)
    {
        case DragMode::trimStart:
        case DragMode::trimEnd: updateTrimFromMouse (e.x); break;
        case DragMode::probe: dragProbe (e.x); break;
        case DragMode::marker: dragMarker (e); break;
        case DragMode::threshold: updateThreshold (e.y); break;
        case DragMode::minimumLength: updateMinimumLength (e.y); break;
        case DragMode::none: break;
    }
}

void MaterialWaveformWindow::mouseUp (const juce::MouseEvent&)
{
    endOpenGestures();
    repaint();
}

// Ends a drag with or without a mouse release. A second call finds the mode and the adjust flag
// cleared and does nothing.
void MaterialWaveformWindow::endOpenGestures()
{
    const bool dragging = std::exchange (dragMode, DragMode::none) != DragMode::none;
    endAdjust();
    // Removes what is drawn during a drag, such as the minimum-length readout.
    if (dragging)
        repaint();
}

void MaterialWaveformWindow::beginAdjust()
{
    adjustOpen = true;
    if (onAdjustBegin)
        onAdjustBegin();
}

void MaterialWaveformWindow::endAdjust()
{
    // The flag is cleared before the callback runs, so a nested or repeated call does not report
    // the end twice.
    if (! std::exchange (adjustOpen, false))
        return;
    if (onAdjustEnd)
        onAdjustEnd();
}

// In the lane, a double click confirms an automatic marker, removes a confirmed one, or adds a
// confirmed marker on an empty spot while the list has room.
void MaterialWaveformWindow::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto geometry = WaveformGeometry::of (getWidth(), getHeight());
    const bool inLane = e.x >= WaveformGeometry::plotX && e.x < WaveformGeometry::plotX + geometry.waveW
                        && e.y >= WaveformGeometry::plotY && e.y < geometry.waveTop();
    if (! hasMaterial || isPopup (e) || ! inLane)
        return;

    auto& markers = markerState.markers;
    const int hit = markerHit (e.x);
    if (hit >= 0 && markers[(size_t) hit].automatic)
    {
        markers[(size_t) hit].automatic = false;
    }
    else if (hit >= 0)
    {
        // Must precede the erase, after which this index would name the next marker or lie past
        // the end.
        suppressCandidate (markers[(size_t) hit].position);
        markers.erase (markers.begin() + hit);
    }
    else if ((int) markers.size() < domain::MaterialMarkerState::maxMarkers)
    {
        markers.push_back ({ laneToPosition (e.x), false });
        // The order by position matters to dragMarker, which takes the neighbours in the list as
        // its limits.
        std::stable_sort (markers.begin(), markers.end(),
                          [] (const auto& a, const auto& b) { return a.position < b.position; });
    }
    // The press before this may have started a marker drag whose index is stale after an erase or
    // a sort, so further moves must not use it.
    dragMode = DragMode::none;
    reportMarkerEdit (true);
}

void MaterialWaveformWindow::updateTrimFromMouse (int x)
{
    const auto geometry = WaveformGeometry::of (getWidth(), getHeight());
    const float t = std::clamp ((float) (x - WaveformGeometry::plotX) / (float) geometry.plotSpan(), 0.0f, 1.0f);
    // The handles stay 0.01 apart: with the end at 0.5, a start dragged to 0.8 stops at 0.49.
    if (dragMode == DragMode::trimStart)
        trimStart = std::min (t, trimEnd - 0.01f);
    else if (dragMode == DragMode::trimEnd)
        trimEnd = std::max (t, trimStart + 0.01f);
    else
        return;

    if (onTrimChanged)
        onTrimChanged (trimStart, trimEnd);
    // The wave is sampled across the trim, so its paths are out of date although the window's size
    // is the same.
    pathsValid = false;
    repaint();
}

// Moves the probe freely without markers, and from section to section with them. The value goes to
// the owner through onProbeChanged; overlay.probe is not written here.
void MaterialWaveformWindow::dragProbe (int x)
{
    const auto geometry = WaveformGeometry::of (getWidth(), getHeight());
    const float span = (float) geometry.waveSpan();
    const auto trimmed = trimmedMarkers();
    float value = 0.0f;

    if (trimmed.count == 0)
    {
        // With a span of 200 px, a probe that started at 0.4 and is dragged 30 px right becomes
        // 0.55.
        value = std::clamp (dragStartProbe + (float) (x - dragStartX) / span, 0.0f, 1.0f);
    }
    else
    {
        const int n = trimmed.count;
        const double lastFrame = std::max (materialLength, 2) - 1;
        const int kCur = std::max (
            domain::resolveSourceSection (&markerMap, dragStartValue, trimStart, trimEnd, lastFrame).sectionIndex, 0);

        // Starts from the column of the grabbed value and adds the distance dragged, so the result
        // does not depend on where within the grip the press fell.
        const int pixel = (int) (markerProbePosition (dragStartValue) * span) + (x - dragStartX);
        const double position = clampToTrim (trimStart + ((double) trimEnd - trimStart)
                                                             * std::clamp ((double) pixel / span, 0.0, 1.0));
        int kNew = 0;
        for (int k = 1; k < n; ++k)
            if (std::abs (markerMap.positions[(size_t) (trimmed.first + k)] - position)
                < std::abs (markerMap.positions[(size_t) (trimmed.first + kNew)] - position))
                kNew = k;

        if (kNew == kCur)
        {
            // Back in the section where the drag began, the exact starting value returns instead
            // of the section's centre.
            value = dragStartProbe;
        }
        else
        {
            const float c = (float) kNew / (float) (n - 1);
            const float quarter = 0.25f / (float) (n - 1);
            const float base = std::floor (dragStartValue);
            float best = 0.0f, bestDistance = 0.0f;
            bool bestInRange = false, found = false;
            // Tries the new section one unit below, within and above the unit that holds the
            // grabbed value, since the probe's value may lie outside 0 to 1.
            for (const float j : { base - 1.0f, base, base + 1.0f })
            {
                // At a whole number the last section of one unit meets the first of the next, so
                // the value is shifted a quarter step to its own side. With five markers the
                // quarter is 0.0625: the first section of the next unit becomes 1.0625, while
                // exactly 1 stays with the last section.
                float q = j + c;
                if (kNew == n - 1 && j != 0.0f)
                    q -= quarter;
                if (kNew == 0 && q == 1.0f)
                    q += quarter;
                const float candidate = dragStartProbe + (q - dragStartValue);
                const bool inRange = candidate >= 0.0f && candidate <= 1.0f;
                const float distance = std::abs (q - dragStartValue);
                // A candidate within 0 to 1 beats one outside, and distance decides between
                // equals. From 0.9 with five markers, the first section offers -1, 0 and 1.0625; 0
                // wins although 1.0625 is nearer.
                const bool better = ! found || (inRange && ! bestInRange)
                                    || (inRange == bestInRange && distance < bestDistance);
                if (better)
                {
                    best = candidate;
                    bestDistance = distance;
                    bestInRange = inRange;
                    found = true;
                }
            }
            value = std::clamp (best, 0.0f, 1.0f);
        }
    }

    if (value != overlay.probe && onProbeChanged)
        onProbeChanged (value);
    repaint();
}

void MaterialWaveformWindow::dragMarker (const juce::MouseEvent& e)
{
    auto& markers = markerState.markers;
    if (e.getDistanceFromDragStart() < markerDeadZone || draggedMarker < 0 || draggedMarker >= (int) markers.size())
        return;

    auto& marker = markers[(size_t) draggedMarker];
    // Done at the first move that counts, while the marker still holds its original position;
    // later moves would look for a candidate at the wrong place.
    if (startsNewEdit)
        suppressCandidate (marker.position);
    marker.automatic = false;

    // One frame as a fraction of the material: 101 frames give 0.01. Markers keep at least this
    // distance from their neighbours, which also preserves the list's order.
    const double frame = 1.0 / (std::max (materialLength, 3) - 1);
    const double lower = draggedMarker > 0 ? markers[(size_t) draggedMarker - 1].position + frame : (double) trimStart;
    const double upper = draggedMarker + 1 < (int) markers.size()
                             ? markers[(size_t) draggedMarker + 1].position - frame
                             : std::nextafter ((double) trimEnd, 0.0);
    // Without a free frame between the neighbours the marker stays where it is, and std::clamp is
    // not called with crossed bounds.
    if (upper >= lower)
        marker.position = std::clamp (laneToPosition (e.x), lower, upper);
    reportGestureEdit();
}

void MaterialWaveformWindow::updateThreshold (int y)
{
    const auto geometry = WaveformGeometry::of (getWidth(), getHeight());
    // The centre line is 0 and the top of the scaled wave is 1; a press below the centre also
    // gives 0.
    const float v = std::clamp ((float) (geometry.centreY - y)
                                    / std::max ((float) geometry.waveH * WaveformGeometry::fullScale, 1.0f),
                                0.0f, 1.0f);
    if (v == markerState.threshold)
        return;
    markerState.threshold = v;
    // Runs before the report, so whatever it does to markerState is in the new map and in what the
    // owner receives.
    if (material != nullptr)
        material->applyThreshold (markerState);
    reportGestureEdit();
}

void MaterialWaveformWindow::updateMinimumLength (int y)
{
    const auto geometry = WaveformGeometry::of (getWidth(), getHeight());
    const int trackLength = geometry.plotBottom - geometry.trackTop;
    // With a track from 60 to 100 the divisor is 35, so y = 95 gives 0 and y = 60 gives 1. A track
    // under 7 px uses 1, which keeps the divisor positive.
    const float divisor = trackLength >= 7 ? (float) (trackLength - 5) : 1.0f;
    const float f = std::clamp ((float) (geometry.trackTop - 5 + std::max (trackLength, 4) - y) / divisor, 0.0f, 1.0f);
    // The scale is exponential from 25 to 1000 ms in whole milliseconds: the middle of the track
    // gives 158, not 512.
    const float ms = std::nearbyint (25.0f * std::pow (40.0f, f));
    if (ms == markerState.minimumLengthMs)
        return;
    markerState.minimumLengthMs = ms;
    if (material != nullptr)
        material->applyThreshold (markerState);
    reportGestureEdit();
}

void MaterialWaveformWindow::suppressCandidate (double position)
{
    if (material == nullptr || material->transients.empty() || material->asset == nullptr)
        return;
    // Half a millisecond as a fraction of the material. At 48000 Hz that is 24 frames, or 0.0005
    // of a material of 48001 frames.
    const double tolerance = 0.0005 * material->asset->sampleRate / (std::max (materialLength, 2) - 1);
    auto& suppressed = markerState.suppressed;
    for (const auto& transient : material->transients)
    {
        if ((int) suppressed.size() >= domain::MaterialMarkerState::maxMarkers)
            break;
        // Stored positions are unchanged copies of the transients', so exact comparison is enough
        // to keep duplicates out.
        if (std::abs (transient.position - position) <= tolerance
            && std::find (suppressed.begin(), suppressed.end(), transient.position) == suppressed.end())
            suppressed.push_back (transient.position);
    }
}

void MaterialWaveformWindow::showMarkerMenu()
{
    const auto& markers = markerState.markers;
    const bool anyAutomatic = std::any_of (markers.begin(), markers.end(), [] (const auto& m) { return m.automatic; });
    StylizedMenu menu;
    menu.addItem (confirmAllItem, "Confirm All Auto Markers", anyAutomatic, false);
    // Clearing also resets the threshold, so the item stays available without markers while the
    // threshold is below 1.
    menu.addItem (clearAllItem, "Clear All Markers", ! markers.empty() || markerState.threshold < 1.0f, false);

    const juce::Component::SafePointer<MaterialWaveformWindow> safe (this);
    const auto generation = menuGeneration;
    showMenu (menu, StylizedMenu::atPointer (this), [safe, generation] (int result) {
        auto* window = safe.getComponent();
        // The result can arrive after the window is gone or after menuGeneration has moved on;
        // either way the choice is dropped.
        if (window == nullptr || window->menuGeneration != generation)
            return;
        auto& state = window->markerState;
        if (result == confirmAllItem)
        {
            for (auto& marker : state.markers)
                marker.automatic = false;
        }
        else if (result == clearAllItem)
        {
            state.markers.clear();
            state.suppressed.clear();
            state.threshold = 1.0f;
        }
        else
        {
            // A dismissed menu changes nothing and reports no edit.
            return;
        }
        window->reportMarkerEdit (true);
    });
}

void MaterialWaveformWindow::reportMarkerEdit (bool startsEdit)
{
    markerMap = domain::markerMap (markerState);
    // Part of the probe's look in the painting code, so a marker edit makes the cached scene
    // stale.
    ++markersRevision;
    if (onMarkersChanged)
        onMarkersChanged (markerState, startsEdit);
    repaint();
}

void MaterialWaveformWindow::reportGestureEdit()
{
    reportMarkerEdit (startsNewEdit);
    startsNewEdit = false;
}
} // namespace zorel
