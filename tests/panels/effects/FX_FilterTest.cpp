// The filter panel: the mode and slope columns picked by pointer position and
// by their menus, the Drive switch between the Clean and Dirty models, and the
// dimming that follows the enable switch.

#include <gtest/gtest.h>

#include "EffectPanelRig.h"
#include "panels/effects/FX_Filter.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Snapshots.h"

namespace zorel
{
namespace
{
// Drives the filter panel with pointer events and parameter changes, then reads back both the
// parameters and the controls. The link is followed in both directions: a gesture has to reach the
// parameter, and a parameter change has to reach the LEDs, the alphas and the enabled state. Every
// test gets its own rig and panel from the fixture, so no test inherits another's values. Tests
// that send mouse events first put the panel in a desktop window, while those that only set
// parameters or sizes use the bare panel.
class FxFilterTest : public test::GuiTest
{
protected:
    FxFilterTest() { panel.setSize (100, 156); }

    // The rig hands the choice back as a float, so it is rounded to an index before comparing:
    // modes 0, 1 and 2 are HP, BP and LP, slopes 0 and 1 are 12 and 24.
    int mode() { return juce::roundToInt (rig.value ("fx_ladder_mode")); }
    int slope() { return juce::roundToInt (rig.value ("fx_ladder_slope")); }

    std::array<bool, 3> modeLeds() const
    {
        auto& leds = panel.modeControl.modeLeds;
        return { leds[0].getToggleState(), leds[1].getToggleState(), leds[2].getToggleState() };
    }

    // The panel is built from parts of the rig, so the rig has to be declared first: members are
    // constructed in this order and destroyed in reverse, which keeps the rig alive for the
    // panel's whole life.
    test::EffectPanelRig rig;
    FX_Filter panel { rig.parameters, rig.model, rig.selection };
};

TEST_F (FxFilterTest, TheColumnsPickTheRowNearestThePointer)
{
    test::DesktopWindow window (panel);
    auto& control = panel.modeControl;
    // The heights in the cases are in the control's own coordinates and fit only a control 62
    // high, so another layout stops the test here instead of failing every case.
    ASSERT_EQ (control.getBounds(), juce::Rectangle<int> (63, 10, 32, 62));
    test::PeerMouse mouse (control);

    struct Case
    {
        const char* what;
        // Where a pick is expected, the start value differs from the result, so a press that did
        // nothing would fail. Between the columns start and result are equal, because there the
        // press must change nothing.
        int startMode, startSlope;
        float pressY;
        std::vector<float> dragYs;
        int mode, slope;
    } cases[] = {
        { "mode row BP", 2, 1, 17.0f, {}, 1, 1 },
        { "dragged down to LP", 0, 1, 17.0f, { 30.0f }, 2, 1 },
        { "dragged above the column", 2, 1, 17.0f, { 30.0f, -6.0f }, 0, 1 },
        { "between the columns, 35", 1, 0, 35.0f, {}, 1, 0 },
        { "between the columns, 36", 1, 0, 36.0f, {}, 1, 0 },
        { "slope 49 rounds to 12", 1, 1, 49.0f, {}, 1, 0 },
        { "slope 51 rounds to 24", 1, 0, 51.0f, {}, 1, 1 },
        { "a slope drag stays in its column", 1, 0, 51.0f, { 5.0f }, 1, 0 },
    };
    for (const auto& c : cases)
    {
        rig.set ("fx_ladder_mode", (float) c.startMode);
        rig.set ("fx_ladder_slope", (float) c.startSlope);
        // The press fixes the column and a drag then moves only within it. In the last case the
        // press at 51 picks slope 24, and the drag to 5, level with the mode rows, ends at slope
        // 12 with the mode still BP.
        mouse.press ({ 16.0f, c.pressY });
        for (const auto y : c.dragYs)
            mouse.dragTo ({ 16.0f, y });
        mouse.release();
        EXPECT_EQ (mode(), c.mode) << c.what;
        EXPECT_EQ (slope(), c.slope) << c.what;
        EXPECT_EQ (modeLeds()[(size_t) c.mode], true) << c.what;
        EXPECT_EQ (control.slopeLeds[(size_t) c.slope].getToggleState(), true) << c.what;
    }
}

TEST_F (FxFilterTest, HostChangesLightTheLedsAndTheLedsTakeNoClicks)
{
    const std::pair<int, std::array<bool, 3>> cases[] = { { 0, { true, false, false } },
                                                          { 1, { false, true, false } },
                                                          { 2, { false, false, true } } };
    for (const auto& [value, lit] : cases)
    {
        rig.set ("fx_ladder_mode", (float) value);
        // Comparing all three LEDs also proves that the previous one went out, which a check of
        // the lit LED alone would miss.
        EXPECT_EQ (modeLeds(), lit) << value;
    }
    rig.set ("fx_ladder_slope", 0.0f);
    EXPECT_TRUE (panel.modeControl.slopeLeds[0].getToggleState());
    EXPECT_FALSE (panel.modeControl.slopeLeds[1].getToggleState());

    // The hit test at an LED's centre has to return the control itself, since the control picks
    // the row from the pointer position and an LED that took the click would keep it from getting
    // there.
    for (auto& led : panel.modeControl.modeLeds)
        EXPECT_EQ (panel.modeControl.getComponentAt (led.getBounds().getCentre()), &panel.modeControl);
    EXPECT_FALSE (panel.modeControl.modeCombo.isVisible());
}

TEST_F (FxFilterTest, TheColumnMenusOfferTheChoicesAndAChoiceSetsTheParameter)
{
    test::DesktopWindow window (panel);
    test::MenuRecorder menus;
    test::PeerMouse mouse (panel.modeControl);
    rig.set ("fx_ladder_mode", 1.0f);

    // The mode is 1 before this press, so BP is the ticked item, and the value checked after the
    // press shows that opening the menu leaves the parameter alone.
    mouse.click ({ 16.0f, 10.0f }, test::rightButton);
    ASSERT_EQ (menus.count(), 1);
    ASSERT_EQ (menus.items().size(), 3u);
    EXPECT_EQ (menus.items()[0].text, "HP");
    EXPECT_TRUE (menus.items()[1].ticked);
    EXPECT_EQ (mode(), 1) << "the press itself picks nothing";
    // Zero is JUCE's result for a menu dismissed without a choice, so it must not be taken for an
    // item. Item results count from one: 3 stands for the third item, LP, which is mode 2.
    menus.answer (0);
    EXPECT_EQ (mode(), 1);
    menus.answer (3);
    EXPECT_EQ (mode(), 2);
    EXPECT_TRUE (modeLeds()[2]);

    // A left click with Ctrl held opens the menu just as the right button does, here for the slope
    // column with its two items.
    mouse.click ({ 16.0f, 50.0f }, test::leftButton | juce::ModifierKeys::ctrlModifier);
    ASSERT_EQ (menus.count(), 2);
    EXPECT_EQ (menus.items().size(), 2u);
    EXPECT_EQ (menus.items()[1].text, "24");
    menus.answer (1);
    EXPECT_EQ (slope(), 0);

    mouse.click ({ 16.0f, 36.0f }, test::rightButton);
    EXPECT_EQ (menus.count(), 2) << "no menu between the columns";
}

TEST_F (FxFilterTest, DriveIsAvailableOnlyWithTheDirtyModelAndEverythingDimsWhenOff)
{
    test::DesktopWindow window (panel);
    test::PeerMouse mouse (panel);
    ASSERT_EQ (panel.driveLed.getBounds(), juce::Rectangle<int> (55, 101, 38, 14));

    auto alphas = [this] {
        return std::vector<float> { panel.cutoffKnob.getAlpha(), panel.resonanceKnob.getAlpha(),
                                    panel.driveLed.getAlpha(), panel.modeControl.getAlpha(),
                                    panel.driveKnob.getAlpha() };
    };
    // JUCE keeps a component's alpha in 8 bits, so 0.34 comes back as 87/255, about 0.341, and
    // needs the tolerance. Full opacity is exact, and the enable toggle has to keep it in every
    // state so that it stays readable while the rest is dimmed.
    auto expectAlphas = [&] (std::vector<float> expected, const char* what) {
        const auto actual = alphas();
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 0.003f) << what << ", control " << i;
        EXPECT_EQ (panel.enableToggle.getAlpha(), 1.0f) << what;
    };

    // Starts Clean and bypassed.
    EXPECT_FALSE (panel.driveLed.getToggleState());
    EXPECT_FALSE (panel.driveKnob.isEnabled());
    expectAlphas ({ 0.34f, 0.34f, 0.34f, 0.34f, 0.18f }, "clean, off");

    mouse.click (panel.enableToggle.getBounds().getCentre().toFloat());
    EXPECT_EQ (rig.value ("fx_ladder_enabled"), 1.0f);
    // Switching the effect on lifts everything but the Drive knob, which stays at 0.18 for as long
    // as the model is Clean, whatever the switch says.
    expectAlphas ({ 1.0f, 1.0f, 1.0f, 1.0f, 0.18f }, "clean, on");

    mouse.click ({ 80.0f, 108.0f }); // the Drive LED's caption
    EXPECT_EQ (juce::roundToInt (rig.value ("fx_filter_model")), 1) << "Dirty";
    EXPECT_TRUE (panel.driveKnob.isEnabled());
    expectAlphas ({ 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, "dirty, on");

    rig.set ("fx_ladder_enabled", 0.0f);
    // With the Dirty model the Drive knob dims to the same 0.34 as its neighbours; the deeper 0.18
    // is kept for the model that has no drive.
    expectAlphas ({ 0.34f, 0.34f, 0.34f, 0.34f, 0.34f }, "dirty, off by automation");

    rig.set ("fx_filter_model", 0.0f);
    EXPECT_FALSE (panel.driveKnob.isEnabled());
    expectAlphas ({ 0.34f, 0.34f, 0.34f, 0.34f, 0.18f }, "clean again");
}

TEST_F (FxFilterTest, NarrowerAndWiderPanelsKeepTheContentCentredAndAtMostAHundredWide)
{
    // Wider than 100, the content moves as a block: at 140 each x grows by (140 - 100) / 2 = 20.
    // Narrower, nothing shrinks: the left column keeps its x, the right one stays 37 from the
    // right edge (60 - 37 = 23), and the two may overlap.
    struct Case
    {
        int width;
        juce::Rectangle<int> toggle, cutoff, mode, resonance, drive;
    } cases[] = {
        { 100, { 33, 121, 34, 34 }, { 4, 11, 58, 64 }, { 63, 10, 32, 62 }, { 17, 75, 32, 40 }, { 63, 75, 32, 40 } },
        { 140, { 53, 121, 34, 34 }, { 24, 11, 58, 64 }, { 83, 10, 32, 62 }, { 37, 75, 32, 40 }, { 83, 75, 32, 40 } },
        { 60, { 13, 121, 34, 34 }, { 4, 11, 58, 64 }, { 23, 10, 32, 62 }, { 17, 75, 32, 40 }, { 23, 75, 32, 40 } },
    };
    for (const auto& c : cases)
    {
        // One panel is resized from case to case, so its bounds must follow from the present width
        // alone and not from the size before.
        panel.setSize (c.width, 156);
        EXPECT_EQ (panel.enableToggle.getBounds(), c.toggle) << c.width;
        EXPECT_EQ (panel.cutoffKnob.getBounds(), c.cutoff) << c.width;
        EXPECT_EQ (panel.modeControl.getBounds(), c.mode) << c.width;
        EXPECT_EQ (panel.resonanceKnob.getBounds(), c.resonance) << c.width;
        EXPECT_EQ (panel.driveKnob.getBounds(), c.drive) << c.width;
    }
}
} // namespace
} // namespace zorel
