#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The ".zrpreset" file: an XML document whose root "PARAMETERS" holds a canonical
// preset state tree with "version", "kind" and "name".
namespace zorel
{
// The file a preset chosen under this name is written to: the extension is made
// ".zrpreset" unless it already is, in any letter case.
juce::File presetFileFor (const juce::File& chosen);

// A copy of a canonical tree with the root properties of a preset file, in order:
// "version", "kind" = "zorel-preset", "name".
juce::ValueTree presetFileTree (const juce::ValueTree& canonical, const juce::String& name);

// Writes the tree in the default XML text form to a temporary file beside the
// target, which then replaces the target. On failure the temporary file is gone
// and the target is as it was.
bool writePresetFile (const juce::ValueTree& tree, const juce::File& target);

// The tree of a preset file as a loader may accept it: a root named "PARAMETERS"
// in any letter case with "kind" exactly "zorel-preset". Otherwise an invalid
// tree and the sentence in error.
juce::ValueTree readPresetFile (const juce::File& file, juce::String& error);
} // namespace zorel
