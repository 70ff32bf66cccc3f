/*
 * Tests file names against one extension list, built on the first call and then shared by
 * reference.
 */
#include "processor/material/PreparedMaterialFileTypes.h"

namespace zorel
{
const juce::StringArray& materialFileExtensions()
{
    static const juce::StringArray extensions { "wav", "aif", "aiff", "flac", "mp3", "ogg" };
    return extensions;
}

bool hasMaterialFileExtension (const juce::File& file)
{
    const auto name = file.getFileName();
    // The added dot matters: "kick.wav" passes, "kickwav" does not.
    for (const auto& extension : materialFileExtensions())
        if (name.endsWithIgnoreCase ("." + extension))
            return true;
    return false;
}
} // namespace zorel
