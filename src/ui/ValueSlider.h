#pragma once

#include <functional>

#include "ui/FineTuneSlider.h"

namespace zorel
{
// The editor's plain value slider: a right-click (or Ctrl without the left
// button) offers "Reset value", Shift or Command slow drags and wheel steps to a
// tenth, Ctrl with the left button and Ctrl-wheel are left to modulation.
class ValueSlider : public FineTuneSlider
{
public:
    using FineTuneSlider::FineTuneSlider;

    // The custom action of "Reset value"; empty: back to the double-click value.
    std::function<void()> onReset;
    bool fineDragActive = false;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    static constexpr int resetItemId = 1;
};
} // namespace zorel
