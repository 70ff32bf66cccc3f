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
    size_t filled = 0;
    if (ok)
    {
        // Sized once from what the file says it holds, and doubled should it
        // grow meanwhile: a block grown by every read would be copied whole
        // each time, which for a file near the limit is gigabytes of copying.
        const size_t wanted = maxBytes + 1;
        const auto stated = status.st_size > 0 ? (size_t) status.st_size + 1 : (size_t) 65536;
        destination.setSize (std::min (wanted, stated));
        while (filled < wanted)
        {
            if (filled == destination.getSize())
                destination.setSize (std::min (wanted, 2 * filled));
            const auto asked = std::min ((size_t) 1 << 20, destination.getSize() - filled);
            const auto got = ::read (descriptor, static_cast<char*> (destination.getData()) + filled, asked);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            filled += (size_t) got;
        }
    }
    ::close (descriptor);
    if (ok)
        destination.setSize (filled);
    else
        destination.reset();
    return ok;
}
} // namespace zorel
