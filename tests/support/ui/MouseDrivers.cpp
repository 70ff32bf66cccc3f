/*
 * Turns test gestures into mouse events, either by calling a component's handlers directly or by
 * sending input through its window's peer. Click, double-click and drag are built from press,
 * dragTo and release alone, so both drivers run the same sequence. A drag needs a press before it,
 * because position and modifiers carry over from call to call. Both drivers also write the
 * framework's global current modifiers, so keyboard modifiers from one gesture stay set until a
 * later event replaces them.
 */
#include "support/ui/MouseDrivers.h"

namespace zorel::test
{
namespace
{
constexpr int buttonFlags = juce::ModifierKeys::allMouseButtonModifiers;

juce::ModifierKeys withoutButtons (juce::ModifierKeys mods)
{
    return mods.withoutMouseButtons();
}
} // namespace

void MouseDriver::click (juce::Point<float> position, int mods)
{
    press (position, mods);
    release();
}

// The gap runs from the first release, so with 100 ms the presses lie 120 ms apart: a 10 ms step
// for the release, the gap, then a step for the second press.
void MouseDriver::doubleClick (juce::Point<float> position, int mods, int gapMs)
{
    click (position, mods);
    advance (gapMs);
    click (position, mods);
}

void MouseDriver::drag (juce::Point<float> from, juce::Point<float> to, int mods, int steps)
{
    press (from, mods);
    // Starting at 1 skips the press position and ends on `to`: from x = 0 to 80 in 8 steps gives
    // 10, 20, up to 80. With zero steps only the press and release remain.
    for (int i = 1; i <= steps; ++i)
        dragTo (from + (to - from) * ((float) i / (float) steps));
    release();
}

//==============================================================================
juce::MouseEvent HeadlessMouse::makeEvent (juce::Point<float> position, juce::ModifierKeys mods,
                                           juce::int64 time, bool wasDragged) const
{
    // While a button is down the event carries the press position and time; otherwise its own. At
    // least one click is reported, even before any press.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, juce::Time (time),
                             buttonDown ? downPosition : position, juce::Time (buttonDown ? downTime : time),
                             juce::jmax (1, clicks), wasDragged);
}

void HeadlessMouse::press (juce::Point<float> position, int mods)
{
    jassert ((mods & buttonFlags) != 0);
    const auto time = nextEventTime();
    const bool sameSpot = position.getDistanceFrom (downPosition) < 4.0f;
    // Compares with the latest press, so this must run before the next two lines overwrite its
    // time and place. A third quick press counts 3; the very early initial time makes the first
    // press count 1.
    clicks = (sameSpot && time - previousDownTime < juce::MouseEvent::getDoubleClickTimeout()) ? clicks + 1 : 1;
    previousDownTime = downTime = time;
    downPosition = lastPosition = position;
    downMods = juce::ModifierKeys (mods);
    buttonDown = true;
    dragged = false;
    juce::ModifierKeys::currentModifiers = downMods;
    component.mouseDown (makeEvent (position, downMods, time, false));
}

void HeadlessMouse::dragTo (juce::Point<float> position)
{
    jassert (buttonDown);
    lastPosition = position;
    // Once set, this stays set until the next press, so returning to the starting point still
    // counts as a drag.
    dragged = dragged || position.getDistanceFrom (downPosition) > 0.0f;
    component.mouseDrag (makeEvent (position, downMods, nextEventTime(), dragged));
}

void HeadlessMouse::release()
{
    jassert (buttonDown);
    const auto time = nextEventTime();
    // Built before the button is marked up, so the event still holds the press position, press
    // time and button flags.
    const auto event = makeEvent (lastPosition, downMods, time, dragged);
    juce::ModifierKeys::currentModifiers = withoutButtons (downMods);
    buttonDown = false;
    component.mouseUp (event);
    if (clicks >= 2 && ! dragged)
        component.mouseDoubleClick (event);
}

void HeadlessMouse::moveTo (juce::Point<float> position)
{
    lastPosition = position;
    component.mouseMove (makeEvent (position, juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                                    nextEventTime(), false));
}

void HeadlessMouse::wheel (juce::Point<float> position, float deltaY, int mods, bool inertial)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    details.isInertial = inertial;
    const auto held = juce::ModifierKeys (mods);
    juce::ModifierKeys::currentModifiers = held;
    // The wheel position is not remembered, so a later release still uses the last press, drag or
    // move.
    component.mouseWheelMove (makeEvent (position, held, nextEventTime(), false), details);
    juce::ModifierKeys::currentModifiers = held.withoutMouseButtons();
}

//==============================================================================
juce::ComponentPeer& PeerMouse::peer() const
{
    auto* p = component.getPeer();
    jassert (p != nullptr); // the target must be showing in a DesktopWindow
    return *p;
}

void PeerMouse::inject (juce::Point<float> position, juce::ModifierKeys mods)
{
    auto& p = peer();
    // The peer expects window coordinates: for a target at (30, 20) in its window, (5, 5) becomes
    // (35, 25).
    const auto inPeer = p.getComponent().getLocalPoint (&component, position);
    juce::ModifierKeys::currentModifiers = mods;
    p.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                        nextEventTime());
}

void PeerMouse::press (juce::Point<float> position, int mods)
{
    jassert ((mods & buttonFlags) != 0);
    // Arrive first, as a real pointer does, so enter and hover are in place.
    if (position != lastPosition || heldMods.isAnyMouseButtonDown())
        inject (position, juce::ModifierKeys (mods).withoutMouseButtons());
    heldMods = juce::ModifierKeys (mods);
    lastPosition = position;
    inject (position, heldMods);
}

void PeerMouse::dragTo (juce::Point<float> position)
{
    jassert (heldMods.isAnyMouseButtonDown());
    lastPosition = position;
    inject (position, heldMods);
}

void PeerMouse::release()
{
    // Only the buttons are dropped; a held ctrl, for example, still applies to later moves.
    heldMods = heldMods.withoutMouseButtons();
    inject (lastPosition, heldMods);
}

void PeerMouse::moveTo (juce::Point<float> position)
{
    lastPosition = position;
    inject (position, heldMods.withoutMouseButtons());
}

void PeerMouse::wheel (juce::Point<float> position, float deltaY, int mods, bool inertial)
{
    // Brings the pointer over the target first, taking a clock step of its own. It also overwrites
    // the current modifiers, so those of the wheel are set afterwards.
    moveTo (position);
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    details.isInertial = inertial;
    auto& p = peer();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (mods);
    p.handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                        p.getComponent().getLocalPoint (&component, position), nextEventTime(), details);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (mods).withoutMouseButtons();
}
} // namespace zorel::test
