/*
 * Keeps the emblem art of five effects as lists of strokes and dots, and draws the one a kind
 * selects. The table is built on the first draw that asks for it and shared by later ones. The
 * enum's value is the index, so the entries must stay in the order of EffectGlyphKind.
 */
#include "ui/ZorelEffectGlyphs.h"

#include <array>

#include "ui/GlyphArtDrawing.h"

namespace zorel::zorelui
{
namespace
{
using namespace glyphArt;

// Coordinates are in the design frame centred on (71, 66). The compressor's brackets, for example,
// run from x 35 to 107 and from y 35 to 97, which puts their middle exactly there.
const std::array<Art, 5>& effectArts()
{
    static const std::array<Art, 5> arts {
        // Filter: a response curve over its axes.
        Art { mainStroke ("M 38,48 L 61,48 L 78,69 L 98,82"), fineStroke ("M 39,86 L 99,86"), fineStroke ("M 69,39 L 69,90"),
              fineStroke ("M 45,63 L 96,63"), brightDot (69, 59, 3.36f) },
        // Delay: a wave and two echoes.
        Art { mainStroke ("M 32,64 C 40,50 52,50 60,64 C 68,78 80,78 88,64"),
              fineStroke ("M 52,57 C 60,45 71,45 79,57 C 87,69 98,69 106,57"),
              fineStroke ("M 54,76 C 62,64 73,64 81,76 C 89,88 100,88 108,76"), fineStroke ("M 71,42 L 71,88"),
              fineStroke ("M 92,48 L 92,82"), brightDot (32, 64, 3.36f), brightDot (88, 64, 2.912f),
              smallDot (106, 57, 2.464f), smallDot (108, 76, 2.24f) },
        // Space: a dome with arches inside.
        Art { mainStroke ("M 33,80 C 45,38 97,38 109,80"), fineStroke ("M 44,73 C 56,54 86,54 98,73"),
              fineStroke ("M 57,72 C 64,65 78,65 85,72"), fineStroke ("M 71,28 L 71,82"), brightDot (71, 58, 3.36f),
              smallDot (33, 80, 2.688f), smallDot (109, 80, 2.688f) },
        // EQ: three faders, tracks under the caps.
        Art { fineStroke ("M 45,36 L 45,92"), fineStroke ("M 71,36 L 71,92"), fineStroke ("M 97,36 L 97,92"),
              mainStroke ("M 37,55 L 53,55"), mainStroke ("M 63,76 L 79,76"), mainStroke ("M 89,47 L 105,47") },
        // Compressor: two brackets squeezed toward the centre line.
        Art { mainStroke ("M 35,35 C 48,35 49,54 61,54 L 81,54 C 93,54 94,35 107,35"),
              mainStroke ("M 35,97 C 48,97 49,78 61,78 L 81,78 C 93,78 94,97 107,97"), fineStroke ("M 35,66 L 107,66"),
              fineStroke ("M 71,29 L 71,45"), fineStroke ("M 65,39 L 71,45 L 77,39"), fineStroke ("M 71,103 L 71,87"),
              fineStroke ("M 65,93 L 71,87 L 77,93"), plainDot (35, 66, 2.688f), smallDot (107, 66, 2.688f) },
    };
    return arts;
}
} // namespace

void drawZorelEffectGlyph (juce::Graphics& g, EffectGlyphKind kind, juce::Rectangle<float> area, GlyphPalette palette,
                           GlyphStrokeStyle style)
{
    // The enum can hold any int, so both ends are checked before indexing: -1 and 5 draw nothing.
    // The size is cast to int to keep the comparison signed.
    const int index = static_cast<int> (kind);
    if (index < 0 || index >= (int) effectArts().size())
        return;
    drawArt (g, effectArts()[(size_t) index], area, palette, style);
}
} // namespace zorel::zorelui
