// Editing a curve with the mouse, through the window's own event path: point
// drags (stored once, at release), bends and step painting (stored as they go),
// double-click actions, the Grid, Draw and reset fields, each one named undo
// step, and gestures that lose their source midway.

#include "panels/modengine/ShapeViewRig.h"
#include "ui/OpenGestures.h"

namespace zorel::test
{
namespace
{
using domain::ShapeCurve;
using domain::ShapePoint;

// Each test stores a curve in the shape slot, shows a view of it, and drives that view with mouse
// positions given as time and level. Results are read back from the model and the undo history
// rather than from the view.
class ShapeGestures : public ShapeViewTest
{
protected:
    // The curve is stored before the view is shown, so the view starts out with it. A test may
    // call this more than once; each call shows another view and points the mouse at it.
    ShapeModulationView& open (const ShapeCurve& curve, int grid = 16, bool step = false)
    {
        store (shapeSlot, curve, grid, step);
        auto& view = show (false, shapeSlot);
        // A new driver's clock continues the old one's, so no two presses of
        // different views pass for a double-click.
        const auto last = mouse != nullptr ? mouse->now() : 0;
        mouse = std::make_unique<PeerMouse> (view);
        if (last != 0)
            mouse->advance ((int) (last - mouse->now()) + 1000);
        return view;
    }

    // Turns a time and level, both 0..1, into a screen position in the newest view. Compute
    // positions after open(), since they depend on the plot area of the view shown last.
    juce::Point<float> at (float t, float v) const
    {
        return ShapePlotGeometry { views.back()->getPlotArea(), false, 0 }.toScreen (t, v);
    }

    // Reads the model, so a preview that has not been stored does not show up here.
    ShapeCurve stored() const { return curveIn (shapeSlot); }
    // Only the first `count` entries of the point array belong to the curve, so the loop stops
    // there and not at the array's size.
    std::vector<float> timesOf (const ShapeCurve& c) const
    {
        std::vector<float> times;
        for (int i = 0; i < c.count; ++i)
            times.push_back (c.points[(size_t) i].x);
        return times;
    }

    // Null until the first open(), which also uses that to tell whether there is an older clock to
    // continue.
    std::unique_ptr<PeerMouse> mouse;
    UndoProbe history { undo };
};

// The points lie on quarters, which are also grid lines at 1/16 (0.25 is 4/16), so the default
// grid leaves them where they are until one is dragged.
const auto fivePoints = curveOf ({ { 0.0f, 0.2f }, { 0.25f, 0.5f }, { 0.5f, 0.8f }, { 0.75f, 0.3f }, { 1.0f, 0.6f } });

TEST_F (ShapeGestures, APointDragPreviewsAndStoresOnceAtRelease)
{
    auto& view = open (fivePoints);
    // Both baselines are read after open(), so whatever storing the curve and showing the view
    // caused is not counted.
    const auto before = history.steps();
    const auto publications = model.publicationCount();

    // The first point keeps its time; only its level follows.
    mouse->press (at (0.0f, 0.2f));
    mouse->dragTo (at (0.3f, 0.7f));
    // A second drag event makes the counts below meaningful: storing on each event would publish
    // twice, storing at release publishes once.
    mouse->dragTo (at (0.31f, 0.75f));
    EXPECT_EQ (model.publicationCount(), publications) << "the model waits for the release";
    EXPECT_NEAR (view.shownConfig().curve.points[0].y, 0.2f, 1.0e-6f) << "the settings copy is untouched; the preview is drawn";
    mouse->release();
    deliver();
    EXPECT_EQ (model.publicationCount(), publications + 1);
    EXPECT_EQ (history.steps(), before + 1);
    EXPECT_EQ (history.names()[0], "Edit Shape");
    EXPECT_EQ (stored().points[0].x, 0.0f);
    // 0.75 is the level of the last drag event. The tolerance of 0.01 is tight enough to rule out
    // 0.7 from the event before.
    EXPECT_NEAR (stored().points[0].y, 0.75f, 0.01f);
    // An edit by hand takes away the name the curve was stored under, which is "Test" here.
    EXPECT_EQ (model.shapeName (shapeSlot), "Custom");

    // The last point, likewise.
    mouse->drag (at (1.0f, 0.6f), at (0.8f, 0.1f));
    EXPECT_EQ (stored().points[(size_t) stored().count - 1].x, 1.0f);
    EXPECT_NEAR (stored().points[(size_t) stored().count - 1].y, 0.1f, 0.01f);
}

// A dragged point may pass its neighbours. Those it has passed vanish only while it is beyond
// them; the position at release decides which are gone for good.
TEST_F (ShapeGestures, AnInteriorPointSwallowsWhatItPassesAndGivesItBack)
{
    open (fivePoints);
    mouse->press (at (0.25f, 0.5f));
    mouse->dragTo (at (0.45f, 0.5f));
    mouse->dragTo (at (0.63f, 0.4f)); // past the point at 0.5
    mouse->dragTo (at (0.3f, 0.4f));  // and back: it returns
    // A second trip past 0.5 checks that the neighbour returns again and not just once.
    mouse->dragTo (at (0.61f, 0.45f));
    mouse->dragTo (at (0.33f, 0.45f));
    mouse->release();
    deliver();
    // The last position, 0.33, is 5.28 sixteenths and snaps to 5/16 = 0.3125. The point at 0.5 is
    // back because the drag ended before it.
    EXPECT_EQ (timesOf (stored()), (std::vector<float> { 0.0f, 0.3125f, 0.5f, 0.75f, 1.0f })) << "snapped to sixteenths";
    EXPECT_NEAR (stored().points[1].y, 0.45f, 0.01f) << "the level never snaps";

    mouse->drag (at (0.3125f, 0.45f), at (0.8f, 0.45f));
    deliver();
    // 0.8 is 12.8 sixteenths and snaps to 13/16 = 0.8125. That is past both 0.5 and 0.75, so five
    // points become three.
    EXPECT_EQ (timesOf (stored()), (std::vector<float> { 0.0f, 0.8125f, 1.0f })) << "two swallowed at the release";
}

TEST_F (ShapeGestures, WithoutAGridAPointMovesFreely)
{
    open (fivePoints, 0);
    mouse->drag (at (0.25f, 0.5f), at (0.3333f, 0.5f));
    deliver();
    // The expected time goes through the same screen position as the drag, so the comparison can
    // be nearly exact.
    const float expected = ShapePlotGeometry { views.back()->getPlotArea(), false, 0 }.timePosition (
        at (0.3333f, 0.5f).x, true);
    EXPECT_NEAR (stored().points[1].x, expected, 1.0e-6f);
    // 0.3125 is 5/16, the sixteenth nearest to 0.3333. Being more than 0.01 away from it shows
    // that no snapping took place.
    EXPECT_GT (std::abs (stored().points[1].x - 0.3125f), 0.01f);
}

TEST_F (ShapeGestures, AClickWithoutMovementStoresNothing)
{
    // The first segment runs from 0.2 to 0.8, so its midpoint is 0.5 and the bend of 0.2 puts its
    // handle at time 0.25, level 0.7. The second segment is straight.
    const auto bent = curveOf ({ { 0.0f, 0.2f, 0.2f, 0.5f }, { 0.5f, 0.8f }, { 1.0f, 0.3f } });
    open (bent);
    const auto before = history.steps();
    const auto publications = model.publicationCount();
    mouse->click (at (0.5f, 0.8f));                           // a point
    mouse->click (at (0.25f, 0.5f + 0.2f));                   // a handle
    mouse->advance (1000);
    mouse->click (at (0.75f, bent.value (0.75f)));            // a segment
    deliver();
    EXPECT_EQ (model.publicationCount(), publications);
    EXPECT_EQ (history.steps(), before);
    // Any stored edit would have changed the name to "Custom", so the old name is further proof
    // that nothing was written.
    EXPECT_EQ (model.shapeName (shapeSlot), "Test");
}

// Unlike a point drag, a bend writes to the model on each drag event, yet the whole gesture must
// still end up as a single undo step.
TEST_F (ShapeGestures, BendsFollowTheDragAndStoreAsTheyGoInOneStep)
{
    auto& view = open (fivePoints);
    const auto plot = view.getPlotArea();
    const auto before = history.steps();
    // On the straight segment from 0.5 to 0.75: the pointer near the line bends it.
    const auto start = at (0.625f, fivePoints.value (0.625f));
    mouse->press (start);
    // Read after the press, so that only the drag event can raise it.
    const auto publications = model.publicationCount();
    // Screen y grows downwards, so a negative offset of a tenth of the plot height raises the
    // curve by 0.1.
    mouse->dragTo (start + juce::Point<float> (0.0f, -plot.getHeight() * 0.1f));
    EXPECT_GT (model.publicationCount(), publications) << "bends are stored on each event";
    mouse->dragTo (start + juce::Point<float> (plot.getWidth() * 0.025f, -plot.getHeight() * 0.1f));
    mouse->release();
    deliver();
    EXPECT_EQ (history.steps(), before + 1);
    EXPECT_EQ (history.names()[0], "Edit Shape");
    EXPECT_NEAR (stored().points[2].bend, 0.1f, 0.002f);
    // The handle's time is a fraction of its segment. Moving 0.025 of the plot width in a segment
    // 0.25 long adds 0.1, so 0.5 becomes 0.6.
    EXPECT_NEAR (stored().points[2].handleX, 0.5f + 0.025f / 0.25f, 0.002f);

    // The handle, once visible, is taken by a press on it; its level is limited to 0..1.
    const auto handle = at (0.5f + 0.25f * stored().points[2].handleX, 0.55f + stored().points[2].bend);
    mouse->drag (handle, handle + juce::Point<float> (0.0f, -plot.getHeight()));
    deliver();
    // Moving up by the full plot height would put the handle near 1.65. It stops at level 1, which
    // leaves a bend of 0.45.
    EXPECT_NEAR (0.55f + stored().points[2].bend, 1.0f, 1.0e-5f);
}

// A stroke paints cells in the order it crosses them. When the next cell does not fit into the
// curve's 64 points, the stroke ends there and keeps what it has painted so far.
TEST_F (ShapeGestures, StepPaintingSetsEveryCellItCrossesAndStopsWhereTheCurveIsFull)
{
    auto& view = open (ShapeCurve {}, 8, true);
    const auto plot = view.getPlotArea();
    const auto before = history.steps();
    // One drag event from cell 2 to cell 5: the cells between take the level the
    // stroke had over their centres.
    const auto from = at (0.26f, 0.2f), to = at (0.74f, 0.8f);
    mouse->press (from);
    EXPECT_NEAR (stored().value (0.3125f), 0.2f, 0.01f) << "the first cell is painted at the press";
    mouse->dragTo (to);
    mouse->release();
    deliver();
    EXPECT_EQ (history.steps(), before + 1);
    auto levelOver = [&] (int k)
    {
        // For cell 3 the centre is 0.4375, about 0.37 of the way along the stroke, so the expected
        // level is about 0.2 + 0.6 * 0.37 = 0.42.
        const float centre = ((float) k + 0.5f) / 8.0f;
        const float f = std::clamp ((centre - 0.26f) / (0.74f - 0.26f), 0.0f, 1.0f);
        const float y = from.y + (to.y - from.y) * f;
        return (plot.getBottom() - y) / plot.getHeight();
    };
    // Cell 2 is checked again: the press gave it 0.2, but the drag repaints it with the stroke's
    // level over its centre, about 0.27.
    for (int k = 2; k <= 4; ++k)
        EXPECT_NEAR (stored().value (((float) k + 0.5f) / 8.0f), levelOver (k), 1.0e-4f) << "cell " << k;
    EXPECT_NEAR (stored().value (0.6875f), 0.8f, 1.0e-4f) << "the last cell at the pointer's level";
    // The default curve is a straight ramp from 0 to 1, so a cell that was not painted still has a
    // level equal to its time.
    EXPECT_NEAR (stored().value (0.9f), 0.9f, 1.0e-4f) << "the cells after are untouched";

    // A curve with 61 points, flat at 0.5 up to 0.76: painting at that level, cells
    // 2 and 3 fit, cell 4 would need a 65th point.
    ShapeCurve crowded;
    crowded.count = 61;
    crowded.points[0] = { 0.0f, 0.5f, 0.0f, 0.5f };
    // Points 1 to 59 fill the range from 0.76 to 0.992, beyond the cells painted below. Point 1 is
    // at 0.5, which keeps everything before it flat.
    for (int i = 1; i < 60; ++i)
        crowded.points[(size_t) i] = { 0.76f + 0.004f * (float) (i - 1), i == 1 || i % 2 == 0 ? 0.5f : 0.7f, 0.0f, 0.5f };
    crowded.points[60] = { 1.0f, 0.5f, 0.0f, 0.5f };
    crowded.sanitize();
    store (shapeSlot, crowded, 8, true);
    mouse->advance (1000);
    mouse->press (at (0.26f, 0.5f));
    // At an unchanged level, an edge needs one new point, not two. Cell 2 adds 0.25 and 0.375,
    // giving 63; cell 3 adds 0.5, giving 64; cell 4 would add 0.625.
    mouse->dragTo (at (0.7f, 0.5f));
    mouse->release();
    deliver();
    const auto times = timesOf (stored());
    // Comparing floats exactly works here because eighths have an exact binary form.
    auto has = [&] (float t) { return std::count (times.begin(), times.end(), t) > 0; };
    EXPECT_TRUE (has (0.25f) && has (0.375f) && has (0.5f)) << "cells 2 and 3 kept";
    EXPECT_FALSE (has (0.625f)) << "cell 4 refused, cell 5 never reached";
    EXPECT_EQ (stored().count, 64);
}

// With no grid there are no cells to paint, so step drawing falls back to bending: a press away
// from the curve does nothing, a press on it bends the segment.
TEST_F (ShapeGestures, StepDrawingWithoutAGridBendsNearTheCurveAndPaintsNothing)
{
    open (ShapeCurve {}, 0, true);
    const auto publications = model.publicationCount();
    // The default ramp has level 0.5 at time 0.5, so this press is 0.4 above the curve.
    mouse->drag (at (0.5f, 0.9f), at (0.6f, 0.95f)); // away from the curve
    EXPECT_EQ (model.publicationCount(), publications);
    mouse->advance (1000);
    mouse->drag (at (0.5f, 0.5f), at (0.5f, 0.6f));
    deliver();
    EXPECT_NEAR (stored().points[0].bend, 0.1f, 0.002f);
}

TEST_F (ShapeGestures, DoubleClicksRemoveResetAndAddEachAsItsOwnStep)
{
    // The first segment goes from 0.2 to 0.6. Its handle is at time 0.25 and level 0.4 + 0.25,
    // which is where the handle row clicks.
    const auto bent = curveOf ({ { 0.0f, 0.2f, 0.25f, 0.5f }, { 0.5f, 0.6f }, { 1.0f, 0.3f } });
    struct Row
    {
        const char* what;
        ShapeCurve curve;
        int grid;
        bool step;
        // A new point's time is rounded up to the grid, not to the nearest line: 0.30 is 2.4
        // eighths and gives 3/8 = 0.375. In the row with 0.49 this gives 0.5, where two points
        // already are, and a third is refused.
        float t, v;
        const char* stepName; // none: nothing happens
        // Left empty when there is no exact list to compare, as in the row without a grid.
        std::vector<float> times;
    } rows[] = {
        { "an interior point", bent, 8, false, 0.5f, 0.6f, "Remove Shape Point", { 0.0f, 1.0f } },
        { "the first point", bent, 8, false, 0.0f, 0.2f, nullptr, {} },
        { "the last point", bent, 8, false, 1.0f, 0.3f, nullptr, {} },
        { "a handle", bent, 8, false, 0.25f, 0.4f + 0.25f, "Reset Shape Bend", { 0.0f, 0.5f, 1.0f } },
        { "empty plot: the next eighth up", bent, 8, false, 0.30f, 0.9f, "Add Shape Point", { 0.0f, 0.375f, 0.5f, 1.0f } },
        { "empty plot without a grid: where it is", bent, 0, false, 0.30f, 0.9f, "Add Shape Point", {} },
        { "at time 1: before the end point", bent, 8, false, 1.0f, 0.9f, "Add Shape Point", { 0.0f, 0.5f, 1.0f, 1.0f } },
        { "a third point at one time", curveOf ({ { 0.0f, 0.0f }, { 0.5f, 0.2f }, { 0.5f, 0.8f }, { 1.0f, 1.0f } }), 8,
          false, 0.49f, 0.5f, nullptr, {} },
        { "a full curve", [] {
              ShapeCurve c;
              // 64 points is the most a curve can hold, so a double-click on free space has no
              // room to add one.
              c.count = 64;
              for (int i = 0; i < 64; ++i)
                  c.points[(size_t) i] = { (float) i / 63.0f, 0.1f, 0.0f, 0.5f };
              return c;
          }(),
          8, false, 0.3f, 0.9f, nullptr, {} },
        // The first press already painted the cell; the double-click adds nothing to it.
        { "step drawing flattens the cell", ShapeCurve {}, 4, true, 0.6f, 0.9f, "Edit Shape",
          { 0.0f, 0.5f, 0.5f, 0.75f, 0.75f, 1.0f } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        open (r.curve, r.grid, r.step);
        const auto before = history.steps();
        const auto curveBefore = stored();
        mouse->doubleClick (at (r.t, r.v));
        deliver();
        if (r.stepName == nullptr)
        {
            EXPECT_EQ (stored(), curveBefore);
            EXPECT_EQ (history.steps(), before);
            continue;
        }
        // A double-click contains two presses, but it must leave just one step, even in step
        // drawing where the first press already stores.
        ASSERT_EQ (history.steps(), before + 1);
        EXPECT_EQ (history.names()[0], r.stepName);
        if (! r.times.empty())
        {
            EXPECT_EQ (timesOf (stored()), r.times);
        }
        // Wrapping one side in a String compares the text; two char pointers would compare
        // addresses.
        if (r.stepName == juce::String ("Reset Shape Bend"))
        {
            EXPECT_EQ (stored().points[0].bend, 0.0f);
        }
        if (r.grid == 0)
        {
            // Without a grid the time comes from the pointer's position, so it is checked within a
            // tolerance and not against the exact list.
            EXPECT_NEAR (stored().points[1].x, 0.30f, 0.003f);
        }
        mouse->advance (1000);
    }
}

TEST_F (ShapeGestures, FieldsChangeGridAndDrawingAsNamedSteps)
{
    auto& view = open (fivePoints, 0, false);
    auto* draw = dynamic_cast<ZorelSettingAction*> (child (view, "Draw"));
    auto* grid = dynamic_cast<juce::Slider*> (child (view, "Grid"));

    // The fields are child components, so each gets its own mouse driver aimed at it, with a clock
    // of its own.
    PeerMouse drawMouse (*draw);
    drawMouse.click (draw->getLocalBounds().getCentre().toFloat());
    deliver();
    EXPECT_TRUE (model.configuration (shapeSlot).shape.step);
    // The view was opened with grid 0. Turning on step drawing stores a grid of 16 in the same
    // undo step as the mode.
    EXPECT_EQ (model.configuration (shapeSlot).shape.grid, 16) << "step drawing needs a grid";
    EXPECT_EQ (history.names()[0], "Change Shape Drawing");
    EXPECT_EQ (draw->getValueText(), "STEP");
    EXPECT_EQ (grid->getTextFromValue (grid->getValue()), "1/16");

    // One drag of the field over several values is one step.
    const auto before = history.steps();
    PeerMouse field (*grid);
    field.advance (1000);
    const auto centre = grid->getLocalBounds().getCentre().toFloat();
    // Dragging down lowers the value, and it may go as far as 0, which the field shows as "OFF".
    field.drag (centre, centre + juce::Point<float> (0.0f, 60.0f), leftButton, 6);
    deliver();
    EXPECT_EQ (history.steps(), before + 1);
    EXPECT_EQ (history.names()[0], "Change Shape Grid");
    const int dragged = model.configuration (shapeSlot).shape.grid;
    EXPECT_LT (dragged, 16);
    EXPECT_EQ (grid->getTextFromValue (grid->getValue()), dragged == 0 ? juce::String ("OFF") : "1/" + juce::String (dragged));

    // A wheel step outside a drag is its own step.
    field.wheel (centre, 0.5f);
    deliver();
    EXPECT_EQ (history.steps(), before + 2);
    EXPECT_EQ (history.names()[0], "Change Shape Grid");

    // Switching back to curves keeps the grid.
    const auto gridNow = model.configuration (shapeSlot).shape.grid;
    // Only this driver's own clock counts for its presses, so it is moved on to keep this click
    // apart from the first one on the same field.
    drawMouse.advance (5000);
    drawMouse.click (draw->getLocalBounds().getCentre().toFloat());
    deliver();
    EXPECT_FALSE (model.configuration (shapeSlot).shape.step);
    EXPECT_EQ (model.configuration (shapeSlot).shape.grid, gridNow);
}

TEST_F (ShapeGestures, AGestureWhoseSourceIsReplacedMidwayEndsAndStoresNothing)
{
    open (fivePoints);
    {
        // The lock covers only this block and is released before deliver() runs.
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        undo.beginNewTransaction ("Replace Module");
        // Removal and insertion go into one transaction, so the single undo below swaps the
        // sources back in one go.
        model.getState().removeChild (model.sourceNode (shapeSlot), &undo);
        model.getState().appendChild (ModulationDocument::makeSource (shapeSlot, domain::ModulatorType::shape), &undo);
    }
    deliver();
    const auto replaced = stored();
    // Guards the test itself: were the new source's curve equal to the old one, the final
    // comparison would prove nothing.
    ASSERT_NE (replaced, fivePoints);

    // The end point: a point drag touches the model only at the release.
    mouse->press (at (1.0f, replaced.points[(size_t) replaced.count - 1].y));
    // These two events start a drag on the replacement source. The undo then takes that source
    // away while the button is still down.
    mouse->dragTo (at (1.0f, 0.5f));
    mouse->dragTo (at (1.0f, 0.4f));
    ASSERT_TRUE (undo.undo()); // the five-point source comes back, a new one in the slot
    mouse->dragTo (at (1.0f, 0.3f));
    mouse->release();
    deliver();
    EXPECT_EQ (stored(), fivePoints);
    // A new edit after an undo makes the undo manager drop its redo steps. The one still there
    // shows that the release wrote nothing.
    EXPECT_EQ (history.redoSteps(), 1) << "nothing was stored after the undo";
}

// An undo in the middle of a drag of the same source, after the editor ended
// the open gestures as it does before every undo: the release stores nothing,
// so what the undo restored stays and its redo is kept.
TEST_F (ShapeGestures, AnUndoMidDragStandsAfterTheRelease)
{
    // The two kinds store differently: a bend has already been written by the time of the undo, a
    // point drag has not. Both must end the same way.
    struct Case
    {
        const char* kind;
        float t;
    } cases[] = { { "point", 0.25f }, { "bend", 0.625f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        auto& view = open (fivePoints);
        // Clearing the history makes the next drag the only step in it, so there is a known edit
        // to undo.
        undo.clearUndoHistory();
        mouse->drag (at (0.5f, 0.8f), at (0.5f, 0.6f));
        deliver();
        ASSERT_EQ (history.steps(), 1);

        // The start level is read from the stored curve because the drag above moved the middle
        // point. At 0.625 the line is now at about 0.45, not 0.55.
        const auto start = at (c.t, stored().value (c.t));
        mouse->advance (1000);
        mouse->press (start);
        mouse->dragTo (start + juce::Point<float> (0.0f, -20.0f));
        // This has to come before the undo, so that no gesture is still open when the history
        // moves.
        endOpenGesturesIn (view, GestureEnd::closeOrHistoryStep);
        ASSERT_TRUE (undo.undo());
        deliver();
        // What the undo brings back depends on the kind of drag, so it is read here and not
        // written down as a constant.
        const auto restored = stored();
        const auto redo = history.redoSteps();
        // The button is still held, so this event and the release belong to a gesture that has
        // already been ended.
        mouse->dragTo (start + juce::Point<float> (0.0f, -40.0f));
        mouse->release();
        deliver();
        EXPECT_EQ (stored(), restored);
        EXPECT_EQ (history.redoSteps(), redo) << "nothing was stored after the undo";
        EXPECT_GE (redo, 1);
        // Looks for an unnamed step that the interrupted gesture might have left in the history.
        for (const auto& name : history.names())
            EXPECT_TRUE (name.isNotEmpty());
        mouse->advance (1000);
    }
}

TEST_F (ShapeGestures, TheProbabilityEditorEditsTheLeftHalfAndLetsTheRestThrough)
{
    // Stands behind the view and counts the presses that the view lets through. It is declared
    // before the view, so it outlives its child.
    struct Beneath : juce::Component
    {
        void mouseDown (const juce::MouseEvent&) override { ++presses; }
        int presses = 0;
    } beneath;
    store (randomSlot, curveOf ({ { 0.0f, 0.5f }, { 0.5f, 0.5f }, { 1.0f, 0.5f } }), 0);
    selection.select (randomSlot);
    ShapeModulationView view (model, selection, ContentLibrary::defaultRoot(), true);
    beneath.setSize (420, 230);
    beneath.addAndMakeVisible (view);
    view.setBounds (beneath.getLocalBounds());
    DesktopWindow shown (beneath);
    pump (20);
    PeerMouse pointer (view);
    // The first flag of the geometry is true here, for the layout in which level runs across and
    // time runs up.
    const ShapePlotGeometry geo { view.getPlotArea(), true, 0 };

    // Levels end at 1, so 1.6 lies to the right of the plot. The view must not claim a press
    // there.
    pointer.click (geo.toScreen (0.5f, 1.6f)); // right half, above the fields' row
    EXPECT_EQ (beneath.presses, 1);

    // Level runs left to right, time bottom to top.
    pointer.drag (geo.toScreen (0.5f, 0.5f), geo.toScreen (0.5f, 0.9f));
    deliver();
    // The count is still 1: the press that started the drag was on the plot and stayed with the
    // view.
    EXPECT_EQ (beneath.presses, 1);
    EXPECT_NEAR (curveIn (randomSlot).points[1].y, 0.9f, 0.01f);
    EXPECT_EQ (history.names()[0], "Edit Probability");

    auto* reset = child (view, "Probability");
    PeerMouse (*reset).click (reset->getLocalBounds().getCentre().toFloat());
    deliver();
    // The reset does more than level the curve: it also removes the middle point, leaving two.
    EXPECT_EQ (curveIn (randomSlot), curveOf ({ { 0.0f, 0.5f }, { 1.0f, 0.5f } }));
    EXPECT_EQ (model.shapeName (randomSlot), "Probability");
    EXPECT_EQ (history.names()[0], "Reset Probability");
}
} // namespace
} // namespace zorel::test
