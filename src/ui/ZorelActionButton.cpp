/*
 * Paints a rounded button in layers: dark fill, accent tint when lit or pressed, outline, then
 * label. The state is worked out once at the start, and disabling the button fades the layers
 * through a common opacity factor.
 */
#include "ui/ZorelActionButton.h"

#include "ui/AlphaByte.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
// The base is initialised before `label`, so the text is still whole when it becomes the button's
// name.
ZorelActionButton::ZorelActionButton (juce::String labelText)
    : ContextButton<juce::Button> (labelText), label (std::move (labelText))
{
    setClickingTogglesState (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ZorelActionButton::~ZorelActionButton() = default;

void ZorelActionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    using zorelui::alphaByte;

    // isEnabled() answers for the parents too.
    const bool enabled = isEnabled();
    const float opacity = enabled ? 1.0f : disabledOpacity;
    // Keyboard focus lights the button just as hovering does.
    const bool lit = enabled && (highlighted || hasKeyboardFocus (false));
    const bool pressed = enabled && down;

    const float w = (float) getWidth(), h = (float) getHeight();
    // Inset by 0.7 on each side, so a width of 100 gives 98.6; tiny sizes stop at zero.
    const juce::Rectangle<float> box (0.7f, 0.7f, juce::jmax (w - 1.4f, 0.0f), juce::jmax (h - 1.4f, 0.0f));
    constexpr float cornerRadius = 3.0f;

    g.setColour (zorelui::color::black.withAlpha (alphaByte (0.3f * opacity)));
    g.fillRoundedRectangle (box, cornerRadius);

    const auto accent = zorelui::instanceAccent (this, zorelui::color::accentPrimary);
    float outlineStrength = 0.18f;
    if (lit || pressed)
    {
        // No opacity factor is needed, since both states require an enabled button.
        g.setColour (accent.withAlpha ((juce::uint8) (pressed ? 26 : 13)));
        g.fillRoundedRectangle (box, cornerRadius);
        outlineStrength = 0.42f;
    }
    g.setColour (accent.withAlpha (alphaByte (outlineStrength * opacity)));
    g.drawRoundedRectangle (box, cornerRadius, 0.6f);

    g.setFont (compat::FontOptions (13.0f, juce::Font::plain));
    g.setColour (zorelui::color::textPrimary.withAlpha (alphaByte ((lit ? 1.0f : 0.9f) * opacity)));
    g.drawFittedText (label, { 5, 0, juce::jmax (getWidth() - 10, 0), juce::jmax (getHeight(), 0) },
                      juce::Justification::centred, 1);
}
} // namespace zorel
