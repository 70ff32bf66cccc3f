// The range bar of one assignment: what each gesture does to the model, the
// parameter and the undo history, and where the drawing puts its marks.

#include <functional>

#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/ModulationRangeControl.h"
#include "ui/ModulationUiRig.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
using domain::ModulatorId;

// The modifiers are plain integer flags, so a gesture can combine them with leftButton, as in
// leftButton | shift.
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
// The assignment that range() reads back. AStaleSourceTakesNoGesture routes module1 instead and so
// checks the model directly.
constexpr ModulationAssignment edited { ModulatorId::macroX, plainTarget };

// Holds a rig, the control under test and a mouse that acts on it. Tests route a source, call
// show() and then send gestures at positions given in parameter units.
class RangeControl : public GuiTest
{
protected:
    RangeControl()
    {
        // With the base at 0.5, an end of the range lies at 0.5 plus its value: a maximum of 0.2
        // is drawn at 0.7, which is x = 74.
        rig.setBase (plainTarget, 0.5f);
        control.setSize (108, 20); // track length 100: x = 100 p + 4
    }

    void show (ModulatorId slot = ModulatorId::macroX)
    {
        // The handle is taken at this moment. If the slot's module is replaced later, the control
        // still holds the old handle, which the stale source test relies on.
        control.showAssignment (slot, rig.model.handle (slot));
        // Drops the steps that the routing left behind, so a test finds only what its gestures
        // recorded.
        rig.undo.clearUndoHistory();
    }

    static float x (float p) { return 100.0f * p + 4.0f; }
    // The vertical middle is 10, half the control's height of 20. at (0.8f) gives the point (84,
    // 10).
    juce::Point<float> at (float p, float dy = 0.0f) const { return { x (p), 10.0f + dy }; }
    domain::ModulationRange range() const { return rig.model.range (edited); }

    // The order of these members matters: the control refers to the rig's parameters and model,
    // and the mouse to the control, so each must be built after, and destroyed before, what it
    // uses.
    ModulationUiRig rig;
    ModulationRangeControl control { rig.parameters, rig.model, plainTarget };
    HeadlessMouse mouse { control };
};

// One row of the gesture table: the starting range and polarity, the gesture, and the range and
// undo steps that must be left afterwards.
struct GestureCase
{
    const char* name;
    ModulationPolarity polarity;
    float lo, hi;
    // The gesture also receives the rig, so it can check the model between press and release and
    // not just at the end.
    std::function<void (HeadlessMouse&, ModulationRangeControl&, ModulationUiRig&)> gesture;
    domain::ModulationRange expected;
    juce::StringArray steps; // newest first
};

TEST_F (RangeControl, GesturesEditTheRangeAsOneNamedStep)
{
    const auto p = [] (float v) { return juce::Point<float> (100.0f * v + 4.0f, 10.0f); };
    const GestureCase cases[] = {
        { "plain click moves the nearer end, the drag continues in the same step", ModulationPolarity::unipolar, 0.0f,
          0.2f,
          [p] (HeadlessMouse& m, ModulationRangeControl&, ModulationUiRig& r) {
              // The base is 0.5 and the upper end sits at 0.7. The press at 0.8 is nearer to that
              // end than to the lower one at 0.5 and brings it to the pointer: 0.8 - 0.5 = 0.3.
              m.press (p (0.8f));
              EXPECT_NEAR (r.model.range (edited).max, 0.3f, 1.0e-4f);
              m.dragTo (p (0.9f));
              m.release();
          },
          { 0.0f, 0.4f }, { "Edit Modulation" } },
        { "shift click moves nothing until the drag, which is ten times finer", ModulationPolarity::unipolar, 0.0f,
          0.2f,
          [p] (HeadlessMouse& m, ModulationRangeControl&, ModulationUiRig& r) {
              // The press leaves the maximum at 0.2. The drag then covers 0.1 of the track, a
              // tenth of which is added: 0.2 + 0.01 = 0.21.
              m.press (p (0.8f), leftButton | shift);
              EXPECT_NEAR (r.model.range (edited).max, 0.2f, 1.0e-4f);
              m.dragTo (p (0.9f));
              m.release();
          },
          { 0.0f, 0.21f }, { "Edit Modulation" } },
        { "ctrl drag changes the amount by the vertical distance", ModulationPolarity::unipolar, 0.0f, 0.2f,
          [p] (HeadlessMouse& m, ModulationRangeControl&, ModulationUiRig&) {
              m.press (p (0.8f), leftButton | ctrl);
              // Ten pixels upwards add 0.12 to the maximum. The pointer's x stays the same, so the
              // change can come from the vertical movement alone.
              m.dragTo (p (0.8f) - juce::Point<float> (0.0f, 10.0f));
              m.release();
          },
          { 0.0f, 0.32f }, { "Edit Modulation" } },
        { "ctrl drag at a bipolar handle moves that end alone", ModulationPolarity::bipolar, -0.2f, 0.2f,
          [p] (HeadlessMouse& m, ModulationRangeControl&, ModulationUiRig&) {
              // The upper handle is at 0.7 and the press lands 0.02 beside it. The pointer then
              // travels 0.08, so the end goes from 0.2 to 0.28; a jump to the pointer would give
              // 0.3.
              m.press (p (0.72f), leftButton | ctrl);
              m.dragTo (p (0.8f));
              m.release();
          },
          { -0.2f, 0.28f }, { "Edit Modulation" } }, // the drag continues from the handle, not the pointer
        { "ctrl double-click resets inside the press's step", ModulationPolarity::unipolar, 0.0f, 0.2f,
          [p] (HeadlessMouse& m, ModulationRangeControl&, ModulationUiRig&) { m.doubleClick (p (0.8f), leftButton | ctrl); },
          { 0.0f, 0.0f }, { "Edit Modulation" } },
        { "a plain wheel does nothing", ModulationPolarity::unipolar, 0.0f, 0.2f,
          [p] (HeadlessMouse& m, ModulationRangeControl&, ModulationUiRig&) { m.wheel (p (0.8f), 0.2f); },
          { 0.0f, 0.2f }, {} },
        { "a ctrl wheel notch is a step of 0.02 of the depth scale", ModulationPolarity::unipolar, 0.0f, 0.2f,
          [p] (HeadlessMouse& m, ModulationRangeControl&, ModulationUiRig&) {
              // The first notch adds 0.02 and gives 0.22. The second goes back with shift, a tenth
              // as far, so 0.002 comes off and 0.218 remains. Each notch is a step of its own.
              m.wheel (p (0.8f), 0.2f, ctrl);
              m.wheel (p (0.8f), -0.2f, ctrl | shift);
          },
          { 0.0f, 0.218f }, { "Edit Modulation", "Edit Modulation" } },
        { "a ctrl wheel during a drag does nothing", ModulationPolarity::unipolar, 0.0f, 0.2f,
          [p] (HeadlessMouse& m, ModulationRangeControl&, ModulationUiRig&) {
              m.press (p (0.8f));
              // The press has already set the maximum to 0.3. A notch that got through would make
              // it 0.32 and could add a second step.
              m.wheel (p (0.8f), 0.2f, ctrl | leftButton);
              m.release();
          },
          { 0.0f, 0.3f }, { "Edit Modulation" } },
        { "alt press switches the polarity", ModulationPolarity::unipolar, 0.0f, 0.2f,
          [p] (HeadlessMouse& m, ModulationRangeControl&, ModulationUiRig&) { m.click (p (0.8f), leftButton | alt); },
          { -0.2f, 0.2f }, { "Change Modulation Polarity" } },
        { "a right press does nothing", ModulationPolarity::unipolar, 0.0f, 0.2f,
          [p] (HeadlessMouse& m, ModulationRangeControl&, ModulationUiRig&) { m.click (p (0.8f), rightButton); },
          { 0.0f, 0.2f }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one rig, and the one before may have changed both range and polarity.
        // The range is zeroed before the route sets this case's start.
        rig.model.setRange (edited, { 0.0f, 0.0f });
        rig.route (ModulatorId::macroX, plainTarget, c.lo, c.hi, c.polarity);
        show();
        rig.undo.clearUndoHistory();
        c.gesture (mouse, control, rig);
        EXPECT_NEAR (range().min, c.expected.min, 1.0e-4f);
        EXPECT_NEAR (range().max, c.expected.max, 1.0e-4f);
        // The whole list is compared, so an extra step fails the case just as a missing or
        // misnamed one does.
        EXPECT_EQ (rig.undo.getUndoDescriptions(), c.steps);
        // Sets the cases apart in time, since they press at much the same spot and two presses
        // close together could count as a double-click.
        mouse.advance (1000);
    }
}

TEST_F (RangeControl, PressNearTheBaseDragsTheParameterAsOneHostGesture)
{
    rig.route (ModulatorId::macroX, plainTarget, 0.0f, 0.2f, ModulationPolarity::unipolar);
    show();
    rig.deliver();
    GestureProbe gestures (rig.parameter (plainTarget));
    const auto id = describeTarget (plainTarget).parameterId;

    // The press is at x = 59, five pixels from the base marker at 54 and fifteen from the range
    // end at 74, so it takes hold of the base.
    mouse.press (at (0.5f) + juce::Point<float> (5.0f, 0.0f));
    mouse.dragTo (at (0.6f) + juce::Point<float> (5.0f, 0.0f));
    mouse.release();

    EXPECT_EQ (gestures.counts (id).begins, 1);
    EXPECT_EQ (gestures.counts (id).ends, 1);
    // The five pixels between pointer and marker are kept during the drag. Jumping to the pointer
    // would give 0.65, well outside the tolerance.
    EXPECT_NEAR (rig.parameter (plainTarget).getValue(), 0.6f, 0.01f);
    EXPECT_NEAR (range().max, 0.2f, 1.0e-5f);
    EXPECT_FALSE (rig.undo.getUndoDescriptions().contains ("Edit Modulation"));

    // The base marker follows the parameter once the change is delivered.
    rig.deliver();
    EXPECT_NEAR (control.displayState.base, rig.parameter (plainTarget).getValue(), 1.0e-6f);
}

TEST_F (RangeControl, AStaleSourceTakesNoGesture)
{
    constexpr auto module = ModulatorId::module1;
    rig.route (module, plainTarget, 0.0f, 0.2f, ModulationPolarity::unipolar);
    show (module);
    // The control keeps the handle it got in show(), which now belongs to a module that is gone.
    // The route has gone with it, so a gesture that worked would create it anew.
    rig.replaceModule (module);
    rig.undo.clearUndoHistory();

    mouse.drag (at (0.8f), at (0.9f));
    mouse.click (at (0.8f), leftButton | alt);
    mouse.wheel (at (0.8f), 0.2f, ctrl);

    EXPECT_FALSE (rig.model.contains ({ module, plainTarget }));
    // Counts the actions of the open transaction as well as the named steps, so an edit that was
    // started but not closed would also be noticed.
    EXPECT_EQ (rig.undo.getNumActionsInCurrentTransaction() + rig.undo.getUndoDescriptions().size(), 0);
}

TEST_F (RangeControl, ClosingMidEditEndsTheStep)
{
    rig.route (ModulatorId::macroX, plainTarget, 0.0f, 0.2f, ModulationPolarity::unipolar);
    show();
    mouse.press (at (0.8f));
    mouse.dragTo (at (0.9f));
    // Another source shown mid-drag: the edit closes; the rest of the drag edits nothing.
    control.showAssignment (ModulatorId::macroY, rig.model.handle (ModulatorId::macroY));
    mouse.dragTo (at (0.95f));
    mouse.release();
    // The drag to 0.9 set 0.4. Had the later move to 0.95 still edited this assignment, the
    // maximum would be 0.45.
    EXPECT_NEAR (range().max, 0.4f, 1.0e-4f);
    EXPECT_FALSE (rig.model.contains ({ ModulatorId::macroY, plainTarget }));
    EXPECT_EQ (rig.undo.getUndoDescriptions(), juce::StringArray ("Edit Modulation"));
}

TEST_F (RangeControl, DrawsTrackRangeHandlesBaseAndLiveDotWhereTheGeometrySays)
{
    // The three routes share one target and have different extents: 0.3 to 0.7 for the one shown,
    // up to 0.85 for macroY and down to 0.05 for macro1. This lets the checks tell them apart.
    rig.route (ModulatorId::macroX, plainTarget, -0.2f, 0.2f, ModulationPolarity::bipolar);
    rig.route (ModulatorId::macroY, plainTarget, 0.0f, 0.35f, ModulationPolarity::unipolar);
    rig.route (ModulatorId::macro1, plainTarget, -0.45f, 0.0f, ModulationPolarity::unipolar);
    show();
    control.livePosition = 0.9f;
    control.setSize (208, 24); // L = 200, x = 200 p + 4, cy = 12

    const auto shots = snapshotAtScales (control, "modulation-range-control");
    // The probe is given the scale of the snapshot, so the checks below can use the control's own
    // coordinates.
    const PixelProbe probe (shots.x2, 2.0f);
    const auto X = [] (float p) { return 200.0f * p + 4.0f; };
    using namespace zorelui;

    // The handles are probed to either side of the middle line at y = 12, the start handle above
    // it and the end handle below it.
    EXPECT_TRUE (probe.near (X (0.3f), 10.0f, color::accentTertiary, 40)) << "start handle";
    EXPECT_TRUE (probe.near (X (0.7f), 14.0f, color::accentTertiary, 40)) << "end handle";
    EXPECT_TRUE (probe.near (X (0.5f), 8.0f, color::accentPrimary, 40)) << "base marker";
    EXPECT_TRUE (probe.near (X (0.9f), 12.0f, color::accentHighlight, 40)) << "live dot";
    EXPECT_TRUE (probe.near (X (0.4f), 12.0f, color::accentTertiary, 40)) << "range line";
    EXPECT_TRUE (probe.transparent ({ X (0.4f) - 1.0f, 4.0f, 2.0f, 3.0f })) << "nothing above the range";
    // The other assignments are not drawn: beyond the range only the muted track.
    EXPECT_FALSE (probe.near (X (0.8f), 12.0f, color::accentTertiary, 40));
    // The position 0.8 lies beyond the shown range, which ends at 0.7, but inside macroY's, so a
    // mark for that route would show up here.
    EXPECT_TRUE (probe.transparent ({ X (0.8f) - 1.0f, 2.0f, 2.0f, 6.0f }));
}
} // namespace
} // namespace zorel::test
