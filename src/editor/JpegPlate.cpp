#include "editor/JpegPlate.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "editor/PlateBuffers.h"

namespace zorel
{
namespace
{
// Enough for any real progressive picture; a file with many more only makes
// the decoder spin.
constexpr int maxScans = 500;

// Each scan is a pass over the blocks of the components it holds, so a file of
// fewer scans can still cost as much: the blocks of all scans together may be
// those of twelve scans over every component of a full-colour picture at the
// largest side allowed. An ordinary progressive file takes ten scans, most of
// them over one component.
constexpr std::uint64_t wholePictureScans = 12;

struct Decoder
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    jpeg_progress_mgr progress {};
    std::jmp_buf leave {};
    std::uint64_t blockBudget = 0, blocksScanned = 0;
    int scansCounted = 0;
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

// libjpeg reports progress before it reads the data of each scan, with the
// scan's header already read: a scan past either bound is never decoded.
void watchScans (j_common_ptr info)
{
    if (! info->is_decompressor)
        return;
    const auto* decompress = reinterpret_cast<j_decompress_ptr> (info);
    auto& d = *static_cast<Decoder*> (info->client_data);
    if (decompress->input_scan_number > maxScans)
        leaveDecoder (info);
    if (decompress->input_scan_number == d.scansCounted)
        return;
    d.scansCounted = decompress->input_scan_number;
    for (int i = 0; i < decompress->comps_in_scan; ++i)
        d.blocksScanned += (std::uint64_t) decompress->cur_comp_info[i]->width_in_blocks
                           * decompress->cur_comp_info[i]->height_in_blocks;
    if (d.blocksScanned > d.blockBudget)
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
    const auto blocksPerSide = (std::uint64_t) (maxSide + 7) / 8;
    d->blockBudget = wholePictureScans * 3 * blocksPerSide * blocksPerSide;
    d->progress.progress_monitor = watchScans;
    d->info.progress = &d->progress;

    std::vector<unsigned char> rgb;
    bool ok = startDecoding (*d, data, size, maxSide);
    if (ok)
    {
        rgb = PlateBuffers::make ((std::size_t) d->info.output_width * d->info.output_height * 3);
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
