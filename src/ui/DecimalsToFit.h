#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::zorelui
{
// Whether fitted text (one line, the framework's default squeeze) shows the
// whole of `text` in a box `width` wide, without cutting it short.
bool fitsOnOneLine (const juce::String& text, const juce::Font& font, float width);

// `text` with the decimals of its number dropped, one at a time and rounded,
// until it fits on one line in `width` ("687.44 Hz", "687.4 Hz", "687 Hz"). A
// text that fits, or that has no decimals left to drop, comes back as it is.
juce::String withDecimalsThatFit (const juce::String& text, const juce::Font& font, float width);
} // namespace zorel::zorelui
