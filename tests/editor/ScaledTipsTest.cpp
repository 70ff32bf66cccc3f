// The knob's range read-out and the editor's tooltips in the running window at
// 75, 100, 150 and 200 percent: each stays beside the pointer, drawn by the
// shared popup look, with its text, padding and box magnified by the scale in
// force like everything around it.

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Snapshots.h"
#include "support/ui/TextProbes.h"

namespace zorel
{
namespace
{
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;

// What a tip looks like in the window: its box in window pixels and the height
// of its first row of text (light ink on the dark panel).
struct DrawnTip
{
    juce::Rectangle<int> box;
    int textHeight = 0;
};

DrawnTip drawnTip (const juce::Image& picture, juce::Rectangle<int> box)
{
    const auto light = [] (juce::Colour c) { return c.getPerceivedBrightness() > 0.45f; };
    const auto rows = test::inkRows (picture, box.reduced (2), light);
    return { box, rows.empty() ? 0 : rows.front().height() };
}

class ScaledTips : public test::GuiTest
{
protected:
    ScaledTips()
    {
        editor = std::make_unique<ZorelAudioProcessorEditor> (processor);
        window = std::make_unique<test::DesktopWindow> (*editor);
    }

    ~ScaledTips() override
    {
        window.reset();
        editor.reset();
    }

    // The window at a scale: through the setting where the screen has room, else
    // sized as a host would size it.
    void showAt (float scale)
    {
        editor->resizeForWings (scale, false);
        if (std::abs (editor->scaleInForce() - scale) > 0.001f)
            editor->setSize (juce::roundToInt (914.0f * scale), juce::roundToInt (685.0f * scale));
        ASSERT_NEAR (editor->scaleInForce(), scale, 0.001f);
    }

    juce::Point<float> centreOf (juce::Component& c) const
    {
        return editor->getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat());
    }

    // A Ctrl-drag on the workbench's probe knob, held while the window is drawn.
    DrawnTip rangeReadoutAt (float scale, juce::Point<float>& pointer)
    {
        auto& knob = editor->getControlPanel()->workbenchPanel().probeKnob;
        // The read-out follows the display's pointer, so the pointer moves with the events.
        test::FollowingMouse mouse (*editor);
        const auto from = centreOf (knob);
        pointer = from.translated (0.0f, -20.0f * scale);
        mouse.press (from, test::leftButton | ctrl);
        mouse.dragTo (pointer);
        auto& readout = knob.readout();
        EXPECT_TRUE (readout.isVisible());
        EXPECT_EQ (readout.getParentComponent(), editor.get()) << "beside the pointer, in the top-level window";
        const auto picture = test::renderComponent (*editor);
        test::writeSnapshot (picture, "range-readout-" + juce::String (juce::roundToInt (scale * 100.0f)));
        const auto tip = drawnTip (picture, editor->getLocalArea (&readout, readout.getLocalBounds()));
        mouse.release();
        return tip;
    }

    DrawnTip tooltipAt (float scale, juce::Point<float> pointer)
    {
        auto& tips = editor->getTooltipWindow();
        tips.displayTip (editor->localPointToGlobal (pointer).roundToInt(), "Shape and fades of every grain");
        EXPECT_TRUE (tips.isVisible());
        const auto picture = test::renderComponent (*editor);
        test::writeSnapshot (picture, "tooltip-" + juce::String (juce::roundToInt (scale * 100.0f)));
        const auto tip = drawnTip (picture, editor->getLocalArea (&tips, tips.getLocalBounds()));
        tips.hideTip();
        return tip;
    }

    ZorelAudioProcessor processor;
    std::unique_ptr<ZorelAudioProcessorEditor> editor;
    std::unique_ptr<test::DesktopWindow> window;
};

TEST_F (ScaledTips, TheRangeReadOutAndTooltipsGrowWithTheScaleInForce)
{
    ASSERT_NE (editor->getControlPanel(), nullptr);
    showAt (1.0f);
    juce::Point<float> pointer;
    const auto readout100 = rangeReadoutAt (1.0f, pointer);
    const auto tooltip100 = tooltipAt (1.0f, pointer);
    ASSERT_GE (readout100.textHeight, 7);
    ASSERT_GE (tooltip100.textHeight, 7);

    for (const float scale : { 0.75f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (juce::String (scale * 100.0f) + " percent");
        showAt (scale);
        for (const auto& [tip, at100] : { std::pair { rangeReadoutAt (scale, pointer), readout100 },
                                          std::pair { tooltipAt (scale, pointer), tooltip100 } })
        {
            EXPECT_NEAR (tip.textHeight, scale * (float) at100.textHeight, 1.5f);
            EXPECT_NEAR (tip.box.getWidth(), scale * (float) at100.box.getWidth(), 2.5f);
            EXPECT_NEAR (tip.box.getHeight(), scale * (float) at100.box.getHeight(), 2.5f);
            // Still right of and below the pointer, by the scaled distance.
            EXPECT_NEAR (tip.box.getX(), pointer.x + 12.0f * scale, 2.0f);
            EXPECT_NEAR (tip.box.getY(), pointer.y + 18.0f * scale, 2.0f);
        }
    }
}
} // namespace
} // namespace zorel
