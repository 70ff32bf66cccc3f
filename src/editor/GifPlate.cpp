/*
 * Turns the first image of an in-memory GIF into a JUCE image, using giflib for the parsing.
 * Records are walked in stream order, remembering the transparent colour, until an image
 * descriptor appears; its size and colour table are checked, its indices read into a buffer, and
 * the buffer is then mapped through the table to pixels. A failure at any step gives a null image,
 * never a partial one, and the giflib handle closes itself on every way out.
 */
#include "editor/GifPlate.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

#include "editor/PlateBuffers.h"

namespace zorel
{
namespace
{
// The caller's bytes, not owned, and the read position. `at` never passes `size`, so the
// subtraction in readSource cannot wrap.
struct Source
{
    const GifByteType* data;
    std::size_t size;
    std::size_t at = 0;
};

// giflib's read callback. Near the end it hands over what is left, so 255 bytes wanted with 10
// remaining returns 10 and then 0, which giflib takes as a failed read.
int readSource (GifFileType* gif, GifByteType* destination, int wanted)
{
    auto& source = *static_cast<Source*> (gif->UserData);
    const auto count = std::min ((std::size_t) std::max (wanted, 0), source.size - source.at);
    std::memcpy (destination, source.data + source.at, count);
    source.at += count;
    return (int) count;
}

struct ClosesGif
{
    void operator() (GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile (gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, ClosesGif>;

// Passes over an extension, noting the transparent colour of a graphic
// control block.
bool skipExtension (GifFileType* gif, int& transparent)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension (gif, &code, &block) == GIF_ERROR)
        return false;
    // block[0] is the length of the data that follows, so block[4], the transparent index, counts
    // only when it is at least 4. A control block with the flag clear resets the index to -1, so
    // the last one before the image decides.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
        transparent = (block[1] & 1) != 0 ? block[4] : -1;
    // The remaining sub-blocks must be drained up to the null that ends them, or the next record
    // type would be read from the middle of this extension.
    while (block != nullptr)
        if (DGifGetExtensionNext (gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// The colour indices of the image, row by row, interlaced ones put in place.
bool readIndices (GifFileType* gif, int width, int height, std::vector<GifPixelType>& indices)
{
    indices = PlateBuffers::make ((std::size_t) width * (std::size_t) height);
    const auto row = [&] (int y) { return DGifGetLine (gif, indices.data() + (std::size_t) y * (std::size_t) width, width) != GIF_ERROR; };
    if (! gif->Image.Interlace)
    {
        for (int y = 0; y < height; ++y)
            if (! row (y))
                return false;
        return true;
    }
    // Interlaced rows arrive in four passes. For a height of 10 they are 0 and 8, then 4, then 2
    // and 6, then 1, 3, 5, 7 and 9.
    constexpr int firstRows[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
    for (int pass = 0; pass < 4; ++pass)
        for (int y = firstRows[pass]; y < height; y += steps[pass])
            if (! row (y))
                return false;
    return true;
}

juce::Image toImage (const std::vector<GifPixelType>& indices, int width, int height, const ColorMapObject& colours,
                     int transparent)
{
    juce::Image image (transparent >= 0 ? juce::Image::ARGB : juce::Image::RGB, width, height, transparent >= 0);
    image.getProperties()->set ("originalImageHadAlpha", transparent >= 0);
    // Asked of the image rather than taken from `transparent`, because the pixel type written
    // below must match the format the image really has.
    const bool withAlpha = image.hasAlphaChannel();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        auto* dest = pixels.getLinePointer (y);
        for (int x = 0; x < width; ++x, dest += pixels.pixelStride)
        {
            // An index is a byte, 0 to 255, so a `transparent` of -1 matches none.
            const int index = indices[(std::size_t) y * (std::size_t) width + (std::size_t) x];
            // An index past the table shows black: the file gives it no colour.
            const GifColorType black {};
            const auto& c = index < colours.ColorCount ? colours.Colors[index] : black;
            if (! withAlpha)
                reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0xff, c.Red, c.Green, c.Blue);
            else if (index == transparent)
                reinterpret_cast<juce::PixelARGB*> (dest)->setARGB (0, 0, 0, 0);
            else
                reinterpret_cast<juce::PixelARGB*> (dest)->setARGB (0xff, c.Red, c.Green, c.Blue);
        }
    }
    return image;
}
} // namespace

juce::Image GifPlate::decode (const void* data, std::size_t size, int maxSide)
{
    Source source { static_cast<const GifByteType*> (data), size };
    int error = 0;
    // The handle keeps a pointer to `source`, which is declared first and therefore outlives it.
    const GifFile gif (DGifOpen (&source, readSource, &error));
    if (gif == nullptr)
        return {};

    int transparent = -1;
    for (;;)
    {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType (gif.get(), &type) == GIF_ERROR)
            return {};
        if (type == EXTENSION_RECORD_TYPE)
        {
            if (! skipExtension (gif.get(), transparent))
                return {};
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc (gif.get()) == GIF_ERROR)
            return {};
        break;
    }

    const auto& desc = gif->Image;
    const auto* colours = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    // Checked before the index buffer is made, so a descriptor claiming huge sides costs no
    // memory.
    if (desc.Width < 1 || desc.Height < 1 || desc.Width > maxSide || desc.Height > maxSide || colours == nullptr)
        return {};

    std::vector<GifPixelType> indices;
    if (! readIndices (gif.get(), desc.Width, desc.Height, indices))
        return {};
    return toImage (indices, desc.Width, desc.Height, *colours, transparent);
}
} // namespace zorel
