#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zorel
{
// The built-in init preset's tree: "PARAMETERS" with "version" and one "PARAM"
// {id, value} per ranged parameter of the processor, in its order, each at its
// default. No materials and no modulation: the validator fills in six empty
// slots and a modulation state without assignments.
juce::ValueTree initPresetState (const juce::AudioProcessor& processor);
} // namespace zorel
