#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/PanelFrame.h"
#include "ui/ContextButton.h"

namespace zorel
{
// The strip at the top of the performance column: the wordmark, the instance
// colour ornament (a click picks a new colour, a right-click clears it) and the
// wing toggle that opens and closes the control panel.
class HeaderPanel : public PanelFrame
{
public:
    // An invisible click area over the centre of the painted ornament.
    class ColourOrnamentButton : public ContextButton<juce::Button>
    {
    public:
        ColourOrnamentButton();
        void paintButton (juce::Graphics&, bool, bool) override {}
    };

    // A chevron: ">" while the control panel is open, "<" while it is closed.
    class WingToggle : public juce::Button
    {
    public:
        WingToggle();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    HeaderPanel();
    ~HeaderPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Sets the wing toggle's state, without notification, and its tooltip.
    void setControlPanelOpen (bool open);

    std::function<void()> onControlPanelToggle;
    std::function<void()> onColourOrnamentClick;
    std::function<void()> onColourOrnamentContextClick;

    ColourOrnamentButton colourOrnament;
    WingToggle wingToggle;
};
} // namespace zorel
