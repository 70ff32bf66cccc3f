/*
 * One button serves undo and redo: the direction given at construction picks its name and its
 * icon.
 */
#include "ui/ZorelHistoryButton.h"

#include "ui/ZorelSetupIcons.h"

namespace zorel
{
ZorelHistoryButton::ZorelHistoryButton (Direction d)
    : ContextButton<juce::Button> (d == Direction::undo ? "Undo" : "Redo"), direction (d)
{
    setWantsKeyboardFocus (false);
    // Without this, a click could still move keyboard focus to a parent, even though the button
    // itself declines it.
    setMouseClickGrabsKeyboardFocus (false);
}

ZorelHistoryButton::~ZorelHistoryButton() = default;

void ZorelHistoryButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = isEnabled();
    drawZorelSetupIcon (this, g, getLocalBounds(), direction == Direction::undo ? ZorelSetupIcon::undo : ZorelSetupIcon::redo,
                        { enabled, enabled, highlighted, down });
}
} // namespace zorel
