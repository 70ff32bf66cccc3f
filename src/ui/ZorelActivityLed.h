#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// What one LED shows.
struct ZorelActivityLedState
{
    float level = 0.0f; // brightness 0..1 (clamped when drawn); lit above 0.02
    float glow = 0.0f; // 0..1: emphasis of bezel and halo (hover, focus, selection)
    bool muted = false; // bezel and halo in the muted accent: unavailable or switched off
    bool current = false; // the current item: a faint accent disc while dark and not muted
};

// Paints one LED of the given size (the bezel's radius) at `centre`, in the
// instance accent of `component`. Every layer is a filled circle on the centre.
void drawZorelActivityLed (const juce::Component* component, juce::Graphics& g, juce::Point<float> centre,
                           const ZorelActivityLedState& state, float size);

namespace activityLed
{
// Above this level an LED counts as lit.
inline constexpr float litThreshold = 0.02f;
} // namespace activityLed
} // namespace zorel
