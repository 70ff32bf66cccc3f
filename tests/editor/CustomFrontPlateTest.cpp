#include <gtest/gtest.h>

#include <sys/stat.h>

#include "editor/CustomFrontPlate.h"
#include "editor/FrontPlateFixtures.h"
#include "support/TestSupport.h"

namespace zorel
{
namespace
{
void writePng (const juce::File& file, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// A PNG signature and header that claim a size the file does not hold.
void writePngHeader (const juce::File& file, std::uint32_t width, std::uint32_t height)
{
    const unsigned char header[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                     static_cast<unsigned char> (width >> 24), static_cast<unsigned char> (width >> 16),
                                     static_cast<unsigned char> (width >> 8), static_cast<unsigned char> (width),
                                     static_cast<unsigned char> (height >> 24), static_cast<unsigned char> (height >> 16),
                                     static_cast<unsigned char> (height >> 8), static_cast<unsigned char> (height),
                                     8, 6, 0, 0, 0 };
    ASSERT_TRUE (file.replaceWithData (header, sizeof (header)));
}

TEST (CustomFrontPlate, OnlyAUsableImageAtAnAbsolutePathLoads)
{
    test::TempFolder home;
    const test::ScopedEnv homeVariable ("HOME", home.folder.getFullPathName().toRawUTF8());
    writePng (home / "plate.png", 64, 48);
    (home / "garbage.png").replaceWithText ("not an image at all, just words");
    writePngHeader (home / "huge.png", 30000, 30000);
    writePngHeader (home / "wide.png", 4097, 16);
    ASSERT_EQ (::mkfifo ((home / "fifo.png").getFullPathName().toRawUTF8(), 0600), 0);
    (home / "folder.png").createDirectory();

    struct Case
    {
        juce::String path;
        bool loads;
    } cases[] = {
        { (home / "plate.png").getFullPathName(), true },
        { "~/plate.png", true },
        { "plate.png", false }, // relative
        { (home / "missing.png").getFullPathName(), false },
        { (home / "garbage.png").getFullPathName(), false },
        { (home / "huge.png").getFullPathName(), false },
        { (home / "wide.png").getFullPathName(), false },
        { (home / "fifo.png").getFullPathName(), false }, // must not wait for a writer
        { (home / "folder.png").getFullPathName(), false },
        { "/dev/zero", false },
        { {}, false },
    };
    for (const auto& c : cases)
    {
        const auto image = CustomFrontPlate::load (c.path);
        EXPECT_EQ (image.isValid(), c.loads) << c.path;
        if (c.loads)
        {
            EXPECT_EQ (image.getWidth(), 64);
            EXPECT_EQ (image.getPixelAt (10, 10), juce::Colours::red);
        }
    }
}

TEST (CustomFrontPlate, ReadsTheStatedSizeOfEachFormatAndRefusesTruncatedHeaders)
{
    // The decoder sizes a GIF's picture from its first image, not the screen.
    const auto gif = test::gifOf (16, 16, 800, 600);
    EXPECT_EQ (CustomFrontPlate::statedSize (gif.getData(), gif.getSize()), juce::Point<int> (800, 600));
    EXPECT_FALSE (CustomFrontPlate::statedSize (gif.getData(), 24).has_value());

    // SOI, an APP0 segment to skip, then a baseline frame header.
    const unsigned char jpeg[] = { 0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0x00, 0x00, 0xff, 0xc0,
                                   0x00, 0x11, 0x08, 0x01, 0xe0, 0x02, 0x80, 0x03 };
    EXPECT_EQ (CustomFrontPlate::statedSize (jpeg, sizeof (jpeg)), juce::Point<int> (640, 480));
    EXPECT_FALSE (CustomFrontPlate::statedSize (jpeg, 12).has_value());

    // A segment length that points far past the end.
    const unsigned char runaway[] = { 0xff, 0xd8, 0xff, 0xe1, 0xff, 0xff, 0x00 };
    EXPECT_FALSE (CustomFrontPlate::statedSize (runaway, sizeof (runaway)).has_value());
    EXPECT_FALSE (CustomFrontPlate::statedSize (gif.getData(), 3).has_value());
}

// Each of these made the framework's decoder crash the process, or allocate for
// a picture far larger than the file: none may reach it.
TEST (CustomFrontPlate, DamagedOrLyingImagesDecodeToNothing)
{
    const auto png = test::pngOf (test::filledImage (64, 48, juce::Colours::red));
    const auto jpeg = test::jpegOf (test::filledImage (64, 48, juce::Colours::red));
    // A graphic control extension whose first block is empty: the decoder
    // reads on, takes a small image's descriptor for a block of 44 bytes, and
    // comes to a lying image after it.
    juce::MemoryBlock tricked;
    {
        const auto small = test::gifOf (1, 1, 1, 1);
        const auto lying = test::gifOf (1, 1, 65535, 65535);
        const auto* smallBytes = static_cast<const char*> (small.getData());
        tricked.append (smallBytes, 19);
        tricked.append ("\x21\xf9\x00", 3);
        tricked.append (smallBytes + 19, 15); // the small image without the trailer
        tricked.append (juce::MemoryBlock (31, true).getData(), 31); // the rest of 44, then an empty block
        tricked.append (static_cast<const char*> (lying.getData()) + 19, 16);
    }

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "PNG cut short", test::cutShort (png, png.getSize() - 20) },
        { "PNG with a flipped IDAT byte", test::flippedInFirstIdat (png, false) },
        { "PNG with a flipped IDAT byte and its checksum rewritten", test::flippedInFirstIdat (png, true) },
        { "PNG with a wrong IHDR checksum", test::wrongHeaderChecksum (png) },
        { "PNG without IEND", test::cutShort (png, png.getSize() - 12) },
        { "JPEG cut short", test::cutShort (jpeg, jpeg.getSize() / 2) },
        { "JPEG cut in its header", test::cutShort (jpeg, 40) },
        { "GIF with a 65535 x 65535 image on a 16 x 16 screen", test::gifOf (16, 16, 65535, 65535) },
        { "GIF with an empty image", test::gifOf (16, 16, 0, 16) },
        { "GIF that leads the decoder past its first image", tricked },
        { "GIF cut before its image", test::cutShort (test::gifOf (16, 16, 1, 1), 20) },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (CustomFrontPlate::decode (c.bytes.getData(), c.bytes.getSize()).isValid()) << c.what;

    // Cut anywhere, neither decodes.
    for (const auto* file : { &png, &jpeg })
        for (std::size_t keep = 0; keep < file->getSize(); ++keep)
            EXPECT_FALSE (CustomFrontPlate::decode (file->getData(), keep).isValid()) << keep;
}

// The project's own PNG reader gives the pixels the framework's gives for the
// same good file, alpha and premultiplication included.
TEST (CustomFrontPlate, GoodImagesOfEveryFormatDecode)
{
    juce::Image translucent (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (translucent);
        g.setGradientFill (juce::ColourGradient (juce::Colours::red.withAlpha (0.2f), 0, 0, juce::Colours::blue, 40, 30, false));
        g.fillRect (0, 0, 30, 30);
    }
    for (const auto& image : { test::filledImage (64, 48, juce::Colours::seagreen), translucent })
    {
        const auto png = test::pngOf (image);
        const auto ours = CustomFrontPlate::decode (png.getData(), png.getSize());
        const auto theirs = juce::PNGImageFormat().decodeImage (*std::make_unique<juce::MemoryInputStream> (png, false));
        ASSERT_TRUE (ours.isValid());
        EXPECT_EQ (ours.getFormat(), theirs.getFormat());
        ASSERT_EQ (ours.getBounds(), theirs.getBounds());
        for (int y = 0; y < ours.getHeight(); ++y)
            for (int x = 0; x < ours.getWidth(); ++x)
                ASSERT_EQ (ours.getPixelAt (x, y).getARGB(), theirs.getPixelAt (x, y).getARGB()) << x << ", " << y;
    }

    const auto gif = test::gifOf (16, 16, 1, 1);
    const auto fromGif = CustomFrontPlate::decode (gif.getData(), gif.getSize());
    ASSERT_TRUE (fromGif.isValid());
    EXPECT_EQ (fromGif.getPixelAt (0, 0), juce::Colours::red);

    const auto jpeg = test::jpegOf (test::filledImage (64, 48, juce::Colours::red));
    const auto fromJpeg = CustomFrontPlate::decode (jpeg.getData(), jpeg.getSize());
    ASSERT_TRUE (fromJpeg.isValid());
    EXPECT_EQ (fromJpeg.getWidth(), 64);
}
} // namespace
} // namespace zorel
