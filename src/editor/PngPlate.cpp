/*
 * Turns a PNG held in memory into a juce::Image, or an empty image if anything about the data is
 * wrong. decode first checks the signature, then walks the chunks itself, testing lengths,
 * checksums and the size in the header against maxSide. Only then does libpng see the data and
 * expand it to four bytes per pixel, which toImage copies into the framework's own pixel layout.
 * The checks build on each other, so their order matters.
 */
#include "editor/PngPlate.h"

#include <cstring>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "editor/PlateBuffers.h"

namespace zorel
{
namespace
{
constexpr unsigned char signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

std::uint32_t bigEndian32 (const unsigned char* p) noexcept
{
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit
    // a signed int. The bytes 00 00 01 02 give 258.
    return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3];
}

// Every chunk whole and with the checksum it carries, the header first and
// naming a usable size, up to IEND.
bool chunksAreWhole (const unsigned char* p, std::size_t size, int maxSide)
{
    std::size_t at = sizeof (signature);
    bool first = true;
    // Twelve bytes are the smallest chunk: length, type and checksum, four each. The subtraction
    // cannot wrap, as the caller has checked for a full signature and the length test below keeps
    // at within size.
    while (size - at >= 12)
    {
        const auto length = bigEndian32 (p + at);
        const auto* type = p + at + 4;
        // Written as a subtraction so that no sum can overflow. With 20 bytes left, a length of 8
        // passes and 9 is refused.
        if (length > 0x7fffffffu || length > size - at - 12)
            return false;

        const auto* data = type + 4;
        const auto stated = bigEndian32 (data + length);
        // The checksum covers the type and the data but not the length field, hence 4 + length
        // bytes starting at type.
        if (crc32 (crc32 (0, nullptr, 0), type, 4 + length) != stated)
            return false;

        if (first)
        {
            if (std::memcmp (type, "IHDR", 4) != 0 || length != 13)
                return false;
            const auto width = bigEndian32 (data), height = bigEndian32 (data + 4);
            if (width < 1 || height < 1 || width > (std::uint32_t) maxSide || height > (std::uint32_t) maxSide)
                return false;
            first = false;
        }
        else if (std::memcmp (type, "IEND", 4) == 0)
        {
            // Success needs an IEND after the header; bytes behind it are not looked at. Running
            // out of data first ends in false.
            return true;
        }
        at += 12 + length;
    }
    return false;
}

// The decoded rows become the framework's premultiplied pixels, with an alpha
// channel only when the file has one, as the framework's own reader does.
juce::Image toImage (const std::vector<png_byte>& rgba, int width, int height, bool hasAlpha)
{
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, hasAlpha);
    image.getProperties()->set ("originalImageHadAlpha", image.hasAlphaChannel());
    // Asks the image rather than hasAlpha, because the pixels must be written in the format the
    // image really has.
    const bool withAlpha = image.hasAlphaChannel();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        // Rows are packed with four bytes per pixel: at width 100, row 3 starts at byte 1200. The
        // casts keep the product from overflowing an int.
        const auto* src = rgba.data() + (std::size_t) y * (std::size_t) width * 4;
        auto* dest = pixels.getLinePointer (y);
        for (int x = 0; x < width; ++x, src += 4, dest += pixels.pixelStride)
        {
            if (withAlpha)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (dest);
                // The source order is red, green, blue, alpha, while setARGB takes alpha first.
                // Premultiplying then scales the colours: 200 at alpha 128 becomes 100.
                pixel->setARGB (src[3], src[0], src[1], src[2]);
                pixel->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0xff, src[0], src[1], src[2]);
            }
        }
    }
    return image;
}
} // namespace

bool PngPlate::hasSignature (const void* data, std::size_t size) noexcept
{
    return size >= sizeof (signature) && std::memcmp (data, signature, sizeof (signature)) == 0;
}

juce::Image PngPlate::decode (const void* data, std::size_t size, int maxSide)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (! hasSignature (data, size) || ! chunksAreWhole (bytes, size, maxSide))
        return {};

    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&png, data, size) == 0)
    {
        png_image_free (&png);
        return {};
    }

    // Must be read before the next line replaces the file's format with the one requested.
    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Set before the buffer is made, since PNG_IMAGE_SIZE depends on it, and toImage relies on its
    // four bytes per pixel.
    png.format = PNG_FORMAT_RGBA;
    const auto width = (int) png.width, height = (int) png.height;
    auto rgba = PlateBuffers::make (PNG_IMAGE_SIZE (png));
    if (png_image_finish_read (&png, nullptr, rgba.data(), 0, nullptr) == 0)
    {
        png_image_free (&png);
        return {};
    }
    return toImage (rgba, width, height, hasAlpha);
}
} // namespace zorel
