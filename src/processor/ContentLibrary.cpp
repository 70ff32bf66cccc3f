/*
 * Resolves the content folders from an environment variable, the plug-in's bundle or the user's
 * documents folder, without checking that the folder returned exists.
 */
#include "processor/ContentLibrary.h"

namespace zorel
{
namespace
{
juce::String libraryRootVariable()
{
    return juce::SystemStats::getEnvironmentVariable ("ZOREL_LIBRARY_ROOT", {});
}
} // namespace

juce::File ContentLibrary::defaultRoot()
{
    const auto root = libraryRootVariable();
    // A relative path is taken from the working directory; getChildFile returns an absolute one as
    // it is.
    if (root.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (root);
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VST3 Presets").getChildFile ("Zorel");
}

juce::File ContentLibrary::factoryRoot()
{
    // With the variable set, the bundle is skipped, so user and factory content come from the same
    // tree.
    if (libraryRootVariable().isEmpty())
    {
        // The plug-in binary sits in <bundle>/Contents/<arch>/; its factory content
        // in <bundle>/Contents/Resources/Factory.
        const auto binary = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const auto bundled = binary.getParentDirectory().getParentDirectory().getChildFile ("Resources").getChildFile ("Factory");
        if (bundled.isDirectory())
            return bundled;
    }
    return defaultRoot().getChildFile ("Factory");
}
} // namespace zorel
