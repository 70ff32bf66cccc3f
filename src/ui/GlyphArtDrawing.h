#pragma once

// The one way the layer and effect emblems are drawn: each art is a few paths
// in the 74-unit design frame, stroked main or fine, and dots, drawn in the
// order given.

#include <vector>

#include "ui/ZorelGlyphs.h"

namespace zorel::zorelui::glyphArt
{
enum class Element
{
    mainStroke, // primary, main width
    fineStroke, // secondary, fine width
    faintRing, // tertiary at 0.68 of its alpha, fine width
    brightDot, // primary brightened
    plainDot, // primary as it is
    smallDot // tertiary
};

struct Piece
{
    Element element;
    juce::Path path; // strokes, in design units
    juce::Point<float> centre {}; // dots
    float radius = 0.0f; // dots
};

using Art = std::vector<Piece>;

// Draws the pieces in order into `area`; nothing when the area has no size.
void drawArt (juce::Graphics& g, const Art& art, juce::Rectangle<float> area, const GlyphPalette& palette,
              const GlyphStrokeStyle& style);

// Strokes from SVG path data in design units ("M 46,83 C 59,43 83,43 96,83").
Piece mainStroke (const char* svgPath);
Piece fineStroke (const char* svgPath);
// A circle stroked as a main stroke or as the faint outer ring.
Piece mainCircle (float x, float y, float radius);
Piece faintRing (float x, float y, float radius);
Piece brightDot (float x, float y, float radius);
Piece plainDot (float x, float y, float radius);
Piece smallDot (float x, float y, float radius);
} // namespace zorel::zorelui::glyphArt
