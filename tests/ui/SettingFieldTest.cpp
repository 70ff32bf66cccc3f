// Setting fields: a plain value slider until bound, the bound field's menu and
// modulation gestures, the modulation strip, the shape field's click stepping
// and preview, and the action field's menu item.

#include <memory>

#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/ModulationUiRig.h"
#include "ui/ZorelSettingField.h"

namespace zorel::test
{
namespace
{
using domain::ModulatorId;
using RangeMode = ModulationControlView::RangeMode;

constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

// Holds an unbound field at 0.25 with a mouse to drive it. A test stays with the plain slider,
// calls installHooks() to record what a binding would receive, or attaches a real binding to the
// rig's model.
class SettingField : public GuiTest
{
protected:
    SettingField()
    {
        field.setSize (60, 30);
        field.setRange (0.0, 1.0, 0.0001);
        // The return value differs from the starting 0.25, so a double click that resets the field
        // can be told from one that does nothing.
        field.setDoubleClickReturnValue (true, 0.5);
        field.setValue (0.25, juce::dontSendNotification);
    }

    // Hooks as a binding installs them, recorded.
    void installHooks()
    {
        field.onAmountChanged = amounts.hook();
        field.onGestureBegin = begins.hook();
        field.onGestureEnd = ends.hook();
        field.onRangeReset = resets.hook();
        field.onRangeModeChanged = modes.hook();
        // These answers never change, whatever the hooks receive. Each gesture therefore starts
        // from an amount of 0 in bipolar mode, and the results do not add up from one gesture to
        // the next.
        field.amountProvider = [] { return 0.0f; };
        field.rangeModeProvider = [] { return RangeMode::Bipolar; };
    }

    // The recorder keeps a call's arguments as a tuple, here with a single element. At least one
    // amount must have been recorded before this is called.
    float lastAmount() const { return std::get<0> (amounts.last()); }

    const juce::Point<float> centre { 30.0f, 15.0f };
    ModulationUiRig rig;
    MenuRecorder menus;
    ZorelSettingValue field { "Fragment" };
    // Built from field, so it has to be declared after it: members are constructed in the order of
    // their declaration.
    HeadlessMouse mouse { field };
    CallRecorder<float> amounts;
    CallRecorder<> begins, ends, resets;
    CallRecorder<RangeMode> modes;
};

TEST_F (SettingField, UnboundItIsAPlainValueSlider)
{
    // Ctrl gestures belong to modulation even when nothing is bound. They must not fall through to
    // the slider and move its value.
    mouse.drag (centre, centre - juce::Point<float> (0.0f, 30.0f), leftButton | ctrl);
    mouse.wheel (centre, 0.5f, ctrl);
    EXPECT_EQ (field.getValue(), 0.25);

    // Dragging 18 pixels up adds 18 / 180 = 0.1 to 0.25.
    mouse.drag (centre, centre - juce::Point<float> (0.0f, 18.0f));
    EXPECT_NEAR (field.getValue(), 0.35, 1.0e-4); // 180 pixels for the whole range
    // Lets time pass, so that the next press is not taken together with this one as a double
    // click.
    mouse.advance (1000);

    mouse.click (centre, rightButton);
    ASSERT_EQ (menus.count(), 1);
    ASSERT_EQ (menus.items().size(), 1u);
    EXPECT_EQ (menus.items()[0].text, "Reset value");

    mouse.advance (1000);
    // The Ctrl double click has no amount to reset and leaves the value at 0.35. Only the plain
    // one returns it to 0.5.
    mouse.doubleClick (centre, leftButton | ctrl);
    EXPECT_NEAR (field.getValue(), 0.35, 1.0e-4);
    mouse.advance (1000);
    mouse.doubleClick (centre);
    EXPECT_EQ (field.getValue(), 0.5);
}

TEST_F (SettingField, CtrlDragSetsTheAmountInStepsOfTheMaxRangeClampedToIt)
{
    installHooks();
    field.configureModulationDisplay (24.0f, 1.0f);
    struct Row
    {
        float dy;
        int mods;
        float amount;
    };
    // A pixel is worth 0.012 of the maximum of 24, and a tenth of that with Shift. Going up 100
    // gives 28.8, clamped to 24, or 2.88 with Shift. Going down 50 gives -14.4, and down 300 is
    // clamped to -24.
    for (const auto& row : { Row { -100.0f, 0, 24.0f }, Row { -100.0f, shift, 2.88f }, Row { 50.0f, 0, -14.4f },
                             Row { 300.0f, 0, -24.0f } })
    {
        SCOPED_TRACE (testing::Message() << row.dy << (row.mods != 0 ? " with Shift" : ""));
        // The counts are taken anew for each row, so every drag has to open and close exactly one
        // gesture of its own.
        const int beginsBefore = begins.count(), endsBefore = ends.count();
        mouse.drag (centre, centre + juce::Point<float> (0.0f, row.dy), leftButton | ctrl | row.mods, 10);
        mouse.advance (1000);
        EXPECT_NEAR (lastAmount(), row.amount, 1.0e-4f);
        EXPECT_EQ (begins.count(), beginsBefore + 1);
        EXPECT_EQ (ends.count(), endsBefore + 1);
    }
    EXPECT_EQ (field.getValue(), 0.25);
}

TEST_F (SettingField, BoundWheelAltAndDoubleClickGoToTheHooks)
{
    installHooks();
    field.configureModulationDisplay (2.0f, 0.5f);

    // A wheel step is worth 0.005 of the maximum range, so 0.01 for a maximum of 2, and a tenth of
    // that with Shift. Its sign follows the wheel.
    mouse.wheel (centre, 0.3f, ctrl);
    EXPECT_NEAR (lastAmount(), 0.01f, 1.0e-6f);
    mouse.wheel (centre, -0.3f, ctrl | shift);
    EXPECT_NEAR (lastAmount(), -0.001f, 1.0e-6f);
    // None of these three may change the amount: a wheel event without movement, one with the left
    // button held, and one from inertial scrolling.
    for (const auto& [deltaY, mods, inertial] : { std::tuple { 0.0f, ctrl, false }, std::tuple { 0.3f, ctrl | leftButton, false },
                                                  std::tuple { 0.3f, ctrl, true } })
        mouse.wheel (centre, deltaY, mods, inertial);
    EXPECT_EQ (amounts.count(), 2);

    // Alt is read before Ctrl, so Ctrl + Alt + left switches polarity too.
    for (const int mods : { leftButton | alt, leftButton | alt | ctrl })
    {
        mouse.click (centre, mods);
        mouse.advance (1000);
    }
    ASSERT_EQ (modes.count(), 2);
    // The provider keeps answering Bipolar, so both clicks ask for Unipolar; the second does not
    // switch back.
    EXPECT_EQ (std::get<0> (modes.last()), RangeMode::Unipolar);
    // Neither the wheel steps nor the Alt clicks opened a drag gesture, not even the click that
    // also held Ctrl.
    EXPECT_EQ (begins.count(), 0);

    mouse.doubleClick (centre, leftButton | ctrl);
    EXPECT_EQ (resets.count(), 1);
    mouse.advance (1000);
    // Without a reset hook the field falls back to sending an amount of 0 through onAmountChanged.
    // The slider's own value stays as it was.
    field.onRangeReset = nullptr;
    mouse.doubleClick (centre, leftButton | ctrl);
    EXPECT_EQ (lastAmount(), 0.0f);
    EXPECT_EQ (field.getValue(), 0.25);

    // Cancelling closes the running Ctrl-drag's gesture once.
    mouse.press (centre, leftButton | ctrl);
    const int endsBefore = ends.count();
    field.cancelModulationGesture();
    field.cancelModulationGesture();
    EXPECT_EQ (ends.count(), endsBefore + 1);
    mouse.release();
    // The release arrives after the gesture was cancelled and must not end it again, or the begin
    // and end calls would no longer pair up.
    EXPECT_EQ (ends.count(), endsBefore + 1);
}

TEST_F (SettingField, BoundThroughTheModelItsMenuLeadsWithResetValueAndDismissalRunsNothing)
{
    constexpr auto target = plainTarget;
    const auto id = describeTarget (target).parameterId;
    const juce::AudioProcessorValueTreeState::SliderAttachment attachment (rig.parameters, id, field);
    rig.selection.select (ModulatorId::macroX);
    ModulationTargetBinding binding (rig.parameters, rig.model, rig.selection, field, target);
    // Clears what the setup may have recorded, so that the history checked below holds the drag's
    // step alone.
    rig.undo.clearUndoHistory();
    UndoProbe history (rig.undo);
    EXPECT_EQ (field.getMaxRange(), rig.scaleOf (target));

    mouse.drag (centre, centre - juce::Point<float> (0.0f, 20.0f), leftButton | ctrl, 10);
    mouse.advance (1000);
    EXPECT_EQ (history.names(), juce::StringArray ("Edit Modulation"));
    // Twenty pixels at 0.012 each make 0.24 of the target's scale, stored for the modulator that
    // was selected before the drag.
    EXPECT_NEAR (rig.model.amount ({ ModulatorId::macroX, target }), 20.0f * 0.012f * rig.scaleOf (target),
                 1.0e-3f * rig.scaleOf (target));

    rig.parameter (target).setValueNotifyingHost (0.8f);
    const auto value = field.getValue();
    // Read after the parameter was changed, so any further step would come from the menu.
    const int steps = history.steps();
    mouse.click (centre, rightButton);
    ASSERT_GE (menus.items().size(), 3u);
    EXPECT_EQ (menus.items()[0].text, "Reset Value");
    EXPECT_EQ (menus.items()[0].id, 1);
    EXPECT_TRUE (menus.items()[1].separator);
    EXPECT_NE (menus.find ("Clear All Mods"), nullptr);
    // An answer of 0 is how a pop-up menu reports that it was dismissed. It must match no item.
    menus.answer (0);
    EXPECT_EQ (field.getValue(), value);
    EXPECT_EQ (history.steps(), steps);

    // Answers with the id checked above for "Reset Value", which shows that the item does run when
    // it is chosen.
    menus.answer (1);
    EXPECT_FLOAT_EQ (rig.parameter (target).getValue(), rig.parameter (target).getDefaultValue());
}

TEST_F (SettingField, ModulationStripOfANarrowFieldIsOnePixelLong)
{
    ModulationDisplayState state;
    state.base = 0.0f;
    field.displayState = state;
    const float y = 27.0f;
    struct Row
    {
        int width;
        float x;
        // The probes fit a strip that starts at x 5 and stops 5 short of the right edge. At width
        // 60 that is 5 to 55, so 54.5 is drawn and 55.5 is not. At width 8 the length would be -2,
        // yet one pixel is kept, from 5 to 6.
        bool drawn;
    };
    for (const auto& row : { Row { 8, 3.0f, false }, Row { 8, 5.5f, true }, Row { 8, 6.5f, false }, Row { 60, 6.5f, true },
                             Row { 60, 54.5f, true }, Row { 60, 55.5f, false } })
    {
        SCOPED_TRACE (testing::Message() << "width " << row.width << " at " << row.x);
        field.setSize (row.width, 30);
        const PixelProbe probe (renderComponent (field));
        EXPECT_EQ (probe.at (row.x, y).getAlpha() > 0, row.drawn);
    }
}

TEST_F (SettingField, ShapeFieldStepsOnAPlainClickOnlyAndDrawsTheRoundedShape)
{
    ZorelSettingShape shape ("Window");
    shape.setSize (60, 30);
    shape.setRange (0.0, 5.0, 1.0);
    HeadlessMouse m (shape);
    const juce::Point<float> c { 30.0f, 15.0f };

    // Starts at the top of the range, so the first click has to wrap round to 0.
    shape.setValue (5.0);
    m.click (c);
    EXPECT_EQ (shape.getValue(), 0.0);
    m.advance (1000);
    m.click (c, leftButton | shift);
    EXPECT_EQ (shape.getValue(), 1.0);
    m.advance (1000);
    for (const int mods : { leftButton | ctrl, leftButton | alt, rightButton })
    {
        m.click (c, mods);
        m.advance (1000);
    }
    EXPECT_EQ (shape.getValue(), 1.0);

    m.press (c);
    // The pointer returns to where it was pressed, but the 0.4 pixel excursion already makes this
    // a drag, and its release must not step.
    m.dragTo (c + juce::Point<float> (0.0f, 0.4f));
    m.dragTo (c);
    m.release();
    EXPECT_EQ (shape.getValue(), 1.0);
    m.advance (1000);

    // A double click counts as one step: from 1 to 2, not to 3.
    m.doubleClick (c);
    EXPECT_EQ (shape.getValue(), 2.0);

    struct Row
    {
        double value;
        int shown;
    };
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4.
    for (const auto& row : { Row { 2.5, 2 }, Row { 3.5, 4 }, Row { 0.4, 0 }, Row { 4.6, 5 } })
        EXPECT_EQ (ZorelSettingShape::roundedShape (row.value), row.shown) << row.value;

    // An interval of 0 lets the slider hold 2.5. With the earlier interval of 1 it would snap to a
    // whole number, and the rounding done by the drawing would go untested.
    shape.setRange (0.0, 5.0, 0.0);
    auto render = [&] (double v) {
        shape.setValue (v, juce::dontSendNotification);
        return renderComponent (shape);
    };
    const auto atTwo = render (2.0), atTwoAndAHalf = render (2.5), atThree = render (3.0);
    auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (same (atTwo, atTwoAndAHalf));
    // Guards the comparison above, which would also hold if the picture did not depend on the
    // value.
    EXPECT_FALSE (same (atTwo, atThree));
}

TEST_F (SettingField, ActionFieldMenuItemReadsTheValueTextOrTheCaption)
{
    ZorelSettingAction action ("Source");
    action.setSize (60, 30);
    int clicks = 0;
    action.onClick = [&clicks] { ++clicks; };
    HeadlessMouse m (action);

    for (const auto& [text, shown] : { std::pair { "Layer 2", "Layer 2" }, std::pair { "", "Source" } })
    {
        action.setValueText (text);
        m.click ({ 30.0f, 15.0f }, rightButton);
        m.advance (1000);
        ASSERT_EQ (menus.items().size(), 1u);
        EXPECT_EQ (menus.items()[0].text, shown);
    }
    // Opening the menu is not a click in itself. The action runs only once its item is chosen.
    EXPECT_EQ (clicks, 0);
    menus.answer (1);
    // The click may arrive through the message loop, so the test waits for it.
    EXPECT_TRUE (pumpUntil ([&clicks] { return clicks == 1; }));

    int popups = 0;
    action.onPopupClick = [&popups] { ++popups; };
    m.click ({ 30.0f, 15.0f }, rightButton);
    // With onPopupClick set, a right click goes to that hook and opens no menu, so the menu count
    // stays at the two from the loop.
    EXPECT_EQ (popups, 1);
    EXPECT_EQ (menus.count(), 2);
}
} // namespace
} // namespace zorel::test
