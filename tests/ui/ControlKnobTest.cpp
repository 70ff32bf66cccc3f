// The control knob: its layout in any component size, step snapping, the
// primary slider's mouse rules on a knob attached to a real parameter, repaints
// only for visible moves, and the drop shadow made once per diameter and scale.

#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/KnobAngles.h"
#include "ui/ModulationUiRig.h"
#include "ui/WidgetEvents.h"
#include "ui/ZorelControlKnob.h"

namespace zorel::test
{
namespace
{
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

// A continuous knob that records what reaches its hooks.
class HookedKnob final : public ZorelControlKnobContinuous
{
public:
    HookedKnob() : ZorelControlKnobContinuous ("Drive") {}

    // Counting first makes the result true, so the knob sees its secondary drag accepted and goes
    // on to dragSecondary and endSecondaryDrag.
    bool beginSecondaryDrag (const juce::MouseEvent&) override { return ++begins > 0; }
    void dragSecondary (const juce::MouseEvent&) override { ++drags; }
    void endSecondaryDrag() override { ++ends; }
    void secondaryWheel (float deltaY, bool fine) override { wheels.push_back ({ deltaY, fine }); }
    void switchPolarity() override { ++polarity; }

    int begins = 0, drags = 0, ends = 0, polarity = 0;
    std::vector<std::pair<float, bool>> wheels;
};

// A continuous knob that counts its paints and shows its shadow cache.
class CountingKnob final : public ZorelControlKnobContinuous
{
public:
    CountingKnob() : ZorelControlKnobContinuous ("Mix") {}

    void paint (juce::Graphics& g) override
    {
        ++paints;
        ZorelControlKnobContinuous::paint (g);
    }

    // The address of the pixel data stands for the image's identity: an equal address after
    // another paint means the shadow was reused. Null means no shadow has been made.
    const void* shadowPixels() const { return shadowImage.isNull() ? nullptr : shadowImage.getPixelData(); }
    int shadowSide() const { return shadowImage.getWidth(); }

    int paints = 0;
};

class ControlKnob : public GuiTest
{
protected:
    ControlKnob()
    {
        knob.setSize (60, 68);
        knob.setKnobSize (1);
        knob.primarySlider.setRange (0.0, 1.0, 0.0001);
        // Alt is the modifier with which this slider would reset on a single click, so an Alt
        // press has two possible meanings, and the tests can tell which one won.
        knob.primarySlider.setDoubleClickReturnValue (true, 0.25, juce::ModifierKeys::altModifier);
    }

    juce::Point<float> dial() const { return knob.primarySlider.getLocalBounds().getCentre().toFloat(); }
    double value() const { return knob.primarySlider.getValue(); }
    void setValue (double v) { knob.primarySlider.setValue (v, juce::sendNotificationSync); }

    ModulationUiRig rig;
    MenuRecorder menus;
    HookedKnob knob;
    // Declared after the knob because it is bound to the knob's slider; members are destroyed in
    // reverse, so the slider outlives it.
    HeadlessMouse mouse { knob.primarySlider };
};

TEST_F (ControlKnob, LayoutPlacesTheKnobAreaCaptionAndDialForEverySizeAnchorAndPlacement)
{
    struct Row
    {
        const char* what;
        int w, h, size, anchor, placement;
        juce::Rectangle<int> caption, slider;
        float diameter;
    };
    // Anchor 0 is top left, 4 the centre and 8 bottom right. The medium design is 60 by 68, so 100
    // by 100 has 40 and 32 to spare: bottom right moves everything by (40, 32), putting the
    // caption at y = 54 + 32 = 86, and the centre moves it by (20, 16). The diameter is the
    // shorter side of the slider times a factor: 0.76 for medium, 0.88 for large, 0.68 for compact
    // and for an unknown size.
    const Row rows[] = {
        { "medium at its design size, caption below", 60, 68, 1, 4, 1, { 0, 54, 60, 12 }, { 1, 3, 58, 54 }, 54 * 0.76f },
        { "smaller than the design size, caption above", 50, 40, 1, 4, 0, { 0, -1, 50, 12 }, { 1, 13, 48, 26 }, 26 * 0.76f },
        { "larger, centred, no caption", 100, 100, 1, 4, 2, {}, { 21, 17, 58, 66 }, 58 * 0.76f },
        { "larger, top left", 100, 100, 1, 0, 1, { 0, 54, 60, 12 }, { 1, 3, 58, 54 }, 54 * 0.76f },
        { "larger, bottom right", 100, 100, 1, 8, 1, { 40, 86, 60, 12 }, { 41, 35, 58, 54 }, 54 * 0.76f },
        { "an anchor above 8 centres", 100, 100, 1, 11, 1, { 20, 70, 60, 12 }, { 21, 19, 58, 54 }, 54 * 0.76f },
        { "wider only: design size at the anchor", 71, 68, 1, 4, 1, { 5, 54, 60, 12 }, { 6, 3, 58, 54 }, 54 * 0.76f },
        { "compact, caption below", 38, 52, 0, 4, 1, { 0, 40, 38, 10 }, { 1, 3, 36, 40 }, 36 * 0.68f },
        { "large, caption above", 104, 116, 2, 4, 0, { 0, -1, 104, 12 }, { 1, 13, 102, 102 }, 102 * 0.88f },
        { "unknown size: 68 x 76 compact", 100, 100, 7, 4, 1, { 16, 74, 68, 12 }, { 17, 15, 66, 62 }, 62 * 0.68f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        knob.setKnobSize (row.size);
        knob.setAnchor (row.anchor);
        knob.setLabelPlacement (row.placement);
        knob.setSize (row.w, row.h);

        EXPECT_EQ (knob.labelArea(), row.caption);
        EXPECT_EQ (knob.primarySlider.getBounds(), row.slider);
        EXPECT_EQ (knob.dialCentre(), row.slider.toFloat().getCentre());
        const auto geometry = knob.geometry();
        EXPECT_FLOAT_EQ (geometry.diameter, row.diameter);
        EXPECT_EQ (geometry.heavy(), row.size == 1 || row.size == 2);
    }
}

TEST_F (ControlKnob, StepsSnapDragsAndWheelNotches)
{
    struct Row
    {
        int steps;
        double from;
        float deltaY;
        double expected;
    };
    // Five steps lie at 0, 0.25, 0.5, 0.75 and 1. From 0.52, nearest to 0.5, a notch up gives 0.75
    // and a notch down 0.25, and the small delta of -0.1 still moves a whole step. At the ends the
    // value stays in range. One step has a single place, the minimum.
    const Row rows[] = {
        { 1, 0.6, 0.5f, 0.0 }, { 1, 0.6, -0.5f, 0.0 },  { 5, 0.52, 0.5f, 0.75 },
        { 5, 1.0, 0.5f, 1.0 }, { 5, 0.52, -0.1f, 0.25 }, { 5, 0.0, -0.5f, 0.0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.steps << " steps from " << row.from << ", wheel " << row.deltaY);
        // Snapping is off while the start is set, so that the step count of the row before has no
        // say in it.
        knob.setDiscreteSteps (0);
        setValue (row.from);
        knob.setDiscreteSteps (row.steps);
        mouse.wheel (dial(), row.deltaY);
        EXPECT_DOUBLE_EQ (value(), row.expected);
    }

    // One step: every drag lands on the minimum, and the pointer sits at the start.
    knob.setDiscreteSteps (1);
    setValue (0.5);
    mouse.drag (dial(), dial() - juce::Point<float> (0.0f, 40.0f));
    EXPECT_EQ (value(), 0.0);
    EXPECT_EQ (knob.pointerAngle(), knobAngles::start);

    // Five steps: a drag ends on a step.
    knob.setDiscreteSteps (5);
    setValue (0.0);
    mouse.drag (dial(), dial() - juce::Point<float> (0.0f, 100.0f));
    // Zero is a multiple of 0.25 too, so this check is what shows that the drag moved at all. The
    // steps are exact in binary, which lets the remainder below be compared with 0.
    EXPECT_GT (value(), 0.0);
    EXPECT_DOUBLE_EQ (std::fmod (value(), 0.25), 0.0);
}

TEST_F (ControlKnob, PressesReachTheMenuTheModulationHooksOrThePlainDrag)
{
    const auto id = describeTarget (plainTarget).parameterId;
    // The attachment gives the slider the parameter's range, so from here on values are reached
    // through proportionOfLengthToValue. It also sets a double-click value of its own, which is
    // why the next line has to come after it.
    const juce::AudioProcessorValueTreeState::SliderAttachment attachment (rig.parameters, id, knob.primarySlider);
    knob.primarySlider.setDoubleClickReturnValue (true, knob.primarySlider.getMinimum(), juce::ModifierKeys::altModifier);

    struct Row
    {
        const char* what;
        int mods;
        int menus, begins, drags, ends, polarity, gestures;
        bool valueMoves;
    };
    // The drag makes four moves, hence four drags for Ctrl + left. Right wins over whatever is
    // held with it, while the middle button needs Ctrl to open the menu. A gesture on the
    // parameter belongs to the plain drag alone.
    const Row rows[] = {
        { "plain left drag", leftButton, 0, 0, 0, 0, 0, 1, true },
        { "Ctrl + left drag", leftButton | ctrl, 0, 1, 4, 1, 0, 0, false },
        { "right", rightButton, 1, 0, 0, 0, 0, 0, false },
        { "right with every modifier", rightButton | leftButton | ctrl | alt | shift, 1, 0, 0, 0, 0, 0, false },
        { "Ctrl + middle", middleButton | ctrl, 1, 0, 0, 0, 0, 0, false },
        { "middle alone", middleButton, 0, 0, 0, 0, 0, 0, false },
        { "Alt + left: polarity, no drag, no reset", leftButton | alt, 0, 0, 0, 0, 1, 0, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Halfway leaves room for the drag upwards and differs from the reset value, the minimum,
        // so an unwanted reset by Alt would show as a moved value.
        setValue (knob.primarySlider.proportionOfLengthToValue (0.5));
        knob.begins = knob.drags = knob.ends = knob.polarity = 0;
        const int menusBefore = menus.count();
        GestureProbe gestures (rig.parameter (plainTarget));
        const double before = value();

        mouse.drag (dial(), dial() - juce::Point<float> (0.0f, 30.0f), row.mods, 4);
        // Time passes so that the next row's press at the same spot is not taken as the second
        // half of a double click, which would reset the value.
        mouse.advance (1000);

        EXPECT_EQ (menus.count() - menusBefore, row.menus);
        EXPECT_EQ (knob.begins, row.begins);
        EXPECT_EQ (knob.drags, row.drags);
        EXPECT_EQ (knob.ends, row.ends);
        EXPECT_EQ (knob.polarity, row.polarity);
        EXPECT_EQ (gestures.counts (id).begins, row.gestures);
        EXPECT_EQ (gestures.counts (id).ends, row.gestures);
        EXPECT_EQ (value() != before, row.valueMoves);
    }
}

TEST_F (ControlKnob, WheelsWithAButtonHeldOrMomentumAreIgnoredAndCtrlWheelsGoToTheHook)
{
    setValue (0.5);
    mouse.wheel (dial(), 0.5f, leftButton);
    mouse.wheel (dial(), 0.5f, 0, true);
    mouse.wheel (dial(), 0.5f, ctrl, true);
    EXPECT_EQ (value(), 0.5);
    EXPECT_TRUE (knob.wheels.empty());

    mouse.wheel (dial(), 0.5f, ctrl);
    mouse.wheel (dial(), -0.25f, ctrl | shift);
    EXPECT_EQ (value(), 0.5);
    // Shift arrives as the fine flag with the delta unscaled: -0.25 stays -0.25, and slowing down
    // is left to the hook.
    const std::vector<std::pair<float, bool>> expected { { 0.5f, false }, { -0.25f, true } };
    EXPECT_EQ (knob.wheels, expected);

    mouse.wheel (dial(), 0.5f);
    const double plainStep = value() - 0.5;
    EXPECT_GT (plainStep, 0.0);
    setValue (0.5);
    mouse.wheel (dial(), 0.5f, shift);
    // The tolerance is one interval of the slider, 0.0001, since a tenth of a step is rounded to
    // that grid.
    EXPECT_NEAR (value() - 0.5, plainStep * 0.1, 1.0e-4);
}

TEST_F (ControlKnob, ShiftDragsATenthAsFarAndPressingShiftMidDragDoesNotJump)
{
    auto& slider = knob.primarySlider;
    const auto from = dial();
    setValue (0.0);
    mouse.drag (from, from - juce::Point<float> (0.0f, 50.0f), leftButton, 5);
    const double plain = value();
    EXPECT_GT (plain, 0.0);

    setValue (0.0);
    mouse.drag (from, from - juce::Point<float> (0.0f, 50.0f), leftButton | shift, 5);
    EXPECT_NEAR (value(), plain * 0.1, 0.002);

    // 20 units plain, then Shift held for the next 30: the value continues from where it was.
    setValue (0.0);
    mouse.press (from);
    mouse.dragTo (from - juce::Point<float> (0.0f, 20.0f));
    const double beforeShift = value();
    // dragTo is given no modifiers, so Shift comes in through events made by hand that keep the
    // original press position. One unit further under Shift is worth a tenth of a unit, so the
    // value may hardly change; scaling down the whole distance from the press would instead throw
    // it back to about a tenth.
    slider.mouseDrag (mouseEventOn (slider, from - juce::Point<float> (0.0f, 21.0f), leftButton | shift, from, 1, true));
    EXPECT_NEAR (value(), beforeShift, 0.002);
    slider.mouseDrag (mouseEventOn (slider, from - juce::Point<float> (0.0f, 50.0f), leftButton | shift, from, 1, true));
    mouse.release();
    // If 50 plain units gave 0.2, the first 20 would give 0.08 and the 30 under Shift would add
    // 0.2 * 30 / 50 * 0.1 = 0.012, ending at 0.092.
    EXPECT_NEAR (value(), beforeShift + plain * 30.0 / 50.0 * 0.1, 0.003);
}

TEST_F (ControlKnob, ContinuousKnobIgnoresTheModulationGesturesButResetsByDoubleClickAndMenu)
{
    ZorelControlKnobContinuous plain ("Level");
    plain.setSize (60, 68);
    plain.setKnobSize (1);
    const auto id = describeTarget (plainTarget).parameterId;
    const juce::AudioProcessorValueTreeState::SliderAttachment attachment (rig.parameters, id, plain.primarySlider);
    auto& slider = plain.primarySlider;
    const double reset = slider.proportionOfLengthToValue (0.2);
    slider.setDoubleClickReturnValue (true, reset, juce::ModifierKeys::altModifier);
    const double start = slider.proportionOfLengthToValue (0.7);
    slider.setValue (start, juce::sendNotificationSync);

    HeadlessMouse m (slider);
    const auto c = slider.getLocalBounds().getCentre().toFloat();
    GestureProbe gestures (rig.parameter (plainTarget));
    m.drag (c, c - juce::Point<float> (0.0f, 30.0f), leftButton | ctrl);
    m.wheel (c, 0.5f, ctrl);
    m.advance (1000);
    m.click (c, leftButton | alt);
    m.advance (1000);
    EXPECT_EQ (slider.getValue(), start);
    EXPECT_EQ (gestures.counts (id), GestureProbe::Counts {});
    EXPECT_EQ (menus.count(), 0);

    m.doubleClick (c);
    EXPECT_DOUBLE_EQ (slider.getValue(), reset);

    slider.setValue (start, juce::sendNotificationSync);
    m.advance (1000);
    m.click (c, rightButton);
    ASSERT_EQ (menus.count(), 1);
    ASSERT_EQ (menus.items().size(), 1u);
    EXPECT_EQ (menus.items()[0].text, "Reset Value");
    // The double click may have made gestures of its own, so the menu's reset is measured from
    // here: one begin and one end.
    const auto before = gestures.counts (id);
    menus.answer (1);
    EXPECT_DOUBLE_EQ (slider.getValue(), reset);
    EXPECT_EQ (gestures.counts (id).begins, before.begins + 1);
    EXPECT_EQ (gestures.counts (id).ends, before.ends + 1);
}

TEST_F (ControlKnob, MenuAnswerAfterTheKnobIsGoneDoesNothing)
{
    {
        ZorelControlKnobContinuous doomed ("Gone");
        doomed.setSize (60, 68);
        // The menu opens here and the block ends with it unanswered, so the answer below meets a
        // knob already destroyed. The test passes by getting through that call.
        HeadlessMouse (doomed.primarySlider).click ({ 20.0f, 20.0f }, rightButton);
    }
    ASSERT_EQ (menus.count(), 1);
    menus.answer (1);
}

TEST_F (ControlKnob, RepaintsOnlyWhenTheShownProportionMovesByMoreThanATenthOfAPercent)
{
    ASSERT_TRUE (hasDisplay()) << "run under xvfb-run (ctest label \"gui\")";
    CountingKnob counting;
    counting.setSize (60, 68);
    counting.primarySlider.setRange (0.0, 1.0, 0.0);
    counting.primarySlider.setValue (0.5, juce::dontSendNotification);
    DesktopWindow window (counting);
    ASSERT_TRUE (pumpUntil ([&] { return counting.paints > 0; }));

    struct Row
    {
        double to;
        bool repaints;
    };
    double shown = 0.5;
    // The distance is measured from the value last painted, not last set. From 0.5, 0.5009 is
    // 0.0009 away and stays unpainted; 0.5011 is 0.0002 from that but 0.0011 from 0.5, so it
    // repaints. Then 0.5015 is 0.0004 from 0.5011, and 0.4995 is 0.0016 from it.
    for (const auto& row : { Row { 0.5009, false }, Row { 0.5011, true }, Row { 0.5015, false }, Row { 0.4995, true } })
    {
        SCOPED_TRACE (row.to);
        // A paint still owed from an earlier row would be counted against this
        // one on a busy machine, so wait until the window has gone quiet.
        for (int last = -1; last != counting.paints;)
        {
            last = counting.paints;
            pump (150);
        }
        const int before = counting.paints;
        counting.primarySlider.setValue (row.to, juce::sendNotificationSync);
        if (row.repaints)
        {
            EXPECT_TRUE (pumpUntil ([&] { return counting.paints > before; }));
            shown = row.to;
        }
        else
        {
            // A paint that should not come cannot be waited for, so the window gets a fixed time
            // in which a wrong one would show.
            pump (150);
            EXPECT_EQ (counting.paints, before) << "shown " << shown;
        }
    }
}

TEST_F (ControlKnob, ShadowIsRebuiltOnlyForANewDiameterOrPixelScale)
{
    CountingKnob counting;
    counting.setSize (60, 68);
    counting.setKnobSize (1);

    renderComponent (counting, 1.0f);
    const auto* first = counting.shadowPixels();
    ASSERT_NE (first, nullptr);
    const int side1 = counting.shadowSide();
    EXPECT_EQ (side1, (int) std::ceil (counting.geometry().diameter + 28.0f));

    counting.primarySlider.setValue (0.9, juce::sendNotificationSync);
    renderComponent (counting, 1.0f);
    EXPECT_EQ (counting.shadowPixels(), first);

    renderComponent (counting, 2.0f);
    const auto* second = counting.shadowPixels();
    EXPECT_NE (second, first);
    // Rounding up happens after the scaling: a diameter of 41.04 gives a side of 70 at scale 1,
    // from 69.04, and of 139 at scale 2, from 138.08, not 140.
    EXPECT_EQ (counting.shadowSide(), (int) std::ceil ((counting.geometry().diameter + 28.0f) * 2.0f));
    renderComponent (counting, 2.0f);
    EXPECT_EQ (counting.shadowPixels(), second);

    counting.setSize (50, 60);
    renderComponent (counting, 2.0f);
    EXPECT_NE (counting.shadowPixels(), second);

    // With knob shadows off nothing is made or drawn.
    CountingKnob unshadowed;
    unshadowed.setSize (60, 68);
    zorelui::visualEffects.knobShadows = false;
    renderComponent (unshadowed, 1.0f);
    EXPECT_EQ (unshadowed.shadowPixels(), nullptr);
}
} // namespace
} // namespace zorel::test
