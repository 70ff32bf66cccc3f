#include "processor/PluginProcessor.h"

#include "processor/presets/ContentLibrary.h"

namespace zorel
{
namespace
{
bool validSlot (int index) noexcept { return index >= 0 && index < ZorelAudioProcessor::numSlots; }

juce::String mediaPathOf (const MaterialSlotState& slot)
{
    if (slot.source != nullptr && slot.source->getFullPathName().isNotEmpty())
        return slot.source->getFullPathName();
    if (! slot.loaded)
        return {};

    if (const auto file = ContentLibrary::resolveKey (slot.libraryKey); file.getFullPathName().isNotEmpty())
        return file.getFullPathName();
    // Only an absolute stored path names a file; anything else would resolve
    // against whatever the host's working folder happens to be.
    if (slot.path.startsWith ("~") || slot.path.startsWith ("/"))
        return juce::File (slot.path).getFullPathName();
    return {};
}

// By the file system's own rule: on a case-sensitive volume "kick.wav" and
// "KICK.wav" are two files, on a case-insensitive one two names of one.
bool cameFrom (const MaterialSlotState& slot, const juce::File& file)
{
    return slot.material != nullptr && slot.source != nullptr && ContentLibrary::isSameFile (*slot.source, file);
}
} // namespace

ZorelAudioProcessor::MaterialSlotState ZorelAudioProcessor::captureMaterialSlotState (int index) const
{
    const juce::ScopedLock lock (materialLock);
    return validSlot (index) ? materialSlots[(size_t) index] : MaterialSlotState {};
}

juce::File ZorelAudioProcessor::getMaterialLibraryFile (int index) const
{
    const juce::ScopedLock lock (materialLock);
    if (! validSlot (index) || materialSlots[(size_t) index].source == nullptr)
        return {};
    return *materialSlots[(size_t) index].source;
}

ZorelAudioProcessor::MaterialViewSnapshot ZorelAudioProcessor::materialView (int index) const
{
    const juce::ScopedLock lock (materialLock);
    if (! validSlot (index))
        return {};

    const auto& slot = materialSlots[(size_t) index];
    MaterialViewSnapshot view;
    view.material = slot.material;
    view.displayName = slot.displayName;
    view.playbackState = slot.playbackState;
    view.pending = pendingMaterialEdits[(size_t) index];
    view.revision = slotRevisions[(size_t) index];
    view.unavailable = slot.isUnavailable();
    view.mediaPath = mediaPathOf (slot);
    view.markers = slot.markers;
    return view;
}

std::array<ZorelAudioProcessor::MaterialViewSnapshot, ZorelAudioProcessor::numSlots> ZorelAudioProcessor::materialViews() const
{
    const juce::ScopedLock lock (materialLock);
    std::array<MaterialViewSnapshot, numSlots> views;
    for (int i = 0; i < numSlots; ++i)
        views[(size_t) i] = materialView (i);
    return views;
}

void ZorelAudioProcessor::adoptMaterialSource (const juce::File& oldFile, const juce::File& newFile)
{
    const juce::ScopedLock lock (materialLock);

    // All matches are found before any file object changes: records that share
    // one object (a pasted slot and its original) must all be renamed, and after
    // the first assignment the others would no longer name the old file.
    std::vector<MaterialSlotState*> matches;
    for (auto& slot : materialSlots)
        if (cameFrom (slot, oldFile))
            matches.push_back (&slot);
    if (materialClipboard && cameFrom (*materialClipboard, oldFile))
        matches.push_back (&*materialClipboard);
    if (layerClipboard && cameFrom (layerClipboard->slot, oldFile))
        matches.push_back (&layerClipboard->slot);

    // The file object is shared, so every copy of a record (undo states, queued
    // changes) follows the move.
    for (auto* slot : matches)
    {
        *slot->source = newFile;
        slot->displayName = newFile.getFileName();
    }

    parameterChangeCounter.fetch_add (1);
    materialRevision.fetch_add (1);
}
} // namespace zorel
