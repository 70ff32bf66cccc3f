/*
 * Carries out the editor's actions on one layer by changing the processor's state, and remembers
 * which layer is selected. A clear or a paste reserves a request for its one layer, fills in the
 * edit that comes with it and hands it to commitPreparedChange, whose result becomes the return
 * value. A bypass or solo switch reserves nothing: it works out new playback states for all slots
 * and records them as an undo step. Copies fill the processor's clipboards and pastes read them,
 * both under the material lock.
 */
#include "processor/material/LayerEditingController.h"

#include "processor/PluginProcessor.h"
#include "processor/presets/PresetState.h"

namespace zorel
{
namespace
{
using playback = domain::MaterialPlaybackState;

// Must pass before a layer is cast to size_t, where a negative one would become a huge index.
bool validLayer (LayerId layer) noexcept { return layer >= 0 && layer < ZorelAudioProcessor::numSlots; }

ZorelAudioProcessor::SlotFlags only (LayerId layer)
{
    ZorelAudioProcessor::SlotFlags flags {};
    flags[(size_t) layer] = true;
    return flags;
}

// The playback states after switching one layer's bypass or solo; empty slots
// keep theirs.
void togglePlaybackStates (std::array<int, numMaterialSlots>& states,
                           const std::array<MaterialSlotState, numMaterialSlots>& slots, size_t layer, bool solo)
{
    // With states active, active, bypassed, a solo on layer 0 gives solo, silencedBySolo,
    // bypassed. Switching it off again gives active, active, bypassed: a bypass outlasts a solo.
    const int was = states[layer];
    const int wanted = solo ? (was == playback::solo ? playback::active : playback::solo)
                            : (was == playback::bypassed ? playback::active : playback::bypassed);

    if (wanted == playback::solo)
    {
        // Solo is exclusive: an earlier solo layer is silenced with the rest.
        for (size_t i = 0; i < states.size(); ++i)
            if (i == layer)
                states[i] = playback::solo;
            else if (slots[i].isOccupied() && states[i] != playback::bypassed)
                states[i] = playback::silencedBySolo;
        return;
    }

    // Empty slots are passed over, so a solo state left on one cannot silence this layer.
    bool otherSolo = false;
    for (size_t i = 0; i < states.size(); ++i)
        otherSolo = otherSolo || (i != layer && slots[i].isOccupied() && states[i] == playback::solo);
    // Lifting a bypass while another layer is solo must not let this layer sound beside it:
    // bypassed would become active, and the other solo turns that into silencedBySolo.
    states[layer] = wanted == playback::active && otherSolo ? playback::silencedBySolo : wanted;

    // Switching the solo off, or bypassing the solo layer, ends the solo.
    if (was == playback::solo)
        for (size_t i = 0; i < states.size(); ++i)
            if (slots[i].isOccupied() && states[i] == playback::silencedBySolo)
                states[i] = playback::active;
}
} // namespace

bool LayerEditingController::perform (LayerId layer, LayerAction action, juce::String& message)
{
    switch (action)
    {
        case LayerAction::toggleBypass: return togglePlayback (layer, false, message);
        case LayerAction::toggleSolo: return togglePlayback (layer, true, message);
        case LayerAction::clearMaterial: return clearMaterial (layer, message);
        case LayerAction::copyMaterial: return copyMaterial (layer, message);
        case LayerAction::pasteMaterial: return pasteMaterial (layer, message);
        case LayerAction::copyLayer: return copyLayer (layer, message);
        case LayerAction::pasteLayer: return pasteLayer (layer, message);
    }
    // Reached by a value cast from an integer that names no action; message is left untouched.
    return false;
}

void LayerEditingController::selectLayer (LayerId layer)
{
    if (! validLayer (layer) || layer == focusedLayer)
        return;
    // Stored before the callback, so a listener that asks for the selected layer gets the new one,
    // and one that selects the same layer again returns at once.
    focusedLayer = layer;
    if (onSelectedLayerChanged)
        onSelectedLayerChanged (layer);
}

bool LayerEditingController::hasCopiedMaterial() const
{
    const juce::ScopedLock lock (processor.materialLock);
    return processor.materialClipboard.has_value();
}

bool LayerEditingController::hasCopiedLayer() const
{
    const juce::ScopedLock lock (processor.materialLock);
    return processor.layerClipboard.has_value();
}

void LayerEditingController::loadFilesAsync (LayerId first, const juce::Array<juce::File>& files,
                                             std::function<void (bool, const juce::String&)> onDone)
{
    // The views switch to the target before the reserved slots show as pending.
    selectLayer (first);
    processor.loadMaterialFilesAsync (first, files,
                                      [onDone = std::move (onDone)] (PreparationResult result, const juce::String& text)
                                      {
                                          if (onDone && result != PreparationResult::superseded)
                                              onDone (result == PreparationResult::applied, text);
                                      });
}

bool LayerEditingController::togglePlayback (LayerId layer, bool solo, juce::String& message)
{
    if (! validLayer (layer) || ! processor.captureMaterialSlotState (layer).isOccupied())
        return false;

    const auto index = (size_t) layer;
    bool nowSolo = false;
    {
        // Held until the step is in the history, so no commit on another thread
        // can land between the before state and the change.
        const juce::ScopedLock lock (processor.materialLock);
        // Tested again under the lock, because the slot may have been emptied since the check
        // above.
        if (! processor.materialSlots[index].isOccupied())
        {
            message = "No material in this slot.";
            return false;
        }

        // Marking one layer is enough even for a solo: captureMaterialEditState copies the
        // contents of marked slots but the playback state of every slot, so the step also covers
        // the layers a solo silences.
        MaterialEditState shape;
        shape.affected[index] = true;
        const auto before = processor.captureMaterialEditState (shape);

        // Nothing in flight gives way: a load or a preset commits against the
        // playback states as they are when it lands and records its step from the
        // live state, so a file just dropped or a preset just chosen still arrives.

        auto after = before;
        togglePlaybackStates (after.playbackStates, processor.materialSlots, index, solo);
        // The copied slot carries a playback state of its own, which has to agree with the array.
        after.slots[index].playbackState = after.playbackStates[index];
        nowSolo = after.playbackStates[index] == playback::solo;

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            processor.performMaterialUndoStep ("Change Material State", true, before, std::move (after));
        }
        else
        {
            // Off the message thread the change is applied without an undo step and without
            // cancelling pending edits. The history is then cleared, since its steps know nothing
            // of this change.
            processor.restoreMaterialEditState (after, false);
            processor.clearUndoHistory();
        }
    }

    // Runs after the lock's scope has ended, so the callbacks are not called with the lock taken
    // above.
    if (nowSolo && layer != focusedLayer)
    {
        selectLayer (layer);
        if (onSoloLayer)
            onSoloLayer (layer);
    }
    return true;
}

bool LayerEditingController::clearMaterial (LayerId layer, juce::String& message)
{
    if (! validLayer (layer))
        return false;

    PreparedChange change;
    change.request = processor.reserveMaterialRequest (only (layer));
    change.request.transactionName = "Clear Material";
    auto& slot = change.request.edit.slots[(size_t) layer];
    // The whole slot is replaced, source and markers included, so nothing of the old material
    // stays in the edit.
    slot = MaterialSlotState {};
    slot.displayName = emptySlotName;

    const auto result = processor.commitPreparedChange (change);
    message = change.error;
    // A superseded clear returns false just as a failed one does.
    return result == PreparationResult::applied;
}

bool LayerEditingController::copyMaterial (LayerId layer, juce::String& message)
{
    const juce::ScopedLock lock (processor.materialLock);
    if (! validLayer (layer) || processor.materialSlots[(size_t) layer].material == nullptr)
    {
        message = "No loaded material to copy.";
        return false;
    }
    // The clipboard shares the decoded material instead of copying its audio, and keeps it alive
    // after the slot lets go of it.
    processor.materialClipboard = processor.materialSlots[(size_t) layer];
    return true;
}

bool LayerEditingController::pasteMaterial (LayerId layer, juce::String& message)
{
    // Held from the clipboard check to the commit, so a copy on another thread cannot replace the
    // clipboard halfway.
    const juce::ScopedLock lock (processor.materialLock);
    if (! validLayer (layer) || ! processor.materialClipboard)
    {
        message = "No copied material or invalid layer.";
        return false;
    }

    PreparedChange change;
    change.request = processor.reserveMaterialRequest (only (layer));
    change.request.transactionName = "Paste Material";
    auto& slot = change.request.edit.slots[(size_t) layer];
    // The target's own playback state and fragment lock are read before the slot is overwritten,
    // then put back: a bypassed layer stays bypassed even when the copy came from a solo one.
    const auto playbackState = slot.playbackState;
    const auto fragmentLocked = slot.markers.fragmentLocked;
    slot = *processor.materialClipboard;
    slot.playbackState = playbackState;
    slot.markers.fragmentLocked = fragmentLocked;

    const auto result = processor.commitPreparedChange (change);
    message = change.error;
    return result == PreparationResult::applied;
}

bool LayerEditingController::copyLayer (LayerId layer, juce::String& message)
{
    const juce::ScopedLock lock (processor.materialLock);
    if (! validLayer (layer) || processor.materialSlots[(size_t) layer].material == nullptr)
    {
        message = "No loaded layer to copy.";
        return false;
    }
    // Slot, parameter values and routes are taken under one hold of the lock, so that they belong
    // to the same moment.
    processor.layerClipboard = LayerClipboardState { processor.materialSlots[(size_t) layer],
                                                     processor.captureMaterialParameters (layer),
                                                     processor.modulation.copyLayerState (layer) };
    return true;
}

bool LayerEditingController::pasteLayer (LayerId layer, juce::String& message)
{
    const juce::ScopedLock lock (processor.materialLock);
    if (! validLayer (layer) || ! processor.layerClipboard)
    {
        message = "No copied layer or invalid layer.";
        return false;
    }

    const auto index = (size_t) layer;
    const auto& copied = *processor.layerClipboard;
    PreparedChange change;
    change.request = processor.reserveMaterialRequest (only (layer));
    change.request.transactionName = "Paste Layer";
    auto& edit = change.request.edit;
    // Unlike pasteMaterial, this keeps the target's playback state but takes the fragment lock
    // from the copy with the other markers.
    const auto playbackState = edit.slots[index].playbackState;
    edit.slots[index] = copied.slot;
    edit.slots[index].playbackState = playbackState;
    edit.parameters[index] = copied.parameterValues;
    // A ValueTree is a handle to shared data, so without a deep copy the edit and the clipboard
    // would be one tree, and a change to either would show in later pastes.
    edit.layerModulation[index] = copied.modulation.createCopy();

    const auto result = processor.commitPreparedChange (change);
    message = change.error;
    return result == PreparationResult::applied;
}
} // namespace zorel
