/*
 * Judges audio files by their container structure, without decoding any sound. Three walkers step
 * from one chunk, frame or page to the next by the lengths these declare and compare where they
 * arrive with the stream's total length; beginsLike looks only at the opening bytes. Reads go
 * through readAt with absolute positions, so the stream must be seekable, and its position
 * afterwards is unspecified.
 */
#include "processor/material/AudioContainerCheck.h"

#include <cstring>

namespace zorel::audiocontainer
{
namespace
{
// A short read counts as failure, so callers never judge a partly filled buffer.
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
    // Refuses reserved field values, and also bitrate index 0 (free format), whose frame length
    // the header does not give. Index 15 must be stopped here because the table rows have only 15
    // entries.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 || (p[3] & 3) == 2)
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
    // MPEG-2 halves the MPEG-1 rates and 2.5 quarters them: 44100, 22050, 11025.
    const int rate = rates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    const int padding = (p[2] >> 1) & 1;
    if (layerIndex == 0)
        return (12 * bitrate / rate + padding) * 4;
    const int samples = layerIndex == 2 && ! mpeg1 ? 576 : 1152;
    // Layer III at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, or 418 with
    // padding. The integer division must come before the padding is added.
    return samples / 8 * bitrate / rate + padding;
}

// The traits all frames of one file must share. Bitrate and padding are left out, so files of
// variable bitrate pass. The fields hold raw header bits: version 3 is MPEG-1, layer 1 is III and
// layer 3 is I.
struct MpegHeader
{
    int version = 0, layer = 0, rateIndex = 0;
    bool mono = false;

    bool operator== (const MpegHeader&) const = default;
};

MpegHeader describeMpeg (const unsigned char* p)
{
    // Only mono is told apart; a change between stereo and joint stereo leaves the description
    // equal.
    return { (p[1] >> 3) & 3, (p[1] >> 1) & 3, (p[2] >> 2) & 3, ((p[3] >> 6) & 3) == 3 };
}

int samplesPerMpegFrame (const MpegHeader& header)
{
    if (header.layer == 3)
        return 384;
    return header.layer == 1 && header.version != 3 ? 576 : 1152;
}

// The frame count an information frame declares, its own frame not counted; -1
// when the frame declares none, and nothing when the frame is no information
// frame. The framework's decoder looks for its tag in a first layer III frame,
// after the header and side information, the checksum not counted.
std::optional<juce::int64> informationFrameCount (juce::InputStream& stream, juce::int64 position,
                                                  const MpegHeader& header)
{
    if (header.layer != 1)
        return std::nullopt;
    const int sideInformation = header.version == 3 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
    unsigned char tag[12] {};
    if (! readAt (stream, position + 4 + sideInformation, tag, 12)
        || (std::memcmp (tag, "Xing", 4) != 0 && std::memcmp (tag, "Info", 4) != 0))
        return std::nullopt;
    // Bit 0 of the flags says whether a frame count follows them.
    if ((juce::ByteOrder::bigEndianInt (tag + 4) & 1) == 0)
        return -1;
    return (juce::int64) juce::ByteOrder::bigEndianInt (tag + 8);
}

// The end of the ID3v2 tag at the start, or 0 when there is none.
juce::int64 endOfLeadingId3 (juce::InputStream& stream)
{
    unsigned char tag[10] {};
    if (! readAt (stream, 0, tag, 10) || std::memcmp (tag, "ID3", 3) != 0)
        return 0;
    // Size bytes carry seven bits each, so a set top bit makes the tag invalid. That gives -1,
    // which walkMpegFrames turns into a refusal.
    if (((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) != 0)
        return -1;
    // Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the tag ends at 267, or at 277 with a
    // footer.
    const juce::int64 size = ((juce::int64) tag[6] << 21) | (tag[7] << 14) | (tag[8] << 7) | tag[9];
    const bool footer = (tag[5] & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

// True when the bytes from position to the end are tags that may close an MPEG
// audio file: an APEv2 tag with its header, then an ID3v1 tag, each optional.
bool onlyClosingTagsFrom (juce::InputStream& stream, juce::int64 position, juce::int64 total)
{
    unsigned char ape[32] {};
    // The APE size field covers the items and the footer but not the 32-byte header, which is
    // added here.
    if (total - position >= 32 && readAt (stream, position, ape, 32) && std::memcmp (ape, "APETAGEX", 8) == 0)
        position += 32 + (juce::int64) juce::ByteOrder::littleEndianInt (ape + 12);
    if (position == total)
        return true;
    char id3v1[3] {};
    // An ID3v1 tag is exactly 128 bytes, so any other remainder is refused.
    return total - position == 128 && readAt (stream, position, id3v1, 3) && std::memcmp (id3v1, "TAG", 3) == 0;
}

// An ID3 tag is enough by itself. Without one, a second valid header must stand where the first
// frame ends, since a lone sync pattern can turn up by chance in other data.
bool beginsLikeMpeg (juce::InputStream& stream)
{
    unsigned char header[4] {};
    if (! readAt (stream, 0, header, 4))
        return false;
    if (std::memcmp (header, "ID3", 3) == 0)
        return true;
    const int first = mpegFrameBytes (header);
    unsigned char next[4] {};
    return first > 0 && readAt (stream, first, next, 4) && mpegFrameBytes (next) > 0;
}
} // namespace

// Steps over the chunks after the 12-byte header and reports damage when one claims to run past
// the end. FORM files store sizes big-endian, RIFF files little-endian. Fewer than 8 bytes left
// over at the end are ignored.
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
        // Odd chunks are followed by a pad byte: one of 5 bytes at 12 ends at 25 and the next
        // starts at 26. The check above uses the unpadded end, so a missing last pad byte is
        // accepted.
        position = end + (size & 1);
    }
    return Layout::sound;
}

// Walks from the end of a leading ID3 tag to the end of the stream and gives nothing if the chain
// of frames breaks, changes its traits or is cut short. The information frame is included in the
// count.
std::optional<MpegFrames> walkMpegFrames (juce::InputStream& source)
{
    // Four bytes per frame, read in order: a buffer spares a system call each.
    juce::BufferedInputStream stream (&source, 8192, false);
    const auto total = stream.getTotalLength();
    auto position = endOfLeadingId3 (stream);
    if (position < 0)
        return std::nullopt;

    MpegFrames found;
    std::optional<MpegHeader> first;
    std::optional<juce::int64> declared;
    while (position < total)
    {
        unsigned char header[4] {};
        const int bytes = readAt (stream, position, header, 4) ? mpegFrameBytes (header) : 0;
        if (bytes <= 0 || (first && describeMpeg (header) != *first))
        {
            // Closing tags are accepted only after at least one frame; any other bytes between or
            // after frames fail the walk.
            if (first && onlyClosingTagsFrom (stream, position, total))
                break;
            return std::nullopt;
        }
        if (position + bytes > total)
            return std::nullopt;

        if (! first)
        {
            first = describeMpeg (header);
            found.samplesPerFrame = samplesPerMpegFrame (*first);
            declared = informationFrameCount (stream, position, *first);
            found.startsWithInformationFrame = declared.has_value();
        }
        ++found.frames;
        position += bytes;
    }
    if (found.frames == 0)
        return std::nullopt;
    // Encoders differ on whether the count takes in the information frame itself.
    if (declared && *declared >= 0 && *declared != found.frames - 1 && *declared != found.frames)
        return std::nullopt;
    return found;
}

bool oggPagesReachTheEnd (juce::InputStream& source)
{
    juce::BufferedInputStream stream (&source, 65536, false);
    const auto total = stream.getTotalLength();
    juce::int64 position = 0;
    bool closed = false;
    while (position < total)
    {
        // Room for the fixed 27-byte header and the largest segment table, as the count is a
        // single byte.
        unsigned char page[27 + 255] {};
        if (! readAt (stream, position, page, 27) || std::memcmp (page, "OggS", 4) != 0 || page[4] != 0)
            return false;
        const int segments = page[26];
        if (! readAt (stream, position + 27, page + 27, segments))
            return false;
        // The body length is the sum of the table: entries 255, 255, 10 make 520 bytes, so the
        // page takes 27 + 3 + 520 = 550.
        juce::int64 body = 0;
        for (int i = 0; i < segments; ++i)
            body += page[27 + i];
        // Overwritten by each page, so only the last page's end-of-stream flag counts.
        closed = (page[5] & 4) != 0;
        position += 27 + segments + body;
    }
    // A last page cut short puts position past total and fails; an empty stream fails because
    // closed was never set.
    return position == total && closed;
}

// Expects the extension without its dot, in either case; an unlisted one gives false. A match says
// nothing about the rest of the file.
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
