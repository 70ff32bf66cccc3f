/*
 * Starts the real processor once, turns its default state into preset and host-state text, and
 * adds audio and images built in memory. Helpers return each file as a memory block, and the put
 * overloads write it out. A seed has to match how its fuzz target reads input: a leading selector
 * byte where the target expects one, and no header where the target adds its own. The order in
 * main matters, because the sandbox precedes the processor and the XML seeds reuse texts made
 * earlier.
 */
#include <algorithm>
#include <csetjmp>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>
#include <png.h>

#include "FuzzSandbox.h"
#include "domain/ShapeCurve.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetState.h"
#include "processor/presets/ShapePresets.h"
#include "processor/presets/ZorelSettings.h"

// Writes the first inputs of every fuzz target into <folder>/<target>: files of
// the kinds the test suite writes, made by the same writers.
namespace
{
void put (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    folder.createDirectory();
    folder.getChildFile (name).replaceWithData (data, size);
}

void put (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    // The UTF-8 byte count leaves out the terminating null, so the file ends with the text's last
    // character.
    put (folder, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Puts the selector byte that the material target strips off ahead of the file. An empty block
// still gives a one-byte seed.
juce::MemoryBlock prefixed (juce::uint8 first, const juce::MemoryBlock& rest)
{
    juce::MemoryBlock block (&first, 1);
    block.append (rest.getData(), rest.getSize());
    return block;
}

// Encodes 2400 frames, about 54 ms at 44.1 kHz, of a sine peaking at 0.5, so nothing clips. The
// second channel runs at twice the first one's frequency, which keeps the channels distinct.
juce::MemoryBlock encoded (juce::AudioFormat& format, int channels, int bits)
{
    juce::AudioBuffer<float> audio (channels, 2400);
    for (int frame = 0; frame < audio.getNumSamples(); ++frame)
        for (int channel = 0; channel < channels; ++channel)
            audio.setSample (channel, frame, (float) std::sin (frame * 0.05 * (channel + 1)) * 0.5f);

    juce::MemoryBlock block;
    {
        // The writer owns the stream once it has been created, and destroying it at the end of
        // this scope completes the file and flushes it into the block. Returning the block from
        // inside the scope could give an unfinished header or missing data.
        auto* stream = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream, 44100.0, (unsigned int) channels, bits, {}, 0));
        if (writer == nullptr)
        {
            // No writer was made, so the stream still belongs to this function.
            delete stream;
            return {};
        }
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return block;
}

// Frames of digital silence: an MPEG-1 and an MPEG-2 layer III stream.
juce::MemoryBlock silentMp3 (bool mpeg2)
{
    const juce::uint8 header[] = { 0xff, (juce::uint8) (mpeg2 ? 0xf3 : 0xfb), 0x90, 0x64 };
    // The length has to agree with the header, because a decoder looks for the next header right
    // after this many bytes. Twelve frames come to 5004 bytes for MPEG-1 and 3132 for MPEG-2.
    const int frameBytes = mpeg2 ? 261 : 417;
    juce::MemoryBlock block;
    for (int i = 0; i < 12; ++i)
    {
        juce::MemoryBlock frame ((size_t) frameBytes, true);
        frame.copyFrom (header, 0, sizeof (header));
        block.append (frame.getData(), frame.getSize());
    }
    return block;
}
juce::MemoryBlock imageFile (juce::ImageFileFormat&& format, juce::Image::PixelFormat pixels)
{
    juce::Image image (pixels, 24, 16, true);
    {
        // The graphics context ends with this scope, so drawing is finished before the image is
        // encoded. The half-transparent red leaves real alpha values in an ARGB image, while an
        // RGB one just blends it over black.
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colours::red.withAlpha (0.5f), 0, 0, juce::Colours::blue, 24, 16, false));
        g.fillRect (image.getBounds());
    }
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// A 24 x 16 PNG that libpng writes in a layout the framework's writer never
// makes: a packed palette with transparency, 16 bits a sample, Adam7
// interlacing, grey with alpha.
juce::MemoryBlock libpngFile (int colourType, int bitDepth, bool interlaced)
{
    juce::MemoryBlock block;
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);
    // libpng reports errors by jumping back here, so a failure in any later call frees both
    // structs and yields an empty block.
    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_write_struct (&png, &info);
        return {};
    }
    png_set_write_fn (
        png, &block,
        [] (png_structp p, png_bytep data, png_size_t size) { static_cast<juce::MemoryBlock*> (png_get_io_ptr (p))->append (data, size); },
        nullptr);
    png_set_IHDR (png, info, 24, 16, bitDepth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
    {
        png_color palette[] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 255 } };
        // Three alpha values for four colours: the last entry has none and so counts as opaque.
        // Both tables must be set before png_write_info, which writes them.
        png_byte alpha[] = { 0, 128, 255 };
        png_set_PLTE (png, info, palette, 4);
        png_set_tRNS (png, info, alpha, 3, nullptr);
    }
    png_write_info (png, info);
    // Gives 7 passes for Adam7 and 1 otherwise. Each pass takes all 16 full rows again and libpng
    // picks the pixels it needs, so a row's bytes depend on its position and not on the pass.
    const int passes = png_set_interlace_handling (png);
    // The row length follows the layout: 6 bytes for the 2-bit palette, 192 for 16-bit RGBA. With
    // four palette entries, any 2-bit value in the pattern is a valid index.
    std::vector<png_byte> row (png_get_rowbytes (png, info));
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < 16; ++y)
        {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = (png_byte) (i * 7 + (size_t) y * 13);
            png_write_row (png, row.data());
        }
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return block;
}

// Good plates of every format and damaged ones: cut short, a flipped byte in
// the compressed data, a broken checksum, a GIF whose image outgrows its screen.
void putFrontPlates (const juce::File& folder)
{
    const auto png = imageFile (juce::PNGImageFormat(), juce::Image::RGB);
    const auto translucent = imageFile (juce::PNGImageFormat(), juce::Image::ARGB);
    const auto jpeg = imageFile (juce::JPEGImageFormat(), juce::Image::RGB);
    const juce::uint8 gif[] = { 'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0x80, 0, 0, 0xff, 0, 0, 0, 0, 0,
                                0x21, 0xf9, 4, 1, 0, 0, 1, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3b };
    put (folder, "plate.png", png.getData(), png.getSize());
    put (folder, "translucent.png", translucent.getData(), translucent.getSize());
    put (folder, "plate.jpg", jpeg.getData(), jpeg.getSize());
    put (folder, "plate.gif", gif, sizeof (gif));
    const struct
    {
        const char* name;
        int colourType, bitDepth;
        bool interlaced;
    } layouts[] = { { "palette-trns.png", PNG_COLOR_TYPE_PALETTE, 2, false },
                    { "rgba16.png", PNG_COLOR_TYPE_RGB_ALPHA, 16, false },
                    { "interlaced.png", PNG_COLOR_TYPE_RGB, 8, true },
                    { "grey-alpha.png", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false } };
    for (const auto& layout : layouts)
    {
        const auto file = libpngFile (layout.colourType, layout.bitDepth, layout.interlaced);
        put (folder, layout.name, file.getData(), file.getSize());
    }
    put (folder, "short.png", png.getData(), png.getSize() / 2);
    put (folder, "short.jpg", jpeg.getData(), jpeg.getSize() / 2);
    put (folder, "short.gif", gif, sizeof (gif) - 6);

    auto flipped = png;
    auto* flippedBytes = static_cast<juce::uint8*> (flipped.getData());
    const juce::uint8 idat[] = { 'I', 'D', 'A', 'T' };
    const auto* at = std::search (flippedBytes, flippedBytes + flipped.getSize(), idat, idat + 4);
    // Skips the four letters of the chunk type and the two-byte zlib header to reach the first
    // deflate byte, then flips the two bits that give the block type. The chunk's checksum is left
    // as it was, so it no longer matches either.
    flippedBytes[(at - flippedBytes) + 6] ^= 0x06;
    put (folder, "flipped.png", flipped.getData(), flipped.getSize());
    auto header = png;
    // Byte 29 is the first checksum byte of the header chunk: 8 of signature, 4 of length, 4 of
    // type and 13 of data come before it. The header fields stay intact.
    static_cast<juce::uint8*> (header.getData())[29] ^= 0xff;
    put (folder, "header.png", header.getData(), header.getSize());
    auto flippedJpeg = jpeg;
    static_cast<juce::uint8*> (flippedJpeg.getData())[jpeg.getSize() / 2] ^= 0x5a;
    put (folder, "flipped.jpg", flippedJpeg.getData(), flippedJpeg.getSize());
    auto lying = juce::MemoryBlock (gif, sizeof (gif));
    // The image now claims 65535 by 65535 on a 16 by 16 screen.
    for (size_t i = 32; i < 36; ++i) // the image's width and height
        static_cast<juce::uint8*> (lying.getData())[i] = 0xff;
    put (folder, "lying.gif", lying.getData(), lying.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: zorel-fuzz-seeds <folder>\n");
        return 2;
    }
    // Must come before the processor is built, since it starts the message manager and points the
    // library and settings paths at a temporary folder.
    zorel::fuzz::sandbox();
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    zorel::ZorelAudioProcessor processor;
    const auto presetText = zorel::presetStateText (zorel::presetFileTree (processor.createPresetState(), "Seed"));
    put (root.getChildFile ("preset_file"), "default.zrpreset", presetText);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // Drops the 8 bytes of magic and length, which the host-state target puts back itself, and the
    // one byte after the text. A 1009-byte state gives 1000 bytes of text.
    const auto stateText = juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9);
    put (root.getChildFile ("host_state"), "default.xml", stateText);

    juce::String error;
    const auto settingsFile = root.getChildFile ("settings").getChildFile ("default.xml");
    // The settings are saved straight to their file and not through put, so the folder has to be
    // made here. The file is read back below as the first XML text.
    settingsFile.getParentDirectory().createDirectory();
    zorel::ZorelSettings {}.save (settingsFile, error);

    zorel::domain::ShapeCurve curve;
    const auto shapeText = zorel::shapeCurveTree (curve, "Seed").toXmlString();
    put (root.getChildFile ("shape_preset"), "default.zrshape", shapeText);

    const auto xml = root.getChildFile ("outside_xml");
    const juce::String texts[] = { settingsFile.loadFileAsString(), shapeText, presetText, stateText };
    // The digit works as the selector because '0' is 48, a multiple of 4: '2' is 50, and 50 % 4
    // gives 2, which goes with presetText. The order of the texts therefore decides the kind each
    // is parsed as.
    for (int kind = 0; kind < 4; ++kind)
        put (xml, "kind" + juce::String (kind), (juce::String::charToString ((juce::juce_wchar) ('0' + kind)) + texts[kind]));

    const auto material = root.getChildFile ("material");
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    // The extension number is an index into the material target's list, wav, aiff, flac, ogg, mp3,
    // and must follow that order. It is a raw byte, not a digit: '0' would be 48 % 5, which picks
    // ogg.
    const auto save = [&] (const juce::String& name, juce::uint8 extension, const juce::MemoryBlock& bytes)
    {
        const auto block = prefixed (extension, bytes);
        put (material, name, block.getData(), block.getSize());
    };
    save ("mono16.wav", 0, encoded (wav, 1, 16));
    save ("stereo24.wav", 0, encoded (wav, 2, 24));
    save ("float.wav", 0, encoded (wav, 2, 32));
    save ("stereo16.aiff", 1, encoded (aiff, 2, 16));
    save ("mono16.flac", 2, encoded (flac, 1, 16));
    save ("stereo24.flac", 2, encoded (flac, 2, 24));
    save ("stereo.ogg", 3, encoded (ogg, 2, 16));
    save ("mpeg1.mp3", 4, silentMp3 (false));
    save ("mpeg2.mp3", 4, silentMp3 (true));

    // These go in without a selector byte, because the front plate target hands its whole input to
    // the decoder.
    putFrontPlates (root.getChildFile ("front_plate"));
    return 0;
}
