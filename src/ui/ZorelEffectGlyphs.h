#pragma once

#include "ui/ZorelGlyphs.h"

namespace zorel::zorelui
{
// The effects of the chain, as their emblems know them.
enum class EffectGlyphKind : int
{
    filter = 0,
    delay = 1,
    space = 2,
    eq = 3,
    compressor = 4
};

// The emblem art of one effect, in the layer art's design frame and colours.
// Kinds outside 0..4 draw nothing.
void drawZorelEffectGlyph (juce::Graphics& g, EffectGlyphKind kind, juce::Rectangle<float> area, GlyphPalette palette,
                           GlyphStrokeStyle style = {});
} // namespace zorel::zorelui
