/*
 * Wires and places the header's two buttons, passing their clicks to the owner's hooks, which may
 * be left unset.
 */
#include "editor/HeaderPanel.h"

namespace zorel
{
HeaderPanel::HeaderPanel() : PanelFrame ("HeaderPanel")
{
    colourOrnament.onClick = [this]
    {
        if (onColourOrnamentClick != nullptr)
            onColourOrnamentClick();
    };
    wingToggle.onClick = [this]
    {
        if (onControlPanelToggle != nullptr)
            onControlPanelToggle();
    };
    // Alpha 0 hides the buttons' own drawing, yet they stay visible components and still take
    // clicks.
    colourOrnament.setAlpha (0.0f);
    wingToggle.setAlpha (0.0f);
    addAndMakeVisible (colourOrnament);
    addAndMakeVisible (wingToggle);
    setControlPanelOpen (true);
}

HeaderPanel::~HeaderPanel() = default;

void HeaderPanel::resized()
{
    // A height of 30 gives a strip of 20 with the toggle at y 12, 16 high.
    const auto strip = juce::jmin (getHeight(), 20);
    colourOrnament.setBounds ((getWidth() - 24) / 2, getHeight() - strip, 24, strip);
    wingToggle.setBounds (1, getHeight() - strip + 2, 20, juce::jmax (strip - 4, 0));
}

void HeaderPanel::setControlPanelOpen (bool open)
{
    // Without notification, so setting the state does not fire onClick and call the owner back.
    wingToggle.setToggleState (open, juce::dontSendNotification);
    wingToggle.setTooltip (open ? "Hide control panel" : "Show control panel");
}
} // namespace zorel
