#include "editor/JpegPlate.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace zorel
{
namespace
{
// Enough for any real progressive picture; a file with many more only makes
// the decoder spin.
constexpr int maxScans = 500;

struct Decoder
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    jpeg_progress_mgr progress {};
    std::jmp_buf leave {};
};

[[noreturn]] void leaveDecoder (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<Decoder*> (info->client_data)->leave, 1);
}

// A warning means damaged data (libjpeg's own source reports a file cut short
// so): the plate is refused rather than shown half made up.
void onMessage (j_common_ptr info, int level)
{
    if (level < 0)
        leaveDecoder (info);
}

void silently (j_common_ptr) {}

void countScans (j_common_ptr info)
{
    const auto* decompress = reinterpret_cast<j_decompress_ptr> (info);
    if (decompress->is_decompressor && decompress->input_scan_number > maxScans)
        leaveDecoder (info);
}

// Every libjpeg call sits between a setjmp and its longjmp, in functions that
// hold nothing with a destructor.
bool startDecoding (Decoder& d, const void* data, std::size_t size, int maxSide)
{
    if (setjmp (d.leave) != 0)
        return false;
    jpeg_mem_src (&d.info, static_cast<const unsigned char*> (data), (unsigned long) size);
    if (jpeg_read_header (&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (d.info.image_width < 1 || d.info.image_height < 1 || d.info.image_width > (JDIMENSION) maxSide
        || d.info.image_height > (JDIMENSION) maxSide)
        return false;
    d.info.out_color_space = JCS_RGB;
    return jpeg_start_decompress (&d.info) == TRUE && d.info.output_components == 3;
}

bool readRows (Decoder& d, unsigned char* rgb)
{
    if (setjmp (d.leave) != 0)
        return false;
    const auto stride = (std::size_t) d.info.output_width * 3;
    while (d.info.output_scanline < d.info.output_height)
    {
        JSAMPROW row = rgb + (std::size_t) d.info.output_scanline * stride;
        if (jpeg_read_scanlines (&d.info, &row, 1) != 1)
            return false;
    }
    return jpeg_finish_decompress (&d.info) == TRUE;
}

bool create (Decoder& d)
{
    if (setjmp (d.leave) != 0)
        return false;
    jpeg_create_decompress (&d.info);
    return true;
}
} // namespace

juce::Image JpegPlate::decode (const void* data, std::size_t size, int maxSide)
{
    auto d = std::make_unique<Decoder>();
    d->info.err = jpeg_std_error (&d->errors);
    d->errors.error_exit = leaveDecoder;
    d->errors.emit_message = onMessage;
    d->errors.output_message = silently;
    d->info.client_data = d.get();
    if (! create (*d))
        return {};
    d->progress.progress_monitor = countScans;
    d->info.progress = &d->progress;

    std::vector<unsigned char> rgb;
    bool ok = startDecoding (*d, data, size, maxSide);
    if (ok)
    {
        rgb.resize ((std::size_t) d->info.output_width * d->info.output_height * 3);
        ok = readRows (*d, rgb.data());
    }
    const auto width = (int) d->info.output_width, height = (int) d->info.output_height;
    jpeg_destroy_decompress (&d->info);
    if (! ok)
        return {};

    juce::Image image (juce::Image::RGB, width, height, false);
    image.getProperties()->set ("originalImageHadAlpha", false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* src = rgb.data() + (std::size_t) y * (std::size_t) width * 3;
        auto* dest = pixels.getLinePointer (y);
        for (int x = 0; x < width; ++x, src += 3, dest += pixels.pixelStride)
            reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0xff, src[0], src[1], src[2]);
    }
    return image;
}
} // namespace zorel
