#pragma once

#include <cstdint>
#include <optional>

#include <juce_graphics/juce_graphics.h>

namespace zorel
{
// The user's own front plate, named in the settings. The file is a stranger's:
// only a regular file of bounded size is read, so opening the editor never
// hangs on a FIFO or device; PNG and JPEG are decoded by the project's own
// readers, which survive any error of the libraries they call, and a GIF
// reaches the framework's decoder only when the size it allocates for is sane.
struct CustomFrontPlate
{
    static constexpr std::int64_t maxFileBytes = 32 * 1024 * 1024;
    static constexpr int maxSide = 4096;

    // The image at an absolute path ("/..." or "~..."); null for any other path
    // and for a file that cannot be used.
    static juce::Image load (const juce::String& path);

    // The plate these bytes hold, through the same checks as load; null when
    // the data cannot be used.
    static juce::Image decode (const void* data, std::size_t size);

    // The width and height a PNG header, the first frame of a JPEG or the first
    // image of a GIF states; empty when the data is none of these or is cut
    // short before the size.
    static std::optional<juce::Point<int>> statedSize (const void* data, std::size_t size);
};
} // namespace zorel
