#pragma once

#include <cstddef>

#include <juce_graphics/juce_graphics.h>

namespace zorel
{
// Decodes the first image of a GIF the user named as a front plate. The
// framework's GIF reader trusts the stream's code size and code table, so a
// damaged file makes it write outside its own tables; giflib checks both.
struct GifPlate
{
    // The first image, with transparency when a graphic control block before
    // it names a transparent colour; null when the stream is damaged, has no
    // image or no colour table for it, or the image has a side outside
    // 1..maxSide.
    static juce::Image decode (const void* data, std::size_t size, int maxSide);
};
} // namespace zorel
