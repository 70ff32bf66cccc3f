/*
 * Resolves a bundle to one plug-in description in the constructor, which throws if that fails.
 * Every createInstance call then reuses that description.
 */
#include "PluginLoader.h"

#include "ToolError.h"

namespace zorel_render
{
PluginLoader::PluginLoader (const juce::File& bundle)
{
    auto* vst3 = new juce::VST3PluginFormat();
    // The manager owns the format from here on, so the throws below do not leak it.
    formats.addFormat (vst3);

    if (! bundle.exists())
        throw ToolError ("no such plug-in bundle: " + bundle.getFullPathName());

    if (! vst3->fileMightContainThisPluginType (bundle.getFullPathName()))
        throw ToolError (bundle.getFullPathName() + " is not a VST3 bundle");

    juce::OwnedArray<juce::PluginDescription> found;
    vst3->findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        throw ToolError ("no plug-in could be loaded from " + bundle.getFullPathName());

    // Copied, because the array deletes its descriptions when the constructor ends. If a bundle
    // holds several plug-ins, the first is used.
    description = *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::createInstance (double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        throw ToolError ("cannot create " + description.name + ": " + (error.isEmpty() ? juce::String ("unknown error") : error));

    return instance;
}
} // namespace zorel_render
