#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// The read-out box under or beside a knob: a framed, centred line of text that
// its panel writes. Not a control: it only reports context presses.
class ZorelValueDisplayKnob : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit ZorelValueDisplayKnob (const juce::String& name);

    void setValueText (juce::String text);
    const juce::String& getValueText() const noexcept { return valueText; }
    // Draw the recessed rail cut-out instead of the flat box (while cut-out frames are on).
    void setCutout (bool shouldUseCutout);
    void setFrameVisible (bool shouldShowFrame);

    // The value's font and the box it is fitted into, on one line.
    static juce::Font valueFont();
    juce::Rectangle<int> valueArea() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // A right-button or Ctrl press.
    std::function<void (const juce::MouseEvent&)> onContextClick;

private:
    juce::String valueText;
    bool cutout = false;
    bool frameVisible = true;
};
} // namespace zorel
