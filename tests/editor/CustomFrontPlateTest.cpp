/*
 * Feeds image files and byte blocks to the plate loader and checks which become valid images,
 * which are refused and how many buffers were made on the way. load takes a path, decode takes
 * bytes in memory, and share takes a path and returns an image that its callers hold jointly.
 * PlateBuffers::made is a running count, so a test notes it first and looks only at the change.
 * The files live in temporary folders, and fixtures build good, oversized and damaged PNG, GIF and
 * JPEG data for the cases.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "editor/CustomFrontPlate.h"
#include "editor/FrontPlateFixtures.h"
#include "editor/PlateBuffers.h"
#include "editor/PlateEncoders.h"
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
    // Both sizes are written big-endian, as PNG wants: 30000 is 0x7530 and gives the bytes 0, 0,
    // 0x75, 0x30. The array stops after the 13 bytes of header data, so the file is 29 bytes long,
    // with no checksum and no pixels.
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
    // Opening a pipe for reading blocks until a writer appears, and none does here, so a loader
    // that opened it plainly would hang the test instead of failing it.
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

// Each limit refuses a file that is whole and valid but just past it before a
// single buffer is made for its pixels, while the file at the limit decodes.
TEST (CustomFrontPlate, EachLimitRefusesAValidFileJustPastItBeforeItsPixels)
{
    // Indices alternate 0, 1 along the row and stay inside the two-entry table, so that only the
    // width can be the reason for a refusal.
    const auto twoColours = [] (int x, int) { return x % 2; };
    const std::vector<GifColorType> redAndBlue { { 255, 0, 0 }, { 0, 0, 255 } };
    // A side may be 4096 but not 4097, and a JPEG may have 500 scans but not 501. The last case
    // stays within both and is still refused: 448 scans over 512 x 512 blocks come to about 117
    // million block visits, so scans and area are also limited together. The ordinary progressive
    // file of the same size must pass that limit.
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        int width = 0, height = 0; // 0: refused
    } cases[] = {
        { "PNG 4096 wide", test::pngOf (test::filledImage (4096, 1, juce::Colours::red)), 4096, 1 },
        { "PNG 4097 wide", test::pngOf (test::filledImage (4097, 1, juce::Colours::red)) },
        { "PNG 4097 high", test::pngOf (test::filledImage (1, 4097, juce::Colours::red)) },
        { "GIF 4096 wide", test::gifWith (4096, 1, redAndBlue, twoColours), 4096, 1 },
        { "GIF 4097 wide", test::gifWith (4097, 1, redAndBlue, twoColours) },
        { "JPEG 4096 wide", test::jpegWith (4096, 1, false), 4096, 1 },
        { "JPEG 4097 wide", test::jpegWith (4097, 1, false) },
        { "JPEG of 500 scans", test::greyProgressiveJpeg (8, 8, 500), 8, 8 },
        { "JPEG of 501 scans", test::greyProgressiveJpeg (8, 8, 501) },
        { "ordinary progressive JPEG of 4096 x 4096", test::jpegWith (4096, 4096, true), 4096, 4096 },
        { "JPEG of 4096 x 4096 in 448 scans of one coefficient", test::greyProgressiveJpeg (4096, 4096, 448) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = PlateBuffers::made();
        const auto image = CustomFrontPlate::decode (c.bytes.getData(), c.bytes.getSize());
        if (c.width == 0)
        {
            EXPECT_FALSE (image.isValid());
            EXPECT_EQ (PlateBuffers::made(), before) << "refused before any pixel buffer";
            continue;
        }
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (c.width, c.height));
        EXPECT_GT (PlateBuffers::made(), before);
    }
}

// The file limit holds before the file is read: a valid plate one byte past
// it is refused without a buffer, one of exactly the limit shows.
TEST (CustomFrontPlate, AFileJustPastTheSizeLimitIsNeverRead)
{
    test::TempFolder folder;
    const auto png = test::pngOf (test::filledImage (64, 48, juce::Colours::red));
    // Zero extra bytes gives a file of exactly maxFileBytes, one gives the first size over it; the
    // padding keeps the PNG valid, so size alone decides.
    for (const auto extra : { 0, 1 })
    {
        const auto file = folder / ("plate" + juce::String (extra) + ".png");
        const auto bytes = test::paddedPng (png, (std::size_t) CustomFrontPlate::maxFileBytes + (std::size_t) extra);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto before = PlateBuffers::made();
        const auto image = CustomFrontPlate::load (file.getFullPathName());
        EXPECT_EQ (image.isValid(), extra == 0) << extra;
        EXPECT_EQ (PlateBuffers::made() - before, extra == 0 ? 2u : 0u) << "the file's bytes and its pixels, or nothing";
    }
}

// A colour index past the file's table has no colour: it shows black, and the
// decoder never reads past the table for it.
TEST (CustomFrontPlate, AGifColourIndexPastTheTableShowsBlack)
{
    // The index equals x, so pixels 0 and 1 use the table's two colours and 2 to 255 point past
    // it.
    const auto gif = test::gifWith (256, 1, { { 255, 0, 0 }, { 0, 0, 255 } }, [] (int x, int) { return x; });
    const auto image = CustomFrontPlate::decode (gif.getData(), gif.getSize());
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (1, 0), juce::Colours::blue);
    for (int x = 2; x < 256; ++x)
        ASSERT_EQ (image.getPixelAt (x, 0), juce::Colours::black) << x;
}

// One file is decoded once while anything holds it, whatever names it; a
// changed file, or one no longer held, is read again.
TEST (CustomFrontPlate, OneFileIsDecodedOnceWhileItIsHeld)
{
    test::TempFolder folder;
    const auto plate = folder / "plate.png", link = folder / "link.png", garbage = folder / "garbage.png";
    const auto write = [&plate] (juce::Colour colour)
    {
        const auto png = test::pngOf (test::filledImage (64, 48, colour));
        ASSERT_TRUE (plate.replaceWithData (png.getData(), png.getSize()));
    };
    write (juce::Colours::red);
    ASSERT_TRUE (plate.createSymbolicLink (link, true));
    ASSERT_TRUE ((folder / "sub").createDirectory());
    ASSERT_TRUE (garbage.replaceWithText ("not a picture"));

    auto before = PlateBuffers::made();
    auto first = CustomFrontPlate::share (plate.getFullPathName());
    // Another name for the same file must give the same object; comparing the text of the paths
    // would match neither the link nor the dotted path.
    EXPECT_EQ (CustomFrontPlate::share (link.getFullPathName()), first);
    EXPECT_EQ (CustomFrontPlate::share (folder.folder.getFullPathName() + "/sub/../plate.png"), first);
    EXPECT_EQ (PlateBuffers::made() - before, 2u) << "one read and one decode";
    EXPECT_EQ (first->getPixelAt (0, 0), juce::Colours::red);

    // A refusal is shared as well: the result is a non-null pointer to an invalid image, and
    // holding it keeps the refusal known.
    const auto refused = CustomFrontPlate::share (garbage.getFullPathName());
    before = PlateBuffers::made();
    EXPECT_EQ (CustomFrontPlate::share (garbage.getFullPathName()), refused);
    EXPECT_FALSE (refused->isValid());
    EXPECT_EQ (PlateBuffers::made(), before) << "a refused file still held is not read again";

    // The same bytes at another time, then other bytes, are other plates.
    ASSERT_TRUE (plate.setLastModificationTime (plate.getLastModificationTime() - juce::RelativeTime::hours (1)));
    // Only the time differs here, so it must be part of what identifies a held plate. The first
    // plate is still held, so its address cannot be reused and unequal pointers really mean two
    // objects.
    auto older = CustomFrontPlate::share (plate.getFullPathName());
    EXPECT_NE (older, first);
    write (juce::Colours::blue);
    auto changed = CustomFrontPlate::share (link.getFullPathName());
    EXPECT_NE (changed, older);
    EXPECT_EQ (changed->getPixelAt (0, 0), juce::Colours::blue);

    // The current plate's holder has to go as well: changed alone would still match the file, and
    // the next share would make no buffer. The two buffers counted below show that sharing does
    // not itself keep an image alive.
    first.reset();
    older.reset();
    changed.reset();
    before = PlateBuffers::made();
    EXPECT_TRUE (CustomFrontPlate::share (plate.getFullPathName())->isValid());
    EXPECT_EQ (PlateBuffers::made() - before, 2u) << "the pixels went with their last holder";
}

// Each of these made the framework's decoder crash the process, or allocate for
// a picture far larger than the file: none may reach it.
TEST (CustomFrontPlate, DamagedOrLyingImagesDecodeToNothing)
{
    const auto png = test::pngOf (test::filledImage (64, 48, juce::Colours::red));
    const auto jpeg = test::jpegOf (test::filledImage (64, 48, juce::Colours::red));
    auto wideCode = test::gifOf (16, 16, 1, 1);
    // Offset 29 follows 6 bytes of signature, 7 of screen descriptor, 6 of a two-colour table and
    // 10 of image descriptor. LZW codes in a GIF are at most 12 bits long, so 30 asks for an
    // impossible table.
    static_cast<unsigned char*> (wideCode.getData())[29] = 30; // LZW code size
    // A segment length that points far past the end.
    const unsigned char runaway[] = { 0xff, 0xd8, 0xff, 0xe1, 0xff, 0xff, 0x00 };

    // The last 12 bytes of a PNG are its IEND chunk, so a cut of 20 also takes 8 bytes from the
    // chunk before. With its checksum rewritten, the flipped IDAT byte passes the chunk check and
    // has to be caught in the compressed data. The last GIF keeps 20 bytes, just one past its
    // colour table.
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
        { "GIF with a code size wider than any table", wideCode },
        { "JPEG whose segment runs past the end", juce::MemoryBlock (runaway, sizeof (runaway)) },
        { "GIF cut before its image", test::cutShort (test::gifOf (16, 16, 1, 1), 20) },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (CustomFrontPlate::decode (c.bytes.getData(), c.bytes.getSize()).isValid()) << c.what;

    // Cut anywhere, none decodes; a GIF needs no more than its image's data.
    const auto gif = test::gifOf (16, 16, 1, 1);
    // Tries the lengths from 0 up to one byte short of needed. decode gets the address of the full
    // block with a smaller size, so it must go by that size alone.
    for (const auto& [file, needed] : { std::pair (&png, png.getSize()), std::pair (&jpeg, jpeg.getSize()),
                                        std::pair (&gif, gif.getSize() - 2) })
        for (std::size_t keep = 0; keep < needed; ++keep)
            EXPECT_FALSE (CustomFrontPlate::decode (file->getData(), keep).isValid()) << keep;
}

// The project's own readers give the pixels of good files: for PNG the very
// pixels the framework's reader gives, alpha and premultiplication included.
TEST (CustomFrontPlate, GoodImagesOfEveryFormatDecode)
{
    juce::Image translucent (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (translucent);
        g.setGradientFill (juce::ColourGradient (juce::Colours::red.withAlpha (0.2f), 0, 0, juce::Colours::blue, 40, 30, false));
        // Only 30 of the 40 columns are filled, so the image holds fully transparent pixels beside
        // the partly transparent gradient.
        g.fillRect (0, 0, 30, 30);
    }
    for (const auto& image : { test::filledImage (64, 48, juce::Colours::seagreen), translucent })
    {
        const auto png = test::pngOf (image);
        const auto ours = CustomFrontPlate::decode (png.getData(), png.getSize());
        // The stream is told not to copy, so it reads png in place; the temporary lives until the
        // end of this statement, long enough for the decode.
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
    EXPECT_FALSE (fromGif.hasAlphaChannel());

    // A graphic control block before the image names colour 0 transparent.
    juce::MemoryBlock transparentGif (gif.getData(), 19);
    // Byte 19 is where the colour table ends and the image descriptor begins, the place for a
    // block that applies to the next image. The block holds zero bytes, hence the explicit length
    // of 8.
    transparentGif.append ("\x21\xf9\x04\x01\x00\x00\x00\x00", 8);
    transparentGif.append (static_cast<const char*> (gif.getData()) + 19, gif.getSize() - 19);
    const auto clear = CustomFrontPlate::decode (transparentGif.getData(), transparentGif.getSize());
    ASSERT_TRUE (clear.isValid());
    EXPECT_EQ (clear.getPixelAt (0, 0).getAlpha(), 0);

    const auto jpeg = test::jpegOf (test::filledImage (64, 48, juce::Colours::red));
    const auto fromJpeg = CustomFrontPlate::decode (jpeg.getData(), jpeg.getSize());
    ASSERT_TRUE (fromJpeg.isValid());
    // JPEG is lossy, so exact colours are not compared.
    EXPECT_EQ (fromJpeg.getWidth(), 64);
}
} // namespace
} // namespace zorel
