#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// The editor's tooltip window. A control's own tip wins; labels and plain
// children inside a control show that control's tip, while a button or slider
// without a tip never borrows its container's. Nothing shows while switched
// off, while a mouse button is held, behind a modal component or while another
// application is in front.
class ControlTooltips : public juce::TooltipWindow
{
public:
    ControlTooltips (juce::Component* parent, int delayMs) : juce::TooltipWindow (parent, delayMs) {}
    ~ControlTooltips() override;

    juce::String getTipFor (juce::Component& component) override;

    bool tooltipsActive = true;
};
} // namespace zorel
