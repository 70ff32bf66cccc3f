#include <gtest/gtest.h>

#include <sys/stat.h>

#include "editor/CustomFrontPlate.h"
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
    const unsigned char gif[] = { 'G', 'I', 'F', '8', '9', 'a', 0x20, 0x03, 0x58, 0x02 };
    EXPECT_EQ (CustomFrontPlate::statedSize (gif, sizeof (gif)), juce::Point<int> (800, 600));

    // SOI, an APP0 segment to skip, then a baseline frame header.
    const unsigned char jpeg[] = { 0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0x00, 0x00, 0xff, 0xc0,
                                   0x00, 0x11, 0x08, 0x01, 0xe0, 0x02, 0x80, 0x03 };
    EXPECT_EQ (CustomFrontPlate::statedSize (jpeg, sizeof (jpeg)), juce::Point<int> (640, 480));
    EXPECT_FALSE (CustomFrontPlate::statedSize (jpeg, 12).has_value());

    // A segment length that points far past the end.
    const unsigned char runaway[] = { 0xff, 0xd8, 0xff, 0xe1, 0xff, 0xff, 0x00 };
    EXPECT_FALSE (CustomFrontPlate::statedSize (runaway, sizeof (runaway)).has_value());
    EXPECT_FALSE (CustomFrontPlate::statedSize (gif, 3).has_value());
}
} // namespace
} // namespace zorel
