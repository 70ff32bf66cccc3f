#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// A framework slider that no modifier ever switches to velocity dragging, with
// the state its subclasses keep for drags that Shift or Command slow down.
class FineTuneSlider : public juce::Slider
{
public:
    FineTuneSlider();
    explicit FineTuneSlider (const juce::String& name);

    // Ends the drag of the press in progress as its release would (the host
    // gesture closes); the rest of that press moves nothing.
    void endDragEarly();
    bool isDragEndedEarly() const noexcept { return dragEndedEarly; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // Called as a drag notification begins, before any listener (an attachment
    // opening its undo step) hears of it; `onDragStart` comes after them.
    std::function<void()> onBeforeDragStart;
    void startedDragging() override;

    // A release of the main pointer over `slider`, for ending a drag without one.
    static juce::MouseEvent releaseEventFor (juce::Slider& slider);

    juce::Point<float> lastDragPosition;
    juce::Point<float> virtualDragPosition;

private:
    void disableVelocityMode();

    bool dragEndedEarly = false;
};
} // namespace zorel
