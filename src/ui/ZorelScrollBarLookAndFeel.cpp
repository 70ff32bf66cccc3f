/*
 * Paints a scroll bar as a one-pixel line with a three-pixel thumb on the same centre, both tinted
 * with the bar's instance accent.
 */
#include "ui/ZorelScrollBarLookAndFeel.h"

#include "ui/ZorelTheme.h"

namespace zorel
{
bool ZorelScrollBarLookAndFeel::areScrollbarButtonsVisible()
{
    return false;
}

void ZorelScrollBarLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                               int height, bool isVertical, int thumbStart, int thumbSize,
                                               bool isMouseOver, bool isMouseDown)
{
    const auto accent = zorelui::instanceAccent (&bar, zorelui::color::accentPrimary);
    // The added half puts the centre in the middle of a pixel, so edges stay sharp: x 0 and width
    // 8 give 4.5, a line over 4 to 5 and a thumb over 3 to 6.
    const auto c = (isVertical ? (float) x + (float) (width / 2) : (float) y + (float) (height / 2)) + 0.5f;

    g.setColour (accent.withAlpha ((juce::uint8) 26));
    if (isVertical)
        g.drawLine (c, (float) y, c, (float) (y + height), 1.0f);
    else
        g.drawLine ((float) x, c, (float) (x + width), c, 1.0f);

    // Without a thumb size the track still shows, because it is already drawn.
    if (thumbSize <= 0)
        return;
    g.setColour (accent.withAlpha ((juce::uint8) (isMouseDown ? 242 : isMouseOver ? 191 : 115)));
    if (isVertical)
        g.fillRect (juce::Rectangle<float> (c - 1.5f, (float) thumbStart, 3.0f, (float) thumbSize));
    else
        g.fillRect (juce::Rectangle<float> ((float) thumbStart, c - 1.5f, (float) thumbSize, 3.0f));
}
} // namespace zorel
