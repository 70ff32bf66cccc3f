#pragma once

#include <functional>

#include "ui/ContextButton.h"
#include "ui/OpenGestures.h"
#include "ui/ZorelEffectGlyphs.h"

namespace zorel
{
// An effect's round emblem: its enable switch, and the handle that drags it to
// another place in the chain. A left drag of more than 4 pixels, while
// `onDragOut` is set, becomes a drag-out: every further drag goes to
// `onDragOut`, the release to `onDragOutEnd`, and the effect is not toggled.
// A press that is ended early neither drags out nor toggles until its release.
class ZorelEffectGlyphToggleButton : public ContextButton<juce::ToggleButton>, public OpenGestureHolder
{
public:
    explicit ZorelEffectGlyphToggleButton (zorelui::EffectGlyphKind kind);
    ~ZorelEffectGlyphToggleButton() override;

    std::function<void (const juce::MouseEvent&)> onDragOut;
    std::function<void (const juce::MouseEvent&)> onDragOutEnd;

    zorelui::EffectGlyphKind getKind() const noexcept { return kind; }
    bool isDraggingOut() const noexcept { return draggingOut; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void endOpenGestures() override;
    // A drag-out goes on: its owner learns from the new state whether the order
    // it drags still stands. A press that has not dragged out ends.
    void stateReplacementBegins() override;

    // Pixels (rounded) a left drag must exceed to become a drag-out.
    static constexpr int dragOutThreshold = 4;

private:
    zorelui::EffectGlyphKind kind;
    bool draggingOut = false;
    bool pressHeld = false;
    bool pressEnded = false;
};
} // namespace zorel
