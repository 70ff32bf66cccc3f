#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// The output's level meter with its gain, limiter ceiling and limiter switch.
class OutputLevelMeter : public juce::Component
{
public:
    OutputLevelMeter() : juce::Component ("OutputLevelMeter")
    {
        addChildComponent (gain);
        addChildComponent (ceiling);
        addChildComponent (limiterSwitch);
        gain.onDragStart = [this]
        {
            if (onGainEditStart != nullptr)
                onGainEditStart();
        };
        ceiling.onDragStart = [this]
        {
            if (onThresholdEditStart != nullptr)
                onThresholdEditStart();
        };
    }

    std::function<void()> onGainEditStart;
    std::function<void()> onThresholdEditStart;

    juce::Slider gain { "output_gain" };
    juce::Slider ceiling { "output_limiter_ceiling" };
    juce::ToggleButton limiterSwitch { "output_limiter_enabled" };
};
} // namespace zorel
