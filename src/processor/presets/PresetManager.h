#pragma once

#include <utility>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>

namespace zorel
{
class ZorelAudioProcessor;

// The preset-file work of one instance that is not preparation: the start-up
// preset, saving the current sound as a preset file and repairing a preset's
// media references after a recovery. Message thread.
class PresetManager
{
public:
    explicit PresetManager (ZorelAudioProcessor& owner) : processor (owner) {}

    // The first ".zrpreset" below the factory folder in natural, case-insensitive
    // order of the full path; the empty file when there is none.
    static juce::File firstFactoryPresetFile();

    // Writes the current sound as a ".zrpreset" file, its playable media copied
    // into the library once each, and records it as the current preset. True when
    // written: the message then lists media that could not be stored, or is empty.
    // False when nothing was written, with the reason in the message.
    bool savePreset (const juce::File& file, juce::String& message);

    // Rewrites the media references of the preset file for the recovered files,
    // provided the file still names what the sound had when the recovery began
    // (stateAtStart); then records it again as the current preset. On failure one
    // sentence in message and the file as it was; on success the message is empty.
    void repairMediaReferences (const juce::File& presetFile, const juce::ValueTree& stateAtStart,
                                const std::vector<std::pair<int, juce::File>>& relocations, juce::String& message);

private:
    ZorelAudioProcessor& processor;
};
} // namespace zorel
