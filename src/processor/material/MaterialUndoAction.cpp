/*
 * An undo step holds the state of its slots before and after an edit and puts one or the other
 * back through restoreMaterialEditState while holding the processor's materialLock. Its size is
 * computed once, in the constructor: marker edits count their marker vectors, other edits the
 * distinct materials both states keep alive. Successive marker edits of one slot can be folded
 * into a single step, which takes its before from the first and its after from the second.
 */
#include "processor/material/MaterialUndoAction.h"

#include <algorithm>

#include "processor/material/PreparedMaterial.h"

namespace zorel
{
namespace
{
std::uint64_t markerBytes (const domain::MaterialMarkerState& markers)
{
    // Capacity rather than size, because a vector keeps its reserved memory after elements are
    // removed.
    return markers.markers.capacity() * sizeof (domain::MaterialMarker) + markers.suppressed.capacity() * sizeof (double);
}
} // namespace

std::uint64_t retainedBytes (const PreparedMaterial& material)
{
    std::uint64_t bytes = sizeof (PreparedMaterial);
    if (material.asset != nullptr)
    {
        const auto& audio = material.asset->buffer;
        // Four bytes per float sample, widened to 64 bits before multiplying so long files cannot
        // overflow an int: 2 channels of 48000 frames give 384000 bytes.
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
    : MaterialUndoAction (owner, std::move (beforeEdit), std::move (afterEdit), false)
{
}

ZorelAudioProcessor::MaterialUndoAction::MaterialUndoAction (ZorelAudioProcessor& owner, MaterialEditState beforeEdit,
                                                             MaterialEditState afterEdit, bool markerEditOnly)
    : processor (owner), before (std::move (beforeEdit)), after (std::move (afterEdit)), markersOnly (markerEditOnly)
{
    // Runs in the body because computeSize reads before, after and markersOnly, which must already
    // be initialised.
    sizeInUnits = computeSize();
}

ZorelAudioProcessor::MaterialUndoAction* ZorelAudioProcessor::MaterialUndoAction::markerEdit (
    ZorelAudioProcessor& owner, MaterialEditState beforeEdit, MaterialEditState afterEdit)
{
    return new MaterialUndoAction (owner, std::move (beforeEdit), std::move (afterEdit), true);
}

bool ZorelAudioProcessor::MaterialUndoAction::perform()
{
    const juce::ScopedLock lock (processor.materialLock);
    // A waiting history clear blocks redo and undo but not the first perform, which installs a new
    // edit. Returning false leaves the slots untouched.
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

// Gives the slot index only for a marker edit with exactly one affected slot, otherwise -1, which
// createCoalescedAction takes as not mergeable.
int ZorelAudioProcessor::MaterialUndoAction::markerSlot() const
{
    if (! markersOnly || std::count (after.affected.begin(), after.affected.end(), true) != 1)
        return -1;
    return (int) std::distance (after.affected.begin(), std::find (after.affected.begin(), after.affected.end(), true));
}

juce::UndoableAction* ZorelAudioProcessor::MaterialUndoAction::createCoalescedAction (juce::UndoableAction* next)
{
    auto* following = dynamic_cast<MaterialUndoAction*> (next);
    const auto slot = markerSlot();
    if (following == nullptr || slot < 0 || following->markerSlot() != slot || &following->processor != &processor)
        return nullptr;
    // Material and source are compared as pointers, so an equal file decoded again into a new
    // object breaks the chain and stays a separate step.
    const auto k = (size_t) slot;
    // Only an unbroken chain merges: the next edit starts where this one ended.
    if (following->before.slots[k].material != after.slots[k].material
        || following->before.slots[k].source != after.slots[k].source)
        return nullptr;

    // Both edits have already been performed when the history asks for a merge, so the merged step
    // starts past its first perform and its next one counts as a redo.
    auto* merged = new MaterialUndoAction (processor, before, following->after, true);
    merged->firstPerform = false;
    return merged;
}

int ZorelAudioProcessor::MaterialUndoAction::computeSize() const
{
    std::uint64_t total = sizeof (*this);
    if (markersOnly)
    {
        for (size_t i = 0; i < before.slots.size(); ++i)
            if (after.affected[i])
                total += markerBytes (before.slots[i].markers) + markerBytes (after.slots[i].markers);
    }
    else
    {
        total += retainedSize (before, after);
    }
    // Clamped while still 64 bits wide: 3000000000 bytes would not fit an int and are charged as
    // 536870911.
    return (int) std::min (total, maximumUndoStepSize);
}

std::uint64_t ZorelAudioProcessor::MaterialUndoAction::retainedSize (const MaterialEditState& first,
                                                                     const MaterialEditState& second)
{
    std::vector<const PreparedMaterial*> counted;
    std::uint64_t bytes = 0;
    const auto add = [&] (const MaterialEditState& state)
    {
        for (size_t i = 0; i < state.slots.size(); ++i)
        {
            const auto* material = state.slots[i].material.get();
            // A material found in both states, or in two slots, is charged once. The linear search
            // stays short, as two states of six slots give at most twelve entries.
            if (! state.affected[i] || material == nullptr
                || std::find (counted.begin(), counted.end(), material) != counted.end())
                continue;
            counted.push_back (material);
            bytes += retainedBytes (*material);
        }
    };
    add (first);
    add (second);
    return bytes;
}
} // namespace zorel
