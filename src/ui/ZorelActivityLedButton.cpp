/*
 * Draws a toggle button as an LED with an optional caption, either directly or through art keyed
 * by its look. paintButton settles whether the LED is lit and how much it glows, then runs drawArt
 * itself or hands it to the art as a callback. drawArt takes its positions from layoutFor.
 */
#include "ui/ZorelActivityLedButton.h"

#include "ui/ZorelActivityLed.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
// The base is initialised first and receives the text before the member moves from it.
ZorelActivityLedButton::ZorelActivityLedButton (juce::String captionText)
    : ContextButton<juce::ToggleButton> (captionText), caption (std::move (captionText))
{
}

void ZorelActivityLedButton::setCaptionLayout (int layout)
{
    captionLayout = layout;
    repaint();
}

void ZorelActivityLedButton::setCaptionRole (int role)
{
    // drawArt indexes fontRoles with this value unchecked, so a bad row is refused here and the
    // previous one stays.
    if (role < 0 || role >= (int) zorelui::typography::fontRoles.size())
    {
        jassertfalse;
        return;
    }
    captionRole = role;
    repaint();
}

void ZorelActivityLedButton::setLedInset (float inset)
{
    ledInset = inset;
    repaint();
}

// Works in a box one pixel inside the button, hence the + 1 terms. With a caption, a 60 x 32
// button in layout 0 puts the caption at (1, 8) sized 58 x 9 and the LED at (30, 22).
ZorelActivityLedButton::Layout ZorelActivityLedButton::layoutFor (int width, int height) const
{
    const float cw = (float) juce::jmax (width - 2, 0);
    const float ch = (float) juce::jmax (height - 2, 0);

    // No room for text is no caption at all.
    auto rounded = [] (float x, float y, float w, float h) {
        const juce::Rectangle<int> r (juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h));
        return r.isEmpty() ? juce::Rectangle<int>() : r;
    };

    if (caption.isEmpty())
        return { {}, { cw / 2.0f + 1.0f, ch / 2.0f + 1.0f } };
    if (captionLayout == 1)
    {
        // The limit keeps the caption's width cw - d from going negative: a button too narrow for
        // the inset gets an empty caption area.
        const float d = juce::jmin (cw, ledInset + 6.0f);
        return { rounded (d + 1.0f, 1.0f, cw - d, ch), { ledInset + 1.0f, ch / 2.0f + 1.0f } };
    }
    return { rounded (1.0f, ch / 2.0f - 7.0f, cw, 9.0f), { cw / 2.0f + 1.0f, ch / 2.0f + 7.0f } };
}

void ZorelActivityLedButton::setArtCached (bool shouldCache)
{
    if (shouldCache == cachedArt)
        return;
    cachedArt = shouldCache;
    art.reset();
    repaint();
}

juce::Colour ZorelActivityLedButton::captionColour() const
{
    return isColourSpecified (juce::ToggleButton::textColourId)
               ? zorelui::discoveryMuted (this, findColour (juce::ToggleButton::textColourId))
               : zorelui::instanceAccent (this, zorelui::color::accentPrimary).withAlpha ((juce::uint8) 184);
}

void ZorelActivityLedButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // isEnabled() answers for the parents too: a switch in a disabled panel is dark.
    const bool lit = getToggleState() && isEnabled();
    const float glow = (highlighted || down || hasKeyboardFocus (false)) ? 0.32f : 0.12f;
    if (! cachedArt)
    {
        drawArt (g, lit, glow);
        return;
    }

    namespace color = zorelui::color;
    // Whatever drawArt reads has to be in the key, or a change to it would leave the earlier image
    // showing.
    ArtKey key;
    key.width = getWidth();
    key.height = getHeight();
    key.layout = captionLayout;
    key.role = captionRole;
    key.inset = ledInset;
    key.caption = caption;
    key.lit = lit;
    key.glow = glow;
    key.colours = { captionColour(), zorelui::instanceAccent (this, color::accentPrimary),
                    zorelui::instanceAccent (this, color::accentMuted), zorelui::instanceAccent (this, color::accentHighlight),
                    color::white };
    art.draw (g, getLocalBounds(), key, [this, lit, glow] (juce::Graphics& ag) { drawArt (ag, lit, glow); });
}

void ZorelActivityLedButton::drawArt (juce::Graphics& g, bool lit, float glow)
{
    const auto layout = layoutFor (getWidth(), getHeight());

    if (! layout.captionArea.isEmpty())
    {
        const auto& row = zorelui::typography::fontRoles[(size_t) captionRole];
        g.setFont (compat::FontOptions (row.height, row.styleFlags));
        g.setColour (captionColour());
        g.drawFittedText (caption.toUpperCase(), layout.captionArea, juce::Justification::centred, 1);
    }

    ZorelActivityLedState state;
    // The switch has two looks: full level with the normal accents, or level 0 with the muted
    // ones.
    state.level = lit ? 1.0f : 0.0f;
    state.glow = glow;
    state.muted = ! lit;
    state.current = lit;
    drawZorelActivityLed (this, g, layout.ledCentre, state, ledSize);
}
} // namespace zorel
