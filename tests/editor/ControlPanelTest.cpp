/*
 * Builds a control panel on a real processor, without a window, and checks its children, its
 * layout and its callbacks. The layout test resizes one panel from large to tiny, so a case also
 * shows that nothing is left over from the size before it. The callback test calls the child
 * panels' request hooks directly, with no mouse involved.
 */
#include <gtest/gtest.h>

#include "editor/ControlPanel.h"
#include "processor/PluginProcessor.h"
#include "processor/modulation/ModulationSelection.h"

namespace zorel
{
namespace
{
class ControlPanelTest : public ::testing::Test
{
protected:
    ZorelAudioProcessor processor;
    ModulationSelection selection;
    // Built from the two members above, so it must stay below them: members are destroyed in
    // reverse order and the panel goes first.
    ControlPanel panel { processor.getParameterTree(), processor, selection, {} };
};

TEST_F (ControlPanelTest, StacksWorkbenchModEngineAndEffectsWithTheFxPanelInFront)
{
    ASSERT_EQ (panel.getNumChildComponents(), 3);
    EXPECT_EQ (panel.getChildComponent (0), &panel.workbenchPanel());
    EXPECT_EQ (panel.getChildComponent (1), &panel.modEnginePanel());
    EXPECT_EQ (panel.getChildComponent (2), &panel.fxPanel());
    EXPECT_EQ (panel.grainDisplayTable.lastGrainDisplayTime, -1.0);
    for (const auto& entry : panel.grainDisplayTable.entries)
        EXPECT_EQ (entry.id, 0u);
    for (const auto& layer : panel.grainDisplayTable.layerDisplayRecords)
        EXPECT_EQ (layer.probe, 0.5f);
}

TEST_F (ControlPanelTest, LaysOutThreePanelsAndNeverNegativeSizes)
{
    // The width is the panel's less 12, never under zero: 582 gives 570 and 10 gives 0. At 250
    // high the bottom edge is 246, which leaves 34 below y 212 for the effects and nothing for the
    // modulation engine.
    struct Case
    {
        int width, height;
        juce::Rectangle<int> workbench, modEngine, fx;
    } cases[] = {
        { 582, 667, { 6, 0, 570, 202 }, { 6, 212, 570, 263 }, { 6, 481, 570, 182 } },
        { 300, 250, { 6, 0, 288, 202 }, { 6, 212, 288, 0 }, { 6, 212, 288, 34 } },
        { 10, 3, { 6, 0, 0, 0 }, { 6, 0, 0, 0 }, { 6, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        panel.setSize (c.width, c.height);
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EXPECT_EQ (panel.workbenchPanel().getBounds(), c.workbench);
        EXPECT_EQ (panel.modEnginePanel().getBounds(), c.modEngine);
        EXPECT_EQ (panel.fxPanel().getBounds(), c.fx);
    }
}

TEST_F (ControlPanelTest, ForwardsLayerRequestsOfBothPanelsOnceAHandlerIsSet)
{
    std::vector<int> requests;
    panel.workbenchPanel().onLayerSelected (1); // no handler yet: dropped
    panel.setSelectionRequestCallback ([&] (int layer) { requests.push_back (layer); });
    panel.workbenchPanel().onLayerSelected (3);
    panel.modEnginePanel().onSelectionRequest (5);
    EXPECT_EQ (requests, (std::vector<int> { 3, 5 }));
}
} // namespace
} // namespace zorel
