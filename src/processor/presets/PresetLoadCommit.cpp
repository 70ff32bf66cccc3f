/*
 * Puts a prepared preset into the live processor in one of two ways. commitUndoablePresetLoad
 * builds a before and an after state and performs them as one undo step, while
 * replaceStateDirectly overwrites the live state and clears the history. Both split the preset
 * tree into parameters, modulation and slots, since each part is installed by its own route.
 */
#include "processor/presets/PresetUndoAction.h"

namespace zorel
{
namespace
{
// The parameter part of a preset state tree: everything but its modulation and
// its materials.
juce::ValueTree parameterPart (const juce::ValueTree& presetTree)
{
    // Works on a copy because the callers still read the modulation from the request's tree. The
    // child is looked up again after each removal, so several of the same name all go.
    auto parameters = presetTree.createCopy();
    for (const auto* name : { "modulation", "materials" })
        for (auto child = parameters.getChildWithName (name); child.isValid(); child = parameters.getChildWithName (name))
            parameters.removeChild (child, nullptr);
    return parameters;
}
} // namespace

ZorelAudioProcessor::PreparationResult ZorelAudioProcessor::commitUndoablePresetLoad (PreparedChange& change)
{
    // An outstanding clear has to come before the new step is recorded, or it would wipe that step
    // too.
    if (pendingUndoClear)
        clearUndoHistory();
    // Called for its flush: parameter values still waiting to reach the tree are written now,
    // before the earlier state is captured and the new transaction begins.
    parameters.copyState();

    const auto& request = change.request;
    auto before = capturePresetHistoryState();

    PresetHistoryState after;
    after.parameterTree = parameterPart (request.presetTree);
    after.modulation = ModulationModel::canonicalState (request.presetTree.getChildWithName ("modulation"));
    after.slots = request.edit.slots;
    after.presetFile = request.presetFile;
    // Taken from the tree being loaded, because the live sound does not change until the action is
    // performed.
    after.cleanFingerprint = createPresetFingerprint (request.presetTree);
    after.name = request.presetFile.getFullPathName().isNotEmpty() ? request.presetFile.getFileNameWithoutExtension()
                                                                    : juce::String ("INIT MATERIAL STUDY");
    after.loadWarnings = change.warnings;

    // Built here because the after state is moved into the action below and must not be read
    // afterwards.
    const auto stepName = "Load Preset " + after.name;
    // A new transaction on either side keeps the load apart from neighbouring edits, so one undo
    // takes back the whole load and nothing else.
    undoManager.beginNewTransaction (stepName);
    const bool performed = undoManager.perform (new PresetUndoAction (*this, std::move (before), std::move (after)));
    undoManager.beginNewTransaction();

    if (! performed)
        change.error = "The preset history step could not be restored.";
    if (change.warnings.isNotEmpty())
        juce::Logger::writeToLog ("State loaded with unavailable samples:\n" + change.warnings);
    return performed ? PreparationResult::applied : PreparationResult::failed;
}

void ZorelAudioProcessor::replaceStateDirectly (PreparedChange& change)
{
    const auto& request = change.request;
    const auto newParameters = parameterPart (request.presetTree);

    linkingSuspended.store (true);
    // The message thread swaps the whole state tree. Other threads set the parameters one by one
    // through the notifying setter, and a parameter the preset does not name keeps its value.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        parameters.replaceState (newParameters);
    }
    else
    {
        for (const auto& entry : newParameters)
            if (entry.hasType ("PARAM"))
                if (auto* parameter = parameters.getParameter (entry.getProperty ("id").toString()))
                    parameter->setValueNotifyingHost (
                        parameter->convertTo0to1 (static_cast<float> (static_cast<double> (entry.getProperty ("value")))));
    }
    reseedLinkingState();
    linkingSuspended.store (false);

    {
        const std::scoped_lock lock (modulation.mutex);
        modulation.restoreHistoryState (ModulationModel::canonicalState (request.presetTree.getChildWithName ("modulation")));
    }

    materialSlots = request.edit.slots;
    for (auto& revision : slotRevisions)
        ++revision;
    publishMaterialBank();
    // The recorded steps belong to the sound that was just replaced, so they are dropped.
    clearUndoHistory();

    if (request.instanceColourId)
        setInstanceColourId (*request.instanceColourId);

    // Runs after parameters, modulation and slots are in place, since the second branch
    // fingerprints the live sound, which then starts as unmodified. A presentation brings its own
    // fingerprint, so a sound that differed from its preset can still show as modified.
    if (request.presentation)
        recordCurrentPreset (request.presentation->file, request.presentation->cleanFingerprint,
                             request.presentation->name);
    else
        recordCurrentPreset (request.presetFile, createPresetFingerprint(), {});

    pendingLoadWarnings = change.warnings;
    pendingRecoveryNote = {};
    if (change.warnings.isNotEmpty())
        juce::Logger::writeToLog ("State loaded with unavailable samples:\n" + change.warnings);
}
} // namespace zorel
