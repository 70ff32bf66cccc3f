/*
 * Turns a path into a decoded image shared across the process. share() opens and checks the file,
 * builds a key from its resolved path, size and modification time, and looks it up in a map of
 * weak pointers. On a miss it reads the file and passes the bytes to decode(), which picks the
 * reader by the leading bytes, not by the file name.
 */
#include "editor/CustomFrontPlate.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/GifPlate.h"
#include "editor/JpegPlate.h"
#include "editor/PlateBuffers.h"
#include "editor/PngPlate.h"

namespace zorel
{
namespace
{
// A file opened without blocking, so a FIFO never waits for a writer, and
// kept only when it is a regular file of bounded size.
class PlateFile
{
public:
    explicit PlateFile (const juce::File& file)
        : fd (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY))
    {
        // The checks run on the open descriptor rather than the path, so they hold for the very
        // file that read() reads. An empty file is refused.
        if (fd >= 0 && ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size > 0
            && info.st_size <= CustomFrontPlate::maxFileBytes)
            usable = true;
    }

    ~PlateFile()
    {
        if (fd >= 0)
            ::close (fd);
    }

    // A copy would close the same descriptor twice.
    PlateFile (const PlateFile&) = delete;
    PlateFile& operator= (const PlateFile&) = delete;

    bool isUsable() const noexcept { return usable; }
    std::int64_t size() const noexcept { return info.st_size; }
    std::int64_t modifiedNs() const noexcept { return (std::int64_t) info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec; }

    // The whole file; empty when it cannot be read.
    std::vector<unsigned char> read() const
    {
        auto contents = PlateBuffers::make (static_cast<std::size_t> (info.st_size));
        std::size_t done = 0;
        while (done < contents.size())
        {
            // A read may return less than asked for, so the loop goes on until the buffer is full,
            // the file ends or an error occurs.
            const auto got = ::read (fd, contents.data() + done, contents.size() - done);
            if (got <= 0)
                break;
            done += static_cast<std::size_t> (got);
        }
        // A file that shrank since the size was taken yields its shorter contents; one that grew
        // is read up to the old size.
        contents.resize (done);
        return contents;
    }

private:
    int fd = -1;
    struct stat info {};
    bool usable = false;
};

struct PlateKey
{
    std::string canonicalPath;
    std::int64_t size = 0, modifiedNs = 0;

    bool operator< (const PlateKey& other) const
    {
        return std::tie (canonicalPath, size, modifiedNs) < std::tie (other.canonicalPath, other.size, other.modifiedNs);
    }
};

// Guards sharedPlates, which any thread may reach through share().
std::mutex sharedLock;
std::map<PlateKey, std::weak_ptr<const juce::Image>> sharedPlates;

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

std::shared_ptr<const juce::Image> CustomFrontPlate::share (const juce::String& path)
{
    static const auto nothing = std::make_shared<const juce::Image>();
    if (! (path.startsWithChar ('/') || path.startsWithChar ('~')))
        return nothing;

    const juce::File file (path);
    const PlateFile opened (file);
    std::error_code error;
    const auto canonical = std::filesystem::canonical (file.getFullPathName().toStdString(), error);
    if (! opened.isUsable() || error)
        return nothing;

    const PlateKey key { canonical.string(), opened.size(), opened.modifiedNs() };
    const std::scoped_lock held (sharedLock);
    // Holders leave dead entries behind when they let go; sweeping them here keeps the map from
    // growing with each edited version of a plate.
    std::erase_if (sharedPlates, [] (const auto& entry) { return entry.second.expired(); });
    // A missing key inserts an empty weak pointer, whose lock() is null, so new files fall through
    // to decoding.
    if (auto plate = sharedPlates[key].lock())
        return plate;

    // The lock stays held while reading and decoding, so a second caller for the same file waits
    // and gets the finished plate instead of decoding it again.
    const auto contents = opened.read();
    auto plate = std::make_shared<const juce::Image> (contents.empty() ? juce::Image() : decode (contents.data(), contents.size()));
    sharedPlates[key] = plate;
    return plate;
}

juce::Image CustomFrontPlate::load (const juce::String& path)
{
    // The returned image keeps its pixels by its own reference count, but the shared pointer ends
    // here: unless someone else holds the plate, a later share() decodes it again.
    return *share (path);
}
} // namespace zorel
