/*
 * Sets captions to a plain font of height 7 in the muted text colour, more opaque when emphasised.
 */
#include "ui/CaptionStyle.h"

#include "ui/ZorelTheme.h"

namespace zorel::zorelui::drawing
{
void settingsCaptionStyle (juce::Graphics& g, const juce::Component* component, bool emphasised)
{
    g.setFont (compat::FontOptions (7.0f, juce::Font::plain));
    g.setColour (discoveryMuted (component, color::textPrimary).withAlpha ((juce::uint8) (emphasised ? 0xad : 0x52)));
}
} // namespace zorel::zorelui::drawing
