/*
 * Builds single mouse events and wheel moves aimed at one component, with the modifiers, press
 * position and wheel direction chosen by the caller.
 */
#pragma once

// Single mouse events with whatever a test needs that the drivers do not send:
// modifiers that change mid-drag, horizontal and reversed wheels.

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::test
{
// The target is both the receiver and the original component, so both positions are in its own
// coordinates. The press and the event carry the same time, so no time seems to pass between them.
inline juce::MouseEvent mouseEventOn (juce::Component& target, juce::Point<float> position, int mods,
                                      juce::Point<float> downPosition, int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (mods),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, downPosition, now, clicks,
                             dragged);
}

// Calls the target's handler directly, so no hit testing takes place. The wheel's remaining flags
// start out false, which makes it neither smooth nor inertial.
inline void wheelOn (juce::Component& target, float deltaX, float deltaY, bool reversed = false, int mods = 0)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = reversed;
    const juce::Point<float> centre { target.getWidth() / 2.0f, target.getHeight() / 2.0f };
    target.mouseWheelMove (mouseEventOn (target, centre, mods, centre), wheel);
}
} // namespace zorel::test
