/*
 * Paints a selector in a fixed order: the box first, then the text, then the two arrows over it.
 * The caller supplies the rectangles and the state, and nothing is kept between calls.
 */
#include "ui/ZorelSelectorStyle.h"

#include "ui/CloudRail.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
juce::Colour ZorelSelectorStyle::textColour (const juce::Component* component, int alpha)
{
    return zorelui::discoveryMuted (component, zorelui::color::textPrimary).withAlpha ((juce::uint8) alpha);
}

void ZorelSelectorStyle::drawFlatBox (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (zorelui::color::panelBottom.withAlpha ((juce::uint8) 255));
    g.fillRoundedRectangle (area, 2.0f);
    g.setColour (zorelui::color::border);
    // The stroke is 0.5 wide and centred on its outline, so a 0.25 inset keeps it inside the area.
    // The clamps stop tiny areas from giving negative sizes.
    g.drawRoundedRectangle (area.getX() + 0.25f, area.getY() + 0.25f, std::max (area.getWidth() - 0.5f, 0.0f),
                            std::max (area.getHeight() - 0.5f, 0.0f), 2.0f, 0.5f);
}

void ZorelSelectorStyle::draw (const juce::Component* component, juce::Graphics& g, const Layout& layout,
                               const juce::String& text, const compat::FontOptions& font, bool active, bool cutout)
{
    // The cut-out needs both the caller's request and the global effect switch; otherwise the flat
    // box is drawn.
    if (cutout && zorelui::visualEffects.cutoutFrames)
        cloudRail::cutout (component, g, layout.boxArea.toFloat(), false);
    else
        drawFlatBox (g, layout.boxArea.toFloat());

    g.setFont (font);
    g.setColour (textColour (component, active ? 173 : 82));
    const auto& t = layout.textArea;
    g.drawFittedText (text, { t.getX() + 2, t.getY(), std::max (t.getWidth() - 4, 0), std::max (t.getHeight(), 0) },
                      juce::Justification::centred, 1);

    g.setColour (active ? zorelui::instanceAccent (component, zorelui::color::accentPrimary).withAlpha ((juce::uint8) 235)
                        : zorelui::instanceAccent (component, zorelui::color::accentMuted).withAlpha ((juce::uint8) 128));
    // The arrows reuse the font set for the text.
    g.drawFittedText ("<", layout.leftArrow, juce::Justification::centred, 1);
    g.drawFittedText (">", layout.rightArrow, juce::Justification::centred, 1);
}
} // namespace zorel
