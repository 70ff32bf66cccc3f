// The space panel: its layout at the rack's width and beyond, and the dimming
// that follows the reverb's enable switch from every source.

#include <gtest/gtest.h>

#include "EffectPanelRig.h"
#include "panels/effects/FX_Space.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "ui/ModulationTargetBinding.h"

namespace zorel
{
namespace
{
// Checks where the space panel places its controls, how its four knobs dim with the enable switch,
// and which parameter and modulation target each knob is attached to. Changes come in as a click,
// as a value set through the rig or as an undo, and are read back from the controls. The fixture
// builds the rig before the panel that refers to it and starts at 92 wide, the greatest width the
// content takes up.
class FxSpaceTest : public test::GuiTest
{
protected:
    FxSpaceTest() { panel.setSize (92, 156); }

    std::vector<float> knobAlphas()
    {
        return { panel.sizeKnob.getAlpha(), panel.colorKnob.getAlpha(), panel.duckKnob.getAlpha(),
                 panel.mixKnob.getAlpha() };
    }

    // Knobs are compared with a tolerance because JUCE rounds alpha to 8 bits; the toggle is never
    // dimmed, so its alpha is exactly one.
    void expectKnobAlphas (float alpha, const char* what)
    {
        for (const auto a : knobAlphas())
            EXPECT_NEAR (a, alpha, 0.003f) << what;
        EXPECT_EQ (panel.enableToggle.getAlpha(), 1.0f) << what;
    }

    test::EffectPanelRig rig;
    FX_Space panel { rig.parameters, rig.model, rig.selection };
};

TEST_F (FxSpaceTest, LaysOutAtMostNinetyTwoWideAndCentred)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        // At 120 everything moves right by (120 - 92) / 2 = 14. At 6 the size knob, 8 narrower
        // than the content, stops at width 0 instead of going negative, while the fixed-size
        // controls stay centred and hang over the edges: the toggle's x is (6 - 34) / 2 = -14.
        int width;
        R toggle, size, color, duck, mix;
    } cases[] = {
        { 92, { 29, 121, 34, 34 }, { 4, 11, 84, 64 }, { 3, 86, 32, 40 }, { 30, 81, 32, 40 }, { 57, 86, 32, 40 } },
        { 120, { 43, 121, 34, 34 }, { 18, 11, 84, 64 }, { 17, 86, 32, 40 }, { 44, 81, 32, 40 }, { 71, 86, 32, 40 } },
        { 6, { -14, 121, 34, 34 }, { 4, 11, 0, 64 }, { -40, 86, 32, 40 }, { -13, 81, 32, 40 }, { 14, 86, 32, 40 } },
    };
    for (const auto& c : cases)
    {
        panel.setSize (c.width, 156);
        EXPECT_EQ (panel.enableToggle.getBounds(), c.toggle) << c.width;
        EXPECT_EQ (panel.sizeKnob.getBounds(), c.size) << c.width;
        EXPECT_EQ (panel.colorKnob.getBounds(), c.color) << c.width;
        EXPECT_EQ (panel.duckKnob.getBounds(), c.duck) << c.width;
        EXPECT_EQ (panel.mixKnob.getBounds(), c.mix) << c.width;
    }
}

TEST_F (FxSpaceTest, DimmingFollowsTheToggleHostAutomationAndUndo)
{
    test::DesktopWindow window (panel);
    test::PeerMouse mouse (panel);
    expectKnobAlphas (0.34f, "off at start");

    rig.flush();
    // The centre of the enable toggle: 29 + 17 across and 121 + 17 down.
    mouse.click ({ 46.0f, 138.0f });
    EXPECT_EQ (rig.value ("fx_space_enabled"), 1.0f);
    expectKnobAlphas (1.0f, "clicked on");

    // Settles the click in the history, so that the undo has a step to take back.
    rig.flush();
    rig.undo.undo();
    EXPECT_EQ (rig.value ("fx_space_enabled"), 0.0f);
    expectKnobAlphas (0.34f, "undone");

    rig.set ("fx_space_enabled", 1.0f);
    expectKnobAlphas (1.0f, "automated on");
    rig.set ("fx_space_enabled", 0.0f);
    expectKnobAlphas (0.34f, "automated off");
}

TEST_F (FxSpaceTest, KnobsAreAttachedBoundAndExplained)
{
    struct Case
    {
        // Held by reference, so the loop works on the panel's own knobs.
        ZorelModulationKnob& knob;
        const char* parameter;
        int target;
        bool tooltip;
    } cases[] = {
        { panel.sizeKnob, "fx_space_size", 100, false },
        { panel.colorKnob, "fx_space_color", 101, true },
        { panel.mixKnob, "fx_space_mix", 102, true },
        { panel.duckKnob, "fx_space_duck", 113, true },
    };
    for (const auto& c : cases)
    {
        // A quarter is exact in binary, so the slider must match it almost to the last digit after
        // the trip through a float parameter.
        rig.set (c.parameter, 0.25f);
        EXPECT_NEAR (c.knob.primarySlider.getValue(), 0.25, 1e-6) << c.parameter;
        EXPECT_EQ (modulationTargetOf (c.knob), c.target) << c.parameter;
        // The column tells whether a tooltip is expected at all; the size knob is the one without.
        EXPECT_EQ (c.knob.primarySlider.getTooltip().isNotEmpty(), c.tooltip) << c.parameter;
    }
    EXPECT_EQ (panel.mixKnob.primarySlider.getTooltip(), "Balance of dry sound and reverb.");
    // Colour runs both ways from zero, so its knob is drawn from the centre.
    EXPECT_EQ (panel.colorKnob.getValueMode(), ZorelModulationKnob::ValueMode::Centred);
    EXPECT_EQ (panel.colorKnob.getReferenceValue(), 0.0f);
    EXPECT_EQ (panel.bindings.size(), 4u);
}
} // namespace
} // namespace zorel
