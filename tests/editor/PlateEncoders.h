#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <juce_core/juce_core.h>
#include <zlib.h>

// Whole, valid front-plate files of shapes the framework's writers cannot
// make: progressive JPEGs of many scans, GIFs of any width and colour indices,
// PNGs padded to a chosen size.
namespace zorel::test
{
// A flat colour picture as libjpeg writes it by default (4:2:0), baseline or
// with libjpeg's own progression of ten scans.
inline juce::MemoryBlock jpegWith (int width, int height, bool progressive)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest (&info, &out, &outSize);
    info.image_width = (JDIMENSION) width;
    info.image_height = (JDIMENSION) height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults (&info);
    if (progressive)
        jpeg_simple_progression (&info);
    jpeg_start_compress (&info, TRUE);
    std::vector<unsigned char> row ((std::size_t) width * 3, 0x60);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines (&info, rows, 1);
    }
    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);
    juce::MemoryBlock block (out, outSize);
    std::free (out);
    return block;
}

// A mid-grey progressive JPEG of the given scans, written by hand because
// libjpeg's encoder takes many seconds over a large picture of many scans: the
// DC in one scan, then each AC coefficient alone, sent first and then refined
// one bit per scan (scanCount - 1 of them spread over the 63 coefficients, at
// most 694 scans in all). Every coefficient is zero, so a scan holds only runs
// of empty blocks, yet the decoder passes over every block in each.
inline juce::MemoryBlock greyProgressiveJpeg (int width, int height, int scanCount)
{
    juce::MemoryOutputStream out;
    const auto marker = [&out] (int code, const std::vector<int>& body)
    {
        out.writeByte ((char) 0xff);
        out.writeByte ((char) code);
        if (code == 0xd8 || code == 0xd9)
            return;
        const auto length = (int) body.size() + 2;
        out.writeByte ((char) (length >> 8));
        out.writeByte ((char) length);
        for (const auto b : body)
            out.writeByte ((char) b);
    };
    unsigned int bits = 0;
    int pending = 0;
    const auto put = [&] (unsigned int value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            bits = (bits << 1) | ((value >> i) & 1);
            if (++pending == 8)
            {
                out.writeByte ((char) bits);
                if ((bits & 0xff) == 0xff)
                    out.writeByte (0);
                bits = 0;
                pending = 0;
            }
        }
    };
    const auto flush = [&] { if (pending > 0) put (0xff, 8 - pending); };

    marker (0xd8, {});
    std::vector<int> quantisers (65, 1);
    quantisers[0] = 0;
    marker (0xdb, quantisers);
    marker (0xc2, { 8, height >> 8, height & 0xff, width >> 8, width & 0xff, 1, 1, 0x11, 0 });
    // DC: one symbol, category 0. AC: the fifteen runs of empty blocks, EOB0
    // to EOB14, each a four-bit code equal to its run class.
    marker (0xc4, { 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    marker (0xc4, { 0x10, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60,
                    0x70, 0x80, 0x90, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0 });

    const long blocks = (long) ((width + 7) / 8) * ((height + 7) / 8);
    marker (0xda, { 1, 1, 0x00, 0, 0, 0 });
    for (long b = 0; b < blocks; ++b)
        put (0, 1);
    flush();

    const int acScans = scanCount - 1;
    const int coefficients = juce::jmin (acScans, 63);
    for (int k = 1; k <= coefficients; ++k)
    {
        const int scansOfK = acScans / coefficients + (k <= acScans % coefficients ? 1 : 0);
        for (int al = scansOfK - 1; al >= 0; --al)
        {
            const int ah = al == scansOfK - 1 ? 0 : al + 1;
            marker (0xda, { 1, 1, 0x00, k, k, (ah << 4) | al });
            for (long left = blocks; left > 0;)
            {
                const auto run = (unsigned int) juce::jmin (left, 32767L);
                int runClass = 0;
                while ((2u << runClass) <= run)
                    ++runClass;
                put ((unsigned int) runClass, 4);
                put (run - (1u << runClass), runClass);
                left -= (long) run;
            }
            flush();
        }
    }
    marker (0xd9, {});
    return out.getMemoryBlock();
}

// A GIF whose screen and one image are width x height, with a global table of
// the given colours (a power of two of them) and the colour index that
// indexOf gives each pixel. The indices are coded with 8-bit codes, so they
// may name colours past the table.
inline juce::MemoryBlock gifWith (int width, int height, std::vector<GifColorType> colours,
                                  const std::function<int (int x, int y)>& indexOf)
{
    juce::MemoryBlock block;
    const auto write = [] (GifFileType* gif, const GifByteType* data, int length)
    {
        static_cast<juce::MemoryBlock*> (gif->UserData)->append (data, (std::size_t) length);
        return length;
    };
    // Written with a 256-colour table, then cut down to the colours given.
    std::vector<GifColorType> full (256, GifColorType {});
    std::copy (colours.begin(), colours.end(), full.begin());
    auto* map = GifMakeMapObject (256, full.data());
    int error = 0;
    auto* gif = EGifOpen (&block, write, &error);
    EGifPutScreenDesc (gif, width, height, 8, 0, map);
    EGifPutImageDesc (gif, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> line ((std::size_t) width);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
            line[(std::size_t) x] = (GifPixelType) indexOf (x, y);
        EGifPutLine (gif, line.data(), width);
    }
    EGifCloseFile (gif, &error);
    GifFreeMapObject (map);

    auto* bytes = static_cast<unsigned char*> (block.getData());
    int bits = 0;
    while ((2 << bits) < (int) colours.size())
        ++bits;
    bytes[10] = (unsigned char) ((bytes[10] & ~7) | bits);
    block.removeSection (13 + colours.size() * 3, (256 - colours.size()) * 3);
    return block;
}

// The PNG with a private ancillary chunk before IEND that brings the file to
// exactly totalBytes; a decoder passes over such a chunk.
inline juce::MemoryBlock paddedPng (const juce::MemoryBlock& png, std::size_t totalBytes)
{
    const auto keep = png.getSize() - 12, length = totalBytes - png.getSize() - 12;
    juce::MemoryBlock padded (png.getData(), keep);
    std::vector<unsigned char> chunk (12 + length, 0);
    for (int i = 0; i < 4; ++i)
        chunk[(std::size_t) i] = (unsigned char) (length >> (24 - 8 * i));
    std::memcpy (chunk.data() + 4, "prVt", 4);
    const auto crc = crc32 (crc32 (0, nullptr, 0), chunk.data() + 4, (uInt) (4 + length));
    for (int i = 0; i < 4; ++i)
        chunk[8 + length + (std::size_t) i] = (unsigned char) (crc >> (24 - 8 * i));
    padded.append (chunk.data(), chunk.size());
    padded.append (static_cast<const char*> (png.getData()) + keep, 12);
    return padded;
}
} // namespace zorel::test
