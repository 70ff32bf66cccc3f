/*
 * Sorts each press into reset menu, drag or nothing, and passes only the drag on to the base
 * slider. Drags reach the base as a virtual pointer position that moves at full or a tenth of the
 * real speed. `fineDragActive` links the press to its later drag and release events.
 */
#include "ui/ValueSlider.h"

#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"

namespace zorel
{
namespace
{
float fineFactor (const zorelui::PointerModifiers& m)
{
    return zorelui::isFine (m) ? 0.1f : 1.0f;
}
} // namespace

void ValueSlider::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so the drag and release after a menu or Ctrl press are ignored.
    fineDragActive = false;
    const auto mods = zorelui::readModifiers (e);

    if (zorelui::isModulationPopupPress (mods))
    {
        // A greyed-out control offers nothing, its reset included.
        if (! isEnabled())
            return;
        StylizedMenu menu;
        menu.addItem (resetItemId, "Reset value", true, false);
        showMenu (menu, StylizedMenu::atPointer (this),
                  [safe = juce::Component::SafePointer<ValueSlider> (this), reset = onReset] (int result) {
                      // The menu answers later, when the slider may be gone; a dismissed menu
                      // gives 0 and changes nothing.
                      if (result != resetItemId || safe == nullptr)
                          return;
                      if (reset)
                      {
                          reset();
                          return;
                      }
                      // Wraps the change in a drag start and end, so listeners see one complete
                      // gesture.
                      const juce::Slider::ScopedDragNotification gesture (*safe);
                      safe->setValue (safe->getDoubleClickReturnValue(), juce::sendNotificationSync);
                  });
        return;
    }

    if (zorelui::isPlainLeftPress (mods))
    {
        fineDragActive = true;
        lastDragPosition = virtualDragPosition = e.position;
        FineTuneSlider::mouseDown (e);
    }
    // Ctrl with the left button belongs to modulation gestures: swallowed.
}

void ValueSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! fineDragActive)
        return;
    // Per event, so pressing or releasing Shift mid-drag changes the speed from
    // there on without a jump.
    virtualDragPosition += (e.position - lastDragPosition) * fineFactor (zorelui::readModifiers (e));
    // Fractions stay in the virtual position and only the forwarded copy is rounded: ten fine
    // moves of 1 pixel add up to 1 pixel instead of being lost.
    lastDragPosition = e.position;
    if (isEnabled())
        FineTuneSlider::mouseDrag (e.withNewPosition (virtualDragPosition.roundToInt()));
}

void ValueSlider::mouseUp (const juce::MouseEvent& e)
{
    // The base gets a release only if it also got the press.
    if (fineDragActive)
        FineTuneSlider::mouseUp (e);
    fineDragActive = false;
}

void ValueSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto mods = zorelui::readModifiers (e);
    if (mods.right || mods.ctrl)
        return;
    if (isEnabled())
        FineTuneSlider::mouseDoubleClick (e);
}

void ValueSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto mods = zorelui::readModifiers (e);
    // Inertial events continue after the fingers have left the trackpad, so they must not go on
    // changing the value.
    if (mods.ctrl || mods.left || mods.right || mods.middle || wheel.isInertial)
        return;
    auto scaled = wheel;
    scaled.deltaX *= fineFactor (mods);
    scaled.deltaY *= fineFactor (mods);
    FineTuneSlider::mouseWheelMove (e, scaled);
}
} // namespace zorel
