/*
 * Walks the factory folder and its subfolders for preset files and picks the one that sorts first.
 */
#include "processor/presets/PresetManager.h"

#include <algorithm>

#include "processor/presets/ContentLibrary.h"

namespace zorel
{
juce::File PresetManager::firstFactoryPresetFile()
{
    const auto factory = ContentLibrary::factoryRoot();
    if (! factory.isDirectory())
        return {};

    // Links are followed, but a link back into a folder already walked is not.
    std::vector<juce::File> presets;
    for (const auto& entry : juce::RangedDirectoryIterator (factory, true, "*.zrpreset", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
        presets.push_back (entry.getFile());

    // The result of min_element is dereferenced below, which needs at least one entry.
    if (presets.empty())
        return {};

    // Natural order reads digit runs as numbers, so "Pad 2" comes before "Pad 10".
    return *std::min_element (presets.begin(), presets.end(), [] (const juce::File& a, const juce::File& b)
                              { return a.getFullPathName().compareNatural (b.getFullPathName(), false) < 0; });
}
} // namespace zorel
