/*
 * Paints the lock from the button's toggle, enabled and highlight state, back to front as halo,
 * dot and ring around one centre.
 */
#include "panels/workbench/MaterialLockButton.h"

#include "ui/ZorelTheme.h"

namespace zorel
{
MaterialLockButton::~MaterialLockButton() = default;

void MaterialLockButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    namespace color = zorelui::color;
    const auto c = getLocalBounds().toFloat().getCentre();
    const auto accent = zorelui::instanceAccent (this, color::accentPrimary);
    const bool on = getToggleState(), enabled = isEnabled();
    const auto circle = [c] (float size) { return juce::Rectangle<float> (size, size).withCentre (c); };

    if (on && enabled)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x21));
        g.fillEllipse (circle (8.0f));
    }
    // A disabled lock that is on keeps a faint accent dot but gets no halo; an off lock is dark
    // whether enabled or not.
    if (on)
        g.setColour (accent.withAlpha ((juce::uint8) (enabled ? 0xf2 : 0x33)));
    else
        g.setColour (color::black.withAlpha ((juce::uint8) 0xcc));
    g.fillEllipse (circle (5.0f));

    // Disabled is tested first, so hovering cannot brighten it: 0.2 gives an alpha of 51.
    const float ring = ! enabled ? 0.2f : highlighted ? 1.0f : 0.5f;
    g.setColour (accent.withAlpha ((juce::uint8) juce::roundToInt (ring * 255.0f)));
    g.drawEllipse (circle (5.0f), 0.7f);
}
} // namespace zorel
