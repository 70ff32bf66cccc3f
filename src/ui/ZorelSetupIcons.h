#pragma once

#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
enum class ZorelSetupIcon : std::int32_t
{
    gear = 0,
    disk = 1,
    undo = 2,
    redo = 3
};

struct ZorelSetupIconState
{
    bool active = false; // lit
    bool enabled = false;
    bool highlighted = false; // mouse over
    bool down = false; // pressed
};

// Draws a setup icon fitted into a centred square of 0.62 x the area's shorter
// side, in the instance accent when lit and enabled, else in dim text.
void drawZorelSetupIcon (const juce::Component* component, juce::Graphics& g, juce::Rectangle<int> area,
                         ZorelSetupIcon icon, ZorelSetupIconState state);

namespace setupIcons
{
// The square an icon is fitted into.
juce::Rectangle<float> fitSquare (juce::Rectangle<int> area);
// The icon's path as drawn into `area` (fitted, and mirrored for redo).
juce::Path fittedPath (juce::Rectangle<int> area, ZorelSetupIcon icon);
// The colour an icon is filled with.
juce::Colour colour (const juce::Component* component, ZorelSetupIconState state);
} // namespace setupIcons
} // namespace zorel
