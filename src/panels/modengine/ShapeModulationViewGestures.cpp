/*
 * Turns presses, drags, double-clicks and field actions into shape edits stored through the model.
 * mouseDown hit-tests the shown curve, settles on one drag mode, remembers the source in
 * editHandle and opens a source edit that spans the drag. Bends and painted steps are stored on
 * each move through publish, while a point drag only builds previewCurve, which mouseUp stores.
 * Pointer positions go through geometry(), so the same code serves both plot orientations. A model
 * write belongs between beginSourceEdit and endSourceEdit for the same source, which makes it one
 * undo step.
 */
#include <algorithm>
#include <cmath>

#include "panels/modengine/ShapeCurveEdits.h"
#include "panels/modengine/ShapeModulationView.h"
#include "ui/PointerModifiers.h"

namespace zorel
{
namespace
{
constexpr float pointRadius = 7.0f;
constexpr float handleRadius = 6.0f;
constexpr float segmentRadius = 7.0f;
// Widens the plot for presses, so that points sitting on its edge can be grabbed from outside too.
constexpr float gestureMargin = 7.0f;
constexpr int stepGridOnStart = 16;
const juce::String editedCurveName { "Custom" };

// Keeps loops inside the point array whatever count holds, and guarantees the two end points that
// the index arithmetic here relies on.
int pointCount (const domain::ShapeCurve& curve)
{
    return std::clamp (curve.count, 2, domain::kMaxShapePoints);
}

// The two ends share one level, with no bend and a centred handle, the same values a double-click
// on a handle restores.
domain::ShapeCurve flatCurve (float level)
{
    domain::ShapeCurve c;
    c.points[0] = { 0.0f, level, 0.0f, 0.5f };
    c.points[1] = { 1.0f, level, 0.0f, 0.5f };
    c.count = 2;
    return c;
}
} // namespace

void ShapeModulationView::installFieldActions()
{
    resetAction.onClick = [this]
    {
        if (! probabilityMode || ! validSource())
            return;
        const auto slot = selectedHandle->id;
        model.beginSourceEdit (slot, "Reset Probability");
        // Level 0.5 from end to end gives every value the same weight.
        model.setShapeCurve (slot, flatCurve (0.5f), "Probability");
        model.endSourceEdit (slot);
    };

    drawAction.onClick = [this]
    {
        if (! validSource())
            return;
        auto shape = config;
        shape.step = ! shape.step;
        // Steps need cells to fill, so switching them on with the grid off picks 16. Switching
        // them off again leaves the grid at 16 rather than going back to 0.
        if (shape.step && shape.grid == 0)
            shape.grid = stepGridOnStart;
        const auto slot = selectedHandle->id;
        model.beginSourceEdit (slot, "Change Shape Drawing");
        model.setShapeSettings (slot, shape);
        model.endSourceEdit (slot);
    };

    gridValue.onDragStart = [this]
    {
        if (! validSource())
            return;
        // The drag stays tied to the source it began on: later values and the closing
        // endSourceEdit use this handle even if the selection moves meanwhile.
        gridEditHandle = selectedHandle;
        model.beginSourceEdit (gridEditHandle->id, "Change Shape Grid");
    };
    gridValue.onValueChange = [this]
    {
        // The field's value is an index into gridChoices, not a division count: 2.6 rounds to 3,
        // which selects 16. The clamp keeps the index within 0 to 4.
        const auto index = std::clamp ((int) std::nearbyint (gridValue.getValue()), 0, (int) gridChoices.size() - 1);
        storeSettings (gridEditHandle ? gridEditHandle : selectedHandle, gridChoices[(size_t) index]);
    };
    gridValue.onDragEnd = [this]
    {
        if (gridEditHandle)
            model.endSourceEdit (gridEditHandle->id);
        gridEditHandle.reset();
        refresh();
    };
}

void ShapeModulationView::storeSettings (std::optional<ModulatorHandle> handle, int grid)
{
    if (! validFor (handle))
        return;
    // Read from the model rather than from config, because the handle may belong to a source the
    // view has stopped showing.
    auto shape = model.configuration (handle->id).shape;
    shape.grid = grid;
    // During a field drag onDragStart has already opened the edit, so one is opened here only for
    // a change that comes without a drag.
    const bool ownStep = ! gridEditHandle;
    if (ownStep)
        model.beginSourceEdit (handle->id, "Change Shape Grid");
    model.setShapeSettings (handle->id, shape);
    if (ownStep)
        model.endSourceEdit (handle->id);
}

bool ShapeModulationView::hitTest (int x, int y)
{
    if (! probabilityMode)
        return true;
    // With a plot starting at x 10 and 200 wide, x from 3 to 110 counts as on the plot.
    const auto fx = (float) x, fy = (float) y;
    // Only the drawn half and the fields' row; the rest belongs to the random view beneath.
    const bool onPlot = fx >= plotArea.getX() - gestureMargin && fx <= plotArea.getX() + plotArea.getWidth() / 2.0f
                        && fy >= plotArea.getY() - gestureMargin && fy <= plotArea.getBottom() + gestureMargin;
    return onPlot || y >= getHeight() - 24;
}

bool ShapeModulationView::startsGesture (const juce::MouseEvent& e) const
{
    // A true result also tells callers that selectedHandle holds a source, which they dereference
    // without another check.
    const auto m = zorelui::readModifiers (e);
    if (! m.left || m.ctrl || m.right || ! validSource())
        return false;
    // Inclusive at the left and top, exclusive at the right and bottom.
    return plotArea.expanded (gestureMargin).contains (e.position);
}

int ShapeModulationView::hitPoint (juce::Point<float> position) const
{
    const auto geo = geometry();
    int best = -1;
    // Starting at the radius makes it the limit: a point exactly 7 away is missed. Among several
    // in reach the nearest wins, and on a tie the one with the lower index.
    float bestDistance = pointRadius;
    for (int i = 0; i < pointCount (config.curve); ++i)
    {
        const auto& p = config.curve.points[(size_t) i];
        const float d = geo.toScreen (p.x, p.y).getDistanceFrom (position);
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int ShapeModulationView::hitHandle (juce::Point<float> position) const
{
    const auto& curve = displayedCurve();
    const auto geo = geometry();
    for (int i = 0; i + 1 < pointCount (curve); ++i)
    {
        // The same test decides what is painted, so a handle that is not drawn cannot catch a
        // press.
        if (! ShapePlotGeometry::handleVisible (curve, i, config.step))
            continue;
        const auto h = ShapePlotGeometry::handleOf (curve, i);
        // The first handle in reach wins here, not the nearest.
        if (geo.toScreen (h.x, h.y).getDistanceFrom (position) < handleRadius)
            return i;
    }
    return -1;
}

int ShapeModulationView::hitSegment (juce::Point<float> position) const
{
    const auto geo = geometry();
    // Read without grid snapping, since the press has to be matched to the curve where it really
    // is.
    const float t = geo.timePosition (geo.timeCoordinate (position), true);
    const auto& curve = config.curve;
    for (int i = 0; i + 1 < pointCount (curve); ++i)
    {
        // Both bounds are strict, so a segment of zero width never matches, nor does a press
        // exactly at a point's time.
        if (! (curve.points[(size_t) i].x < t && t < curve.points[(size_t) i + 1].x))
            continue;
        // Distance is measured along the level axis only, not at right angles to the curve. Once
        // the segment under the pointer is found the answer is final, hit or miss.
        const float level = geo.levelCoordinate (geo.toScreen (t, curve.value (t)));
        return std::abs (level - geo.levelCoordinate (position)) < segmentRadius ? i : -1;
    }
    return -1;
}

bool ShapeModulationView::insertPoint (domain::ShapeCurve& curve, float time, float level) const
{
    return shapeedits::insertPoint (curve, time, level);
}

bool ShapeModulationView::flattenStep (domain::ShapeCurve& curve, float time, float level) const
{
    return shapeedits::flattenStep (curve, time, level, config.grid);
}

void ShapeModulationView::mouseDown (const juce::MouseEvent& e)
{
    if (! startsGesture (e))
        return;
    // A gesture still open is closed first, so its edit cannot overlap the one opened below.
    endGestureEdit();

    const auto position = e.position;
    const bool command = zorelui::readModifiers (e).command;
    // The order decides overlaps: points win over handles, and both win over step painting, so
    // they stay reachable in step mode. Holding command skips painting and lets the press bend the
    // segment under it instead.
    if (const int point = hitPoint (position); point >= 0)
    {
        dragMode = DragMode::point;
        dragIndex = point;
    }
    else if (const int handle = hitHandle (position); handle >= 0)
    {
        dragMode = DragMode::bend;
        dragIndex = handle;
    }
    else if (config.step && config.grid != 0 && ! command)
    {
        dragMode = DragMode::steps;
    }
    else if (const int segment = hitSegment (position); segment >= 0)
    {
        dragMode = DragMode::bend;
        dragIndex = segment;
    }
    else
    {
        return;
    }

    editHandle = selectedHandle;
    // Bend and point drags recompute from this copy on each move, so offsets do not add up and
    // returning to the start restores the curve.
    gestureStartCurve = config.curve;
    mouseDownPosition = lastDragPosition = position;
    model.beginSourceEdit (editHandle->id, gestureStepName());
    // Painted at once, so a click without any movement still sets its cell.
    if (dragMode == DragMode::steps)
        paintSteps (position);
}

void ShapeModulationView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == DragMode::none)
        return;
    if (! validFor (editHandle))
    {
        // Undo or a load replaced the source under the pointer: nothing more is stored.
        endGestureEdit();
        return;
    }
    switch (dragMode)
    {
        case DragMode::steps: paintSteps (e.position); break;
        case DragMode::bend: dragBend (e.position); break;
        // The modifier is read on each move, so grid snapping can be switched on and off in
        // mid-drag.
        case DragMode::point: dragPoint (e.position, zorelui::readModifiers (e).command); break;
        case DragMode::none: break;
    }
}

void ShapeModulationView::dragBend (juce::Point<float> position)
{
    if (dragIndex < 0 || dragIndex + 1 >= pointCount (gestureStartCurve))
        return;
    auto curve = gestureStartCurve;
    auto& a = curve.points[(size_t) dragIndex];
    const auto& b = curve.points[(size_t) dragIndex + 1];
    const float pw = plotArea.getWidth(), ph = plotArea.getHeight();

    // In probability mode time runs up the plot and level runs right across its left half, so the
    // two axes trade places.
    const float d = probabilityMode ? mouseDownPosition.y - position.y : position.x - mouseDownPosition.x;
    // The segment's length in pixels, so the handle follows the pointer: from time 0.25 to 0.75 on
    // a plot 400 wide it is 200, and a move of 50 shifts handleX by 0.25. A segment of zero length
    // keeps its handleX.
    const float span = (b.x - a.x) * (probabilityMode ? ph : pw);
    if (span > 0.0f)
        a.handleX = std::clamp (a.handleX + d / span, 0.0f, 1.0f);

    const float mid = (a.y + b.y) / 2.0f;
    const float e = probabilityMode ? (position.x - mouseDownPosition.x) / std::max (pw / 2.0f, 1.0f)
                                    : (mouseDownPosition.y - position.y) / std::max (ph, 1.0f);
    // The bend is an offset from the middle level, but the limit applies to the level it reaches.
    // With ends at 0.2 and 0.6 the middle is 0.4; dragging up a full plot height gives 1.4, held
    // at 1, so the bend becomes 0.6.
    a.bend = std::clamp (mid + a.bend + e, 0.0f, 1.0f) - mid;
    publish (curve);
}

void ShapeModulationView::dragPoint (juce::Point<float> position, bool free)
{
    const int n = pointCount (gestureStartCurve);
    if (dragIndex < 0 || dragIndex >= n)
        return;
    const auto geo = geometry();
    // End points move in level only, so the curve keeps covering its whole time range.
    const bool end = dragIndex == 0 || dragIndex == n - 1;
    const float startTime = gestureStartCurve.points[(size_t) dragIndex].x;
    const float time = end ? startTime : geo.timePosition (geo.timeCoordinate (position), free);
    // The stretch of time the point has crossed. Moving it from 0.25 to 0.6 drops an inner point
    // at 0.5 and keeps one at 0.75, which leaves the points in time order without sorting.
    const float lo = std::min (startTime, time), hi = std::max (startTime, time);

    domain::ShapeCurve curve;
    curve.count = 0;
    for (int i = 0; i < n; ++i)
    {
        auto p = gestureStartCurve.points[(size_t) i];
        if (i == dragIndex)
        {
            p.x = time;
            p.y = geo.levelPosition (geo.levelCoordinate (position));
        }
        else if (i != 0 && i != n - 1 && p.x > lo && p.x < hi)
        {
            continue; // passed over: swallowed until the drag comes back
        }
        curve.points[(size_t) curve.count++] = p;
    }
    // Slots past count are reset, so nothing from the default curve lingers there.
    std::fill (curve.points.begin() + curve.count, curve.points.end(), domain::ShapePoint {});
    curve.sanitize();
    // Only the preview changes. The stored curve keeps the swallowed points until mouseUp.
    previewCurve = curve;
    // The extra 5 covers the rings around end points, which reach just over 4 beyond the plot's
    // edge.
    repaint (plotArea.expanded (5.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds()));
}

void ShapeModulationView::mouseUp (const juce::MouseEvent&)
{
    if (dragMode == DragMode::none && ! editHandle)
        return;
    // Has to come before endGestureEdit, which drops the preview and closes the edit this write
    // belongs to. Without a preview, as after a click on a point that did not move, nothing is
    // written.
    if (previewCurve && validFor (editHandle))
        model.setShapeCurve (editHandle->id, *previewCurve, editedCurveName);
    endGestureEdit();
    refresh();
}

void ShapeModulationView::publish (domain::ShapeCurve curve)
{
    if (! validFor (editHandle))
        return;
    model.setShapeCurve (editHandle->id, curve, editedCurveName);
    // Taken back from the model, so the next painted step builds on the curve as it was stored.
    config.curve = model.configuration (editHandle->id).shape.curve;
    curveName = editedCurveName;
    if (presetSelector.itemText() != editedCurveName || presetSelector.isDirty())
    {
        presetSelector.setItem (editedCurveName, false);
        presetSelector.repaint();
    }
    repaint();
}

void ShapeModulationView::paintSteps (juce::Point<float> q)
{
    const int g = config.grid;
    if (g <= 0)
        return;
    const auto geo = geometry();
    const auto last = lastDragPosition;
    const float t0 = geo.timePosition (geo.timeCoordinate (last), true);
    const float t1 = geo.timePosition (geo.timeCoordinate (q), true);
    // Time 1 would give one cell too many: with a grid of 16 it floors to 16 and is held at 15.
    auto cellOf = [g] (float t) { return std::min ((int) std::floor (t * (float) g), g - 1); };
    const int k0 = cellOf (t0), k1 = cellOf (t1);
    const int direction = k1 >= k0 ? 1 : -1;

    auto working = config.curve;
    bool refused = false;
    // Fills the cells the pointer skipped between two events, leaving out the last one, which
    // takes the pointer's own level below.
    for (int k = k0; k != k1; k += direction)
    {
        const float centre = ((float) k + 0.5f) / (float) g;
        // Different cells imply different times, so the divisor is not zero. With a grid of 8 and
        // a move from 0.1 to 0.4, cells 0, 1 and 2 are filled here; the centre of cell 1 is
        // 0.1875, about 0.29 of the way.
        const float f = std::clamp ((centre - t0) / (t1 - t0), 0.0f, 1.0f);
        const float coordinate = geo.levelCoordinate (last) + (geo.levelCoordinate (q) - geo.levelCoordinate (last)) * f;
        if (! flattenStep (working, centre, geo.levelPosition (coordinate)))
        {
            // The walk ends at the first refused cell, but the cells already flattened are still
            // published.
            refused = true;
            break;
        }
    }
    if (! refused)
        flattenStep (working, ((float) k1 + 0.5f) / (float) g, geo.levelPosition (geo.levelCoordinate (q)));
    publish (working);
    lastDragPosition = q;
}

void ShapeModulationView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! startsGesture (e))
        return;
    endGestureEdit();

    const auto position = e.position;
    const bool command = zorelui::readModifiers (e).command;
    const auto geo = geometry();
    auto curve = config.curve;
    juce::String stepName;

    if (const int point = hitPoint (position); point >= 0)
    {
        const int n = pointCount (curve);
        // The curve needs both of its ends, so they cannot be removed.
        if (point == 0 || point == n - 1)
            return;
        // Closes the gap: removing point 2 of 5 moves points 3 and 4 down to 2 and 3, then clears
        // slot 4.
        std::move (curve.points.begin() + point + 1, curve.points.begin() + n, curve.points.begin() + point);
        curve.points[(size_t) n - 1] = {};
        curve.count = n - 1;
        stepName = "Remove Shape Point";
    }
    else if (const int handle = hitHandle (position); handle >= 0)
    {
        curve.points[(size_t) handle].bend = 0.0f;
        curve.points[(size_t) handle].handleX = 0.5f;
        stepName = "Reset Shape Bend";
    }
    else
    {
        // Step mode uses the unsnapped time to find the cell. A new point with the grid on is
        // rounded up from it: with a grid of 8, 0.3 becomes 0.375.
        float t = geo.timePosition (geo.timeCoordinate (position), true);
        const float v = geo.levelPosition (geo.levelCoordinate (position));
        const int g = config.grid;
        bool added = false;
        if (config.step && g != 0 && ! command)
        {
            added = flattenStep (curve, t, v);
        }
        else
        {
            // The next division to the right, not the nearest.
            if (g != 0 && ! command)
                t = std::ceil (t * (float) g) / (float) g;
            added = insertPoint (curve, t, v);
        }
        // Leaving before the edit is opened keeps a refused addition out of the undo history.
        if (! added)
            return;
        stepName = "Add Shape Point";
    }

    const auto slot = selectedHandle->id;
    model.beginSourceEdit (slot, stepName);
    model.setShapeCurve (slot, curve, editedCurveName);
    model.endSourceEdit (slot);
    refresh();
}
} // namespace zorel
