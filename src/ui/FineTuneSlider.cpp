/*
 * Keeps a slider in plain dragging and lets its owner end a drag before the button is released.
 * `endDragEarly` sends the base class a made-up release and sets a flag; until the next press,
 * that flag keeps the rest of the movement and the real release from the base class.
 */
#include "ui/FineTuneSlider.h"

#include <utility>

namespace zorel
{
FineTuneSlider::FineTuneSlider()
{
    disableVelocityMode();
}

FineTuneSlider::FineTuneSlider (const juce::String& name) : juce::Slider (name)
{
    disableVelocityMode();
}

void FineTuneSlider::disableVelocityMode()
{
    // The `false` stops modifier keys from swapping the drag mode, whichever modifiers are named
    // after it.
    setVelocityModeParameters (1.0, 1, 0.0, false, juce::ModifierKeys::ctrlAltCommandModifiers);
}

void FineTuneSlider::startedDragging()
{
    if (onBeforeDragStart)
        onBeforeDragStart();
}

void FineTuneSlider::endDragEarly()
{
    if (getThumbBeingDragged() < 0)
        return;
    dragEndedEarly = true;
    // Calls the base version directly, because the override would see the flag just set, clear it
    // and swallow the release.
    juce::Slider::mouseUp (releaseEventFor (*this));
}

void FineTuneSlider::mouseDown (const juce::MouseEvent& e)
{
    dragEndedEarly = false;
    juce::Slider::mouseDown (e);
}

void FineTuneSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragEndedEarly)
        juce::Slider::mouseDrag (e);
}

void FineTuneSlider::mouseUp (const juce::MouseEvent& e)
{
    // Clears the flag while testing it, so the base class gets one release per drag.
    if (! std::exchange (dragEndedEarly, false))
        juce::Slider::mouseUp (e);
}

juce::MouseEvent FineTuneSlider::releaseEventFor (juce::Slider& slider)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return { source, {}, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &slider, &slider, now, {}, now,
             1, false };
}
} // namespace zorel
