#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// A slider whose owner hears when a drag begins (the framework's onDragStart).
class CloudTickSlider : public juce::Slider
{
public:
    explicit CloudTickSlider (const juce::String& componentName) : juce::Slider (componentName) {}
};
} // namespace zorel
