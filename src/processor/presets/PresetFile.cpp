/*
 * Converts between a canonical preset tree and the file that stores it. presetFileTree puts the
 * file's root properties on a copy and writePresetFile puts its text on disk; readPresetFile goes
 * the other way and checks only the root, so the contents still need the validator.
 */
#include "processor/presets/PresetFile.h"

#include "processor/presets/OutsideXml.h"
#include "processor/presets/PresetState.h"

namespace zorel
{
juce::File presetFileFor (const juce::File& chosen)
{
    if (chosen.getFileExtension().equalsIgnoreCase (presetFileExtension))
        return chosen;
    return chosen.withFileExtension (presetFileExtension);
}

juce::ValueTree presetFileTree (const juce::ValueTree& canonical, const juce::String& name)
{
    juce::ValueTree tree ("PARAMETERS");
    tree.setProperty ("version", presetStateVersion, nullptr)
        .setProperty ("kind", presetKind, nullptr)
        .setProperty ("name", name, nullptr);
    // A node can have only one parent, so each child is copied and the canonical tree keeps its
    // own. Other root properties of that tree are not carried over.
    for (const auto& child : canonical)
        tree.appendChild (child.createCopy(), nullptr);
    return tree;
}

bool writePresetFile (const juce::ValueTree& tree, const juce::File& target)
{
    const auto text = presetStateText (tree);
    if (text.isEmpty())
        return false;

    // The temporary file removes itself when it goes, written or not.
    juce::TemporaryFile temporary (target);
    // The target is replaced only once the whole text has been written. The null line ending
    // leaves line breaks as they are in the text.
    return temporary.getFile().replaceWithText (text, false, false, nullptr) && temporary.overwriteTargetFileWithTemporary();
}

juce::ValueTree readPresetFile (const juce::File& file, juce::String& error)
{
    juce::String refusal;
    const auto xml = OutsideXml::readFile (file, OutsideXmlKind::preset, refusal);
    if (xml == nullptr)
    {
        error = "Could not read preset file.";
        return {};
    }
    if (! xml->getTagName().equalsIgnoreCase ("PARAMETERS") || xml->getStringAttribute ("kind") != presetKind)
    {
        error = "Preset file is invalid.";
        return {};
    }
    return juce::ValueTree::fromXml (*xml);
}
} // namespace zorel
