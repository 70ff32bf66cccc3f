#pragma once

#include <juce_core/juce_core.h>

namespace zorel
{
class ZorelAudioProcessor;

// The preset-file work of one instance that is not preparation: the start-up
// preset and saving the current sound as a preset file. Message thread.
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

private:
    ZorelAudioProcessor& processor;
};
} // namespace zorel
