#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// A framework slider that no modifier ever switches to velocity dragging, with
// the state its subclasses keep for drags that Shift or Command slow down.
class FineTuneSlider : public juce::Slider
{
public:
    FineTuneSlider();
    explicit FineTuneSlider (const juce::String& name);

    juce::Point<float> lastDragPosition;
    juce::Point<float> virtualDragPosition;

private:
    void disableVelocityMode();
};
} // namespace zorel
