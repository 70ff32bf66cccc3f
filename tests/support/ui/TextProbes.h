#pragma once

// Probes of drawn text: what the framework's fitted text keeps of a string in a
// box, and how tall the text rows of a picture are.

#include <functional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::test
{
// The characters that fitted text (one line, the framework's default squeeze)
// leaves of `text` in `area`: the text itself when it fits, else its start
// followed by the framework's ellipsis dots.
inline juce::String fittedLine (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                                juce::Justification justification = juce::Justification::centred)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                          (float) area.getHeight(), justification, 1);
    juce::String shown;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        shown += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    return shown;
}

// One run of picture rows that hold ink, from `top` to `bottom` (exclusive).
struct InkRow
{
    int top = 0, bottom = 0;
    int height() const { return bottom - top; }
};

// The runs of rows of `area` in which at least one pixel counts as ink, top to
// bottom; a row without ink separates two runs.
inline std::vector<InkRow> inkRows (const juce::Image& picture, juce::Rectangle<int> area,
                                    const std::function<bool (juce::Colour)>& isInk)
{
    area = area.getIntersection (picture.getBounds());
    std::vector<InkRow> rows;
    bool inRow = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        bool ink = false;
        for (int x = area.getX(); x < area.getRight() && ! ink; ++x)
            ink = isInk (picture.getPixelAt (x, y));
        if (ink && ! inRow)
            rows.push_back ({ y, y + 1 });
        else if (ink)
            rows.back().bottom = y + 1;
        inRow = ink;
    }
    return rows;
}
} // namespace zorel::test
