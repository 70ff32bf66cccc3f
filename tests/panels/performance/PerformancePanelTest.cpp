// The performance column's layout: the bands over a table of heights, the
// engine panel trimmed to its lower knob captions, the grain cloud taking what
// is left less 6 px, and the selector's Drone LED re-laid exactly when the Probe
// dial's x moves.

#include "panels/performance/PerformancePanel.h"
#include "support/ui/GuiTest.h"

namespace zorel::test
{
namespace
{
class PerformanceColumn : public GuiTest
{
protected:
    PerformancePanel column;

    int trimmedEngineHeight()
    {
        auto& engine = column.zoruveziPanel;
        const auto bottom = [&engine] (ZorelControlKnobBase& knob)
        { return engine.getLocalArea (&knob, knob.labelArea()).getBottom(); };
        return juce::jmax (bottom (engine.magKnob), bottom (engine.pitchKnob)) + 1;
    }
};

TEST_F (PerformanceColumn, BandsStackOverATableOfHeights)
{
    EXPECT_EQ (column.selectorPanel.extraHeight, 15);
    EXPECT_TRUE (column.selectorPanel.getTooltip().startsWith ("Dotted arc: stationary trigger spacing"));
    struct Row
    {
        int height;
        int setup, headerY, header, selectorY, selector;
    };
    for (const auto& r : { Row { 20, 20, 20, 0, 20, 0 }, Row { 26, 26, 26, 0, 26, 0 }, Row { 27, 26, 27, 0, 27, 0 },
                           Row { 200, 26, 28, 69, 102, 98 }, Row { 500, 26, 28, 69, 102, 219 },
                           Row { 667, 26, 28, 69, 102, 219 } })
    {
        column.setSize (296, r.height);
        EXPECT_EQ (column.setupPanel.getBounds(), juce::Rectangle<int> (0, 0, 296, r.setup)) << r.height;
        EXPECT_EQ (column.headerPanel.getBounds(), juce::Rectangle<int> (0, r.headerY, 296, r.header)) << r.height;
        EXPECT_EQ (column.selectorPanel.getBounds(), juce::Rectangle<int> (0, r.selectorY, 296, r.selector)) << r.height;

        const auto& engine = column.zoruveziPanel;
        EXPECT_EQ (engine.getY(), column.selectorPanel.getBottom()) << r.height;
        EXPECT_EQ (engine.getHeight(), trimmedEngineHeight()) << r.height;

        const auto left = r.height - engine.getBottom();
        const auto& cloud = column.grainCloudPanel;
        EXPECT_EQ (cloud.getY(), engine.getBottom()) << r.height;
        EXPECT_EQ (cloud.getHeight(), left >= 7 ? left - 6 : 0) << r.height;
    }

    // The grain cloud's own edge: 6 left gives nothing, 7 gives one pixel.
    column.setSize (296, 500);
    const auto engineBottom = column.zoruveziPanel.getBottom();
    column.setSize (296, engineBottom + 6);
    EXPECT_EQ (column.grainCloudPanel.getHeight(), 0);
    column.setSize (296, engineBottom + 7);
    EXPECT_EQ (column.grainCloudPanel.getHeight(), 1);
    column.setSize (296, 667);
    EXPECT_EQ (column.grainCloudPanel.getBounds(), juce::Rectangle<int> (0, engineBottom, 296, 667 - engineBottom - 6));
}

TEST_F (PerformanceColumn, TheDroneAnchorFollowsTheProbeDialAndRelaysOnlyWhenItMoves)
{
    column.setSize (296, 667);
    auto& selector = column.selectorPanel;
    auto& probe = column.zoruveziPanel.probeKnob;
    const auto dialX = [&] { return selector.getLocalPoint (&probe, probe.dialCentre()).x; };
    EXPECT_EQ (selector.droneAnchorX, dialX());
    const auto droneBounds = selector.droneButton.getBounds();

    // A height change keeps the dial's x: the anchor stays and the LED does not move.
    selector.droneButton.setBounds (droneBounds.translated (3, 0));
    column.setSize (296, 600);
    EXPECT_EQ (selector.droneButton.getBounds(), droneBounds.translated (3, 0)) << "no second layout";

    // A width change moves the dial: the selector is laid out again under it.
    column.setSize (340, 667);
    EXPECT_EQ (selector.droneAnchorX, dialX());
    EXPECT_NE (selector.droneButton.getBounds(), droneBounds.translated (3, 0));
}
} // namespace
} // namespace zorel::test
