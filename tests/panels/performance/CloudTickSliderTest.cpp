// The tick slider and the drift control: tick spacing and brightness, the press
// hook, and every gesture of the drift slider as exactly one host gesture,
// including a drag the slider's destruction cuts short.

#include "panels/performance/ZoruveziEditorRig.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"

namespace zorel::test
{
namespace
{
using Style = CloudTickSlider::Style;

// These are static functions, so no slider is built. The lengths sit mostly on ties: divided by
// four, 6, 10, 14 and 66 give 1.5, 2.5, 3.5 and 16.5, and the expected 2, 2, 4 and 16 are those
// ties rounded to the even number. A length of 0 still yields one interval, so dividing by the
// count stays possible.
TEST (CloudTickSliderStyle, TicksComeEveryFourPixelsAndSwellAroundTheValue)
{
    struct Row
    {
        float length;
        int intervals;
    };
    for (const auto& r : { Row { 0.0f, 1 }, Row { 5.0f, 1 }, Row { 6.0f, 2 }, Row { 10.0f, 2 }, Row { 14.0f, 4 },
                           Row { 66.0f, 16 } })
        EXPECT_EQ (Style::tickIntervals (r.length), r.intervals) << r.length;

    const int n = 16;
    EXPECT_FLOAT_EQ (Style::tickAlpha (0, n, 0.0f, true), 0.85f) << "the first tick under the thumb";
    // With the last argument false the same tick keeps 0.4 of its alpha, here 0.34.
    EXPECT_FLOAT_EQ (Style::tickAlpha (0, n, 0.0f, false), 0.85f * 0.4f);
    EXPECT_FLOAT_EQ (Style::tickAlpha (n, n, 0.0f, true), 0.05f) << "the far end, a full rail away";
    // The middle gets its 0.1 whatever the value; brightness falls with the fifth power.
    EXPECT_NEAR (Style::tickAlpha (n / 2, n, 0.0f, true), 0.8f * std::pow (0.5f, 5.0f) + 0.15f, 1.0e-6f);
    EXPECT_NEAR (Style::tickAlpha (n / 2, n, 0.5f, true), 0.95f, 1.0e-6f);
    // The allowance of 0.0125 is the middle's extra 0.1 spread over the eight ticks leading up to
    // it. Brightness may therefore climb by less than that from one tick to the next, though the
    // overall trend is down.
    for (int i = 1; i <= n; ++i)
        EXPECT_LT (Style::tickAlpha (i, n, 0.0f, true), Style::tickAlpha (i - 1, n, 0.0f, true) + 0.1f / 8.0f);
}

class DriftSliderTest : public ZoruveziEditorTest
{
protected:
    // Refers to a slider inside the editor, so it dangles once a test resets the editor.
    CloudTickSlider& drift = panel.directionControl.directionSlider;
    MenuRecorder menus;
};

TEST_F (DriftSliderTest, ResetMenuDoubleClickAndDragAreOneGestureEach)
{
    EXPECT_EQ (drift.getName(), "Direction");
    EXPECT_EQ (drift.getComponentID(), "Direction");
    EXPECT_EQ (panel.directionControl.getName(), "Zoruvezi direction");
    EXPECT_FALSE (drift.style.railCutout);

    GestureProbe gestures (processor);
    UndoProbe undo (processor.getUndoManager());
    HeadlessMouse mouse (drift);
    const float y = (float) drift.getHeight() / 2.0f;

    mouse.drag ({ 5.0f, y }, { (float) drift.getWidth() - 5.0f, y }, leftButton, 6);
    // The change count is compared with itself, which leaves the number of value changes open and
    // pins only one begin and one end.
    EXPECT_EQ (gestures.counts ("zoruvezi_drift"), (GestureProbe::Counts { 1, 1, gestures.counts ("zoruvezi_drift").changes }));
    EXPECT_GT (value ("zoruvezi_drift"), 0.8f);
    // The parameter tree records its values into the history on its own timer.
    ASSERT_TRUE (pumpUntil ([&] { return undo.steps() >= 1; }));
    EXPECT_EQ (undo.names()[0], "Adjust Direction");
    // Lets a second pass so that the next press is not joined to this one as a multiple click.
    mouse.advance (1000);

    mouse.click ({ 10.0f, y }, rightButton);
    ASSERT_EQ (menus.items().size(), 1u);
    EXPECT_EQ (menus.items()[0].text, "Reset value");
    EXPECT_EQ (gestures.counts ("zoruvezi_drift").begins, 1) << "a right press drags nothing";
    // Choosing the item makes the second gesture, with its own begin and end.
    menus.answer (1);
    EXPECT_EQ (value ("zoruvezi_drift"), 0.0f);
    EXPECT_EQ (gestures.counts ("zoruvezi_drift").begins, 2);
    EXPECT_EQ (gestures.counts ("zoruvezi_drift").ends, 2);

    // Moves the value off 0 so that the double-click has something to undo. It opens no gesture
    // itself, as the total below shows.
    automate ("zoruvezi_drift", 0.6f);
    mouse.advance (1000);
    mouse.doubleClick ({ 30.0f, y });
    EXPECT_EQ (value ("zoruvezi_drift"), 0.0f);
    // Each press of the double-click is a drag that moves nothing; the return to 0 is one more gesture.
    const auto counts = gestures.counts ("zoruvezi_drift");
    EXPECT_EQ (counts.begins, counts.ends);
    // Two gestures came from the drag and the menu reset; two presses and the return to 0 bring
    // the total to five.
    EXPECT_EQ (counts.begins, 2 + 3);
}

TEST_F (DriftSliderTest, APlainLeftPressRunsThePressHookFirst)
{
    int presses = 0;
    // Lies outside the slider's values, so a hook that never ran cannot pass for one that saw 0.
    double valueAtPress = -1.0;
    drift.onPress = [&] {
        ++presses;
        valueAtPress = drift.getValue();
    };
    HeadlessMouse mouse (drift);
    const float y = (float) drift.getHeight() / 2.0f;
    mouse.click ({ (float) drift.getWidth() - 4.0f, y });
    EXPECT_EQ (presses, 1);
    EXPECT_EQ (valueAtPress, 0.0) << "before the slider jumps";
    EXPECT_GT (drift.getValue(), 0.8);
    mouse.advance (1000);
    mouse.click ({ 10.0f, y }, rightButton);
    mouse.advance (1000);
    // Neither the right press nor the left press with Ctrl may reach the hook, so the count stays
    // at one.
    mouse.click ({ 10.0f, y }, leftButton | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (presses, 1);
}

TEST_F (DriftSliderTest, DestroyingTheSliderOrTheEditorMidDragEndsTheGesture)
{
    {
        auto loose = std::make_unique<CloudTickSlider> ("Loose", true);
        loose->setBounds (0, 0, 20, 100);
        int starts = 0, ends = 0;
        loose->onDragStart = [&] { ++starts; };
        loose->onDragEnd = [&] { ++ends; };
        HeadlessMouse mouse (*loose);
        mouse.press ({ 10.0f, 50.0f });
        mouse.dragTo ({ 10.0f, 30.0f });
        EXPECT_EQ (starts, 1);
        // The button is still down here, so the end callback can come only from the destructor.
        // The explicit reset matters: the counters are declared after the slider and would
        // otherwise be gone before it, leaving the callbacks with dangling references.
        loose.reset();
        EXPECT_EQ (ends, 1);
    }

    GestureProbe gestures (processor);
    HeadlessMouse mouse (drift);
    mouse.press ({ 5.0f, 5.0f });
    mouse.dragTo ({ 30.0f, 5.0f });
    EXPECT_EQ (gestures.counts ("zoruvezi_drift").begins, 1);
    // The probe listens to the processor, which outlives the editor, so it can still count the end
    // sent while the editor is torn down.
    editor.reset();
    EXPECT_EQ (gestures.counts ("zoruvezi_drift").ends, 1);
}
} // namespace
} // namespace zorel::test
