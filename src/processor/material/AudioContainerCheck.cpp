#include "processor/material/AudioContainerCheck.h"

#include <cstring>

namespace zorel::audiocontainer
{
namespace
{
bool readAt (juce::InputStream& stream, juce::int64 position, void* destination, int bytes)
{
    return stream.setPosition (position) && stream.read (destination, bytes) == bytes;
}

juce::uint32 fourBytes (const unsigned char* p, bool bigEndian)
{
    return bigEndian ? juce::ByteOrder::bigEndianInt (p) : juce::ByteOrder::littleEndianInt (p);
}

// The length in bytes of the MPEG audio frame whose header is at p, or 0 when
// p holds no valid header.
int mpegFrameBytes (const unsigned char* p)
{
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0)
        return 0;
    const int version = (p[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = (p[1] >> 1) & 3;   // 1: III, 2: II, 3: I
    const int bitrateIndex = (p[2] >> 4) & 15;
    const int rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;

    static const int bitrates[2][3][15] = {
        { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
          { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
          { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
        { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } } };
    static const int rates[3] = { 44100, 48000, 32000 };

    const bool mpeg1 = version == 3;
    const int layerIndex = 3 - layer; // 0: I, 1: II, 2: III
    const int bitrate = bitrates[mpeg1 ? 0 : 1][layerIndex][bitrateIndex] * 1000;
    const int rate = rates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    const int padding = (p[2] >> 1) & 1;
    if (layerIndex == 0)
        return (12 * bitrate / rate + padding) * 4;
    const int samples = layerIndex == 2 && ! mpeg1 ? 576 : 1152;
    return samples / 8 * bitrate / rate + padding;
}

bool beginsLikeMpeg (juce::InputStream& stream)
{
    unsigned char header[10] {};
    if (! readAt (stream, 0, header, 4))
        return false;
    if (std::memcmp (header, "ID3", 3) == 0)
        return true;
    const int first = mpegFrameBytes (header);
    unsigned char next[4] {};
    return first > 0 && readAt (stream, first, next, 4) && mpegFrameBytes (next) > 0;
}
} // namespace

Layout checkChunks (juce::InputStream& stream)
{
    unsigned char header[12] {};
    if (! readAt (stream, 0, header, 12))
        return Layout::notThisKind;

    const bool riff = std::memcmp (header, "RIFF", 4) == 0 || std::memcmp (header, "RF64", 4) == 0;
    const bool iff = std::memcmp (header, "FORM", 4) == 0;
    if (! riff && ! iff)
        return Layout::notThisKind;
    const bool sizesInDs64 = std::memcmp (header, "RF64", 4) == 0;

    const auto total = stream.getTotalLength();
    for (juce::int64 position = 12; position + 8 <= total;)
    {
        unsigned char chunk[8] {};
        if (! readAt (stream, position, chunk, 8))
            return Layout::damaged;
        const auto size = (juce::int64) fourBytes (chunk + 4, iff);
        // In RF64 the true sizes of the big chunks live in "ds64".
        if (sizesInDs64 && size == 0xffffffff)
            return Layout::sound;
        const auto end = position + 8 + size;
        if (end > total)
            return Layout::damaged;
        position = end + (size & 1);
    }
    return Layout::sound;
}

bool beginsLike (juce::InputStream& stream, const juce::String& extension)
{
    const auto ext = extension.toLowerCase();
    if (ext == "mp3")
        return beginsLikeMpeg (stream);

    char magic[4] {};
    if (! readAt (stream, 0, magic, 4))
        return false;
    const auto starts = [&] (const char* text) { return std::memcmp (magic, text, 4) == 0; };
    if (ext == "wav")
        return starts ("RIFF") || starts ("RF64");
    if (ext == "aif" || ext == "aiff")
        return starts ("FORM");
    if (ext == "flac")
        return starts ("fLaC");
    if (ext == "ogg")
        return starts ("OggS");
    return false;
}
} // namespace zorel::audiocontainer
