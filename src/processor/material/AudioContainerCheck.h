#pragma once

#include <optional>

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

// The audio frames of an MPEG audio stream, counted by walking its headers.
struct MpegFrames
{
    juce::int64 frames = 0; // every frame, the information frame among them
    int samplesPerFrame = 0;
    bool startsWithInformationFrame = false; // a "Xing" or "Info" frame, which holds no audio
};

// Walks an MPEG audio file from its first frame (after any ID3v2 tag) to its end,
// each frame beginning where the one before ends and alike in version, layer,
// sample rate and channel count. Only an ID3v1 or APEv2 tag may follow the last
// frame. Nothing when anything else is met, when there is no frame at all, or
// when an information frame declares another number of frames: the stream is
// damaged or cut short.
std::optional<MpegFrames> walkMpegFrames (juce::InputStream& stream);

// True when an Ogg file is a run of whole pages from its first byte to its last,
// the last one closing its stream: a file cut short or followed by other bytes
// is not.
bool oggPagesReachTheEnd (juce::InputStream& stream);
} // namespace zorel::audiocontainer
