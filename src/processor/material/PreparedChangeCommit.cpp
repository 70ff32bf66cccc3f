#include "processor/material/MaterialUndoAction.h"
#include "processor/material/SharedMaterialDecoder.h"

namespace zorel
{
namespace
{
bool onMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }
} // namespace

ZorelAudioProcessor::PreparationResult ZorelAudioProcessor::commitPreparedChange (PreparedChange& change)
{
    // Held for the whole commit, so no reservation on another thread can slip
    // in between the currency test and the installation.
    const juce::ScopedLock lock (materialLock);
    const auto& request = change.request;
    const bool current = isMaterialRequestCurrent (request);

    // A slot no newer request reserved stops being pending, whatever the outcome.
    for (size_t i = 0; i < (size_t) numSlots; ++i)
        if (request.edit.affected[i] && request.generations[i] == slotGenerations[i])
            pendingMaterialEdits[i] = false;
    materialRevision.fetch_add (1);

    if (! current)
        return PreparationResult::superseded;
    if (change.error.isNotEmpty())
        return PreparationResult::failed;
    if (const auto over = layerPastTotal (request); over >= 0)
    {
        change.error = SharedMaterialDecoder::doesNotFitMessage (over);
        return PreparationResult::failed;
    }
    if (! request.isPresetLoad())
    {
        commitMaterialEdit (change);
        return PreparationResult::applied;
    }
    if (onMessageThread())
        stateReplacement.sendSynchronousChangeMessage();
    else
        stateReplacement.sendChangeMessage();
    if (request.recordInHistory && onMessageThread())
        return commitUndoablePresetLoad (change);
    replaceStateDirectly (change);
    return PreparationResult::applied;
}

int ZorelAudioProcessor::layerPastTotal (const MaterialRequest& request) const
{
    // A load counted the layers it keeps as they were when it was reserved. One
    // committed meanwhile on other layers (two loads dropped in quick
    // succession) changed them: the load is counted again as it would leave the
    // sound, by what the materials hold.
    const auto& budget = request.budget;
    if (! budget)
        return -1;
    bool keptChanged = false;
    for (size_t i = 0; i < (size_t) numSlots; ++i)
        keptChanged = keptChanged || (! request.edit.affected[i] && budget->revisions[i] != slotRevisions[i]);
    if (! keptChanged)
        return -1;
    return SharedMaterialDecoder::firstLayerOverTotalHeld (materialSlots, request.edit, budget->totalBytes);
}

void ZorelAudioProcessor::commitMaterialEdit (PreparedChange& change)
{
    const bool messageThread = onMessageThread();
    if (messageThread && pendingUndoClear)
        clearUndoHistory();

    const auto& request = change.request;
    const auto before = captureMaterialEditState (request.edit);
    auto after = request.edit;
    after.playbackStates = before.playbackStates;

    bool soloInForce = false;
    for (const auto& slot : materialSlots)
        soloInForce = soloInForce || (slot.isOccupied() && slot.playbackState == domain::MaterialPlaybackState::solo);

    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        if (! after.affected[i])
            continue;
        auto& slot = after.slots[i];
        // A layer that keeps playing takes its state as it is now, not as it was
        // when the edit was reserved: a solo switched on another layer meanwhile
        // has silenced it. New material in an empty layer joins the current solo
        // situation.
        if (before.slots[i].isOccupied() && slot.isOccupied())
            slot.playbackState = before.playbackStates[i];
        else if (slot.material != nullptr)
            slot.playbackState = soloInForce ? domain::MaterialPlaybackState::silencedBySolo
                                             : domain::MaterialPlaybackState::active;
        after.playbackStates[i] = slot.playbackState;
        // Emptying the solo layer ends the solo for everyone it silenced.
        if (slot.material == nullptr && before.playbackStates[i] == domain::MaterialPlaybackState::solo)
            for (auto& state : after.playbackStates)
                if (state == domain::MaterialPlaybackState::silencedBySolo)
                    state = domain::MaterialPlaybackState::active;
    }

    if (! messageThread)
    {
        restoreMaterialEditState (after, false);
        clearUndoHistory();
        return;
    }
    performMaterialUndoStep (request.transactionName, request.beginNewTransaction, before, std::move (after));
}

bool ZorelAudioProcessor::performMaterialUndoStep (const juce::String& name, bool beginNewTransaction,
                                                   MaterialEditState before, MaterialEditState after)
{
    const juce::ScopedLock lock (materialLock);
    if (pendingUndoClear)
        clearUndoHistory();

    parameters.copyState();
    if (beginNewTransaction)
        undoManager.beginNewTransaction (name);
    const bool performed = undoManager.perform (new MaterialUndoAction (*this, std::move (before), std::move (after)));
    if (performed && name.isNotEmpty())
        undoManager.setCurrentTransactionName (name);
    // A later parameter gesture becomes a step of its own.
    parameters.copyState();
    undoManager.beginNewTransaction();
    return performed;
}
} // namespace zorel
