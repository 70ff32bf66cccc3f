// Undo and redo from the editor: the shortcuts, the setup panel's buttons and
// their state. Every step first supersedes the preparations still in flight, so
// none of them lands on top of the state the step restores.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "ui/OpenGestures.h"
#include "ui/PointerModifiers.h"
#include "ui/ZorelModalDialog.h"
#include "ui/ZorelOverlayHost.h"

namespace zorel
{
bool ZorelAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    for (auto* child : getChildren())
        if (auto* host = dynamic_cast<ZorelOverlayHost*> (child))
        {
            if (host->topOverlay() != nullptr)
                return false;
            break;
        }

    if (! zorelui::isShortcutHeld (zorelui::readModifiers (key.getModifiers())))
        return false;

    const auto code = key.getKeyCode() & ~0x20;
    if (code == 'Y' || (code == 'Z' && key.getModifiers().isShiftDown()))
    {
        performRedo();
        return true;
    }
    if (code == 'Z')
    {
        performUndo();
        return true;
    }
    return false;
}

void ZorelAudioProcessorEditor::endOpenDragsBeforeHistoryStep()
{
    // A drag left open would go on writing from where it stood before the step,
    // over what the step restores. Ended, what it wrote becomes its own step, so
    // an undo in the middle of a drag takes back that drag.
    endOpenGesturesIn (*this, GestureEnd::closeOrHistoryStep);
    processor.getParameterTree().copyState();
}

void ZorelAudioProcessorEditor::performUndo()
{
    endOpenDragsBeforeHistoryStep();
    processor.cancelPendingMaterialEdits();
    auto& history = processor.getUndoManager();
    if (! history.canUndo())
        return;
    if (! history.undo())
        ZorelModalDialog::showAsync (*this, "Undo failed", "The previous state could not be restored.", { "OK" }, {},
                                     false);
    refreshMaterialPlaybackStateViews();
    tickPresetDirtyState();
    updateHistoryControls();
}

void ZorelAudioProcessorEditor::performRedo()
{
    endOpenDragsBeforeHistoryStep();
    processor.cancelPendingMaterialEdits();
    auto& history = processor.getUndoManager();
    if (! history.canRedo())
        return;
    if (! history.redo())
        ZorelModalDialog::showAsync (*this, "Redo failed", "The next state could not be restored.", { "OK" }, {},
                                     false);
    refreshMaterialPlaybackStateViews();
    tickPresetDirtyState();
    updateHistoryControls();
}

void ZorelAudioProcessorEditor::updateHistoryControls()
{
    if (performancePanel == nullptr)
        return;
    auto& history = processor.getUndoManager();
    auto& setup = performancePanel->setupPanel;
    const bool canUndo = history.canUndo(), canRedo = history.canRedo();
    setup.undoButton.setEnabled (canUndo);
    setup.redoButton.setEnabled (canRedo);
    setup.undoButton.setTooltip (canUndo ? "Undo " + history.getUndoDescription() : juce::String ("Nothing to undo"));
    setup.redoButton.setTooltip (canRedo ? "Redo " + history.getRedoDescription() : juce::String ("Nothing to redo"));
}
} // namespace zorel
