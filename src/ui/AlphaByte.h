#pragma once

#include <cmath>

#include <juce_graphics/juce_graphics.h>

namespace zorel::zorelui
{
// A proportion as an 8-bit alpha: rounded to nearest (ties to even), clamped to 0..255.
// Unlike juce::Colour::withAlpha (float) it takes any proportion without asserting.
inline juce::uint8 alphaByte (float proportion)
{
    if (! (proportion > 0.0f))
        return 0;
    if (proportion >= 1.0f)
        return 255;
    return (juce::uint8) std::nearbyint (proportion * 255.0f);
}
} // namespace zorel::zorelui
