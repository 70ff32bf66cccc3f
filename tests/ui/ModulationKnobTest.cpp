// The modulation knob: its centred and linear angles, its own range edited by
// Ctrl gestures when unbound, every edit going through a real binding when
// bound, the range read-out, and the arcs it leaves out.

#include <cmath>
#include <memory>

#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/KnobAngles.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/ModulationUiRig.h"
#include "ui/ZorelModulationKnob.h"

namespace zorel::test
{
namespace
{
using domain::ModulatorId;
using Mode = ZorelModulationKnob::ValueMode;
using RangeMode = ModulationControlView::RangeMode;

// The three modifiers are plain ints so that they can be or-ed with a button and with each other.
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

// A few float steps at the size of a full turn and a half.
constexpr float angleTolerance = 4.0f * 9.5367431640625e-7f;

// Angles run clockwise from twelve o'clock while y grows downwards, hence sine for x and minus
// cosine for y: angle 0 gives the point straight above the centre, a quarter turn the point to its
// right.
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// The mouse acts on the knob's primary slider, and the tests read the outcome from the two range
// sliders through negative() and positive(). Nothing binds the knob to the rig's model until a
// test builds a binding itself, so by default the edits stay in the knob.
class ModulationKnob : public GuiTest
{
protected:
    ModulationKnob()
    {
        // Set before the first knob is made, and off because shadow pixels could raise the alpha
        // that the arc tests probe.
        zorelui::visualEffects.knobShadows = false;
        makeKnob (Mode::Linear);
    }

    void makeKnob (Mode mode)
    {
        // The mode is fixed at construction, so a test that wants another one gets a whole new
        // knob, and with it a new mouse, since the old one refers to the previous slider.
        knob = std::make_unique<ZorelModulationKnob> ("Cutoff", mode);
        knob->setSize (60, 68);
        knob->setKnobSize (1);
        knob->primarySlider.setRange (0.0, 1.0, 0.0001);
        // The second factor scales the wheel step; the Ctrl-wheel test sets it to 0.5.
        knob->configureModulationDisplay (1.0f, 1.0f);
        mouse = std::make_unique<HeadlessMouse> (knob->primarySlider);
    }

    // The pointer angle once the knob has painted the value.
    float angleAt (double value)
    {
        knob->primarySlider.setValue (value, juce::sendNotificationSync);
        // The pointer angle is the one last painted, so without rendering first it would still
        // belong to the earlier value.
        renderComponent (*knob);
        return knob->pointerAngle();
    }

    juce::Point<float> dial() const { return knob->primarySlider.getLocalBounds().getCentre().toFloat(); }
    float negative() const { return (float) knob->negativeRange().getValue(); }
    float positive() const { return (float) knob->positiveRange().getValue(); }

    // A positive dy goes down the screen and lowers the amount, at 0.012 per unit. The pause
    // afterwards matters: a second Ctrl press too soon would be a double click, which resets the
    // range.
    void ctrlDrag (float dy, int extra = 0)
    {
        mouse->drag (dial(), dial() + juce::Point<float> (0.0f, dy), leftButton | ctrl | extra, 5);
        mouse->advance (1000);
    }

    ModulationUiRig rig;
    MenuRecorder menus;
    std::unique_ptr<ZorelModulationKnob> knob;
    std::unique_ptr<HeadlessMouse> mouse;
};

TEST_F (ModulationKnob, CentredAndLinearAnglesPutTheReferenceAtTwelveOClock)
{
    struct Row
    {
        const char* what;
        Mode mode;
        double lo, hi;
        float reference;
        double value;
        float angle;
    };
    const float twoPi = juce::MathConstants<float>::twoPi;
    // Each side of the reference is scaled on its own to half the sweep, 135 degrees. Hence -0.5
    // in -1..1 lies 67.5 degrees left, and with the reference at 0.8 the value 0.64 covers 0.64 /
    // 0.8 = 80 % of the left half. With the reference at the top end, the right side has no width,
    // and the value there must still give twelve o'clock.
    const Row rows[] = {
        { "-1..1 around 0: 0 points up", Mode::Centred, -1.0, 1.0, 0.0f, 0.0, twoPi },
        { "-1..1 around 0: -0.5 is 67.5 degrees left", Mode::Centred, -1.0, 1.0, 0.0f, -0.5,
          twoPi - juce::degreesToRadians (67.5f) },
        { "-1..1 around 0: 1 is the end of the sweep", Mode::Centred, -1.0, 1.0, 0.0f, 1.0, knobAngles::centredEnd },
        { "-1..1 around 0: -1 is the start", Mode::Centred, -1.0, 1.0, 0.0f, -1.0, knobAngles::start },
        { "0..1 around 0.8: 0.64 is 80 % of the left side", Mode::Centred, 0.0, 1.0, 0.8f, 0.64,
          knobAngles::start + 0.8f * knobAngles::halfSweep },
        { "0..1 around 0.8: 0.9 is half the right side", Mode::Centred, 0.0, 1.0, 0.8f, 0.9,
          twoPi + 0.5f * knobAngles::halfSweep },
        { "a reference at the top end", Mode::Centred, 0.0, 1.0, 1.0f, 1.0, knobAngles::start + knobAngles::halfSweep },
        { "linear ignores the reference", Mode::Linear, 0.0, 1.0, 0.0f, 0.5, knobAngles::start + knobAngles::sweep / 2 },
        { "linear at the top", Mode::Linear, 0.0, 1.0, 0.0f, 1.0, knobAngles::end },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        makeKnob (row.mode);
        // The range comes before the reference and the value, because both are positions within
        // it.
        knob->primarySlider.setRange (row.lo, row.hi, 0.0001);
        knob->setReferenceValue (row.reference);
        EXPECT_NEAR (angleAt (row.value), row.angle, angleTolerance);
    }
    // A value of 1 with the reference in the middle must reach the end of the sweep. The next line
    // ties that end to a fixed angle, since the table uses the same constants as the knob and
    // would not notice if they moved.
    EXPECT_NEAR (knobAngles::centred (1.0f, 0.5f), knobAngles::centredEnd, angleTolerance);
    EXPECT_NEAR (knobAngles::centredEnd, 2.75f * juce::MathConstants<float>::pi, angleTolerance);
}

TEST_F (ModulationKnob, CentredValueArcGrowsFromTwelveOClockAndVanishesAtTheReference)
{
    makeKnob (Mode::Centred);
    knob->primarySlider.setRange (-1.0, 1.0, 0.0001);
    knob->setReferenceValue (0.0f);
    const auto geo = knob->geometry();
    // The probes sit half a radian, about 29 degrees, on either side of the top. A value of 0.5
    // sweeps 67.5 degrees to its side, so the arc covers one probe and leaves the other alone.
    const auto leftOfTop = onCircle (geo.centre, geo.arcRadius, knobAngles::top - 0.5f);
    const auto rightOfTop = onCircle (geo.centre, geo.arcRadius, knobAngles::top + 0.5f);

    struct Row
    {
        double value;
        bool left, right;
    };
    for (const auto& row : { Row { 0.0, false, false }, Row { -0.5, true, false }, Row { 0.5, false, true } })
    {
        SCOPED_TRACE (row.value);
        knob->primarySlider.setValue (row.value, juce::sendNotificationSync);
        const PixelProbe probe (renderComponent (*knob));
        // The alpha is compared with a threshold and not with 0, so a faint pixel does not pass
        // for the value arc.
        EXPECT_EQ (probe.at (leftOfTop.x, leftOfTop.y).getAlpha() > 100, row.left);
        EXPECT_EQ (probe.at (rightOfTop.x, rightOfTop.y).getAlpha() > 100, row.right);
    }
}

TEST_F (ModulationKnob, UnboundCtrlDragsEditTheKnobsOwnRangeByPolarity)
{
    // Bipolar: an amount below 0 collapses both sides to 0; above 0 it mirrors.
    ctrlDrag (50.0f);
    // The drag asks for 0 - 50 * 0.012 = -0.6, which bipolar mode turns into 0.
    EXPECT_EQ (negative(), 0.0f);
    EXPECT_EQ (positive(), 0.0f);
    ctrlDrag (-50.0f);
    // The same distance upwards gives the full 0.6, so this drag starts from 0 and not from the
    // -0.6 the last one asked for.
    EXPECT_NEAR (positive(), 0.6f, 1.0e-4f);
    EXPECT_NEAR (negative(), -0.6f, 1.0e-4f);

    // Alt-click switches to unipolar and keeps the amount on the positive side.
    mouse->click (dial(), leftButton | alt);
    mouse->advance (1000);
    EXPECT_EQ (knob->getRangeMode(), RangeMode::Unipolar);
    EXPECT_NEAR (positive(), 0.6f, 1.0e-4f);
    EXPECT_EQ (negative(), 0.0f);

    // Unipolar: dragging through 0 fills the negative side only; the limit holds.
    ctrlDrag (100.0f);
    // 100 units down take the amount from 0.6 by 1.2 to -0.6, crossing 0 within one drag.
    EXPECT_NEAR (negative(), -0.6f, 1.0e-4f);
    EXPECT_EQ (positive(), 0.0f);
    ctrlDrag (500.0f);
    // 500 units would lead to -6.6, so the amount stops at the limit, exactly -1.
    EXPECT_EQ (negative(), -1.0f);

    // Shift drags a tenth as far.
    ctrlDrag (-100.0f, shift);
    // 100 units up with Shift are worth 100 * 0.012 / 10 = 0.12.
    EXPECT_NEAR (negative(), -1.0f + 0.12f, 1.0e-4f);
}

TEST_F (ModulationKnob, CtrlWheelStepsTheAmountByTheWheelScaleAndAZeroDeltaDoesNothing)
{
    // With the wheel factor at 0.5, a notch is 0.02 * 0.5 = 0.01, and with Shift a tenth of that,
    // 0.001. The size of the delta does not matter, only its sign.
    knob->configureModulationDisplay (1.0f, 0.5f);
    struct Row
    {
        float deltaY;
        int mods;
        float positive;
    };
    float expected = 0.0f;
    // The rows build on one another: 0.01, then 0.011, back to 0.01, and the zero delta leaves it
    // there.
    for (const auto& row : { Row { 0.3f, ctrl, 0.01f }, Row { 0.3f, ctrl | shift, 0.011f },
                             Row { -0.3f, ctrl | shift, 0.01f }, Row { 0.0f, ctrl, 0.01f } })
    {
        mouse->wheel (dial(), row.deltaY, row.mods);
        expected = row.positive;
        EXPECT_NEAR (positive(), expected, 1.0e-5f);
    }

    // Bound by hooks: the same step goes to onAmountChanged as one gesture; no delta, no call.
    CallRecorder<> begins, ends;
    CallRecorder<float> amounts;
    knob->onGestureBegin = begins.hook();
    knob->onGestureEnd = ends.hook();
    knob->onAmountChanged = amounts.hook();
    // Once hooked up, the amount to step from is asked of the provider and no longer read from the
    // range sliders, which still hold 0.01.
    knob->amountProvider = [] { return 0.1f; };
    mouse->wheel (dial(), 0.0f, ctrl);
    EXPECT_EQ (amounts.count(), 0);
    // A zero delta must not even open a gesture, as that could leave an empty one behind.
    EXPECT_EQ (begins.count(), 0);
    mouse->wheel (dial(), 1.0f, ctrl | shift);
    ASSERT_EQ (amounts.count(), 1);
    // 0.1 from the provider plus a Shift notch of 0.001 gives 0.101, although the delta is now
    // 1.0.
    EXPECT_NEAR (std::get<0> (amounts.last()), 0.1f + 0.002f * 0.5f, 1.0e-6f);
    EXPECT_EQ (begins.count(), 1);
    EXPECT_EQ (ends.count(), 1);
}

TEST_F (ModulationKnob, CtrlDoubleClickResetsTheRangeShowsNoReadoutAndClosesAtRelease)
{
    ctrlDrag (-50.0f);
    ASSERT_GT (positive(), 0.0f);

    // No time passes between this click and the next press, so the press counts as the second of a
    // double click. The drag before it ended with a pause and is not counted.
    mouse->click (dial(), leftButton | ctrl);
    mouse->press (dial(), leftButton | ctrl);
    ASSERT_EQ (mouse->clickCount(), 2);
    EXPECT_EQ (positive(), 0.0f);
    EXPECT_EQ (negative(), 0.0f);
    EXPECT_FALSE (knob->readout().isVisible());
    // The reset takes effect at the press, but the gesture stays open until the button is let go,
    // so that begin and end stay paired around the whole double click.
    EXPECT_NE (knob->positiveRange().pendingGesture, nullptr);
    mouse->release();
    EXPECT_EQ (knob->positiveRange().pendingGesture, nullptr);
    EXPECT_EQ (knob->negativeRange().pendingGesture, nullptr);
}

TEST_F (ModulationKnob, ReadoutShowsTheRangeBesideThePointerAndGoesWithTheKnob)
{
    // The read-out becomes a child of the knob's parent, which lets it lie beside the knob without
    // being clipped to its bounds. The knob therefore needs a parent with room around it.
    juce::Component host;
    host.setSize (300, 200);
    host.addAndMakeVisible (*knob);
    knob->setTopLeftPosition (100, 60);
    ModulationDisplayState state;
    state.exists = true;
    state.bipolar = true;
    state.range = { -0.25f, 0.25f };
    knob->displayState = state;
    // This takes the range over into the knob. The state is cleared right after, so the text below
    // can only come from what the knob kept.
    knob->modulationDisplayChanged();
    knob->displayState.reset();

    mouse->press (dial(), leftButton | ctrl);
    EXPECT_EQ (knob->readout().getParentComponent(), &host);
    EXPECT_TRUE (knob->readout().isVisible());
    EXPECT_EQ (knob->readout().text, "-0.25 / 0.25");
    EXPECT_FALSE (knob->readout().getBounds().isEmpty());
    mouse->release();
    EXPECT_FALSE (knob->readout().isVisible());

    // The knob is destroyed while the host still lives, and it has to take its read-out along: the
    // host must be left with no children at all.
    mouse.reset();
    knob.reset();
    EXPECT_EQ (host.getNumChildComponents(), 0);
}

TEST_F (ModulationKnob, BoundEveryEditGoesThroughTheBindingAsOneUndoStepPerGesture)
{
    constexpr auto target = plainTarget;
    const auto id = describeTarget (target).parameterId;
    // The attachment and the binding both refer to the knob. As locals they are destroyed before
    // it, the binding first.
    const juce::AudioProcessorValueTreeState::SliderAttachment attachment (rig.parameters, id, knob->primarySlider);
    rig.selection.select (ModulatorId::macroX);
    const ModulationAssignment a { ModulatorId::macroX, target };
    ModulationTargetBinding binding (rig.parameters, rig.model, rig.selection, *knob, target);
    // Selecting and binding may already have recorded something, so the history is cleared before
    // the probe starts counting.
    rig.undo.clearUndoHistory();
    UndoProbe history (rig.undo);
    const float scale = rig.scaleOf (target);

    // A drag of many moves is one step; the knob's own sliders follow the model.
    mouse->drag (dial(), dial() - juce::Point<float> (0.0f, 40.0f), leftButton | ctrl, 20);
    // The drag made 20 moves, yet the history must hold a single entry, so the binding has to
    // group everything from press to release.
    mouse->advance (1000);
    EXPECT_EQ (history.names(), juce::StringArray ("Edit Modulation"));
    ASSERT_TRUE (rig.model.contains (a));
    const float dragged = rig.model.amount (a);
    // 40 units are worth 40 * 0.012 = 0.48 of the target's scale. The tolerance grows with the
    // scale, as the amount is in the target's units.
    EXPECT_NEAR (dragged, std::min (40.0f * 0.012f * scale, scale), 1.0e-3f * scale);
    // The model is changed at once, but the knob is only checked after the pending updates have
    // been delivered.
    rig.deliver();
    EXPECT_NEAR (positive(), rig.model.range (a).max, 1.0e-4f);

    mouse->wheel (dial(), 0.5f, ctrl);
    EXPECT_EQ (history.steps(), 2);

    // The old polarity is remembered and compared, so the test does not depend on which one a new
    // assignment starts with.
    const auto before = rig.model.polarity (a);
    mouse->click (dial(), leftButton | alt);
    mouse->advance (1000);
    EXPECT_NE (rig.model.polarity (a), before);
    EXPECT_EQ (history.steps(), 3);
    rig.deliver();
    EXPECT_EQ (knob->getRangeMode(),
               rig.model.polarity (a) == ModulationPolarity::unipolar ? RangeMode::Unipolar : RangeMode::Bipolar);

    // The menu: "Reset Value", a separator, the binding's items; id 1 goes to the binding.
    rig.parameter (target).setValueNotifyingHost (0.9f);
    mouse->click (dial(), rightButton);
    ASSERT_GE (menus.items().size(), 3u);
    EXPECT_EQ (menus.items()[0].text, "Reset Value");
    EXPECT_TRUE (menus.items()[1].separator);
    // That item edits the knob's own range, which is not the one in use while bound, so the
    // binding's items take its place.
    EXPECT_EQ (menus.find ("Reset Mod range"), nullptr);
    EXPECT_NE (menus.find ("Clear All Mods"), nullptr);
    // Created after the value was set to 0.9, so it counts only the gesture made by the reset. A
    // host needs exactly one begin and one end around the change.
    GestureProbe gestures (rig.parameter (target));
    menus.answer (1);
    EXPECT_FLOAT_EQ (rig.parameter (target).getValue(), rig.parameter (target).getDefaultValue());
    EXPECT_EQ (gestures.counts (id).begins, 1);
    EXPECT_EQ (gestures.counts (id).ends, 1);
}

TEST_F (ModulationKnob, UnboundMenuResetsAndSwitchesItsOwnRange)
{
    ctrlDrag (-50.0f);
    mouse->click (dial(), rightButton);
    ASSERT_EQ (menus.items().size(), 3u);
    EXPECT_EQ (menus.items()[1].text, "Reset Mod range");
    EXPECT_EQ (menus.items()[2].text, "Switch mod uni/bi");
    // The recorder can answer the same menu more than once, so ids 3 and 2 are tried without
    // opening it again.
    menus.answer (3);
    EXPECT_EQ (knob->getRangeMode(), RangeMode::Unipolar);
    menus.answer (2);
    EXPECT_EQ (positive(), 0.0f);
    // A reset from the menu has no release to wait for, unlike the double click, so its gesture
    // must be closed by now.
    EXPECT_EQ (knob->positiveRange().pendingGesture, nullptr);
    menus.answer (0);

    // The recorder still holds the menu's callback after this, so the callback has to find out for
    // itself that its knob no longer exists.
    knob.reset();
    mouse.reset();
    menus.answer (2); // the knob is gone: nothing happens
}

TEST_F (ModulationKnob, SegmentsOfATenthOfAPercentOrLessAreNotDrawn)
{
    const auto geo = knob->geometry();
    // The modulation range is drawn 3 units outside the value arc, so the probe does not hit the
    // value arc by mistake.
    const float rangeRadius = geo.arcRadius + 3.0f;
    knob->primarySlider.setValue (0.0, juce::sendNotificationSync);
    struct Row
    {
        float width;
        bool other, drawn;
    };
    // The limit lies at 0.001: a width of 0.0009 is left out and 0.0011 is drawn. The rule applies
    // to the edited range and to the other assignments alike, so both lists are tried.
    for (const auto& row : { Row { 0.0009f, false, false }, Row { 0.0011f, false, true }, Row { 0.0009f, true, false },
                             Row { 0.02f, true, true } })
    {
        SCOPED_TRACE (testing::Message() << row.width << (row.other ? " other" : " selected"));
        ModulationDisplayState state;
        state.exists = true;
        const ModulationDisplayState::Segment segment { 0.5f, 0.5f + row.width };
        (row.other ? state.otherSegments : state.rangeSegments).push_back (segment);
        // Assigning a new state replaces the previous row's segments; left in place, an earlier
        // drawn one could hide a missing one.
        knob->displayState = state;
        // A segment just above the limit covers a tiny part of the sweep, so the knob is rendered
        // at twice its size to give it enough pixels.
        const PixelProbe probe (renderComponent (*knob, 2.0f), 2.0f);
        // The probe aims at the middle of the segment, for example 0.51 for the width 0.02, where
        // the arc is least affected by its ends.
        const auto p = onCircle (geo.centre, rangeRadius, knob->angleOf (0.5f + row.width / 2.0f));
        EXPECT_EQ (probe.at (p.x, p.y).getAlpha() > 40, row.drawn);
    }
}
} // namespace
} // namespace zorel::test
