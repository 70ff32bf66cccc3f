#pragma once

#include <juce_core/juce_core.h>

namespace zorel
{
// The extensions, without their dot, of the audio files a material may come
// from. The decoder and the library's import both go by this one list, so no
// file loads into a slot that a later save could not store in the library.
const juce::StringArray& materialFileExtensions();

// True when the file's name ends in "." and one of those extensions, in any
// letter case.
bool hasMaterialFileExtension (const juce::File& file);
} // namespace zorel
