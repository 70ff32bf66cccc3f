/*
 * Hashes a string id and clears the top bit, so 0x80000005 becomes 5.
 */
#include "ParameterIds.h"

namespace zorel_render
{
juce::uint32 vst3ParameterIdFor (const juce::String& pluginParameterId)
{
    return (juce::uint32) pluginParameterId.hashCode() & 0x7fffffffu;
}
} // namespace zorel_render
