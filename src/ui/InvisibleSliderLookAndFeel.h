#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// The look of the sliders inside the kit's knobs: they hold the value and take
// the mouse, while the knob around them draws the dial.
class InvisibleSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider::SliderStyle,
                           juce::Slider&) override
    {
    }

    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
};
} // namespace zorel
