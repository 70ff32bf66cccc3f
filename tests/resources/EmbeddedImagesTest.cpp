/*
 * Checks that the embedded images match their source files byte for byte, are found by name only
 * in their own namespace, and decode to the expected size, format and transparency. Two tables
 * drive the tests: one holds each namespace's lookup functions and name lists, the other describes
 * the expected images and points into the first by index. The third test picks images by fixed
 * position, so reordering or inserting rows changes what it examines.
 */
#include <cstring>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ZorelFrontplateAssets.h"
#include "ZorelGrainCloudAssets.h"
#include "ZorelTutorialImages.h"

namespace
{
using Lookup = const char* (*) (const char*, int&);
using FilenameLookup = const char* (*) (const char*);

// Lets the tests run the same checks on each namespace through function pointers. The two name
// lists are parallel: one index gives a resource and its file.
struct Namespace
{
    const char* name;
    Lookup lookup;
    FilenameLookup originalFilename;
    const char** resourceNames;
    const char** fileNames;
};

// Resource::space holds 0, 1 or 2 for these rows, so their order matters; a fourth row would also
// need a larger positionInNamespace in the first test.
const Namespace namespaces[] = {
    { "ZorelTutorialImages", ZorelTutorialImages::getNamedResource, ZorelTutorialImages::getNamedResourceOriginalFilename,
      ZorelTutorialImages::namedResourceList, ZorelTutorialImages::originalFilenames },
    { "ZorelFrontplateAssets", ZorelFrontplateAssets::getNamedResource, ZorelFrontplateAssets::getNamedResourceOriginalFilename,
      ZorelFrontplateAssets::namedResourceList, ZorelFrontplateAssets::originalFilenames },
    { "ZorelGrainCloudAssets", ZorelGrainCloudAssets::getNamedResource, ZorelGrainCloudAssets::getNamedResourceOriginalFilename,
      ZorelGrainCloudAssets::namedResourceList, ZorelGrainCloudAssets::originalFilenames },
};

struct Resource
{
    int space; // index into namespaces
    const char* resourceName;
    const char* fileName;
    int width, height;
    // Whether the PNG is stored as RGBA, not whether it has see-through pixels: the frontplate
    // sets this though its pixels are all opaque.
    bool alpha;
};

// In each namespace's list order.
const Resource resources[] = {
    { 0, "_01modulation_png", "01-modulation.png", 1800, 840, false },
    { 0, "_02workbench_png", "02-workbench.png", 1800, 840, false },
    { 0, "_03zoruvezi_png", "03-zoruvezi.png", 1800, 840, false },
    { 0, "_04graincloud_png", "04-grain-cloud.png", 1800, 840, false },
    { 0, "_05conduit_png", "05-conduit.png", 1800, 840, false },
    { 1, "zorel_dual_metal_frontplate_1828x1370_2_png", "zorel_dual_metal_frontplate_1828x1370_2.png", 1828, 1370, true },
    { 1, "zorel_overlay_layer_2_png", "zorel_overlay_layer_2.png", 1828, 1370, true },
    { 1, "zorel_overlay_layer_4_png", "zorel_overlay_layer_4.png", 1828, 1370, true },
    { 2, "grain_cloud_reticle_alpha_png", "grain_cloud_reticle_alpha.png", 1891, 832, true },
};

// A failed read is not reported here; the block then stays empty and the caller's size comparison
// fails.
juce::MemoryBlock fileBytes (const char* fileName)
{
    juce::MemoryBlock block;
    juce::File (ZOREL_RESOURCES_DIR).getChildFile (fileName).loadFileAsData (block);
    return block;
}

juce::Image decode (const Resource& r)
{
    int size = 0;
    const char* data = namespaces[r.space].lookup (r.resourceName, size);
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

TEST (EmbeddedImages, EveryResourceIsItsFileAndDecodesToItsSizeAndFormat)
{
    // Counts the rows seen so far for each namespace, which turns a position in the mixed table
    // into an index in that namespace's lists. Row 5, the first with space 1, is thus compared
    // with entry 0 of the frontplate lists.
    int positionInNamespace[3] = {};
    for (const auto& r : resources)
    {
        SCOPED_TRACE (r.resourceName);
        const auto& ns = namespaces[r.space];
        int size = -1;
        const char* data = ns.lookup (r.resourceName, size);
        ASSERT_NE (data, nullptr);

        const auto file = fileBytes (r.fileName);
        // Has to end the test on a mismatch, since memcmp below reads file.getSize() bytes from
        // both blocks.
        ASSERT_EQ ((size_t) size, file.getSize());
        EXPECT_EQ (std::memcmp (data, file.getData(), file.getSize()), 0);

        EXPECT_STREQ (ns.resourceNames[positionInNamespace[r.space]], r.resourceName);
        EXPECT_STREQ (ns.fileNames[positionInNamespace[r.space]++], r.fileName);
        EXPECT_STREQ (ns.originalFilename (r.resourceName), r.fileName);
        // The lookup wants the resource name, not the file's.
        EXPECT_EQ (ns.originalFilename (r.fileName), nullptr);

        // PNG header: 8 bits a channel, colour type 2 (RGB) or 6 (RGBA).
        const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
        EXPECT_EQ (std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8), 0);
        // Bit depth sits at offset 24: 8 signature bytes, 4 for the chunk length, 4 for its type,
        // then 4 each for width and height. Colour type follows at 25.
        EXPECT_EQ (bytes[24], 8);
        EXPECT_EQ (bytes[25], r.alpha ? 6 : 2);

        const auto image = decode (r);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), r.width);
        EXPECT_EQ (image.getHeight(), r.height);
    }
}

TEST (EmbeddedImages, EachNamespaceKnowsOnlyItsOwnNames)
{
    for (size_t n = 0; n < std::size (namespaces); ++n)
    {
        const auto& ns = namespaces[n];
        SCOPED_TRACE (ns.name);
        for (const char* name : { (const char*) nullptr, "" })
        {
            // Starts at a value other than the expected one, so a zero afterwards proves that the
            // lookup wrote it.
            int size = 99;
            EXPECT_EQ (ns.lookup (name, size), nullptr);
            EXPECT_EQ (size, 0);
        }
        int size = 99;
        EXPECT_EQ (ns.lookup ("no_such_png", size), nullptr);
        EXPECT_EQ (size, 0);

        // Tries names that exist elsewhere: of the 9 rows, 4 for the first namespace, 6 for the
        // second and 8 for the third.
        for (const auto& r : resources)
            if (r.space != (int) n)
            {
                size = 99;
                EXPECT_EQ (ns.lookup (r.resourceName, size), nullptr) << r.resourceName;
                EXPECT_EQ (size, 0);
                EXPECT_EQ (ns.originalFilename (r.resourceName), nullptr);
            }
    }
}

TEST (EmbeddedImages, OverlaysAreOneTransparentImageAndThePlateIsOpaque)
{
    int size2 = 0, size4 = 0;
    const char* overlay2 = ZorelFrontplateAssets::getNamedResource ("zorel_overlay_layer_2_png", size2);
    const char* overlay4 = ZorelFrontplateAssets::getNamedResource ("zorel_overlay_layer_4_png", size4);
    ASSERT_EQ (size2, size4);
    EXPECT_NE (overlay2, overlay4);
    EXPECT_EQ (std::memcmp (overlay2, overlay4, (size_t) size2), 0);

    auto everyPixel = [] (const juce::Image& image, auto predicate) {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! predicate (pixels.getPixelColour (x, y)))
                    return false;
        return true;
    };
    // Row 6 is overlay 2; overlay 4 has the same bytes, so decoding one covers both. Row 5 is the
    // plate.
    EXPECT_TRUE (everyPixel (decode (resources[6]), [] (juce::Colour c) { return c.getAlpha() == 0; }));
    EXPECT_TRUE (everyPixel (decode (resources[5]), [] (juce::Colour c) { return c.getAlpha() == 255; }));

    // Drawn as they are, the overlays change no pixel.
    juce::Image background (juce::Image::ARGB, 64, 48, false);
    background.clear (background.getBounds(), juce::Colour (0xff336699));
    {
        // The drawing context must end before the pixels are read, hence the inner block.
        juce::Graphics g (background);
        g.drawImage (decode (resources[6]), background.getBounds().toFloat());
    }
    EXPECT_TRUE (everyPixel (background, [] (juce::Colour c) { return c == juce::Colour (0xff336699); }));

    // The reticle is drawn with its alpha: transparent at its corners, lit at its centre.
    const auto reticle = decode (resources[8]);
    EXPECT_EQ (reticle.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_GT (reticle.getPixelAt (reticle.getWidth() / 2, reticle.getHeight() / 2).getAlpha(), 200);
}
} // namespace
