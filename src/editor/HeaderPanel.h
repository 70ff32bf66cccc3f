#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/PanelFrame.h"

namespace zorel
{
// The strip at the top of the performance column: the wordmark, the instance
// colour ornament and the wing toggle that opens and closes the control panel.
class HeaderPanel : public PanelFrame
{
public:
    HeaderPanel();
    ~HeaderPanel() override;

    void resized() override;

    // Sets the wing toggle's state, without notification, and its tooltip.
    void setControlPanelOpen (bool open);

    std::function<void()> onControlPanelToggle;
    std::function<void()> onColourOrnamentClick;
    std::function<void()> onColourOrnamentContextClick;

    juce::TextButton colourOrnament { "Instance colour ornament" };
    juce::TextButton wingToggle { "Show/hide control panel" };
};
} // namespace zorel
