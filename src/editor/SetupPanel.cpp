#include "editor/SetupPanel.h"

namespace zorel
{
SetupPanel::SetupPanel() : PanelFrame ("SetupPanel")
{
    presetSelector.setShowsSaveIcon (true);
    presetSelector.setCompact (true);
    presetSelector.setItem ("INIT MATERIAL STUDY", false);
    presetSelector.setTooltip ("Choose or manage presets.");
    addAndMakeVisible (presetSelector);
    // The history buttons draw nothing of their own yet, and their names do not
    // fit their 24 units: they stay hidden rather than show a clipped text.
    addChildComponent (undoButton);
    addChildComponent (redoButton);
}

SetupPanel::~SetupPanel() = default;

void SetupPanel::resized()
{
    auto area = getLocalBounds().withTrimmedLeft (30);
    redoButton.setBounds (area.removeFromRight (24));
    undoButton.setBounds (area.removeFromRight (24));
    presetSelector.setBounds (area.reduced (4, 0));
}
} // namespace zorel
