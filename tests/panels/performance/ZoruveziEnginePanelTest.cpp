// The Zoruvezi Engine panel on its own: the children it builds and their fixed
// settings, and its layout over the widths where the limits take hold.

#include <cmath>

#include "panels/performance/ZoruveziEnginePanel.h"
#include "support/ui/GuiTest.h"
#include "ui/ModulationTargetBinding.h"

namespace zorel::test
{
namespace
{
// Tests a panel that stands alone, with no processor or editor behind it: first what its
// constructors leave, then where a resize puts things. Each test gets a fresh panel from the
// fixture, so the first one sees construction values that no earlier step has touched. The second
// takes one panel through a table of widths and brings dial centres into the panel's coordinates,
// so knobs with different parents can be compared. Its vertical checks build on one another, from
// scheduler to envelope to drift, so one shifted row can fail several of them.
class ZoruveziPanelTest : public GuiTest
{
protected:
    // getLocalPoint converts from the knob's own coordinates through whatever parents lie between,
    // so this works for the scheduler's knobs as well as the panel's.
    juce::Point<float> dial (const ZorelControlKnobBase& knob) const
    {
        return panel.getLocalPoint (&knob, knob.dialCentre());
    }

    ZoruveziEnginePanel panel;
};

TEST_F (ZoruveziPanelTest, BuildsItsChildrenWithTheirNamesAndSettings)
{
    EXPECT_EQ (panel.panelName(), "ZoruveziEnginePanel");
    EXPECT_EQ (panel.scheduler.getName(), "Grain scheduler");
    EXPECT_EQ (panel.envelope.getName(), "Zoruvezi envelope");
    EXPECT_EQ (panel.directionControl.getName(), "Zoruvezi direction");
    EXPECT_EQ (panel.unifiedButton.getName(), "Unified");
    EXPECT_EQ (panel.unifiedButton.getCaption(), "UNI");
    EXPECT_EQ (panel.unifiedButton.getCaptionLayout(), 1);
    EXPECT_EQ (panel.unifiedButton.getCaptionRole(), 0);
    EXPECT_EQ (panel.unifiedButton.getLedInset(), 7.0f);

    // Children in their add order: scheduler, envelope, drift, Probe, Mag, Fragment, UNI, Pitch.
    const std::vector<juce::Component*> order { &panel.scheduler, &panel.envelope,   &panel.directionControl,
                                                &panel.probeKnob, &panel.magKnob,    &panel.fragmentKnob,
                                                &panel.unifiedButton, &panel.pitchKnob };
    // A wrong count ends the test here, before the loop compares positions that would no longer
    // line up.
    ASSERT_EQ (panel.getNumChildComponents(), (int) order.size());
    for (int i = 0; i < (int) order.size(); ++i)
    {
        EXPECT_EQ (panel.getChildComponent (i), order[(size_t) i]) << i;
        EXPECT_TRUE (order[(size_t) i]->isVisible()) << i;
    }
    EXPECT_EQ (panel.directionControl.directionSlider.getParentComponent(), &panel.directionControl);

    for (auto* knob : { &panel.probeKnob, &panel.magKnob, &panel.fragmentKnob, &panel.pitchKnob })
    {
        EXPECT_EQ (knob->getValueMode(), ZorelModulationKnob::ValueMode::Centred) << knob->getLabelText();
        EXPECT_EQ (knob->getKnobSize(), 1) << knob->getLabelText();
        EXPECT_EQ (knob->getReferenceValue(), 0.0f) << knob->getLabelText();
        EXPECT_FALSE (knob->primarySlider.getTooltip().isEmpty()) << knob->getLabelText();
    }
    EXPECT_EQ (panel.probeKnob.getLabelText(), "Probe");
    EXPECT_EQ (panel.pitchKnob.primarySlider.getTooltip(), "Offset every material's pitch in semitones.");

    for (auto* knob : { &panel.scheduler.densityKnob, &panel.scheduler.characterKnob })
    {
        EXPECT_EQ (knob->getKnobSize(), 0);
        EXPECT_EQ (knob->getValueMode(), ZorelModulationKnob::ValueMode::Linear);
        EXPECT_EQ (knob->primarySlider.getDoubleClickReturnValue(), 0.5);
    }
    EXPECT_EQ (modulationTargetOf (panel.scheduler.densityValue), 68);
    EXPECT_EQ (modulationTargetOf (panel.scheduler.characterValue), 69);
    // The combo stays a child of the scheduler although it is hidden, so both facts are checked.
    EXPECT_FALSE (panel.scheduler.modeCombo.isVisible());
    EXPECT_EQ (panel.scheduler.modeCombo.getParentComponent(), &panel.scheduler);
    EXPECT_EQ (panel.scheduler.densityValue.getValueText(), "0.5 Hz") << "refreshed once at construction";
}

TEST_F (ZoruveziPanelTest, LayoutFollowsTheSchedulersWidthAndKeepsTheColumnsApart)
{
    struct Row
    {
        int width;
        int schedulerWidth, schedulerX, lx, driftWidth;
    };
    // The rows sit on both sides of each limit. Scheduler widths fit 0.51 of the panel's width,
    // rounded and held to 164 to 220: 322 gives 164.22 and stays at 164, 323 gives 164.73 and
    // becomes 165. The left dial column fits schedulerX - 35 but not below 34: at 300, 68 - 35 =
    // 33 is raised to 34, at 322, 79 - 35 = 44 stands.
    const Row rows[] = {
        { 296, 164, 66, 34, 100 }, { 300, 164, 68, 34, 100 }, { 322, 164, 79, 44, 100 }, { 323, 165, 78, 43, 100 },
        { 430, 219, 106, 71, 100 }, { 431, 220, 105, 70, 100 }, { 600, 220, 190, 155, 102 }, { 700, 220, 240, 205, 110 },
    };
    for (const auto& r : rows)
    {
        panel.setBounds (0, 0, r.width, 171);
        const auto w = (float) r.width;
        const auto& scheduler = panel.scheduler;
        const juce::String row ("width " + juce::String (r.width));

        EXPECT_EQ (scheduler.getBounds(), juce::Rectangle<int> (r.schedulerX, 22, r.schedulerWidth, 64)) << row;
        // The spread follows the scheduler's width: 164 gives 52 and 220 gives 80.
        EXPECT_FLOAT_EQ (scheduler.knobSpread, (float) r.schedulerWidth / 2.0f - 30.0f) << row;
        EXPECT_GE (r.lx, 34) << row;

        const auto density = dial (scheduler.densityKnob);
        // Component bounds are whole pixels while the wanted centre may be a fraction, hence the
        // half pixel of tolerance here and for the other dials.
        EXPECT_NEAR (dial (panel.probeKnob).x, (float) r.lx, 0.5f) << row;
        EXPECT_NEAR (dial (panel.probeKnob).y, density.y, 0.5f) << row;
        EXPECT_NEAR (dial (panel.fragmentKnob).x, w - (float) r.lx, 0.5f) << row;
        EXPECT_NEAR (dial (panel.fragmentKnob).y, density.y, 0.5f) << row;
        EXPECT_EQ (panel.probeKnob.getWidth(), 60) << row;
        EXPECT_EQ (panel.probeKnob.getHeight(), 62) << row;

        const auto envelope = panel.envelope.getBounds();
        // At 296 wide, 0.33 * 296 = 97.68 rounds to 98. In the default rounding mode nearbyint
        // sends exact halves to the even neighbour.
        EXPECT_EQ (envelope.getWidth(), (int) std::nearbyint (0.33 * r.width)) << row;
        EXPECT_EQ (envelope.getY(), scheduler.getBottom() + 2) << row;
        EXPECT_EQ (envelope.getHeight(), 32) << row;

        const auto drift = panel.directionControl.getBounds();
        EXPECT_EQ (drift.getWidth(), r.driftWidth) << row;
        EXPECT_EQ (drift.getY(), envelope.getBottom() + 1) << row;
        EXPECT_EQ (panel.directionControl.directionSlider.getBounds(),
                   juce::Rectangle<int> (17, 0, r.driftWidth - 34, 21)) << row;
        // The halving is done in integers: at 323, 315 / 2 = 157, plus 4 is 161. An odd width can
        // then put the centre one pixel off, which the next check allows.
        const int cx = std::max (r.width - 8, 0) / 2 + 4;
        EXPECT_LE (std::abs (drift.getCentreX() - cx), 1) << row;

        const auto sliderCentre = panel.getLocalPoint (&panel.directionControl,
                                                       panel.directionControl.directionSlider.getBounds().getCentre().toFloat());
        // The lower knobs stand a tenth of the width inside the upper ones: at 296 Mag is at 34 +
        // 29.6 = 63.6 and Pitch mirrors it at 232.4.
        EXPECT_NEAR (dial (panel.magKnob).x, (float) r.lx + 0.1f * w, 0.5f) << row;
        EXPECT_NEAR (dial (panel.magKnob).y, sliderCentre.y, 0.5f) << row;
        EXPECT_NEAR (dial (panel.pitchKnob).x, w - (float) r.lx - 0.1f * w, 0.5f) << row;

        // The UNI LED hangs under the Fragment dial, its button's top one pixel above the caption's bottom.
        const auto& uni = panel.unifiedButton;
        EXPECT_EQ (uni.getHeight(), 13) << row;
        const auto led = panel.getLocalPoint (&uni, uni.layoutFor (uni.getWidth(), uni.getHeight()).ledCentre);
        EXPECT_EQ (led, juce::Point<float> ((float) uni.getX() + 8.0f, (float) uni.getY() + 6.5f)) << row;
        EXPECT_NEAR (led.x, dial (panel.fragmentKnob).x, 0.5f) << row;
        const auto caption = panel.fragmentKnob.labelArea().translated (panel.fragmentKnob.getX(), panel.fragmentKnob.getY());
        EXPECT_EQ (uni.getY(), caption.getBottom() - 1) << row;
    }
}
} // namespace
} // namespace zorel::test
