/*
 * Captures everything a preset load replaces as one value for the undo history, and puts such a
 * value back into the live processor. Restoring goes through parameters, modulation, material
 * slots and the preset record in that order, ending with the pending notes.
 */
#include "processor/presets/PresetUndoAction.h"

#include "processor/presets/PresetState.h"

namespace zorel
{
ZorelAudioProcessor::PresetHistoryState ZorelAudioProcessor::capturePresetHistoryState()
{
    PresetHistoryState state;
    state.parameterTree = parameterSnapshot (parameters, getParameters());
    {
        const std::scoped_lock lock (modulation.mutex);
        state.modulation = modulation.getState();
    }
    state.slots = materialSlots;
    state.presetFile = currentPresetFile;
    state.cleanFingerprint = cleanFingerprint;
    state.name = currentPresetName;
    state.loadWarnings = pendingLoadWarnings;
    state.recoveryNote = pendingRecoveryNote;
    return state;
}

void ZorelAudioProcessor::restorePresetHistoryState (const PresetHistoryState& state, bool cancelPendingEdits)
{
    const juce::ScopedLock lock (materialLock);
    if (cancelPendingEdits)
        cancelPendingMaterialEdits();

    // The parameters are set one by one, so linking stays off until the last is in place and the
    // linking state has been reseeded. Otherwise it could act on a half-restored set.
    linkingSuspended.store (true);
    for (const auto& stored : state.parameterTree)
    {
        if (! stored.hasType ("PARAM"))
            continue;
        // A stored id that names no parameter is passed over, and the rest are still restored.
        const auto id = stored.getProperty ("id").toString();
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr)
            continue;
        // The tree holds real values while the setter takes 0 to 1: with a linear range of 0 to
        // 10, a stored 5 is passed as 0.5.
        parameter->setValueNotifyingHost (
            parameter->convertTo0to1 (static_cast<float> (static_cast<double> (stored.getProperty ("value")))));
        // The tree already holds what the parameter now says, so its later flush
        // records nothing in the history that is being walked.
        if (auto node = parameters.state.getChildWithProperty ("id", id); node.isValid())
            node.setProperty ("value", static_cast<double> (parameters.getRawParameterValue (id)->load()), nullptr);
    }
    reseedLinkingState();
    linkingSuspended.store (false);

    modulation.restoreHistoryState (state.modulation);

    materialSlots = state.slots;
    // Each revision moves on even if its slot is unchanged, so the restored slots differ in
    // revision from what was there before.
    for (auto& revision : slotRevisions)
        ++revision;
    publishMaterialBank();

    // The stored name is passed along because it may differ from the one the file would give.
    recordCurrentPreset (state.presetFile, state.cleanFingerprint, state.name);
    pendingLoadWarnings = state.loadWarnings;
    pendingRecoveryNote = state.recoveryNote;
}
} // namespace zorel
