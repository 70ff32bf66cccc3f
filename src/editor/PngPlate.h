#pragma once

#include <cstddef>

#include <juce_graphics/juce_graphics.h>

namespace zorel
{
// Decodes a PNG the user named as a front plate. The framework's PNG reader
// cannot survive an error raised by the system's libpng (its error callback
// returns into a jump buffer whose frame is gone), so a plate never goes
// there: every chunk is walked to IEND with its checksum first, and the image
// is then decoded with libpng's simplified reader, which reports any error by
// its return value.
struct PngPlate
{
    // True when the data starts with the PNG signature.
    static bool hasSignature (const void* data, std::size_t size) noexcept;

    // The image, or null when any chunk is cut short or fails its checksum,
    // the header is not the first chunk or states a side outside 1..maxSide,
    // there is no IEND, or libpng refuses the data.
    static juce::Image decode (const void* data, std::size_t size, int maxSide);
};
} // namespace zorel
