#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/ZorelJuceCompat.h"

namespace zorel
{
// The painter of selector boxes (a box with a left arrow, a text and a right
// arrow), shared by the mode switch and the editor's library item selector.
struct ZorelSelectorStyle
{
    struct Layout
    {
        juce::Rectangle<int> boxArea;
        juce::Rectangle<int> leftArrow;
        juce::Rectangle<int> textArea;
        juce::Rectangle<int> rightArrow;
    };

    static void draw (const juce::Component* component, juce::Graphics& g, const Layout& layout,
                      const juce::String& text, const compat::FontOptions& font, bool active, bool cutout);

    // The flat read-out box (used when no cut-out is drawn).
    static void drawFlatBox (juce::Graphics& g, juce::Rectangle<float> area);

    // The text colour of value boxes and selectors: the primary text colour,
    // muted with its subtree, at the given alpha.
    static juce::Colour textColour (const juce::Component* component, int alpha);
};
} // namespace zorel
