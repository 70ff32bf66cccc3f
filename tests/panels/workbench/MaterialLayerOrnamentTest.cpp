// The layer ornament under real mouse events: one layer per 24 units of
// vertical drag (up counts up, wrapping over six), the wheel, and the presses
// that belong to the owner instead of starting a drag.

#include <gtest/gtest.h>

#include "panels/workbench/MaterialLayerOrnament.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"

namespace zorel::test
{
namespace
{
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

// Holds one ornament, a mouse that drives it and two records of what it reports: selected for
// layer changes, clicks for presses handed to the owner. Both keep growing over a test, so a table
// clears whichever it compares before each row.
class LayerOrnament : public GuiTest
{
protected:
    LayerOrnament()
    {
        ornament.setSize (34, 34);
        ornament.onLayerSelected = selected.hook();
        ornament.onModifierClick = [this] (int layer, juce::ModifierKeys mods) { clicks.push_back ({ layer, mods }); };
    }

    // Starts from a known layer by writing the field directly, then makes one press, vertical drag
    // and release from the centre. A negative dy moves the pointer up.
    void dragBy (int startLayer, float dy, int mods = leftButton)
    {
        ornament.layer = startLayer;
        mouse.advance (1000);
        mouse.drag (centre, centre + juce::Point<float> (0.0f, dy), mods, 12);
    }

    MaterialLayerOrnament ornament;
    // Built from ornament, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    HeadlessMouse mouse { ornament };
    const juce::Point<float> centre { 17.0f, 17.0f };
    CallRecorder<int> selected;
    std::vector<std::pair<int, juce::ModifierKeys>> clicks;
};

TEST_F (LayerOrnament, VerticalDragsStepOneLayerPer24UnitsAndWrap)
{
    struct Row
    {
        int start;
        float dy; // positive is down
        int expected;
        std::vector<int> announced;
    };
    // The step count is dy / 24 with the rest dropped: 60 up is 2.5, so two steps, 1 to 2 to 3.
    // Going 48 down from 0 passes 5 and ends at 4.
    const Row rows[] = {
        { 5, -24.0f, 0, { 0 } },         // up from the last layer wraps to the first
        { 5, 23.0f, 5, {} },             // not yet a whole step
        { 2, 24.0f, 1, { 1 } },          // down counts down
        { 0, 48.0f, 4, { 5, 4 } },       // every step is announced on the way
        { 3, -23.4f, 3, {} },            // rounded to whole units first
        { 1, -60.0f, 3, { 2, 3 } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (testing::Message() << "from " << r.start << " by " << r.dy);
        selected.calls.clear();
        dragBy (r.start, r.dy);
        EXPECT_EQ (ornament.layer, r.expected);
        std::vector<int> announced;
        for (const auto& [layer] : selected.calls)
            announced.push_back (layer);
        EXPECT_EQ (announced, r.announced);
        EXPECT_FALSE (ornament.dragging);
    }
    EXPECT_TRUE (clicks.empty());
}

TEST_F (LayerOrnament, TheWheelStepsOneLayerAndIgnoresInertiaAndDrags)
{
    ornament.layer = 0;
    mouse.wheel (centre, -0.2f);
    EXPECT_EQ (ornament.layer, 5) << "down from the first layer wraps to the last";
    mouse.wheel (centre, 0.2f);
    EXPECT_EQ (ornament.layer, 0);
    // Neither the inertial event nor one without movement may step, so the count stays at the two
    // steps made above.
    mouse.wheel (centre, 0.2f, 0, true);
    mouse.wheel (centre, 0.0f);
    EXPECT_EQ (ornament.layer, 0);
    EXPECT_EQ (selected.count(), 2);

    // The press alone, without any movement, is enough to block the wheel.
    mouse.press (centre);
    mouse.wheel (centre, 0.2f);
    EXPECT_EQ (ornament.layer, 0) << "no wheel steps while dragging";
    mouse.release();
}

TEST_F (LayerOrnament, ModifierPressesGoToTheOwnerAndNeverDrag)
{
    struct Row
    {
        int mods;
        bool drags;
    };
    // Alt is no owner modifier, so it drags like a plain left press: 30 up is one whole step, 3 to
    // 4.
    const Row rows[] = {
        { leftButton | shift, false },
        { leftButton | ctrl, false },
        { rightButton, false },
        { leftButton | ctrl | shift, false },
        { leftButton | alt, true },
        { leftButton, true },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (testing::Message() << "mods " << r.mods);
        clicks.clear();
        selected.calls.clear();
        dragBy (3, -30.0f, r.mods);
        EXPECT_EQ (ornament.layer, r.drags ? 4 : 3);
        // Has to be fatal, since clicks[0] is read below.
        ASSERT_EQ (clicks.size(), r.drags ? 0u : 1u);
        if (! r.drags)
        {
            EXPECT_EQ (clicks[0].first, 3);
            // The mask limits the comparison to the flags that decide the case, so other bits in
            // the reported modifiers do not matter.
            EXPECT_EQ (clicks[0].second.getRawFlags() & (shift | ctrl | rightButton), r.mods & (shift | ctrl | rightButton));
        }
    }
}
} // namespace
} // namespace zorel::test
