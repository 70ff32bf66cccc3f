#pragma once

#include <cstddef>

#include <juce_graphics/juce_graphics.h>

namespace zorel
{
// Decodes a JPEG the user named as a front plate. The framework's JPEG reader
// lets libjpeg carry on after a fatal error, which a file cut short turns into
// a division by zero, so a plate is decoded here instead, with an error
// manager that leaves the decoder at once.
struct JpegPlate
{
    // The image, or null when libjpeg finds any error or warning (a file cut
    // short among them), a side lies outside 1..maxSide, or a progressive file
    // has more scans, or more blocks in all its scans together, than a real
    // picture needs.
    static juce::Image decode (const void* data, std::size_t size, int maxSide);
};
} // namespace zorel
