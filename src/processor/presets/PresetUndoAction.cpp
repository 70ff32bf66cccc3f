/*
 * Makes a preset load reversible by keeping the complete state from before and after it. perform()
 * installs the later state and undo() the earlier one, both through restorePresetHistoryState
 * while holding materialLock. The first perform() is the load itself and refreshes parts of the
 * later state with what was actually produced.
 */
#include "processor/presets/PresetUndoAction.h"

#include <algorithm>
#include <vector>

#include "processor/material/MaterialUndoAction.h"
#include "processor/material/PreparedMaterial.h"
#include "processor/presets/PresetState.h"

namespace zorel
{
namespace
{
// The length of the XML text serves as an estimate of the tree's memory, at the cost of
// serialising it.
std::uint64_t xmlBytes (const juce::ValueTree& tree)
{
    return tree.isValid() ? (std::uint64_t) tree.toXmlString().getNumBytesAsUTF8() : 0;
}
} // namespace

ZorelAudioProcessor::PresetUndoAction::PresetUndoAction (ZorelAudioProcessor& owner, PresetHistoryState beforeLoad,
                                                         PresetHistoryState afterLoad)
    : processor (owner), before (std::move (beforeLoad)), after (std::move (afterLoad))
{
    // The sum stays in 64 bits until it is capped, and only then is it narrowed to int. It reads
    // the members because the constructor arguments have been moved from.
    const auto total = retainedSize (before) + retainedSize (after) + sizeof (*this);
    sizeInUnits = (int) std::min (total, maximumUndoStepSize);
}

bool ZorelAudioProcessor::PresetUndoAction::perform()
{
    const juce::ScopedLock lock (processor.materialLock);
    // On false, JUCE's UndoManager does not record a new action, and it clears its history when a
    // redo or undo fails.
    if (processor.pendingUndoClear)
        return false;
    processor.restorePresetHistoryState (after, ! firstPerform);
    if (firstPerform)
    {
        // Redo reinstalls what this first load produced, after range snapping
        // and parameter linking, with the fingerprint taken of it.
        after.parameterTree = parameterSnapshot (processor.parameters, processor.getParameters());
        after.cleanFingerprint = processor.createPresetFingerprint();
        processor.recordCurrentPreset (after.presetFile, after.cleanFingerprint, after.name);
    }
    // A refused perform() returns before this line, so the next attempt still counts as the first.
    firstPerform = false;
    return true;
}

bool ZorelAudioProcessor::PresetUndoAction::undo()
{
    const juce::ScopedLock lock (processor.materialLock);
    if (processor.pendingUndoClear)
        return false;
    processor.restorePresetHistoryState (before, true);
    return true;
}

// Sharing is detected only within one state. A material held by both the earlier and the later
// state is counted twice in the action's total.
std::uint64_t ZorelAudioProcessor::PresetUndoAction::retainedSize (const PresetHistoryState& state)
{
    std::uint64_t bytes = xmlBytes (state.parameterTree) + xmlBytes (state.modulation)
                          + state.cleanFingerprint.getNumBytesAsUTF8() + state.loadWarnings.getNumBytesAsUTF8();
    // Layers that share a material hold its audio once.
    std::vector<const PreparedMaterial*> counted;
    for (const auto& slot : state.slots)
    {
        const auto* material = slot.material.get();
        if (material == nullptr || std::find (counted.begin(), counted.end(), material) != counted.end())
            continue;
        counted.push_back (material);
        bytes += retainedBytes (*material);
    }
    return bytes;
}
} // namespace zorel
