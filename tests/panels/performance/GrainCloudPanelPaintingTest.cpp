// The grain cloud panel's own art, under and over its children: the cached
// copy against the direct drawing, a repaint of the pad alone, and when the art
// is composed again.

#include <gtest/gtest.h>

#include "panels/performance/GrainCloudPanel.h"
#include "panels/performance/PaintedAreas.h"
#include "support/ui/GuiTest.h"
#include "support/ui/ManualClock.h"

namespace zorel
{
namespace
{
class GrainCloudPanelPainting : public test::GuiTest
{
protected:
    GrainCloudPanelPainting()
    {
        panel.setBounds (0, 0, 296, 190);
        for (int k = 0; k < 12; ++k)
        {
            auto& flash = panel.cloudView.flashes[(size_t) k];
            flash.active = true;
            flash.slot = flash.ordinal = k % 3;
            flash.loadedCount = 3;
            flash.position = static_cast<float> (k) / 12.0f;
            flash.direction = k % 2 == 0 ? 1 : -1;
            flash.seed = static_cast<float> (k);
            flash.startMs = 1000.0 * clock.now() - 60.0 * k;
        }
    }

    juce::Rectangle<int> pad() const { return panel.cloudView.getBounds(); }

    test::ManualClock clock;
    GrainCloudPanel panel;
};

// The cached art is the direct drawing composed on the same pixel grid and
// copied over the same backdrop; blending it once composed rather than while
// drawing rounds its faint edges differently, by a level or two: the tolerance
// is 2 levels per channel.
TEST_F (GrainCloudPanelPainting, TheCachedArtLooksAsTheDirectDrawing)
{
    constexpr int tolerance = 2;
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        const auto cached = test::paintAreas (panel, scale, panel.getLocalBounds());
        panel.setArtDrawnDirectly (true);
        const auto direct = test::paintAreas (panel, scale, panel.getLocalBounds());
        panel.setArtDrawnDirectly (false);
        const auto percent = juce::String (juce::roundToInt (100.0f * scale));
        test::writeSnapshot (cached, "grain-cloud-panel-cached-" + percent);
        test::writeSnapshot (direct, "grain-cloud-panel-direct-" + percent);

        const auto d = test::differenceOf (cached, direct, cached.getBounds());
        EXPECT_LE (d.worst, tolerance) << d.differing << " pixels differ within " << d.where.toString();
    }
}

// A frame of flashes repaints the pad; the frame and tab over its edge must come
// with it, from the pieces of the cache the repaint reaches.
TEST_F (GrainCloudPanelPainting, ARepaintOfThePadDrawsAllThatShowsThere)
{
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        const auto whole = test::paintAreas (panel, scale, panel.getLocalBounds());
        const auto part = test::paintAreas (panel, scale, pad());
        const auto d = test::differenceOf (whole, part, (pad().toFloat() * scale).getSmallestIntegerContainer().reduced (1));
        EXPECT_EQ (d.worst, 0) << d.differing << " pixels differ within " << d.where.toString();
    }
}

TEST_F (GrainCloudPanelPainting, FramesOfFlashesComposeNothingAndWhatTheArtShowsComposesItAgain)
{
    test::paintAreas (panel, 1.0f, panel.getLocalBounds());
    EXPECT_EQ (panel.artCompositionCount(), 2) << "once under the children, once over them";
    const auto padArt = panel.cloudView.backgroundRenderCount();
    for (int frame = 0; frame < 4; ++frame)
    {
        clock.advance (1.0 / 60.0);
        test::paintAreas (panel, 1.0f, pad());
    }
    EXPECT_EQ (panel.artCompositionCount(), 2);
    EXPECT_EQ (panel.cloudView.backgroundRenderCount(), padArt) << "a flash frame copies the pad's art too";

    panel.setSize (300, 190);
    test::paintAreas (panel, 1.0f, panel.getLocalBounds());
    EXPECT_EQ (panel.artCompositionCount(), 4) << "a new size";
    test::paintAreas (panel, 1.5f, panel.getLocalBounds());
    EXPECT_EQ (panel.artCompositionCount(), 6) << "another scale";
    zorelui::applyTheme (zorelui::ThemeId::emerald);
    test::paintAreas (panel, 1.5f, panel.getLocalBounds());
    EXPECT_EQ (panel.artCompositionCount(), 8) << "another theme";
    panel.getProperties().set (zorelui::modulationDiscoveryMutedProperty, true);
    test::paintAreas (panel, 1.5f, panel.getLocalBounds());
    EXPECT_EQ (panel.artCompositionCount(), 10) << "captions muted while modulation is discovered";
}
} // namespace
} // namespace zorel
