#pragma once

#include <juce_core/juce_core.h>

namespace zorel_render
{
// A JUCE-built VST3 does not publish its string parameter ids; it publishes a
// 31-bit hash of each one (the top bit is cleared for hosts that mishandle
// negative ids). A host can only find "fx_delay_mix" by hashing it the same way.
juce::uint32 vst3ParameterIdFor (const juce::String& pluginParameterId);
} // namespace zorel_render
