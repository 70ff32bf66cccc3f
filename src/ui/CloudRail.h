#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::cloudRail
{
// A recessed rail cut into `area` under sliders, value displays and selectors;
// `vertical` for rails that run top to bottom. With the cut-out frames effect
// off the area is filled flat with the panel colour instead.
void cutout (const juce::Component* component, juce::Graphics& g, juce::Rectangle<float> area, bool vertical);
} // namespace zorel::cloudRail
