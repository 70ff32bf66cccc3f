#pragma once

#include <juce_core/juce_core.h>

namespace zorel
{
class PresetManager
{
public:
    // The first ".zrpreset" below the factory folder in natural, case-insensitive
    // order of the full path; the empty file when there is none.
    static juce::File firstFactoryPresetFile();
};
} // namespace zorel
