#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// The base of every panel the editor lays out: a component that knows its name.
class PanelFrame : public juce::Component
{
public:
    explicit PanelFrame (juce::String panelName) : juce::Component (panelName), name (std::move (panelName)) {}
    ~PanelFrame() override = default;

    void paintOverChildren (juce::Graphics&) override {}

    const juce::String& panelName() const noexcept { return name; }

private:
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelFrame)
};
} // namespace zorel
