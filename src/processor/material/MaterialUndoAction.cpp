#include "processor/material/MaterialUndoAction.h"

#include <algorithm>

#include "processor/material/PreparedMaterial.h"

namespace zorel
{
std::uint64_t retainedBytes (const PreparedMaterial& material)
{
    std::uint64_t bytes = sizeof (PreparedMaterial);
    if (material.asset != nullptr)
    {
        const auto& audio = material.asset->buffer;
        bytes += 4ull * (std::uint64_t) audio.getNumChannels() * (std::uint64_t) audio.getNumSamples();
        bytes += material.asset->zeroCrossings.capacity() * sizeof (int);
    }
    bytes += material.overviewMin.capacity() * sizeof (float);
    bytes += material.overviewMax.capacity() * sizeof (float);
    bytes += material.transients.capacity() * sizeof (PreparedMaterial::Transient);
    return bytes;
}

ZorelAudioProcessor::MaterialUndoAction::MaterialUndoAction (ZorelAudioProcessor& owner, MaterialEditState beforeEdit,
                                                             MaterialEditState afterEdit)
    : processor (owner), before (std::move (beforeEdit)), after (std::move (afterEdit))
{
}

bool ZorelAudioProcessor::MaterialUndoAction::perform()
{
    const juce::ScopedLock lock (processor.materialLock);
    if (! firstPerform && processor.pendingUndoClear)
        return false;
    processor.restoreMaterialEditState (after, ! firstPerform);
    firstPerform = false;
    return true;
}

bool ZorelAudioProcessor::MaterialUndoAction::undo()
{
    const juce::ScopedLock lock (processor.materialLock);
    if (processor.pendingUndoClear)
        return false;
    processor.restoreMaterialEditState (before, true);
    return true;
}

int ZorelAudioProcessor::MaterialUndoAction::getSizeInUnits()
{
    const auto total = retainedSize (before) + retainedSize (after) + sizeof (*this);
    return (int) std::min (total, maximumUndoStepSize);
}

std::uint64_t ZorelAudioProcessor::MaterialUndoAction::retainedSize (const MaterialEditState& state)
{
    std::uint64_t bytes = 0;
    for (size_t i = 0; i < state.slots.size(); ++i)
        if (state.affected[i] && state.slots[i].material != nullptr)
            bytes += retainedBytes (*state.slots[i].material);
    return bytes;
}
} // namespace zorel
