#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// A rule across the area, `inset` in from both sides, broken in the middle by a
// diamond-and-ring medallion, in the instance accent at `opacity`.
void drawZorelOrnament (const juce::Component* component, juce::Graphics& g, juce::Rectangle<int> area, int inset,
                        float opacity);

// A panel's title band: the upper-cased label between two small medallions, with
// rules out to the band's ends; `opacity` scales the lines, not the label.
void drawZorelLabeledOrnament (const juce::Component* component, juce::Graphics& g, juce::Rectangle<int> area,
                               const juce::String& label, float opacity);

// The product wordmark, centred in the area and scaled to its width.
void drawZorelWordmark (const juce::Component* component, juce::Graphics& g, juce::Rectangle<int> area);

namespace ornaments
{
// Width reserved for a label: 5 per character, kept within 10..170.
float labelWidth (const juce::String& label);
// Distance of each medallion from the band's centre.
inline float medallionOffset (const juce::String& label) { return labelWidth (label) / 2.0f + 18.0f; }
} // namespace ornaments

namespace wordmark
{
// Design units to the area: the design is 420 units wide at most 0.4878049 scale.
float scaleFor (float areaWidth);
juce::AffineTransform transformFor (juce::Rectangle<int> area);
} // namespace wordmark
} // namespace zorel
