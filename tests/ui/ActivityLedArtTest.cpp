// The on/off switch copied from device-scale images of each look it takes: the
// same pixels as drawing it directly, and drawn again only when its look changes.

#include "support/ui/ArtComparison.h"
#include "support/ui/GuiTest.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelActivityLedButton.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
// The image is composed on the very grid the direct drawing uses, so the copy
// holds the same pixels.
constexpr int tolerance = 0;

class ActivityLedArt : public GuiTest
{
};
} // namespace

TEST_F (ActivityLedArt, CachedSwitchLooksAsTheDirectDrawing)
{
    for (const int layout : { 0, 1 })
        for (const bool on : { false, true })
            for (const float scale : { 1.0f, 1.5f })
            {
                SCOPED_TRACE (juce::String (layout) + (on ? " on" : " off") + " at " + juce::String (scale));
                ZorelActivityLedButton button ("Shelf");
                button.setCaptionLayout (layout);
                button.setSize (layout == 0 ? 34 : 52, layout == 0 ? 30 : 14);
                button.setToggleState (on, juce::dontSendNotification);
                const auto cached = renderComponent (button, scale);
                button.setArtCached (false);
                const auto direct = renderComponent (button, scale);
                const auto difference = compareArt (cached, direct);
                EXPECT_LE (difference.worst, tolerance) << difference.differing << " pixels differ";
            }
}

TEST_F (ActivityLedArt, SwitchIsDrawnAgainOnlyWhenItsLookChanges)
{
    ZorelActivityLedButton button ("HP");
    button.setSize (34, 30);
    renderComponent (button, 1.5f);
    renderComponent (button, 1.5f);
    EXPECT_EQ (button.artCompositionCount(), 1) << "nothing shown changed";

    button.setToggleState (true, juce::dontSendNotification);
    renderComponent (button, 1.5f);
    EXPECT_EQ (button.artCompositionCount(), 2) << "lit";
    button.getProperties().set (zorelui::instanceColourProperty, 4);
    renderComponent (button, 1.5f);
    EXPECT_EQ (button.artCompositionCount(), 3) << "a new instance colour";
    button.setSize (40, 30);
    renderComponent (button, 1.5f);
    EXPECT_EQ (button.artCompositionCount(), 4) << "a new size";
}
} // namespace zorel::test
