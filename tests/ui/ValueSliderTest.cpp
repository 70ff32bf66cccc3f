// The kit's value slider: its "Reset value" menu, fine drags and wheel steps, and
// the presses it leaves to modulation gestures.

#include <memory>

#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "ui/FineTuneSlider.h"
#include "ui/ModulationUiRig.h"
#include "ui/ValueSlider.h"

namespace zorel::test
{
namespace
{
// Plain integers, so that tests can combine them with the button flags.
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

// The framework's own menu window: the only desktop component that is not ours.
juce::Component* openMenuWindow (const juce::Component& except)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &except && c->isShowing())
            return c;
    return nullptr;
}

// The slider has no text box, so its full 208 pixels belong to the track. The mouse sends events
// to it directly, and the recorder takes the place of the real menu host, so a test picks the
// answer itself.
class ValueSliders : public GuiTest
{
protected:
    ValueSliders()
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setSize (208, 24);
        slider.setRange (0.0, 1.0);
        slider.setDoubleClickReturnValue (true, 0.0);
    }

    juce::RangedAudioParameter& parameter() { return rig.parameter (plainTarget); }

    ModulationUiRig rig;
    ValueSlider slider;
    HeadlessMouse mouse { slider };
    MenuRecorder menus;
};

TEST_F (ValueSliders, ResetValueReturnsToTheDoubleClickValueAsOneGestureUnlessOnResetIsSet)
{
    const auto id = describeTarget (plainTarget).parameterId;
    // Ties the slider to the parameter so that its changes arrive there as gestures. Attaching
    // also sets the slider's range and double-click value from the parameter, which is why the
    // test sets its own reset value afterwards.
    const juce::AudioProcessorValueTreeState::SliderAttachment attachment (rig.parameters, id, slider);
    for (const bool withOwnReset : { false, true })
    {
        SCOPED_TRACE (withOwnReset ? "with onReset" : "without onReset");
        int ownResets = 0;
        slider.onReset = withOwnReset ? std::function<void()> ([&ownResets] { ++ownResets; }) : nullptr;
        slider.setDoubleClickReturnValue (false, 0.25); // the menu resets even when double-click reset is off
        slider.setValue (0.75, juce::sendNotificationSync);
        // Created after the value is set up and anew for each pass, so the counts cover only the
        // click and the answers.
        GestureProbe gestures (parameter());

        mouse.click ({ 50.0f, 12.0f }, rightButton);
        // The recorder lives through both passes, so the count runs on from 1 to 2.
        ASSERT_EQ (menus.count(), withOwnReset ? 2 : 1);
        ASSERT_EQ (menus.items().size(), 1u);
        EXPECT_EQ (menus.items()[0].text, "Reset value");
        EXPECT_EQ (menus.items()[0].id, 1);
        EXPECT_TRUE (menus.items()[0].enabled);
        EXPECT_EQ (slider.getValue(), 0.75); // the press itself changes nothing

        menus.answer (1);
        EXPECT_EQ (ownResets, withOwnReset ? 1 : 0);
        // onReset replaces the built-in reset rather than adding to it: the value stays at 0.75
        // and no gesture is sent.
        EXPECT_EQ (slider.getValue(), withOwnReset ? 0.75 : 0.25);
        EXPECT_EQ (gestures.counts (id).begins, withOwnReset ? 0 : 1);
        EXPECT_EQ (gestures.counts (id).ends, withOwnReset ? 0 : 1);

        // An answer of 0 is what the framework reports for a menu closed without a choice, and it
        // must reset nothing.
        menus.answer (0);
        EXPECT_EQ (ownResets, withOwnReset ? 1 : 0);
    }
}

TEST_F (ValueSliders, AnswerAfterTheSliderIsGoneDoesNothing)
{
    int resets = 0;
    {
        // The slider dies with the block while its menu is still unanswered, so the late answer
        // must neither reach it nor call its onReset.
        ValueSlider doomed;
        doomed.setSize (100, 20);
        doomed.onReset = [&resets] { ++resets; };
        HeadlessMouse (doomed).click ({ 10.0f, 10.0f }, rightButton);
    }
    menus.answer (1);
    EXPECT_EQ (resets, 0);
}

// The framework's menu host, no recorder.
class ValueSliderRealMenus : public GuiTest
{
};

TEST_F (ValueSliderRealMenus, AnAnswerAfterTheSliderIsGoneDoesNothing)
{
    ASSERT_TRUE (hasDisplay());
    juce::Component holder;
    holder.setSize (200, 100);
    DesktopWindow window (holder, { 100, 100 });
    // Held by pointer so that it can be destroyed while its menu is open.
    auto slider = std::make_unique<ValueSlider>();
    slider->setRange (0.0, 1.0);
    slider->setValue (0.8);
    slider->setSize (120, 20);
    int resets = 0;
    slider->onReset = [&resets] { ++resets; };
    holder.addAndMakeVisible (*slider);

    // Through the framework's host: the real menu of the slider, answered after the slider is gone.
    HeadlessMouse (*slider).click ({ 5.0f, 5.0f }, rightButton);
    ASSERT_TRUE (pumpUntil ([&] { return openMenuWindow (holder) != nullptr; }));
    // The window is looked up before the slider goes, and the keys are sent straight to it without
    // running the message loop in between. Down highlights the only item and Return chooses it.
    auto* shown = openMenuWindow (holder);
    slider.reset();
    shown->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    shown->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The menu's result is delivered through the message loop, so a wrong reset would only show up
    // after this.
    pump (100);
    EXPECT_EQ (resets, 0);
    // Closes whatever is still open, so that no menu is carried into the next test.
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F (ValueSliders, CtrlWithTheLeftButtonIsSwallowedAndCtrlAloneOpensTheMenu)
{
    slider.setValue (0.5, juce::sendNotificationSync);
    // Unswallowed, the drag would cover 160 of the 208 pixels and the double click would return to
    // 0.0, so a value still at 0.5 rules out both.
    mouse.drag ({ 20.0f, 12.0f }, { 180.0f, 12.0f }, leftButton | ctrl);
    mouse.doubleClick ({ 20.0f, 12.0f }, leftButton | ctrl);
    EXPECT_EQ (slider.getValue(), 0.5);
    EXPECT_EQ (menus.count(), 0);

    mouse.click ({ 20.0f, 12.0f }, rightButton | ctrl);
    EXPECT_EQ (menus.count(), 1);
    EXPECT_EQ (slider.getValue(), 0.5);
}

TEST_F (ValueSliders, AGreyedOutSliderOffersNoResetMenu)
{
    juce::Component parent;
    parent.addAndMakeVisible (slider);
    slider.setValue (0.5, juce::sendNotificationSync);
    // A component also counts as disabled when its parent is. Each pass enables its component
    // again, so the second one tests the parent alone.
    for (auto* disabled : { static_cast<juce::Component*> (&slider), &parent })
    {
        disabled->setEnabled (false);
        mouse.click ({ 20.0f, 12.0f }, rightButton);
        mouse.click ({ 20.0f, 12.0f }, rightButton | ctrl);
        EXPECT_EQ (menus.count(), 0);
        EXPECT_EQ (slider.getValue(), 0.5);
        disabled->setEnabled (true);
    }
    mouse.click ({ 20.0f, 12.0f }, rightButton);
    EXPECT_EQ (menus.count(), 1) << "enabled again";
}

TEST_F (ValueSliders, WheelStepsIgnoreCtrlAndShiftMakesThemTenTimesFiner)
{
    // Every step starts again from 0.5 and returns only the change, so the steps can be compared
    // with each other.
    const auto step = [this] (int mods, bool inertial = false) {
        slider.setValue (0.5, juce::sendNotificationSync);
        mouse.wheel ({ 50.0f, 12.0f }, 0.1f, mods, inertial);
        return slider.getValue() - 0.5;
    };
    const auto plain = step (0);
    ASSERT_GT (plain, 0.0);
    EXPECT_NEAR (step (shift), plain * 0.1, 1.0e-6);
    EXPECT_EQ (step (ctrl), 0.0);
    // Neither the inertial tail of a scroll nor a wheel turned while a button is held may move the
    // value.
    EXPECT_EQ (step (0, true), 0.0);
    EXPECT_EQ (step (leftButton), 0.0);
}

TEST_F (ValueSliders, ShiftPressedMidDragSlowsTheDragWithoutAJump)
{
    mouse.press ({ 100.0f, 12.0f });
    // Read after the press, because the press itself may already move the value to the pointer.
    const auto v0 = slider.getValue();
    mouse.dragTo ({ 140.0f, 12.0f });
    const auto perPixel = (slider.getValue() - v0) / 40.0;
    ASSERT_GT (perPixel, 0.0);

    // Shift goes down between two moves of the same drag.
    const auto before = slider.getValue();
    const auto now = juce::Time::getCurrentTime();
    // Sent by hand because the modifiers change in the middle of the drag. The press position
    // stays at 100, so the slider sees the same drag going on.
    slider.mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 150.0f, 12.0f },
                                        juce::ModifierKeys (leftButton | shift), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                        &slider, &slider, now, { 100.0f, 12.0f }, now, 1, true));
    // Scaling the whole 50 px since the press would give 5 px instead of 41 and throw the value
    // back; only the new part of the movement may be slowed.
    EXPECT_NEAR (slider.getValue() - before, perPixel, perPixel * 0.6); // 10 px at a tenth: one pixel's worth

    // Released again: full speed from where the pointer is.
    const auto fine = slider.getValue();
    mouse.dragTo ({ 160.0f, 12.0f });
    EXPECT_NEAR (slider.getValue() - fine, 10.0 * perPixel, perPixel * 0.6);
    mouse.release();
}

TEST_F (ValueSliders, PlainDoubleClickReturnsToTheDoubleClickValue)
{
    // Not the 0.0 set by the fixture, so the result shows that the latest return value is used.
    slider.setDoubleClickReturnValue (true, 0.125);
    slider.setValue (0.9, juce::sendNotificationSync);
    mouse.doubleClick ({ 20.0f, 12.0f }, rightButton);
    EXPECT_EQ (slider.getValue(), 0.9);
    mouse.doubleClick ({ 20.0f, 12.0f });
    EXPECT_EQ (slider.getValue(), 0.125);
}

TEST (FineTuneSliders, NoModifierSwitchesToVelocityDragging)
{
    // The framework's slider by default lets a modifier key switch it to velocity dragging, which
    // would get in the way of Ctrl and Shift here.
    FineTuneSlider slider;
    EXPECT_FALSE (slider.getVelocityModeIsSwappable());
    EXPECT_FALSE (slider.getVelocityBasedMode());
}
} // namespace
} // namespace zorel::test
