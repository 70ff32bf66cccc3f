// The image tool as the drawing script runs it: nine images of the sizes and
// formats the editor embeds, tutorial pages painted from the real editor, and
// a second run that repeats the first byte for byte, so a regenerated page only
// changes when what it shows did.
#include "ToolRunner.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <set>

using namespace zorel_render_test;

namespace
{
// Distinct colours inside the area where a page shows its panel.
int coloursInExcerpt (const juce::Image& page)
{
    std::set<juce::uint32> colours;
    for (int y = 260; y < 760; y += 2)
        for (int x = 1010; x < 1720; x += 2)
            colours.insert (page.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}
} // namespace

TEST (ImageTool, DrawsTheNineImagesAndTheTutorialPagesFromTheEditorTheSameOnEveryRun)
{
    if (! xvfbRunAvailable())
        GTEST_SKIP() << "xvfb-run is not installed";

    ScratchFolder first, second;
    const auto run = runImageTool (first.file ("out"));
    ASSERT_EQ (run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE (run.reportedProblems()) << run.err;

    struct Expected
    {
        const char* name;
        int width, height;
        bool alpha;
    };
    const Expected images[] = {
        { "01-modulation.png", 1800, 840, false },
        { "02-workbench.png", 1800, 840, false },
        { "03-zoruvezi.png", 1800, 840, false },
        { "04-grain-cloud.png", 1800, 840, false },
        { "05-conduit.png", 1800, 840, false },
        { "zorel_dual_metal_frontplate_1828x1370_2.png", 1828, 1370, true },
        { "zorel_overlay_layer_2.png", 1828, 1370, true },
        { "zorel_overlay_layer_4.png", 1828, 1370, true },
        { "grain_cloud_reticle_alpha.png", 1891, 832, true },
    };
    for (const auto& e : images)
    {
        const auto image = juce::ImageFileFormat::loadFrom (first.file ("out").getChildFile (e.name));
        ASSERT_TRUE (image.isValid()) << e.name;
        EXPECT_EQ (image.getWidth(), e.width) << e.name;
        EXPECT_EQ (image.getHeight(), e.height) << e.name;
        EXPECT_EQ (image.hasAlphaChannel(), e.alpha) << e.name;
        if (! e.alpha)
        {
            EXPECT_GT (coloursInExcerpt (image), 200) << e.name << ": the editor's panel, not an empty frame";
        }
    }

    // The artwork drawn without the editor is what the plug-in embeds.
    for (const auto* name : { "zorel_dual_metal_frontplate_1828x1370_2.png", "zorel_overlay_layer_2.png",
                              "grain_cloud_reticle_alpha.png" })
        EXPECT_TRUE (first.file ("out").getChildFile (name).hasIdenticalContentTo (juce::File (ZOREL_RESOURCES_DIR).getChildFile (name)))
            << name << " differs from src/resources: run scripts/draw-images.sh";

    const auto again = runImageTool (second.file ("out"));
    ASSERT_EQ (again.exitCode, 0) << again.err;
    for (const auto& e : images)
        EXPECT_TRUE (first.file ("out").getChildFile (e.name).hasIdenticalContentTo (second.file ("out").getChildFile (e.name)))
            << e.name << " changed between two runs";
}
