// The grain cloud panel's pan/width bar and macro rails copied from device-scale
// images: the same pixels as drawing them directly, and drawn again only when
// what they show changes.

#include <functional>
#include <utility>

#include "panels/performance/GrainCloudPanel.h"
#include "support/ui/ArtComparison.h"
#include "support/ui/GuiTest.h"
#include "support/ui/Snapshots.h"

namespace zorel::test
{
namespace
{
// The images are composed on the very grid the direct drawing uses, so the
// copies hold the same pixels.
constexpr int tolerance = 0;

// The two segments do not overlap, so the selected range and the other one each show in pixels of
// their own.
ModulationDisplayState rangeShown (bool inverted)
{
    ModulationDisplayState state;
    state.exists = true;
    state.inverted = inverted;
    state.rangeSegments = { { 0.2f, 0.55f } };
    state.otherSegments = { { 0.6f, 0.9f } };
    return state;
}

class GrainCloudControlsArt : public GuiTest
{
protected:
    // The panel's size lays out the bar and rails, which would otherwise have no area to compare.
    GrainCloudControlsArt() { panel.setSize (296, 200); }

    // Renders the control twice at each scale, once through its cached image and once directly,
    // and compares the two pixel by pixel. The overloads of setCached let one body serve both the
    // bar and the rails. Caching is switched back on before the comparison, so the control leaves
    // as it came.
    template <typename Control>
    void expectCachedAsDirect (Control& control, const juce::String& name)
    {
        for (const float scale : { 1.0f, 1.5f })
        {
            SCOPED_TRACE (name + " at " + juce::String (scale));
            setCached (control, true);
            const auto cached = renderComponent (control, scale);
            setCached (control, false);
            const auto direct = renderComponent (control, scale);
            setCached (control, true);
            const auto difference = compareArt (cached, direct);
            EXPECT_LE (difference.worst, tolerance) << difference.differing << " pixels differ";
            writeSnapshot (cached, "cloud-art-cached-" + name + "-" + juce::String (scale));
        }
    }

    static void setCached (GrainCloudPanWidthBar& bar, bool cached) { bar.setArtCached (cached); }
    // Dropping the held image along with the switch makes the next cached render compose afresh,
    // instead of showing art left from an earlier value or scale.
    static void setCached (CloudTickSlider& rail, bool cached)
    {
        rail.style.cachedArt = cached;
        rail.style.art.reset();
    }

    GrainCloudPanel panel;
    GrainCloudPanWidthBar& bar = panel.panWidthBar;
};
} // namespace

TEST_F (GrainCloudControlsArt, PanWidthBarLooksAsTheDirectDrawing)
{
    // Pan runs from -1 to 1 and width from 0 to 2. The cases with ranges come last because the
    // display states are not cleared between cases; a case without ranges placed after them would
    // still show them.
    const struct
    {
        double pan, width;
        bool ranges;
    } cases[] = { { 0.0, 1.0, false }, { -0.43, 0.3, false }, { 0.8, 2.0, true }, { -1.0, 0.0, true } };
    for (const auto& c : cases)
    {
        // The synchronous notification runs the listeners before the render that follows.
        bar.panSlider.setValue (c.pan, juce::sendNotificationSync);
        bar.widthSlider.setValue (c.width, juce::sendNotificationSync);
        if (c.ranges)
        {
            // One lane is plain and the other inverted, so a single render covers both ways of
            // drawing a range.
            bar.panRail.displayState = rangeShown (false);
            bar.widthRail.displayState = rangeShown (true);
        }
        expectCachedAsDirect (bar, "bar-" + juce::String (c.pan) + "-" + juce::String (c.width));
    }
}

TEST_F (GrainCloudControlsArt, MacroRailsLookAsTheDirectDrawing)
{
    for (auto* rail : { &panel.macroXRail, &panel.macroYRail })
        for (const double value : { 0.0, 0.31, 1.0 })
        {
            rail->setValue (value, juce::sendNotificationSync);
            expectCachedAsDirect (*rail, rail->getName().removeCharacters (" ") + "-" + juce::String (value));
        }
    // The X rail still holds 1.0 from the loop's last pass, so the disabled look is compared at
    // full value.
    panel.macroXRail.setEnabled (false);
    expectCachedAsDirect (panel.macroXRail, "MacroX-disabled");
}

// The bar counts compositions of its rails and of its LEDs separately, and each step changes one
// thing and then renders to see which count moves. The steps build on each other, so the expected
// numbers are running totals and a new step must continue from the one before.
TEST_F (GrainCloudControlsArt, BarRailsAreDrawnAgainOnlyForANewSizeOrColour)
{
    renderComponent (bar, 1.5f);
    ASSERT_EQ (bar.railCompositionCount(), 1);
    ASSERT_EQ (bar.ledCompositionCount(), 1);
    renderComponent (bar, 1.5f);
    EXPECT_EQ (bar.ledCompositionCount(), 1) << "nothing shown changed";

    bar.panSlider.setValue (0.5, juce::sendNotificationSync);
    bar.widthRail.liveValue = 0.2f;
    renderComponent (bar, 1.5f);
    EXPECT_EQ (bar.railCompositionCount(), 1) << "values are LEDs, not rails";
    // Two changes before one render cost a single composition: art is composed when painted, not
    // when a value is set.
    EXPECT_EQ (bar.ledCompositionCount(), 2);
    bar.panRail.displayState = rangeShown (false);
    renderComponent (bar, 1.5f);
    EXPECT_EQ (bar.railCompositionCount(), 1);
    EXPECT_EQ (bar.ledCompositionCount(), 3) << "a modulation range is shown on the LED rows";

    bar.setSize (200, 20);
    renderComponent (bar, 1.5f);
    EXPECT_EQ (bar.railCompositionCount(), 2) << "a new size";
    // The property is set on the panel rather than the bar, so the bar has to pick up the colour
    // from its parent.
    panel.getProperties().set (zorelui::instanceColourProperty, 3);
    renderComponent (bar, 1.5f);
    EXPECT_EQ (bar.railCompositionCount(), 3) << "a new instance colour";
    renderComponent (bar, 1.0f);
    EXPECT_EQ (bar.railCompositionCount(), 4) << "a new pixel scale";
}

TEST_F (GrainCloudControlsArt, RailTicksAreDrawnAgainOnlyWhenWhatTheyShowChanges)
{
    auto& rail = panel.macroYRail;
    renderComponent (rail, 1.5f);
    ASSERT_EQ (rail.style.art.compositionCount(), 1);
    renderComponent (rail, 1.5f);
    EXPECT_EQ (rail.style.art.compositionCount(), 1) << "nothing shown changed";

    // Starts from the first render's composition and goes up by one per change, so a change that
    // composed twice or not at all fails.
    int expected = 1;
    // The changes pile up on the same rail in this order, and the scale stays at 1.5 throughout,
    // so each new composition is owed to the change just made.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "value, which brightens other ticks", [&] { rail.setValue (0.9, juce::sendNotificationSync); } },
        { "size", [&] { rail.setSize (20, 100); } },
        { "instance colour", [&] { panel.getProperties().set (zorelui::instanceColourProperty, 1); } },
        { "enablement", [&] { rail.setEnabled (false); } },
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE (what);
        change();
        renderComponent (rail, 1.5f);
        EXPECT_EQ (rail.style.art.compositionCount(), ++expected);
    }
}
} // namespace zorel::test
