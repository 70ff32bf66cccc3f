// The EQ panel: band selection and its re-bound knobs, the frequency limits
// between neighbours, the response curve and its handles, the curve's edits
// with real mouse events and the names of their undo steps, and the texts,
// LEDs and alphas that follow the parameters.

#include <cmath>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include "EffectPanelRig.h"
#include "panels/effects/FX_Eq.h"
#include "params/ParameterCatalog.h"
#include "params/ParameterIds.h"
#include "support/BareProcessor.h"
#include "support/ui/ArtComparison.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// The tests set bands through parameters or move their handles with mouse events, then compare the
// knobs, texts, curve and undo history with values worked out by hand or by JUCE's own filter
// designs. One set of knobs serves three bands, so what a knob edits depends on the band selected
// last, which a press on the curve can also change. A handle's position is read live from the
// curve, so a drag keeps its starting point in a variable. Time is advanced between presses that
// must not join into a double click.
class FxEqTest : public test::GuiTest
{
protected:
    FxEqTest()
    {
        // The EQ is switched on so that faded controls in a test come from what that test does.
        rig.set ("fx_eq_enabled", 1.0f);
        panel.setSize (114, 156);
    }

    // A band's handle, in the panel's coordinates.
    juce::Point<float> handle (int band) { return panel.getLocalPoint (&panel.curve, panel.curve.point (band)); }
    juce::Point<float> centreOf (juce::Component& c)
    {
        // In the panel's coordinates, like the handle positions, so both can be given to a mouse
        // built on the panel.
        return panel.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    // Takes plain units: hertz, decibels and Q. The middle band is a bell and has no shelf switch,
    // so the last argument is ignored for it.
    void setBand (int band, float hz, float gainDb, float q, bool shelf = true)
    {
        rig.set (params::fxEqFrequency (band), hz);
        rig.set (params::fxEqGain (band), gainDb);
        rig.set (params::fxEqQ (band), q);
        if (band != 1)
            rig.set (params::fxEqShelf (band), shelf ? 1.0f : 0.0f);
    }

    // Has to come before the panel, which is built from it and is destroyed first.
    test::EffectPanelRig rig;
    FX_Eq panel { rig.parameters, &rig.model, &rig.selection };
};

TEST_F (FxEqTest, SelectingABandReattachesAndRebindsTheSharedKnobs)
{
    EXPECT_EQ (panel.getName(), "FX EQ");
    EXPECT_EQ (panel.curve.getName(), "EQ curve");
    EXPECT_EQ (panel.getSelectedBand(), 0);
    // These bounds fix the layout at 114 by 156. The curve's coordinates used in later tests
    // follow from its 84 by 42 box.
    EXPECT_EQ (panel.enableToggle.getBounds(), juce::Rectangle<int> (40, 121, 34, 34));
    EXPECT_EQ (panel.curve.getBounds(), juce::Rectangle<int> (24, 11, 84, 42));
    EXPECT_EQ (panel.qValue.getBounds(), juce::Rectangle<int> (74, 104, 35, 12));

    // Indexed by band, then by frequency, gain and Q, the order of both the bindings and the boxes
    // below. The numbers do not run on from band to band, so they are listed and not computed.
    const int targets[3][3] = { { 77, 78, 79 }, { 82, 83, 84 }, { 86, 87, 88 } };
    // Band 0 is selected at the start, so going from 2 down to 0 makes each pass a real change,
    // including the return to band 0.
    for (const int band : { 2, 1, 0 })
    {
        SCOPED_TRACE (band);
        panel.selectBand (band);
        ASSERT_EQ (panel.bandBindings.size(), 3u);
        ZorelValueDisplayKnob* boxes[] = { &panel.frequencyValue, &panel.gainValue, &panel.qValue };
        for (size_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ (targetIndex (panel.bandBindings[k]->target()), targets[band][k]);
            EXPECT_EQ (modulationTargetOf (*boxes[k]), targets[band][k]);
        }
        // The knobs now edit this band's parameters.
        panel.qKnob.primarySlider.setValue (2.0 + band, juce::sendNotificationSync);
        // Each band gets its own Q, 4, 3 and 2 in turn, so a knob still attached to the previous
        // band would be noticed.
        EXPECT_NEAR (rig.value (params::fxEqQ (band)), 2.0f + (float) band, 1e-4f);
        EXPECT_EQ (panel.qValue.getValueText(), juce::String (2.0 + band, 2));
    }
    // There are three bands, so an index of 7 ends at the last, 2.
    panel.selectBand (7);
    EXPECT_EQ (panel.getSelectedBand(), 2) << "clamped";
}

TEST_F (FxEqTest, ABandsFrequencyStaysBetweenItsNeighbours)
{
    test::DesktopWindow window (panel);
    test::PeerMouse mouse (panel);
    setBand (0, 100.0f, 0.0f, 0.7071f);
    setBand (1, 1000.0f, 0.0f, 1.0f);
    setBand (2, 8000.0f, 0.0f, 0.7071f);
    auto& frequency = panel.frequencyKnob.primarySlider;
    EXPECT_EQ (frequency.getMinimum(), 20.0);
    // Band 0 is selected and may go from the bottom of the range up to the middle band's
    // frequency.
    EXPECT_NEAR (frequency.getMaximum(), 1000.0, 1e-3);

    // Dragging band 1 far to the right stops at band 2.
    mouse.press (handle (0));
    // The curve spans three decades over 76 units, so 70 units to the right would mean about 58
    // kHz without a limit.
    mouse.dragTo (handle (0).translated (70.0f, 0.0f));
    mouse.release();
    EXPECT_NEAR (rig.value (params::fxEqFrequency (0)), 1000.0f, 0.5f);
    // The neighbour acts as a stop and is not pushed along.
    EXPECT_NEAR (rig.value (params::fxEqFrequency (1)), 1000.0f, 1e-3f);

    rig.set (params::fxEqFrequency (0), 300.0f);
    panel.selectBand (1);
    EXPECT_NEAR (frequency.getMinimum(), 300.0, 1e-3);
    EXPECT_NEAR (frequency.getMaximum(), 8000.0, 1e-3);
    EXPECT_TRUE (panel.frequencyKnob.isEnabled());
    // The knob sweeps the span logarithmically: halfway is the geometric mean.
    EXPECT_NEAR (frequency.proportionOfLengthToValue (0.5), std::sqrt (300.0 * 8000.0), 1e-3);

    // Neighbours that coincide leave no span: the knob rests, over the whole range.
    rig.set (params::fxEqFrequency (0), 1000.0f);
    rig.set (params::fxEqFrequency (2), 1000.0f);
    panel.selectBand (1);
    // With both neighbours at 1000 Hz the limits would be equal and the slider's range empty. The
    // knob is disabled and given the full 20 Hz to 20 kHz.
    EXPECT_FALSE (panel.frequencyKnob.isEnabled());
    EXPECT_EQ (frequency.getMinimum(), 20.0);
    EXPECT_EQ (frequency.getMaximum(), 20000.0);
    // Band 1 beside a coinciding band 2 can still move down.
    panel.selectBand (0);
    EXPECT_TRUE (panel.frequencyKnob.isEnabled());
    EXPECT_NEAR (frequency.getMaximum(), 1000.0, 1e-3);
    // The lower band is moved first, so the two frequencies stay in order at each step.
    rig.set (params::fxEqFrequency (0), 20.0f);
    rig.set (params::fxEqFrequency (1), 20.0f);
    // Nothing is selected again here: the limits follow the parameter changes by themselves. The
    // span from 20 to 20 Hz is empty too, so the full range returns.
    EXPECT_FALSE (panel.frequencyKnob.isEnabled()) << "band 1 and band 2 both at 20 Hz";
    EXPECT_EQ (frequency.getMaximum(), 20000.0);
}

// A tree of its own, without the processor that puts band frequencies in order.
struct BareEqTree : test::BareProcessor
{
    // Declared before the tree, which keeps a pointer to it.
    juce::UndoManager undo;
    juce::AudioProcessorValueTreeState tree { *this, &undo, "PARAMETERS", params::createParameterLayoutFromCatalog() };

    void set (const juce::String& id, float plain)
    {
        // The host call takes a value from 0 to 1, so the plain one is converted first. The id
        // must be in the catalogue's layout, because the pointer is used without a check.
        auto* p = tree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
};

TEST_F (FxEqTest, StoredFrequenciesOutOfOrderAreShownInOrderAndNothingIsWritten)
{
    BareEqTree bare;
    // The three are stored in falling order. The middle band at 1000 Hz bounds the others: 5000 is
    // brought down to it and 500 is brought up, so each band shows 1000.
    bare.set (params::fxEqFrequency (0), 5000.0f);
    bare.set (params::fxEqFrequency (1), 1000.0f);
    bare.set (params::fxEqFrequency (2), 500.0f);
    auto raw = [&bare] (int band) { return bare.tree.getRawParameterValue (params::fxEqFrequency (band))->load(); };
    // Taken from the tree after storing, so the comparison at the end can be exact whatever
    // rounding the conversion caused.
    const float stored[] = { raw (0), raw (1), raw (2) };
    // Built after the stores and before the panel, so that a write made by the panel's constructor
    // would be recorded.
    test::GestureProbe gestures (bare);
    FX_Eq unbound { bare.tree, nullptr, nullptr };
    unbound.setSize (114, 156);

    struct Case
    {
        int band;
        bool knobEnabled;
        // Band 0 may move below 1000 Hz and band 2 above it. Band 1 is held from both sides, so
        // its knob is disabled and spans the whole range.
        double minimum, maximum;
    } cases[] = { { 0, true, 20.0, 1000.0 }, { 2, true, 1000.0, 20000.0 }, { 1, false, 20.0, 20000.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.band);
        unbound.selectBand (c.band);
        EXPECT_EQ (unbound.frequencyValue.getValueText(), "1000");
        EXPECT_NEAR (unbound.frequencyKnob.primarySlider.getValue(), 1000.0, 1e-3);
        EXPECT_EQ (unbound.frequencyKnob.isEnabled(), c.knobEnabled);
        EXPECT_NEAR (unbound.frequencyKnob.primarySlider.getMinimum(), c.minimum, 1e-3);
        EXPECT_NEAR (unbound.frequencyKnob.primarySlider.getMaximum(), c.maximum, 1e-3);
        // Each band is compared with the middle one: equal x means that the handles stand at the
        // frequencies shown and not at the stored ones.
        EXPECT_NEAR (unbound.curve.point (c.band).x, unbound.curve.point (1).x, 1e-4) << "drawn in order";
    }
    // Lets pending messages run first, so a delayed write would also be caught by the check that
    // follows.
    pump (50);
    EXPECT_TRUE (gestures.all().empty()) << "the panel writes nothing back";
    for (int band = 0; band < 3; ++band)
        EXPECT_EQ (raw (band), stored[band]);
    EXPECT_NEAR (stored[0], 5000.0f, 0.01f);
    EXPECT_TRUE (unbound.bandBindings.empty()) << "no model, no bindings";
    // Without a model the band's boxes carry no modulation target, which reads as -1.
    EXPECT_EQ (modulationTargetOf (unbound.gainValue), -1);
}

TEST_F (FxEqTest, TheCurveDrawsTheSummedResponseWithEachHandleOnIt)
{
    auto& curve = panel.curve;
    EXPECT_EQ (curve.getCurveSampleRate(), 44100.0) << "no rate reported yet";

    setBand (0, 120.0f, 6.0f, 0.7071f, true);  // low shelf
    setBand (1, 1000.0f, 6.0f, 1.0f);          // bell
    setBand (2, 9000.0f, 0.0f, 0.7071f, false); // low-pass
    const float h = curve.innerHeight();
    // The 84 by 42 box less a margin of 4 on each side, which is where the 4, 76 and 34 in the
    // formulas below come from.
    ASSERT_EQ (curve.innerWidth(), 76.0f);
    ASSERT_EQ (h, 34.0f);

    // The path: 81 points over 20 Hz..20 kHz, each at the level the framework's
    // own designs of the same three filters give together.
    auto stored = [this] (const juce::String& id) { return (double) rig.value (id); };
    using Designs = juce::dsp::IIR::Coefficients<double>;
    // JUCE's shelf and peak designs take a linear gain, hence the conversion from decibels. A
    // low-pass has none.
    const Designs::Ptr designs[] = {
        Designs::makeLowShelf (44100.0, stored (params::fxEqFrequency (0)), stored (params::fxEqQ (0)),
                               juce::Decibels::decibelsToGain (stored (params::fxEqGain (0)))),
        Designs::makePeakFilter (44100.0, stored (params::fxEqFrequency (1)), stored (params::fxEqQ (1)),
                                 juce::Decibels::decibelsToGain (stored (params::fxEqGain (1)))),
        Designs::makeLowPass (44100.0, stored (params::fxEqFrequency (2)), stored (params::fxEqQ (2))),
    };
    juce::Path::Iterator it (curve.getResponsePath());
    std::vector<juce::Point<float>> points;
    while (it.next())
        points.emplace_back (it.x1, it.y1);
    // An ASSERT, because the handle checks below index into the points up to 80.
    ASSERT_EQ (points.size(), 81u);
    for (size_t i = 0; i < points.size(); ++i)
    {
        // Equal steps along the path are equal ratios of frequency: point 0 is 20 Hz, point 40
        // about 632 Hz and point 80 is 20 kHz.
        const double hz = 20.0 * std::pow (1000.0, (double) i / 80.0);
        // Filters in series multiply their magnitudes, which is the same as adding their levels in
        // decibels.
        double m = 1.0;
        for (const auto& d : designs)
            m *= d->getMagnitudeForFrequency (hz, 44100.0);
        const double level = juce::jlimit (-18.0, 18.0, 20.0 * std::log10 (m));
        EXPECT_NEAR (points[i].x, 4.0f + (float) i / 80.0f * 76.0f, 1e-4f);
        // A level of +18 dB lies at y 4, 0 dB at 21 and -18 dB at 38. Levels beyond 18 dB either
        // way are clamped, so the line stays inside the box.
        EXPECT_NEAR (points[i].y, 4.0 + h / 2.0 - level / 36.0 * h, 1e-3) << hz;
    }
    EXPECT_NEAR (curve.levelAt (1000.0), 6.0, 0.3) << "the bell, with the shelf's and the pass's tails";

    // Each handle sits where the path passes its frequency, not at its band's own gain.
    for (int band = 0; band < 3; ++band)
    {
        const auto p = curve.point (band);
        // Turns the handle's x into a position along the 81 points. For 1000 Hz it is about 45.3,
        // between points 45 and 46.
        const float along = (p.x - 4.0f) / 76.0f * 80.0f;
        const auto i = (size_t) std::floor (along);
        const float t = along - (float) i;
        // Takes the height on the straight segment between the two nearest points. The min keeps
        // the second index valid for a handle at 20 kHz. The tolerance below leaves room for the
        // curve's bend between points.
        const float pathY = points[i].y + (points[std::min<size_t> (i + 1, 80)].y - points[i].y) * t;
        EXPECT_NEAR (p.y, pathY, 0.35f) << band;
    }

    // A new sample rate is picked up by the next paint.
    rig.processor.setRateAndBufferSizeDetails (48000.0, 512);
    EXPECT_EQ (curve.getCurveSampleRate(), 44100.0);
    test::renderComponent (curve);
    EXPECT_EQ (curve.getCurveSampleRate(), 48000.0);
    const auto expected = eqresponse::coefficientsOf (panel.bandSnapshot(), 48000.0);
    // The same function with the same bands and rate gives the same numbers, so the comparison is
    // exact.
    EXPECT_EQ (curve.getBandCoefficients()[2].b0, expected[2].b0);
}

TEST_F (FxEqTest, SinglePressesCycleThroughStackedHandles)
{
    test::DesktopWindow window (panel);
    test::PeerMouse mouse (panel);
    // At a gain of 0 dB the shelves and the bell are all flat, so equal frequencies put the three
    // handles on one point.
    for (int band = 0; band < 3; ++band)
        setBand (band, 1000.0f, 0.0f, 0.7071f);
    ASSERT_LT (handle (0).getDistanceFrom (handle (2)), 0.01f);

    std::vector<int> selected;
    for (int press = 0; press < 4; ++press)
    {
        // Far enough apart not to form a double click, which would switch a band instead of moving
        // the selection on.
        mouse.advance (1000);
        mouse.click (handle (0));
        selected.push_back (panel.getSelectedBand());
    }
    // Band 0 is selected to begin with, so the first press moves on to 1, and after 2 the cycle
    // wraps to 0.
    EXPECT_EQ (selected, (std::vector<int> { 1, 2, 0, 1 }));
}

TEST_F (FxEqTest, ADoubleClickSwitchesTheBandUnderItAsOneNamedStep)
{
    test::DesktopWindow window (panel);
    test::PeerMouse mouse (panel);
    setBand (0, 100.0f, 0.0f, 0.7071f);
    setBand (1, 1000.0f, 0.0f, 1.0f);
    setBand (2, 8000.0f, 0.0f, 0.7071f);
    // The setup's own changes are flushed before the history is counted, so the steps below belong
    // to the double clicks.
    rig.flush();
    const test::UndoProbe history (rig.undo);
    const int steps = history.steps();

    // More than 8 units below every handle on the 0 dB line: nothing switches.
    {
        test::GestureProbe gestures (rig.processor);
        // At the bottom of the inner area, y 38, straight below the middle handle, which is at y
        // 21 on the 0 dB line.
        const auto away = panel.getLocalPoint (&panel.curve, juce::Point<float> (panel.curve.point (1).x, 38.0f));
        mouse.doubleClick (away);
        EXPECT_EQ (panel.getSelectedBand(), 1) << "its first press still selects the nearest band";
        // All three switches are checked, since a miss might otherwise switch a band that is not
        // the nearest.
        for (int band = 0; band < 3; ++band)
            EXPECT_EQ (gestures.counts (params::fxEqBandEnabled (band)).changes, 0);
        rig.flush();
        EXPECT_EQ (history.steps(), steps);
    }

    // Inside the handle, clear of the response line through its centre.
    const auto inside = panel.curve.point (1).translated (0.0f, -1.5f);
    auto centreBrightness = [&] {
        return test::PixelProbe (test::renderComponent (panel.curve, 4.0f), 4.0f).at (inside.x, inside.y).getPerceivedBrightness();
    };
    const float filled = centreBrightness();

    // Separates this double click from the one above, so its first press does not count as a third
    // click.
    mouse.advance (1000);
    mouse.doubleClick (handle (1));
    EXPECT_EQ (rig.value (params::fxEqBandEnabled (1)), 0.0f);
    EXPECT_FALSE (panel.bandLeds[1].getToggleState());
    rig.flush();
    // A double click contains two presses, yet it adds a single step: selecting a band adds
    // nothing to the history.
    EXPECT_EQ (history.steps(), steps + 1);
    EXPECT_EQ (rig.undo.getUndoDescription(), "Bypass EQ Band");
    EXPECT_LT (centreBrightness(), filled * 0.5f) << "a bypassed band's handle is an outline";
    test::writeSnapshot (test::renderComponent (panel, 4.0f), "fx-eq-band-2-bypassed");

    mouse.advance (1000);
    mouse.doubleClick (handle (1));
    EXPECT_EQ (rig.value (params::fxEqBandEnabled (1)), 1.0f);
    rig.flush();
    EXPECT_EQ (rig.undo.getUndoDescription(), "Enable EQ Band");
    EXPECT_EQ (history.steps(), steps + 2);
}

TEST_F (FxEqTest, DragsAndWheelStepsOnTheCurveAreNamedSteps)
{
    test::DesktopWindow window (panel);
    test::PeerMouse mouse (panel);
    setBand (0, 100.0f, 0.0f, 0.7071f, false); // high-pass
    setBand (1, 1000.0f, 0.0f, 1.0f);
    setBand (2, 8000.0f, 0.0f, 0.7071f);
    rig.flush();

    // The bell moves in frequency and gain: 19 of 76 units is a quarter of the three decades.
    {
        test::GestureProbe gestures (rig.processor);
        // Read before the press, because the handle moves with the drag and a later reading would
        // shift the targets.
        const auto from = handle (1);
        mouse.press (from);
        mouse.dragTo (from.translated (9.5f, -5.0f));
        mouse.dragTo (from.translated (19.0f, -10.0f));
        mouse.release();
        // A quarter of three decades is a factor of about 5.62, so the band ends near 5623 Hz,
        // short of its neighbour at 8000 Hz that would stop it.
        EXPECT_NEAR (rig.value (params::fxEqFrequency (1)), 1000.0f * std::pow (1000.0f, 0.25f), 2.0f);
        // 36 dB span the 34 units of inner height, so 10 units up give about 10.59 dB. The result
        // depends on the whole distance and not on the number of moves.
        EXPECT_NEAR (rig.value (params::fxEqGain (1)), 36.0f * 10.0f / 34.0f, 0.06f);
        EXPECT_EQ (gestures.counts (params::fxEqFrequency (1)).begins, 1);
        EXPECT_EQ (gestures.counts (params::fxEqGain (1)).ends, 1);
        rig.flush();
        EXPECT_EQ (rig.undo.getUndoDescription(), "Shape EQ Band");
    }

    // The high-pass moves only sideways and shows its gain as unavailable.
    {
        test::GestureProbe gestures (rig.processor);
        mouse.advance (1000);
        const auto from = handle (0);
        mouse.press (from);
        mouse.dragTo (from.translated (10.0f, -10.0f));
        mouse.release();
        EXPECT_EQ (panel.getSelectedBand(), 0);
        // 10 of 76 units raise 100 Hz to about 248 Hz.
        EXPECT_GT (rig.value (params::fxEqFrequency (0)), 200.0f);
        EXPECT_EQ (rig.value (params::fxEqGain (0)), 0.0f);
        // Not even an empty gesture is opened for the gain, so a host would not see it as touched.
        EXPECT_EQ (gestures.counts (params::fxEqGain (0)).begins, 0);
        EXPECT_FALSE (panel.gainKnob.isEnabled());
        // 0.18 marks a control that does not apply to the band's filter type. It is fainter than
        // the 0.38 used for a bypass in a later test.
        EXPECT_NEAR (panel.gainKnob.getAlpha(), 0.18f, 0.003f);
        EXPECT_NEAR (panel.gainValue.getAlpha(), 0.18f, 0.003f);
        EXPECT_TRUE (panel.curve.getTooltip().startsWith ("Band 1: HP (on). Select points to edit;"));
    }

    // Q: a wheel step multiplies it by 2^(2 dy), a fine one by 2^(0.4 dy).
    const struct
    {
        int mods;
        double exponent;
    } steps[] = { { 0, 2.0 * 0.5 }, { juce::ModifierKeys::shiftModifier, 0.4 * 0.5 } };
    // A step of 0.5 doubles Q, as 2 to the power of 1; with Shift it is 2 to the power of 0.2,
    // about 1.149. Q is reset to 1 in each pass, so the value read is the factor itself.
    for (const auto& step : steps)
    {
        rig.set (params::fxEqQ (1), 1.0f);
        rig.flush();
        mouse.wheel (handle (1), 0.5f, step.mods);
        EXPECT_EQ (panel.getSelectedBand(), 1);
        EXPECT_NEAR (rig.value (params::fxEqQ (1)), std::pow (2.0, step.exponent), 1e-4) << step.mods;
        rig.flush();
        EXPECT_EQ (rig.undo.getUndoDescription(), "Adjust EQ Q");
    }

    // Inertial, zero and button-held wheel events change nothing.
    rig.set (params::fxEqQ (1), 1.0f);
    // This mouse talks to the curve directly, so positions are in the curve's own coordinates.
    test::HeadlessMouse headless (panel.curve);
    const auto onCurve = panel.curve.point (1);
    headless.wheel (onCurve, 0.5f, 0, true);
    headless.wheel (onCurve, 0.0f);
    // The third argument carries the held button here, as it carries Shift in other calls.
    headless.wheel (onCurve, 0.5f, test::leftButton);
    EXPECT_EQ (rig.value (params::fxEqQ (1)), 1.0f);

    // A drag on a knob itself is named for the knob.
    mouse.advance (1000);
    const auto knob = centreOf (panel.qKnob);
    mouse.press (knob);
    mouse.dragTo (knob.translated (0.0f, -20.0f));
    mouse.release();
    // This also changes Q, but the step below is named "Adjust EQ Band" where the wheel on the
    // curve gave "Adjust EQ Q".
    EXPECT_GT (rig.value (params::fxEqQ (1)), 1.0f);
    rig.flush();
    EXPECT_EQ (rig.undo.getUndoDescription(), "Adjust EQ Band");
}

// An upward curve drag writes the gain that keeps the handle under the pointer:
// 36 dB over the inner height for the bell, twice that for a shelf, whose
// response at its corner is half its gain; Shift drags a fifth as far.
TEST_F (FxEqTest, AnUpwardCurveDragKeepsTheBandsHandleUnderThePointer)
{
    test::DesktopWindow window (panel);
    test::PeerMouse mouse (panel);
    const auto h = panel.curve.innerHeight();
    ASSERT_EQ (h, 34.0f);
    const struct
    {
        int band;
        float hz;
        int mods;
        // Decibels for each unit of upward movement. Over the 6 units dragged, the bell gains
        // about 6.35 dB, a shelf 12.7 dB and the fine shelf 2.54 dB.
        float dbPerUnit;
    } drags[] = {
        { 1, 1000.0f, test::leftButton, 36.0f / h },                                             // bell
        { 0, 100.0f, test::leftButton, 2.0f * 36.0f / h },                                       // low shelf
        { 2, 8000.0f, test::leftButton, 2.0f * 36.0f / h },                                      // high shelf
        { 0, 100.0f, test::leftButton | juce::ModifierKeys::shiftModifier, 0.4f * 36.0f / h }, // fine shelf
    };
    for (const auto& drag : drags)
    {
        SCOPED_TRACE (juce::String (drag.band) + " mods " + juce::String (drag.mods));
        // All bands are put back for each case, so a drag starts from 0 dB and is not bent by the
        // gain that an earlier case left.
        setBand (0, 100.0f, 0.0f, 0.7071f);
        setBand (1, 1000.0f, 0.0f, 1.0f);
        setBand (2, 8000.0f, 0.0f, 0.7071f);
        rig.flush();
        mouse.advance (1000);
        const auto from = handle (drag.band);
        mouse.drag (from, from.translated (0.0f, -6.0f), drag.mods);
        EXPECT_EQ (panel.getSelectedBand(), drag.band);
        EXPECT_NEAR (rig.value (params::fxEqGain (drag.band)), 6.0f * drag.dbPerUnit, 0.06f);
        // Left out for the fine drag, where the pointer travels 6 units but the handle only about
        // 1.2.
        if (drag.mods == test::leftButton)
        {
            EXPECT_NEAR (handle (drag.band).y, from.y - 6.0f, 0.1f) << "the handle follows the pointer";
        }
        EXPECT_NEAR (rig.value (params::fxEqFrequency (drag.band)), drag.hz, 0.5f) << "straight up keeps the frequency";
    }
}

TEST_F (FxEqTest, TextsLedsAndAlphasFollowTheParameters)
{
    // Positive gains carry a sign and zero has none. The text is rounded to one decimal, so 3.46
    // reads "+3.5".
    const std::pair<double, const char*> gains[] = { { 0.0, "0.0" }, { 3.46, "+3.5" }, { -2.0, "-2.0" }, { 18.0, "+18.0" } };
    for (const auto& [db, text] : gains)
        EXPECT_EQ (FX_Eq::gainText (db), juce::String (text)) << db;
    // Frequencies are rounded to whole hertz, so 999.6 reads as "1000".
    EXPECT_EQ (FX_Eq::frequencyText (999.6), "1000");
    EXPECT_EQ (FX_Eq::qText (0.70710677), "0.71");

    setBand (0, 999.6f, 3.5f, 0.7071f);
    EXPECT_EQ (panel.frequencyValue.getValueText(), "1000");
    EXPECT_EQ (panel.gainValue.getValueText(), "+3.5");
    EXPECT_EQ (panel.shelfLed.getTooltip(), "On: Low Shelf. Off: 12 dB/oct HP");
    EXPECT_TRUE (panel.shelfLed.getToggleState());

    panel.selectBand (1);
    // The middle band has no shelf switch, so the LED is off, disabled and faded as not
    // applicable.
    EXPECT_FALSE (panel.shelfLed.getToggleState());
    EXPECT_FALSE (panel.shelfLed.isEnabled());
    EXPECT_NEAR (panel.shelfLed.getAlpha(), 0.18f, 0.003f);
    EXPECT_EQ (panel.shelfLed.getTooltip(), "Band 2 is always Bell");
    EXPECT_TRUE (panel.gainKnob.isEnabled());
    EXPECT_TRUE (panel.curve.getTooltip().startsWith ("Band 2: Bell (on). "));

    panel.selectBand (2);
    EXPECT_EQ (panel.shelfLed.getTooltip(), "On: High Shelf. Off: 12 dB/oct LP");
    // The Shelf LED is attached to the selected band's switch.
    panel.shelfLed.setToggleState (false, juce::sendNotificationSync);
    // Proves the LED was attached again when the selection changed: the click has to reach the
    // third band's parameter.
    EXPECT_EQ (rig.value (params::fxEqShelf (2)), 0.0f);
    EXPECT_TRUE (panel.curve.getTooltip().startsWith ("Band 3: LP (on). "));

    // A bypassed band and a bypassed EQ fade the edited controls.
    rig.set (params::fxEqBandEnabled (2), 0.0f);
    EXPECT_NEAR (panel.frequencyKnob.getAlpha(), 0.38f, 0.003f);
    // A bypassed band fades the controls that edit it, but the band LEDs stay opaque, so that it
    // can be switched on again.
    EXPECT_NEAR (panel.bandLeds[0].getAlpha(), 1.0f, 0.003f);
    EXPECT_TRUE (panel.curve.getTooltip().startsWith ("Band 3: LP (bypassed). "));
    // Undone before the whole EQ is bypassed, so the fade checked next has only one cause.
    rig.set (params::fxEqBandEnabled (2), 1.0f);
    EXPECT_NEAR (panel.qValue.getAlpha(), 1.0f, 0.003f);
    rig.set ("fx_eq_enabled", 0.0f);
    // The gain knob and its box are not in this list, because the selected band is a low-pass at
    // this point.
    for (auto* c : std::initializer_list<juce::Component*> { &panel.frequencyKnob, &panel.qKnob, &panel.frequencyValue,
                                                             &panel.qValue, &panel.shelfLed })
        EXPECT_NEAR (c->getAlpha(), 0.38f, 0.003f) << c->getName();
    for (auto& led : panel.bandLeds)
        EXPECT_NEAR (led.getAlpha(), 0.6f, 0.003f);
    EXPECT_NEAR (panel.enableToggle.getAlpha(), 1.0f, 0.003f);
    test::writeSnapshot (test::renderComponent (panel, 4.0f), "fx-eq-bypassed");
}

// The grid under the curve and the knobs' captions come from images composed
// on the device's pixel grid; painted from them the panel looks
// as it does drawn directly. The copies are pixel for pixel, so only the
// rounding of the compositing may differ: 2 levels per channel.
TEST_F (FxEqTest, TheCachedArtLooksAsTheDirectDrawing)
{
    // The largest difference allowed in one colour channel, out of 255.
    constexpr int tolerance = 2;
    struct Setting
    {
        const char* what;
        std::function<void()> apply;
    };
    // The settings build on each other: the last one only bypasses the EQ and keeps the bands and
    // the selection of the one before.
    const Setting settings[] = {
        { "shelf, bell and low-pass", [this] {
             setBand (0, 120.0f, 6.0f, 0.7071f, true);
             setBand (1, 1000.0f, -9.0f, 2.0f);
             setBand (2, 9000.0f, 0.0f, 0.7071f, false);
         } },
        { "high-pass, bypassed bell, high shelf", [this] {
             setBand (0, 400.0f, 0.0f, 1.5f, false);
             setBand (1, 2500.0f, 12.0f, 0.5f);
             rig.set (params::fxEqBandEnabled (1), 0.0f);
             setBand (2, 5000.0f, 18.0f, 0.7071f, true);
             panel.selectBand (1);
         } },
        { "the EQ bypassed", [this] { rig.set ("fx_eq_enabled", 0.0f); } },
    };
    for (const auto& setting : settings)
    {
        setting.apply();
        // The fractional scale makes logical positions fall between device pixels, where a cached
        // image is most likely to be placed or resampled wrongly.
        for (const float scale : { 1.0f, 1.5f })
        {
            SCOPED_TRACE (juce::String (setting.what) + " at " + juce::String (scale));
            // The two listed images are the ones whose cached and direct drawing are compared,
            // captions for the panel and grid for the curve.
            const auto d = test::compareCachedWithDirect (panel, { &panel.captions, &panel.curve.grid }, scale,
                                                          "fx-eq-art-" + juce::String (scale));
            EXPECT_LE (d.worst, tolerance) << d.differing << " pixels differ, the most at " << d.worstAt.toString();
        }
    }
}

TEST_F (FxEqTest, TheCachedArtIsComposedAgainOnlyWhenWhatItShowsChanged)
{
    auto& grid = panel.curve.grid;
    // The first render composes both images once; the counts below go on from there. The scale
    // stays at 1.5 until it is changed on purpose.
    test::renderComponent (panel, 1.5f);
    ASSERT_EQ (grid.compositionCount(), 1);
    ASSERT_EQ (panel.captions.compositionCount(), 1);

    // The curve, its handles and the selection are drawn over the grid.
    setBand (1, 3000.0f, 12.0f, 4.0f);
    panel.selectBand (2);
    test::renderComponent (panel, 1.5f);
    EXPECT_EQ (grid.compositionCount(), 1) << "a band moves only the curve";
    EXPECT_EQ (panel.captions.compositionCount(), 1);

    rig.set ("fx_eq_enabled", 0.0f);
    test::renderComponent (panel, 1.5f);
    EXPECT_EQ (grid.compositionCount(), 1);
    // Only the captions are composed again. The grid looks the same with the EQ bypassed, so its
    // count stays at 1.
    EXPECT_EQ (panel.captions.compositionCount(), 2) << "the captions dim";

    test::renderComponent (panel, 1.0f);
    EXPECT_EQ (grid.compositionCount(), 2) << "another pixel scale";
    // The colour is a component property, and the next render has to notice the new value by
    // itself.
    panel.getProperties().set (zorelui::instanceColourProperty, 3);
    test::renderComponent (panel, 1.0f);
    EXPECT_EQ (grid.compositionCount(), 3) << "another instance colour";
    // Four in all: the first render, the bypass, the new scale and the new colour. The grid has
    // one fewer because the bypass did not touch it.
    EXPECT_EQ (panel.captions.compositionCount(), 4);
    panel.setSize (150, 156);
    test::renderComponent (panel, 1.0f);
    EXPECT_EQ (grid.compositionCount(), 4) << "another size";
    // This setting is shared by everything drawn in the process, so it is put back right after the
    // one render that needs it off.
    zorelui::visualEffects.cutoutFrames = false;
    test::renderComponent (panel, 1.0f);
    zorelui::visualEffects.cutoutFrames = true;
    EXPECT_EQ (grid.compositionCount(), 5) << "the rail's effect switched off";
}

// Host automation from another thread reaches the panel through its asynchronous update.
TEST_F (FxEqTest, ThreadedChangesRefreshOnTheMessageThread)
{
    std::thread host ([this] { rig.set (params::fxEqGain (0), 6.0f); });
    // Once joined, the write is complete, but the message loop has not run, so the panel's update
    // is still waiting and the text is the old one. Pumping messages then delivers it.
    host.join();
    EXPECT_EQ (panel.gainValue.getValueText(), "0.0") << "not on the automating thread";
    EXPECT_TRUE (pumpUntil ([this] { return panel.gainValue.getValueText() == "+6.0"; }));
}
} // namespace
} // namespace zorel
