// The mode switch over a real choice parameter, attached through a combo-box
// attachment: arrows, text clicks, drags along the dominant axis, the wheel,
// the choice menu, disabled and unlit drawing; and the value display's presses.

#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/ModulationUiRig.h"
#include "ui/WidgetEvents.h"
#include "ui/ZorelModeSwitch.h"
#include "ui/ZorelValueDisplayKnob.h"

namespace zorel::test
{
namespace
{
// Kept as an int so that it can be or-ed with the button masks the mouse driver takes, as in
// leftButton | ctrl.
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
const juce::String quantize { "scheduler_quantize" }; // Normal, Dotted, Triplet

// Gestures enter through the headless mouse, change the combo box inside the switch, and reach the
// parameter through the attachment. Each test therefore reads the result at both ends, with
// choice() and parameterChoice(). The attachment and the mouse refer to the members declared above
// them, so the declaration order also has them destroyed before the switch and the rig.
class ModeSwitch : public GuiTest
{
protected:
    ModeSwitch()
    {
        modeSwitch.setSize (80, 16);
        // All members exist by now, the attachment included, so whatever building them recorded is
        // dropped and a test starts with an empty history.
        rig.undo.clearUndoHistory();
    }

    // The chosen choice, 1-based, as the switch and the parameter see it.
    int choice() const { return modeSwitch.choices.getSelectedId(); }
    int parameterChoice() const
    {
        // The parameter counts its choices from 0 and the combo box ids count from 1, hence the +
        // 1. The reference cast throws if the parameter is not a choice parameter.
        return dynamic_cast<juce::AudioParameterChoice&> (*rig.parameters.getParameter (quantize)).getIndex() + 1;
    }
    // The synchronous notification lets the attachment write the parameter before this returns, so
    // switch and parameter agree before a gesture starts.
    void choose (int id) { modeSwitch.choices.setSelectedId (id, juce::sendNotificationSync); }

    // Points for the 80 by 16 size set in the constructor; a test that resizes the switch needs
    // its own.
    const juce::Point<float> leftArrow { 5.0f, 8.0f }, text { 40.0f, 8.0f }, rightArrow { 75.0f, 8.0f };

    ModulationUiRig rig;
    MenuRecorder menus;
    ZorelModeSwitch modeSwitch { "Quantize", { "Normal", "Dotted", "Triplet" } };
    juce::AudioProcessorValueTreeState::ComboBoxAttachment attachment { rig.parameters, quantize, modeSwitch.choices };
    HeadlessMouse mouse { modeSwitch };
};

TEST_F (ModeSwitch, ArrowsAndTextClicksStepAndWrapAndTheParameterFollowsAtOnce)
{
    struct Row
    {
        const char* what;
        juce::Point<float> at;
        int expected;
    };
    const Row rows[] = {
        { "right arrow", { 75.0f, 8.0f }, 1 },
        { "left arrow", { 5.0f, 8.0f }, 2 },
        { "text", { 40.0f, 8.0f }, 1 },
        { "margin left of the left arrow", { 0.5f, 8.0f }, 2 },
        { "right of the right arrow", { 79.5f, 8.0f }, 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Starting from the last choice makes a forward step wrap from 3 to 1, while a backward
        // step gives 2, so the two directions cannot be confused.
        choose (3);
        mouse.click (row.at);
        // Lets enough time pass that the next row's click does not join this one as a double
        // click.
        mouse.advance (1000);
        EXPECT_EQ (choice(), row.expected);
        EXPECT_EQ (parameterChoice(), row.expected);
    }
}

TEST_F (ModeSwitch, DragsStepEveryElevenUnitsAlongTheDominantAxis)
{
    struct Row
    {
        const char* what;
        juce::Point<float> by;
        int steps;
    };
    // The distance is divided by 11 and rounded: 5 gives 0.45 and no step, 6 gives 0.55 and one,
    // 17 gives 1.55 and two. Upward movement counts as positive. In the tie, 8 left would step
    // back but 8 up steps forward, which shows which axis won.
    const Row rows[] = {
        { "5 right", { 5.0f, 0.0f }, 0 },     { "6 right", { 6.0f, 0.0f }, 1 },     { "17 right", { 17.0f, 0.0f }, 2 },
        { "6 left", { -6.0f, 0.0f }, -1 },    { "6 up counts as right", { 0.0f, -6.0f }, 1 },
        { "6 down", { 0.0f, 6.0f }, -1 },     { "a tie goes to the vertical", { -8.0f, -8.0f }, 1 },
        { "horizontal dominates", { -9.0f, -8.0f }, -1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        choose (1);
        mouse.press (text);
        // The halfway move shows that steps count from the press and not from the previous move:
        // two moves of 3 would each round to 0, yet a drag of 6 has to step once.
        mouse.dragTo (text + row.by * 0.5f);
        mouse.dragTo (text + row.by);
        // The remainder of a negative number is negative in C++, so 3 is added before the second
        // remainder. For -1 step: -1 + 3 = 2, plus 1 gives choice 3.
        const int expected = ((row.steps % 3) + 3) % 3 + 1;
        EXPECT_EQ (choice(), expected);
        EXPECT_EQ (parameterChoice(), expected);
        mouse.release();
        EXPECT_EQ (choice(), expected) << "a release after a drag adds nothing";
        mouse.advance (1000);
    }

    // Back to the start restores the start choice, and the release adds nothing.
    choose (2);
    mouse.press (text);
    mouse.dragTo (text + juce::Point<float> (17.0f, 0.0f));
    // Two steps from choice 2 pass 3 and wrap to 1.
    EXPECT_EQ (choice(), 1);
    mouse.dragTo (text);
    EXPECT_EQ (choice(), 2);
    mouse.release();
    EXPECT_EQ (choice(), 2);
}

TEST_F (ModeSwitch, WheelStepsOncePerEventAndAReversedWheelStepsTheOtherWay)
{
    struct Row
    {
        float dx, dy;
        bool reversed;
        int expected;
    };
    // Only the sign of the delta matters, so 0.01 steps as far as 0.5 and -2.0 goes back just one.
    // A horizontal delta counts when there is no vertical one, and an event with neither leaves
    // the choice at 2.
    for (const auto& row : { Row { 0.0f, 0.5f, false, 3 }, Row { 0.0f, 0.01f, false, 3 }, Row { 0.0f, -2.0f, false, 1 },
                             Row { 0.0f, 0.5f, true, 1 }, Row { 0.3f, 0.0f, false, 3 }, Row { 0.0f, 0.0f, false, 2 } })
    {
        SCOPED_TRACE (testing::Message() << row.dx << ", " << row.dy << (row.reversed ? " reversed" : ""));
        choose (2);
        wheelOn (modeSwitch, row.dx, row.dy, row.reversed);
        EXPECT_EQ (choice(), row.expected);
        EXPECT_EQ (parameterChoice(), row.expected);
    }
    choose (2);
    // The same 0.5 that stepped in the table leaves the choice alone when the last argument is
    // true.
    mouse.wheel (text, 0.5f, 0, true);
    EXPECT_EQ (choice(), 2);
}

TEST_F (ModeSwitch, ContextPressOpensTheTickedChoiceMenu)
{
    choose (2);
    // The press lands on the text, where a plain click would step; with Ctrl it must open the menu
    // and leave the choice at 2.
    mouse.click (text, leftButton | ctrl);
    ASSERT_EQ (menus.count(), 1);
    ASSERT_EQ (menus.items().size(), 3u);
    EXPECT_EQ (menus.items()[2].text, "Triplet");
    EXPECT_TRUE (menus.items()[1].ticked);
    EXPECT_EQ (choice(), 2);
    // Menu ids match the 1-based choice ids, so 3 selects Triplet. The answer 0 stands for a
    // dismissed menu and must change nothing.
    menus.answer (3);
    EXPECT_EQ (parameterChoice(), 3);
    menus.answer (0);
    EXPECT_EQ (choice(), 3);
}

TEST_F (ModeSwitch, DisabledItNeitherStepsNorDrawsActiveAndUnlitItDrawsInactiveButSteps)
{
    const auto lit = renderComponent (modeSwitch);

    modeSwitch.setEnabled (false);
    // Disabling blocks gestures only; setting the choice from code still works, which gives the
    // ignored gestures a known value to leave alone.
    choose (2);
    mouse.click (rightArrow);
    mouse.advance (1000);
    mouse.click (text, rightButton);
    wheelOn (modeSwitch, 0.0f, 0.5f);
    EXPECT_EQ (choice(), 2);
    EXPECT_EQ (menus.count(), 0);
    // The disabled and the unlit image are both taken at choice 1, so that the pixel comparison
    // below sees no difference in the text.
    choose (1);
    const auto disabled = renderComponent (modeSwitch);

    modeSwitch.setEnabled (true);
    modeSwitch.setLit (false);
    const auto unlit = renderComponent (modeSwitch);
    // Unlike the disabled switch, the unlit one still reacts: the right arrow takes it from 1 to
    // 2.
    mouse.click (rightArrow);
    EXPECT_EQ (choice(), 2);

    // The brightest pixel of the left arrow: the accent at 235 when active, the muted accent at 128 when not.
    auto brightest = [] (const juce::Image& image) {
        // Only columns 2 to 12 are scanned, which keeps the choice text out of the result; the lit
        // image may show another choice than the disabled one.
        float best = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 2; x < 13; ++x)
                best = std::max (best, image.getPixelAt (x, y).getPerceivedBrightness());
        return best;
    };
    EXPECT_GT (brightest (lit), brightest (disabled) + 0.15f);
    for (int y = 0; y < unlit.getHeight(); ++y)
        for (int x = 0; x < unlit.getWidth(); ++x)
            ASSERT_EQ (unlit.getPixelAt (x, y), disabled.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (ModeSwitch, NarrowSwitchHasNoMiddleZone)
{
    // With 2 units of margin on each side, the inner 22 split into two halves of 11 that meet at x
    // = 13. A click at 12.5 is still the left half and wraps 1 to 3; 13.0 already belongs to the
    // right half and wraps back to 1.
    modeSwitch.setSize (26, 16); // inner width 22
    choose (1);
    mouse.click ({ 12.5f, 8.0f });
    mouse.advance (1000);
    EXPECT_EQ (choice(), 3);
    mouse.click ({ 13.0f, 8.0f });
    EXPECT_EQ (choice(), 1);
    const auto layout = ZorelModeSwitch::layoutFor (26, 16);
    EXPECT_EQ (layout.textArea.getWidth(), 0);
}

TEST_F (ModeSwitch, ValueDisplayIgnoresLeftClicksAndReportsRightAndCtrlPresses)
{
    ZorelValueDisplayKnob display ("Time");
    display.setSize (50, 14);
    int presses = 0;
    display.onContextClick = [&presses] (const juce::MouseEvent&) { ++presses; };
    // The display is no part of the fixture's switch, so it needs a mouse of its own.
    HeadlessMouse m (display);
    struct Row
    {
        int mods;
        int reported;
    };
    // The count is never reset between rows, so the expected total runs 0, 1, 2, 2 and a late or
    // doubled report would show up in the following row.
    int expected = 0;
    for (const auto& row : { Row { leftButton, 0 }, Row { rightButton, 1 }, Row { leftButton | ctrl, 1 },
                             Row { middleButton, 0 } })
    {
        m.click ({ 10.0f, 7.0f }, row.mods);
        m.advance (1000);
        expected += row.reported;
        EXPECT_EQ (presses, expected) << row.mods;
    }

    display.setValueText ("250 ms");
    display.setFrameVisible (false);
    // The two top rows are meant to hold the frame and nothing of the text, so their transparency
    // tells whether the frame was drawn even though a value is set.
    const juce::Rectangle<float> topRows { 0.0f, 0.0f, 50.0f, 2.0f };
    EXPECT_TRUE (PixelProbe (renderComponent (display)).transparent (topRows));
    display.setFrameVisible (true);
    EXPECT_FALSE (PixelProbe (renderComponent (display)).transparent (topRows));
}
} // namespace
} // namespace zorel::test
