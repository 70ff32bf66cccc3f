#pragma once

#include <utility>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>

namespace zorel
{
class ZorelAudioProcessor;

class PresetManager
{
public:
    // The first ".zrpreset" below the factory folder in natural, case-insensitive
    // order of the full path; the empty file when there is none.
    static juce::File firstFactoryPresetFile();

    // Rewrites the media references of the preset file for the recovered files,
    // provided the file still names what the sound had when the recovery began
    // (stateAtStart); then records it again as the current preset. On failure one
    // sentence in message and the file as it was; on success the message is empty.
    static void repairMediaReferences (ZorelAudioProcessor& processor, const juce::File& presetFile,
                                       const juce::ValueTree& stateAtStart,
                                       const std::vector<std::pair<int, juce::File>>& relocations,
                                       juce::String& message);
};
} // namespace zorel
