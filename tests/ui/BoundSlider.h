/*
 * Turns pointer input on a slider into calls on the callbacks that a modulation binding fills in.
 * A Ctrl-press opens a gesture and remembers the starting amount, drags report new amounts from
 * it, and release or cancel closes it. Other presses, drags and wheel moves go on to ValueSlider.
 * Public counters and scales let a test see what the binding asked for.
 */
#pragma once

// A value slider that shows modulation the way the kit's controls do: Ctrl-drag
// changes the amount as one gesture, Ctrl-wheel steps it, a popup press opens a
// menu with "Reset Value" and the binding's items.

#include "ui/MenuHost.h"
#include "ui/ModulationControlView.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"
#include "ui/ValueSlider.h"

namespace zorel::test
{
class BoundSlider final : public ValueSlider, public ModulationControlView, public SteppedControl
{
public:
    BoundSlider() { setSize (120, 24); }

    juce::Component& modulationComponent() override { return *this; }

    // Counts each call, even when there is no drag to end. The flag is cleared before the
    // callback, so the mouse release that follows cannot end the gesture twice.
    void cancelModulationGesture() override
    {
        ++cancels;
        if (! dragging)
            return;
        dragging = false;
        if (onGestureEnd)
            onGestureEnd();
    }

    void configureModulationDisplay (float maxRange, float wheel) override
    {
        amountScale = maxRange;
        wheelScale = wheel;
    }

    void modulationDisplayChanged() override { ++displayChanges; }
    void repaintLiveModulationValue() override { ++liveRepaints; }
    int discreteStepCount() const override { return steps; }

    void mouseDown (const juce::MouseEvent& e) override
    {
        const auto m = zorelui::readModifiers (e);
        if (m.left && m.ctrl && ! m.right)
        {
            if (onGestureBegin)
                onGestureBegin();
            dragging = true;
            // The amount is read once here, and each drag is measured from it.
            startAmount = amountProvider ? amountProvider() : 0.0f;
            downY = e.position.y;
            return;
        }
        if (zorelui::isModulationPopupPress (m))
        {
            StylizedMenu menu;
            menu.addItem (1, "Reset Value");
            if (menuItemsProvider)
                menuItemsProvider (menu);
            auto handler = menuCommandProvider ? menuCommandProvider() : std::function<void (int)> {};
            showMenu (menu, StylizedMenu::atPointer (this),
                      [safe = juce::Component::SafePointer<BoundSlider> (this), handler] (int r) {
                          // The answer may come after the slider is gone, so the safe pointer is
                          // checked before the handler runs.
                          if (safe != nullptr && handler)
                              handler (r);
                      });
            return;
        }
        ValueSlider::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! dragging)
        {
            ValueSlider::mouseDrag (e);
            return;
        }
        // Dragging up raises the amount: 50 units at scale 1 add 50 * 0.012 = 0.6.
        if (onAmountChanged)
            onAmountChanged (startAmount + (downY - e.position.y) * 0.012f * amountScale);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! dragging)
        {
            ValueSlider::mouseUp (e);
            return;
        }
        dragging = false;
        if (onGestureEnd)
            onGestureEnd();
    }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        if (! zorelui::readModifiers (e).ctrl)
        {
            ValueSlider::mouseWheelMove (e, wheel);
            return;
        }
        // Each wheel event is one step of 0.02 times the scale, however far the wheel turned.
        if (onAmountChanged && amountProvider && wheel.deltaY != 0.0f)
            onAmountChanged (amountProvider() + (wheel.deltaY > 0.0f ? 0.02f : -0.02f) * wheelScale);
    }

    int steps = 0;
    int cancels = 0, displayChanges = 0, liveRepaints = 0;
    // Both stay zero until configureModulationDisplay is called, and until then a drag or wheel
    // step reports an unchanged amount.
    float amountScale = 0.0f, wheelScale = 0.0f;
    bool dragging = false;

private:
    float startAmount = 0.0f, downY = 0.0f;
};
} // namespace zorel::test
