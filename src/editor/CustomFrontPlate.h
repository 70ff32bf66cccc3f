#pragma once

#include <cstdint>
#include <optional>

#include <juce_graphics/juce_graphics.h>

namespace zorel
{
// The user's own front plate, named in the settings. The file is a stranger's:
// only a regular file of bounded size is read, and only an image whose header
// states sane dimensions is decoded, so opening the editor can neither hang on
// a FIFO or device nor run out of memory on a huge or hostile image.
struct CustomFrontPlate
{
    static constexpr std::int64_t maxFileBytes = 32 * 1024 * 1024;
    static constexpr int maxSide = 4096;

    // The image at an absolute path ("/..." or "~..."); null for any other path
    // and for a file that cannot be used.
    static juce::Image load (const juce::String& path);

    // The width and height a PNG, JPEG or GIF header states; empty when the data
    // is none of these or the header is cut short.
    static std::optional<juce::Point<int>> statedSize (const void* data, std::size_t size);
};
} // namespace zorel
