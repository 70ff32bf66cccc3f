#include "processor/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace zorel
{
bool isRegularFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;
    std::error_code failure;
    return std::filesystem::is_regular_file (file.getFullPathName().toStdString(), failure);
}

bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& destination)
{
    destination.reset();
    if (! isRegularFile (file))
        return false;

    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;

    struct stat status {};
    bool ok = ::fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode);
    if (ok)
    {
        const size_t wanted = maxBytes + 1;
        char chunk[65536];
        while (destination.getSize() < wanted)
        {
            const auto asked = std::min (sizeof (chunk), wanted - destination.getSize());
            const auto got = ::read (descriptor, chunk, asked);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            destination.append (chunk, (size_t) got);
        }
    }
    ::close (descriptor);
    if (! ok)
        destination.reset();
    return ok;
}
} // namespace zorel
