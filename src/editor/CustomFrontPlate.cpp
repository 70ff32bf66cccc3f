#include "editor/CustomFrontPlate.h"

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
    static constexpr unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    if (size >= 24 && std::memcmp (p, pngSignature, sizeof (pngSignature)) == 0 && std::memcmp (p + 12, "IHDR", 4) == 0)
        return asSize (bigEndian32 (p + 16), bigEndian32 (p + 20));
    if (size >= 10 && (std::memcmp (p, "GIF87a", 6) == 0 || std::memcmp (p, "GIF89a", 6) == 0))
        return asSize (p[6] | (p[7] << 8), p[8] | (p[9] << 8));
    if (size >= 4 && p[0] == 0xff && p[1] == 0xd8)
        return jpegSize (p, size);
    return std::nullopt;
}

juce::Image CustomFrontPlate::load (const juce::String& path)
{
    if (! (path.startsWithChar ('/') || path.startsWithChar ('~')))
        return {};

    juce::MemoryBlock contents;
    if (! readRegularFile (juce::File (path), contents))
        return {};

    const auto size = statedSize (contents.getData(), contents.getSize());
    if (! size.has_value() || size->x <= 0 || size->y <= 0 || size->x > maxSide || size->y > maxSide)
        return {};
    return juce::ImageFileFormat::loadFrom (contents.getData(), contents.getSize());
}
} // namespace zorel
