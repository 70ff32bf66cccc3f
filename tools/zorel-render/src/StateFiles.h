#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zorel_render
{
// The host's own state blob (the plug-in's component and controller states), as a
// DAW would keep it in a project.
void saveState (juce::AudioPluginInstance& instance, const juce::File& file);
void loadState (juce::AudioPluginInstance& instance, const juce::File& file);
} // namespace zorel_render
