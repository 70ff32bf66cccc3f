/*
 * Paints a one-line text box whose wording and frame are pushed in through setters, each asking
 * for a repaint. The paint step picks the frame style, then fits the text over it, and a mouse
 * press is only passed on to a callback.
 */
#include "ui/ZorelValueDisplayKnob.h"

#include "ui/CloudRail.h"
#include "ui/PointerModifiers.h"
#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelSelectorStyle.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
ZorelValueDisplayKnob::ZorelValueDisplayKnob (const juce::String& name)
{
    setName (name);
}

void ZorelValueDisplayKnob::setValueText (juce::String text)
{
    // Writing the same text again costs no repaint.
    if (text == valueText)
        return;
    valueText = std::move (text);
    repaint();
}

void ZorelValueDisplayKnob::setCutout (bool shouldUseCutout)
{
    cutout = shouldUseCutout;
    repaint();
}

void ZorelValueDisplayKnob::setFrameVisible (bool shouldShowFrame)
{
    frameVisible = shouldShowFrame;
    repaint();
}

juce::Font ZorelValueDisplayKnob::valueFont()
{
    return compat::FontOptions (10.0f, juce::Font::bold);
}

juce::Rectangle<int> ZorelValueDisplayKnob::valueArea() const
{
    // Takes 2 off each side, so a 40 wide box leaves 36; widths under 4 give 0, not a negative
    // size.
    return { 2, 0, std::max (getWidth() - 4, 0), std::max (getHeight(), 0) };
}

void ZorelValueDisplayKnob::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (frameVisible)
    {
        const juce::Rectangle<float> area (0.0f, 0.0f, (float) w, (float) h);
        if (cutout && zorelui::visualEffects.cutoutFrames)
            cloudRail::cutout (this, g, area, false);
        else
            ZorelSelectorStyle::drawFlatBox (g, area);
    }
    g.setFont (valueFont());
    g.setColour (ZorelSelectorStyle::textColour (this, 173));
    g.drawFittedText (valueText, valueArea(), juce::Justification::centred, 1);
}

void ZorelValueDisplayKnob::mouseDown (const juce::MouseEvent& e)
{
    // The callback may be unset, and calling an empty std::function throws.
    if (zorelui::isContextPress (zorelui::readModifiers (e)) && onContextClick)
        onContextClick (e);
}
} // namespace zorel
