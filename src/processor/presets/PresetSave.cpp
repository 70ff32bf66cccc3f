/*
 * Saves the processor's current state as a preset file whose usable materials are stored in the
 * content library. The state is first built as a tree in memory; each loaded entry is then stored
 * through ContentLibrary and rewritten to its library key, and only then is the tree written to
 * disk. The processor adopts the library copies and records the current preset after that write
 * succeeds, so a failed save leaves both alone. Library files stored before a failure are not
 * removed here.
 */
#include <map>
#include <utility>

#include "processor/presets/ContentLibrary.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetManager.h"
#include "processor/presets/PresetState.h"

namespace zorel
{
namespace
{
// The file a "material" entry refers to: its library file when that exists, else
// its absolute path, existing or not.
juce::File savedSource (const juce::ValueTree& entry)
{
    const auto fromKey = ContentLibrary::resolveKey (entry.getProperty ("libraryKey").toString());
    if (fromKey.existsAsFile())
        return fromKey;
    const auto path = entry.getProperty ("path").toString();
    if (isStoredAbsolutePath (path))
        return juce::File (path);
    // An empty File fails existsAsFile(), so savePreset treats such an entry as unavailable.
    return {};
}

juce::String sourceDescription (const juce::ValueTree& entry)
{
    const auto key = entry.getProperty ("libraryKey").toString();
    return key.isNotEmpty() ? key : entry.getProperty ("path").toString();
}
} // namespace

bool PresetManager::savePreset (const juce::File& file, juce::String& message)
{
    const auto target = presetFileFor (file);
    if (target.getFileNameWithoutExtension().equalsIgnoreCase (initPresetName))
    {
        message = "The init preset is built in and cannot be overwritten.";
        return false;
    }
    if (! ContentLibrary::writableDestination (target, message))
        return false;
    if (! target.getParentDirectory().createDirectory())
    {
        message = "Could not create preset folder.";
        return false;
    }

    auto tree = presetFileTree (processor.createPresetState(), target.getFileNameWithoutExtension());

    // Each source is stored once per save, however many layers play it.
    std::map<juce::String, std::pair<juce::File, juce::File>> copies;
    juce::StringArray unavailable;
    for (auto entry : tree.getChildWithName ("materials"))
    {
        if (! static_cast<bool> (entry.getProperty ("loaded", false)))
            continue;

        const int index = entry.getProperty ("index");
        const auto reportUnavailable = [&]
        { unavailable.add ("Material " + juce::String (index + 1) + ": " + sourceDescription (entry)); };

        const auto source = savedSource (entry);
        // Both the slot's live material and its file on disk are required. When either is missing,
        // the entry keeps its key, path and settings unchanged and the save goes on.
        if (processor.captureMaterialSlotState (index).material == nullptr || ! source.existsAsFile())
        {
            reportUnavailable();
            continue;
        }

        // The lookup uses the source path from before storing, so two layers playing the same file
        // share one storeMaterial call.
        auto found = copies.find (source.getFullPathName());
        if (found == copies.end())
        {
            const auto stored = ContentLibrary::storeMaterial (source, message);
            if (! stored.existsAsFile())
            {
                // If the source is still there, storing itself failed and the whole save stops
                // with the message passed to storeMaterial. If the source has vanished in the
                // meantime, only this slot is reported.
                if (source.existsAsFile())
                    return false;
                reportUnavailable();
                continue;
            }
            found = copies.emplace (source.getFullPathName(), std::make_pair (source, stored)).first;
        }

        const auto& stored = found->second.second;
        entry.setProperty ("libraryKey", ContentLibrary::keyForFile (stored), nullptr)
            .setProperty ("path", juce::String(), nullptr)
            .setProperty ("displayName", stored.getFileName(), nullptr);
    }

    if (! writePresetFile (tree, target))
    {
        message = "Could not write preset file.";
        return false;
    }

    for (const auto& [path, pair] : copies)
        processor.adoptMaterialSource (pair.first, pair.second);
    // The fingerprint comes from the rewritten tree, so it matches what was written to disk.
    processor.recordCurrentPreset (target, processor.createPresetFingerprint (tree), {});

    // A successful save can still return text, which is then a warning. The assignment also
    // replaces anything storeMaterial left in the message.
    message = unavailable.isEmpty()
                  ? juce::String()
                  : "Preset saved with unavailable media. References and layer settings were preserved:\n"
                        + unavailable.joinIntoString ("\n");
    return true;
}
} // namespace zorel
