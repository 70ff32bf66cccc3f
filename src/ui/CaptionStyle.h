#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::zorelui::drawing
{
// Sets the font and colour of a setting field's or small panel's caption; the
// caller draws the text. Captions take no instance hue but are muted with their subtree.
void settingsCaptionStyle (juce::Graphics& g, const juce::Component* component, bool emphasised);
} // namespace zorel::zorelui::drawing
