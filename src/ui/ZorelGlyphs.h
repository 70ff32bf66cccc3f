#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::zorelui
{
// The colours of a layer's or an effect's emblem art.
struct GlyphPalette
{
    juce::Colour primary; // main strokes; brightened, the bright dots
    juce::Colour secondary; // fine strokes
    juce::Colour tertiary; // small dots, and the outer ring of the last layer art
};

// How the art's lines are drawn, in the art's 74-unit design frame.
struct GlyphStrokeStyle
{
    float mainWidth = 7.2f;
    float fineWidth = 1.8f;
    juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
    juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded;
};

// The art of one of the six layers, fitted to the shorter side of `area` and
// centred in it. Negative ids draw the first art, ids of 5 and above the last.
void drawZorelGlyph (juce::Graphics& g, int id, juce::Rectangle<float> area, GlyphPalette palette,
                     GlyphStrokeStyle style = {});

namespace glyphArt
{
// The art a layer id draws: 0 for negative ids, 5 for 5 and above.
int artIndexFor (int id) noexcept;

// The design frame: the design point (71, 66) lands on the centre of `area`,
// and 74 design units span its shorter side.
juce::AffineTransform designToArea (juce::Rectangle<float> area);

inline constexpr float designSpan = 74.0f;
inline constexpr juce::Point<float> designCentre { 71.0f, 66.0f };

// Brightening of the bright dots.
inline constexpr float brightDotBoost = 0.22f;
} // namespace glyphArt

namespace symbols
{
// The warning sign (a rounded hexagon with an exclamation mark) as one fillable
// path in a 24-unit box; built on first use and kept for the process's life.
const juce::Path& warning();
} // namespace symbols
} // namespace zorel::zorelui
