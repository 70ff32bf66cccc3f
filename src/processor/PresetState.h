#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zorel
{
constexpr int presetStateVersion = 19;

// A "PARAMETERS" element with one "PARAM" {id, value} per ranged parameter of the
// list, in list order, each value the parameter's plain value widened to double.
juce::ValueTree parameterSnapshot (juce::AudioProcessorValueTreeState& tree,
                                   const juce::Array<juce::AudioProcessorParameter*>& parameters);
} // namespace zorel
