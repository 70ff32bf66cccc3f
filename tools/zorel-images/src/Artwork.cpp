/*
 * Saves images as PNG files and computes repeatable noise from coordinates and a seed.
 */
#include "Artwork.h"

namespace zorel_images
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

float hashNoise (int x, int y, juce::uint32 seed)
{
    // Unsigned arithmetic wraps, so negative coordinates and large products are well defined.
    auto h = (juce::uint32) x * 0x8da6b343u ^ (juce::uint32) y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (float) (h & 0xffffff) / (float) 0xffffff;
}
} // namespace zorel_images
