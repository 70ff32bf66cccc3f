/*
 * Shortens the first decimal number in a text until the text can be shown whole.
 * findDecimalNumber() locates the number, fitsOnOneLine() lays a candidate out and compares the
 * glyphs with the text, and withDecimalsThatFit() tries one decimal fewer each time. The text
 * around the number is kept.
 */
#include "ui/DecimalsToFit.h"

namespace zorel::zorelui
{
namespace
{
// The number of `text` that has a decimal point: where it starts, where its
// point is and where it ends; none when no digit stands on both sides of a point.
struct DecimalNumber
{
    int start = -1, point = -1, end = -1;
    bool found() const noexcept { return point >= 0; }
    int decimals() const noexcept { return end - point - 1; }
};

DecimalNumber findDecimalNumber (const juce::String& text)
{
    const auto isDigit = [&text] (int i) {
        return i >= 0 && i < text.length() && juce::CharacterFunctions::isDigit (text[i]);
    };
    for (int point = text.indexOfChar ('.'); point >= 0; point = text.indexOfChar (point + 1, '.'))
    {
        if (! isDigit (point - 1) || ! isDigit (point + 1))
            continue;
        // In "Gain -12.50 dB" the point is at 8, start moves back to 6 and over the sign to 5, and
        // end stops at 11, which leaves 11 - 8 - 1 = 2 decimals.
        DecimalNumber number { point, point, point + 1 };
        while (isDigit (number.start - 1))
            --number.start;
        if (number.start > 0 && (text[number.start - 1] == '-' || text[number.start - 1] == '+'))
            --number.start;
        while (isDigit (number.end))
            ++number.end;
        return number;
    }
    return {};
}
} // namespace

bool fitsOnOneLine (const juce::String& text, const juce::Font& font, float width)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, 0.0f, 0.0f, width, font.getHeight(), juce::Justification::centredLeft, 1);
    // Trimmed because the fitted layout drops outer spaces too.
    const auto shown = text.trim();
    if (glyphs.getNumGlyphs() != shown.length())
        return false;
    // Equal counts are not enough: a shortened line ends in dots that could stand in for as many
    // characters.
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (glyphs.getGlyph (i).getCharacter() != shown[i])
            return false;
    return true;
}

juce::String withDecimalsThatFit (const juce::String& text, const juce::Font& font, float width)
{
    const auto number = findDecimalNumber (text);
    if (! number.found() || fitsOnOneLine (text, font, width))
        return text;

    // Each try rounds this full value, not the previous result: 2.449 gives 2.45, then 2.4, where
    // rounding 2.45 again could give 2.5.
    const auto value = text.substring (number.start, number.end).getDoubleValue();
    const auto before = text.substring (0, number.start), after = text.substring (number.end);
    juce::String shorter;
    for (int decimals = number.decimals() - 1; decimals >= 0; --decimals)
    {
        const auto digits = decimals > 0 ? juce::String (value, decimals) : juce::String (juce::roundToInt (value));
        // The conversion writes a minus but no plus, so a leading plus is put back by hand.
        shorter = before + (text[number.start] == '+' && value >= 0.0 ? "+" : "") + digits + after;
        if (fitsOnOneLine (shorter, font, width))
            break;
    }
    // If no try fitted, this is the text without decimals, still too wide.
    return shorter;
}
} // namespace zorel::zorelui
