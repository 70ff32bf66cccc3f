#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zorel_render
{
// Finds the plug-in class in a bundle once, then creates as many instances of
// it as asked for; the module itself stays loaded until JUCE shuts down.
class PluginLoader
{
public:
    explicit PluginLoader (const juce::File& bundle);

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize);

    const juce::PluginDescription& getDescription() const noexcept { return description; }

private:
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
};
} // namespace zorel_render
