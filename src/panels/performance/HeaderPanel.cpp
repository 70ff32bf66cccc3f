/*
 * Paints the wordmark and the ornament band, and lays two buttons over the strip at the bottom.
 * Clicks are passed on through std::function members that are tested at click time, so they may
 * stay empty or be set after construction. A click does not flip the wing toggle by itself;
 * setControlPanelOpen sets its chevron and tooltip together.
 */
#include "panels/performance/HeaderPanel.h"

#include "ui/ZorelOrnaments.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
HeaderPanel::ColourOrnamentButton::ColourOrnamentButton() : ContextButton<juce::Button> ("Instance colour ornament") {}

HeaderPanel::WingToggle::WingToggle() : juce::Button ("Show/hide control panel") {}

void HeaderPanel::WingToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    // The sign of d turns the chevron: with the toggle on, the tip lies 3 px right of centre and
    // the ends 3 px left; off swaps them.
    const auto d = getToggleState() ? 3.0f : -3.0f;
    juce::Path chevron;
    chevron.startNewSubPath (centre.x - d, centre.y - 5.0f);
    chevron.lineTo (centre.x + d, centre.y);
    chevron.lineTo (centre.x - d, centre.y + 5.0f);
    const bool lit = highlighted || down || hasKeyboardFocus (false);
    g.setColour (zorelui::instanceAccent (this, lit ? zorelui::color::accentHighlight : zorelui::color::accentPrimary));
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

HeaderPanel::HeaderPanel() : PanelFrame ("HeaderPanel")
{
    colourOrnament.onClick = [this]
    {
        if (onColourOrnamentClick != nullptr)
            onColourOrnamentClick();
    };
    colourOrnament.onPopupClick = [this]
    {
        if (onColourOrnamentContextClick != nullptr)
            onColourOrnamentContextClick();
    };
    wingToggle.onClick = [this]
    {
        if (onControlPanelToggle != nullptr)
            onControlPanelToggle();
    };
    addAndMakeVisible (colourOrnament);
    addAndMakeVisible (wingToggle);
    setControlPanelOpen (true);
}

HeaderPanel::~HeaderPanel() = default;

void HeaderPanel::resized()
{
    const auto strip = juce::jmin (getHeight(), 20);
    colourOrnament.setBounds ((getWidth() - 24) / 2, getHeight() - strip, 24, strip);
    wingToggle.setBounds (1, getHeight() - strip + 2, 20, juce::jmax (strip - 4, 0));
}

void HeaderPanel::paint (juce::Graphics& g)
{
    // Must stay equal to the strip in resized(), or the click areas drift off the painted
    // ornament. At a height of 69 it starts at 49, below the wordmark's 40.
    const auto strip = juce::jmin (getHeight(), 20);
    drawZorelWordmark (this, g, { 18, 0, juce::jmax (getWidth() - 36, 0), 40 });
    drawZorelOrnament (this, g, { 24, getHeight() - strip, juce::jmax (getWidth() - 48, 0), strip }, 4, 0.35f);
}

void HeaderPanel::setControlPanelOpen (bool open)
{
    // A notification here would run onClick and so call onControlPanelToggle for a change that
    // came from outside.
    wingToggle.setToggleState (open, juce::dontSendNotification);
    wingToggle.setTooltip (open ? "Hide control panel" : "Show control panel");
}
} // namespace zorel
