/*
 * Points the media references of a saved preset at recovered files, provided the saved file still
 * holds the references known when the recovery began. The preset is read and validated, changed in
 * memory, validated again, and only then written and recorded as current. Since writing comes so
 * late, a refusal at any earlier step leaves the file untouched.
 */
#include "processor/presets/ContentLibrary.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/OutsideXml.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetManager.h"
#include "processor/presets/PresetState.h"

namespace zorel
{
namespace
{
// Searches by the index property, not by position. An entry without one is skipped, because its
// missing value would convert to 0 and pass for slot 0. The first match wins; no match gives an
// invalid tree.
juce::ValueTree materialEntry (const juce::ValueTree& tree, int slot)
{
    for (const auto& entry : tree.getChildWithName ("materials"))
        if (entry.hasProperty ("index") && static_cast<int> (entry.getProperty ("index")) == slot)
            return entry;
    return {};
}

// The stored reference of the slot is what it was when the recovery began.
bool sameReference (const juce::ValueTree& a, const juce::ValueTree& b)
{
    // Only what says which media is meant is compared; display name, playback state and markers
    // may differ.
    for (const auto* property : { "path", "libraryKey", "loaded" })
        if (a.getProperty (property) != b.getProperty (property))
            return false;
    return true;
}
} // namespace

void PresetManager::repairMediaReferences (const juce::File& presetFile, const juce::ValueTree& stateAtStart,
                                           const std::vector<std::pair<int, juce::File>>& relocations,
                                           juce::String& message)
{
    if (juce::String refusal; ! ContentLibrary::writableDestination (presetFile, refusal))
    {
        message = refusal;
        return;
    }

    juce::String refusal;
    const auto xml = OutsideXml::readFile (presetFile, OutsideXmlKind::preset, refusal);
    if (xml == nullptr || xml->getStringAttribute ("kind") != presetKind)
    {
        message = "The original preset could not be read. Use Save As to keep the recovered version.";
        return;
    }

    auto tree = juce::ValueTree::fromXml (*xml);
    juce::String error;
    // The canonical form serves the comparison of references, while the edits below go into the
    // tree as read from the file.
    const auto canonical = processor.canonicalPresetState (tree, error);
    if (! canonical.isValid())
    {
        message = error;
        return;
    }

    for (const auto& [slot, file] : relocations)
    {
        // This is a handle on a node inside the tree, so the properties set on it below change the
        // tree itself. A refusal in a later round drops those changes, which exist only in memory.
        auto stored = materialEntry (tree, slot);
        const auto atStart = materialEntry (stateAtStart, slot);
        if (! stored.isValid() || ! atStart.isValid() || ! sameReference (materialEntry (canonical, slot), atStart))
        {
            message = "The saved media references changed. Use Save As to keep the recovered version.";
            return;
        }
        if (! file.existsAsFile())
        {
            message = "A recovered file disappeared before repair.";
            return;
        }

        const auto key = ContentLibrary::keyForFile (file);
        // Key and path exclude each other: a library file is stored by key with an empty path, any
        // other file by its full path with an empty key.
        stored.setProperty ("libraryKey", key, nullptr)
            .setProperty ("path", key.isNotEmpty() ? juce::String() : file.getFullPathName(), nullptr)
            .setProperty ("displayName", file.getFileName(), nullptr);
    }

    tree = processor.canonicalPresetState (tree, error);
    if (! tree.isValid())
    {
        message = error;
        return;
    }

    // The name is carried over from the file that was read, as presetFileTree writes only the name
    // it is given.
    const auto repaired = presetFileTree (tree, xml->getStringAttribute ("name"));
    if (! writePresetFile (repaired, presetFile))
    {
        message = "Could not repair the preset. Recovered files remain available in this session; use Save As.";
        return;
    }

    // The fingerprint comes from the repaired tree and not from the live sound, so other unsaved
    // edits still count as modifications.
    processor.recordCurrentPreset (presetFile, processor.createPresetFingerprint (repaired), {});
    message.clear();
}
} // namespace zorel
