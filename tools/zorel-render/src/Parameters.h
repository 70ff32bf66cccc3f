#pragma once

#include "Options.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zorel_render
{
// Looks a parameter up by the plug-in's string id; throws when there is none.
juce::HostedAudioProcessorParameter& findParameter (juce::AudioPluginInstance& instance, const juce::String& pluginParameterId);

// Returns a line for the log describing what was set.
juce::String applyAssignment (juce::AudioPluginInstance& instance, const ParameterAssignment& assignment);

// Everything the host sees, in the host's order, as a JSON array with one object a line.
juce::String parametersAsJson (juce::AudioPluginInstance& instance);
} // namespace zorel_render
