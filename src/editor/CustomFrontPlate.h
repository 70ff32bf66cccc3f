#pragma once

#include <cstdint>
#include <memory>

#include <juce_graphics/juce_graphics.h>

namespace zorel
{
// The user's own front plate, named in the settings. The file is a stranger's:
// only a regular file of bounded size is read, so opening the editor never
// hangs on a FIFO or device, and none of the framework's image readers ever
// sees it: each format is decoded by the project's own reader on a library
// that survives damaged data, and refused before anything is allocated for a
// side beyond maxSide.
struct CustomFrontPlate
{
    static constexpr std::int64_t maxFileBytes = 32 * 1024 * 1024;
    static constexpr int maxSide = 4096;

    // The plate at an absolute path ("/..." or "~..."), decoded once per
    // process for one file (the same file once links are resolved, with the
    // same size and modification time) and shared by every holder: the pixels
    // go with the last. The image is null for any other path and for a file
    // that cannot be used; a file that was read and refused is not read again
    // while it is held. Any thread.
    static std::shared_ptr<const juce::Image> share (const juce::String& path);

    // The same image, held only by the caller.
    static juce::Image load (const juce::String& path);

    // The PNG, JPEG or GIF plate these bytes hold, through the same checks as
    // load; null when the data cannot be used.
    static juce::Image decode (const void* data, std::size_t size);
};
} // namespace zorel
