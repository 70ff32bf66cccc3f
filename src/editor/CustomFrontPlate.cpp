#include "editor/CustomFrontPlate.h"

#include "editor/JpegPlate.h"
#include "editor/PngPlate.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorel
{
namespace
{
int bigEndian16 (const unsigned char* p) { return (p[0] << 8) | p[1]; }
std::int64_t bigEndian32 (const unsigned char* p)
{
    return (static_cast<std::int64_t> (p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

std::optional<juce::Point<int>> asSize (std::int64_t width, std::int64_t height)
{
    constexpr std::int64_t limit = 1 << 30;
    return juce::Point<int> (static_cast<int> (std::min (width, limit)), static_cast<int> (std::min (height, limit)));
}

bool isGif (const unsigned char* p, std::size_t size)
{
    return size >= 6 && (std::memcmp (p, "GIF87a", 6) == 0 || std::memcmp (p, "GIF89a", 6) == 0);
}

bool isJpeg (const unsigned char* p, std::size_t size) { return size >= 4 && p[0] == 0xff && p[1] == 0xd8; }

std::optional<juce::Point<int>> jpegSize (const unsigned char* p, std::size_t size)
{
    std::size_t at = 2;
    while (at + 4 <= size)
    {
        if (p[at] != 0xff)
            return std::nullopt;
        const auto marker = p[at + 1];
        if (marker == 0xff)
        {
            ++at; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd9))
        {
            at += 2;
            continue;
        }
        const auto length = static_cast<std::size_t> (bigEndian16 (p + at + 2));
        if (length < 2)
            return std::nullopt;
        const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame)
        {
            if (at + 9 > size || length < 7)
                return std::nullopt;
            return asSize (bigEndian16 (p + at + 7), bigEndian16 (p + at + 5));
        }
        at += 2 + length;
    }
    return std::nullopt;
}

// Skips the sub-blocks of a GIF block up to the empty one that ends them.
bool skipSubBlocks (const unsigned char* p, std::size_t size, std::size_t& at)
{
    while (at < size)
    {
        const auto length = p[at++];
        if (length == 0)
            return true;
        if (length > size - at)
            return false;
        at += length;
    }
    return false;
}

// The size of the first image of a GIF, from which the decoder sizes its
// picture whatever the logical screen says. Every block before it must be
// whole: the decoder passes over bytes it does not know, so a stream this walk
// reads differently could lead it to another descriptor.
std::optional<juce::Point<int>> gifSize (const unsigned char* p, std::size_t size)
{
    if (size < 13 || (p[6] | p[7]) == 0 || (p[8] | p[9]) == 0)
        return std::nullopt;
    std::size_t at = 13;
    if ((p[10] & 0x80) != 0)
        at += 3u * (2u << (p[10] & 7));

    while (at < size)
    {
        const auto introducer = p[at++];
        if (introducer == 0x2c)
        {
            if (size - at < 9)
                return std::nullopt;
            return asSize (p[at + 4] | (p[at + 5] << 8), p[at + 6] | (p[at + 7] << 8));
        }
        if (introducer != 0x21 || at >= size)
            return std::nullopt;

        // The decoder reads a graphic control block of four bytes and then
        // goes on to the end of the extension, also past an early empty block.
        const auto label = p[at++];
        if (label == 0xf9 && (at >= size || p[at] < 4))
            return std::nullopt;
        if (! skipSubBlocks (p, size, at))
            return std::nullopt;
    }
    return std::nullopt;
}

// Reads the whole file, refusing anything but a regular file of bounded size.
// The file is opened without blocking, so a FIFO never waits for a writer.
bool readRegularFile (const juce::File& file, juce::MemoryBlock& contents)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;

    struct stat info {};
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size > 0
              && info.st_size <= CustomFrontPlate::maxFileBytes;
    if (ok)
    {
        contents.setSize (static_cast<std::size_t> (info.st_size));
        std::size_t done = 0;
        while (done < contents.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (contents.getData()) + done, contents.getSize() - done);
            if (got <= 0)
                break;
            done += static_cast<std::size_t> (got);
        }
        contents.setSize (done);
        ok = done > 0;
    }
    ::close (fd);
    return ok;
}
} // namespace

std::optional<juce::Point<int>> CustomFrontPlate::statedSize (const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*> (data);
    if (PngPlate::hasSignature (data, size) && size >= 24 && std::memcmp (p + 12, "IHDR", 4) == 0)
        return asSize (bigEndian32 (p + 16), bigEndian32 (p + 20));
    if (isGif (p, size))
        return gifSize (p, size);
    if (isJpeg (p, size))
        return jpegSize (p, size);
    return std::nullopt;
}

juce::Image CustomFrontPlate::decode (const void* data, std::size_t size)
{
    // The framework's PNG and JPEG readers are never given a stranger's bytes.
    if (PngPlate::hasSignature (data, size))
        return PngPlate::decode (data, size, maxSide);

    const auto* p = static_cast<const unsigned char*> (data);
    const auto stated = statedSize (data, size);
    if (! stated.has_value() || stated->x <= 0 || stated->y <= 0 || stated->x > maxSide || stated->y > maxSide)
        return {};

    if (isJpeg (p, size))
        return JpegPlate::decode (data, size, maxSide);
    juce::MemoryInputStream in (data, size, false);
    return juce::GIFImageFormat().decodeImage (in);
}

juce::Image CustomFrontPlate::load (const juce::String& path)
{
    if (! (path.startsWithChar ('/') || path.startsWithChar ('~')))
        return {};

    juce::MemoryBlock contents;
    if (! readRegularFile (juce::File (path), contents))
        return {};
    return decode (contents.getData(), contents.getSize());
}
} // namespace zorel
