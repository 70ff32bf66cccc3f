// What the editor keeps in step by polling, since nothing notifies it: the
// window's limits on its display, the instance colour a host restore brings,
// finished preparations, the preset's modified mark, the notes a load leaves and
// the Ctrl hold that shows the modulation target highlight.

#include "editor/PluginEditor.h"
#include "panels/workbench/MissingMediaDialog.h"
#include "processor/PluginProcessor.h"
#include "ui/ZorelModalDialog.h"

namespace zorel
{
namespace
{
// The nearest component, from the editor upward, that carries the property decides, even when its
// value is unusable. Values outside 0-7 read as -1, the same answer as when no component carries
// it: 7 stays 7, 8 becomes -1.
int shownInstanceColour (const juce::Component& editor)
{
    for (auto* c = &editor; c != nullptr; c = c->getParentComponent())
        if (const auto* value = c->getProperties().getVarPointer (zorelui::instanceColourProperty))
        {
            const auto index = static_cast<int> (*value);
            return index >= 0 && index < 8 ? index : -1;
        }
    return -1;
}

// The pointer is dereferenced unchecked, so callers test it for null first. An empty path counts
// as missing.
bool isMissingFile (const std::shared_ptr<juce::File>& source)
{
    return source->getFullPathName().isEmpty() || ! source->existsAsFile();
}
} // namespace

void ZorelAudioProcessorEditor::tickEditorMaintenance()
{
    if (showsNow() && ! wingTransitionActive)
    {
        updateEditorScaleLimits();
        // The limits were renewed just above, so a window that now exceeds them is resized at
        // once, at the scale in force.
        if (auto* constrainer = getConstrainer();
            constrainer != nullptr
            && (getWidth() > constrainer->getMaximumWidth() || getHeight() > constrainer->getMaximumHeight()))
            resizeForWings (scaleInForce(), false);
    }

    const auto colour = processor.getInstanceColourId();
    if (shownInstanceColour (*this) != colour)
    {
        // Set on the editor itself, where the lookup starts, so the next tick finds the colour
        // equal and does nothing.
        getProperties().set (zorelui::instanceColourProperty, colour);
        sendLookAndFeelChange();
        repaint();
    }

    tickTargetHighlightHold();

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        processor.commitFinishedPreparationsNow();

    // Compared after the commit above, so a revision that the commit moves is shown in the same
    // tick.
    if (const auto revision = processor.getMaterialRevision(); revision != materialRevisionSeen)
    {
        materialRevisionSeen = revision;
        refreshMaterialPlaybackStateViews();
    }
}

void ZorelAudioProcessorEditor::tickPresetDirtyState()
{
    // A step of either counter moves the sum: 12 + 3 gives 15, and one more publication gives 16.
    // The costlier fingerprint is then computed only after a change, or on the first call, when no
    // stamp is stored.
    const std::uint64_t stamp = processor.parameterChangeCounter.load() + processor.getModulationModel().publicationCount();
    if (presetCheckStamp == stamp)
        return;

    const auto record = processor.getCurrentPreset();
    const bool dirty = processor.createPresetFingerprint() != record.cleanFingerprint;
    // This stamp was read before the fingerprint, so a change arriving in between is examined on
    // the next tick.
    presetCheckStamp = stamp;

    if (dirty == presetDirty
        && record.file.getFullPathName().equalsIgnoreCase (currentPresetFile.getFullPathName())
        && record.name == currentPresetName)
        return;
    currentPresetFile = record.file;
    currentPresetName = record.name;
    presetDirty = dirty;
    if (performancePanel != nullptr)
        performancePanel->setupPanel.setPresetDisplayName (currentPresetName, presetDirty);
}

void ZorelAudioProcessorEditor::showPendingPresetLoadWarning()
{
    // Leaving before anything is taken keeps the notes pending for a later tick.
    if (! showsNow() || isCurrentlyBlockedByAnotherModalComponent())
        return;

    const auto recovery = processor.takePendingRecoveryNote();
    if (recovery.isNotEmpty())
    {
        ZorelModalDialog::showAsync (*this, "Files recovered; preset needs saving", recovery, { "OK" }, {}, false);
        return;
    }

    if (processor.takePendingLoadWarnings().isEmpty())
        return;
    bool missing = false;
    processor.runUnderMaterialLock ([this, &missing]
    {
        // One missing slot is enough to end the scan. The dialog opens only after the locked call
        // has returned.
        for (int slot = 0; slot < ZorelAudioProcessor::numSlots && ! missing; ++slot)
        {
            const auto state = processor.captureMaterialSlotState (slot);
            missing = state.material != nullptr ? state.source != nullptr && isMissingFile (state.source)
                                                : state.isUnavailable();
        }
    });
    if (missing)
        showMissingMediaDialog();
}

void ZorelAudioProcessorEditor::showMissingMediaDialog()
{
    MissingMediaDialog::show (*this, processor);
}
} // namespace zorel
