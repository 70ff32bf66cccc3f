#include "editor/CustomFrontPlate.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/GifPlate.h"
#include "editor/JpegPlate.h"
#include "editor/PngPlate.h"

namespace zorel
{
namespace
{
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

bool startsWith (const void* data, std::size_t size, const char* magic, std::size_t length)
{
    return size >= length && std::memcmp (data, magic, length) == 0;
}
} // namespace

juce::Image CustomFrontPlate::decode (const void* data, std::size_t size)
{
    if (PngPlate::hasSignature (data, size))
        return PngPlate::decode (data, size, maxSide);
    if (startsWith (data, size, "\xff\xd8", 2))
        return JpegPlate::decode (data, size, maxSide);
    if (startsWith (data, size, "GIF87a", 6) || startsWith (data, size, "GIF89a", 6))
        return GifPlate::decode (data, size, maxSide);
    return {};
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
