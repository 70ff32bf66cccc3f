#pragma once

#include <juce_core/juce_core.h>

namespace zorel
{
// The on-disk home of presets, shapes and materials: a user root and a
// read-only factory folder. Every call reads the environment afresh.
class ContentLibrary
{
public:
    // ZOREL_LIBRARY_ROOT when set and not empty, else "VST3 Presets/Zorel" in the
    // user's documents folder.
    static juce::File defaultRoot();

    // "Factory" under ZOREL_LIBRARY_ROOT when that is set; else the bundle's
    // "Resources/Factory" when it exists; else "Factory" under the root.
    static juce::File factoryRoot();
};
} // namespace zorel
