#pragma once

#include <cstring>

#include <juce_graphics/juce_graphics.h>
#include <zlib.h>

// Front-plate files made by hand: good ones, and the damaged ones that a
// stranger's settings may name.
namespace zorel::test
{
inline juce::Image filledImage (int width, int height, juce::Colour colour, juce::Image::PixelFormat format = juce::Image::RGB)
{
    juce::Image image (format, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

inline juce::MemoryBlock encodedImage (juce::ImageFileFormat&& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock pngOf (const juce::Image& image) { return encodedImage (juce::PNGImageFormat(), image); }
inline juce::MemoryBlock jpegOf (const juce::Image& image) { return encodedImage (juce::JPEGImageFormat(), image); }

// A GIF of one red pixel whose logical screen and image descriptor state the
// sizes given; 35 bytes.
inline juce::MemoryBlock gifOf (int screenWidth, int screenHeight, int imageWidth, int imageHeight)
{
    const auto lo = [] (int v) { return (unsigned char) (v & 0xff); };
    const auto hi = [] (int v) { return (unsigned char) ((v >> 8) & 0xff); };
    const unsigned char bytes[] = { 'G', 'I', 'F', '8', '9', 'a', lo (screenWidth), hi (screenWidth),
                                    lo (screenHeight), hi (screenHeight), 0x80, 0, 0,
                                    0xff, 0, 0, 0, 0, 0, // two colours: red and black
                                    0x2c, 0, 0, 0, 0, lo (imageWidth), hi (imageWidth), lo (imageHeight), hi (imageHeight), 0,
                                    2, 2, 0x44, 0x01, 0, // clear, pixel 0, end
                                    0x3b };
    return { bytes, sizeof (bytes) };
}

inline juce::MemoryBlock cutShort (const juce::MemoryBlock& block, std::size_t keep)
{
    return { block.getData(), std::min (keep, block.getSize()) };
}

// Offset of a PNG chunk's type field.
inline std::size_t pngChunk (const juce::MemoryBlock& png, const char* type)
{
    const auto* p = static_cast<const char*> (png.getData());
    for (std::size_t at = 12; at + 4 <= png.getSize(); ++at)
        if (std::memcmp (p + at, type, 4) == 0)
            return at;
    return 0;
}

inline void rewriteChunkChecksum (juce::MemoryBlock& png, std::size_t typeAt)
{
    auto* p = static_cast<unsigned char*> (png.getData());
    const auto length = (std::size_t) ((p[typeAt - 4] << 24) | (p[typeAt - 3] << 16) | (p[typeAt - 2] << 8) | p[typeAt - 1]);
    const auto crc = crc32 (crc32 (0, nullptr, 0), p + typeAt, (uInt) (4 + length));
    for (int i = 0; i < 4; ++i)
        p[typeAt + 4 + length + (std::size_t) i] = (unsigned char) (crc >> (24 - 8 * i));
}

// Turns the first deflate block of the first IDAT chunk into one of another
// type; with its checksum rewritten only the decompressor finds the fault.
inline juce::MemoryBlock flippedInFirstIdat (juce::MemoryBlock png, bool checksumRewritten)
{
    const auto at = pngChunk (png, "IDAT");
    static_cast<unsigned char*> (png.getData())[at + 4 + 2] ^= 0x06;
    if (checksumRewritten)
        rewriteChunkChecksum (png, at);
    return png;
}

inline juce::MemoryBlock wrongHeaderChecksum (juce::MemoryBlock png)
{
    static_cast<unsigned char*> (png.getData())[pngChunk (png, "IHDR") + 4 + 13] ^= 0xff;
    return png;
}
} // namespace zorel::test
