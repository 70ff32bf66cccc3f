#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// The workbench's small round lock: a dot in a ring, lit in the instance accent
// with a halo while on. The panel makes it a toggle and decides when it is
// enabled and lit from the layer's marker state.
class MaterialLockButton : public juce::Button
{
public:
    explicit MaterialLockButton (const juce::String& name) : juce::Button (name) {}
    ~MaterialLockButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace zorel
