#pragma once

#include "ui/ContextButton.h"

namespace zorel
{
// The rounded text push button of dialogs and the tutorial. Owners set onClick
// and the tooltip; the label never changes.
class ZorelActionButton : public ContextButton<juce::Button>
{
public:
    // The label is also the button's name.
    explicit ZorelActionButton (juce::String label);
    ~ZorelActionButton() override;

    const juce::String& getLabel() const noexcept { return label; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    static constexpr float disabledOpacity = 0.35f;

private:
    juce::String label;
};
} // namespace zorel
