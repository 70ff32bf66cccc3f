#pragma once

#include <juce_core/juce_core.h>

// Cheap looks at a material file's first bytes and chunk layout, before any of
// the framework's readers sees the stream: those readers believe the sizes a
// header declares, and set memory aside for them.
namespace zorel::audiocontainer
{
enum class Layout
{
    notThisKind, // the bytes do not begin like a file of the kind
    sound,       // every chunk lies inside the file
    damaged      // a chunk claims more bytes than the file has left
};

// RIFF (WAV, BWF, RF64) and IFF (AIFF, AIFC) files: each chunk's declared size,
// walked from the first to the last, must end inside the file.
Layout checkChunks (juce::InputStream& stream);

// True when the bytes begin like the format belonging to the extension (without
// its dot, any letter case): "RIFF", "FORM", "fLaC", "OggS", or for MP3 an ID3
// tag or two MPEG audio frame headers in a row.
bool beginsLike (juce::InputStream& stream, const juce::String& extension);
} // namespace zorel::audiocontainer
