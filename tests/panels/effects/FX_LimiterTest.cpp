// The compressor panel: its ratio read-out, the Peak LED's mode gesture, the
// switch attached to both the glyph toggle and the meter, the meter's named
// steps, the dimming that spares the meter, and a teardown that ends the
// meter's host gesture.

#include <gtest/gtest.h>

#include "EffectPanelRig.h"
#include "panels/effects/FX_Limiter.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "ui/ModulationTargetBinding.h"

namespace zorel
{
namespace
{
// Exercises the compressor panel through its parameters, through mouse events and through undo,
// and checks that the controls, the stored values and the undo history agree after each. Clicks
// and drags are aimed by converting a control's own coordinates to the panel's, so they follow the
// layout. The rig's flush comes before every undo and every count of steps, so that earlier
// changes are settled in the history first. The fixture holds the panel by pointer because one
// test destroys it in the middle of a drag.
class FxLimiterTest : public test::GuiTest
{
protected:
    FxLimiterTest() { panel->setSize (96, 156); }

    juce::Point<float> centreOf (juce::Component& c)
    {
        // The pointer events go to the panel, so a child's centre has to be expressed in the
        // panel's coordinates.
        return panel->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }
    // A point of the meter, given in the meter's coordinates, in the panel's.
    juce::Point<float> onMeter (float x, float y)
    {
        return panel->getLocalPoint (&panel->levelMeter, juce::Point<float> (x, y));
    }

    test::EffectPanelRig rig;
    // Declared after the rig, whose model and selection it receives as pointers, so that it is
    // destroyed before them.
    std::unique_ptr<FX_Limiter> panel = std::make_unique<FX_Limiter> (rig.parameters, &rig.model, &rig.selection);
};

TEST_F (FxLimiterTest, StandsInItsSlotWithItsBindingsAndTooltips)
{
    EXPECT_EQ (panel->getName(), "FX compressor");
    EXPECT_EQ (panel->enableToggle.getName(), "Compressor enable");
    // The toggle is centred on the panel: 31 + 34 / 2 = 48, half of the width of 96.
    EXPECT_EQ (panel->enableToggle.getBounds(), juce::Rectangle<int> (31, 121, 34, 34));
    EXPECT_EQ (panel->peakLed.getX(), 57);
    EXPECT_EQ (panel->autoLed.getX(), 57);
    EXPECT_EQ (panel->levelMeter.getBounds(), juce::Rectangle<int> (62, 33, 24, 68));
    EXPECT_EQ (panel->levelMeter.getRole(), OutputLevelMeter::Role::compressor);
    EXPECT_EQ (panel->ratioKnob.primarySlider.getTooltip(), "Compression ratio.");
    EXPECT_EQ (panel->autoLed.getTooltip(), "Automatic makeup gain. Off applies compression without makeup.");

    // The size is asserted, not just expected, because the loop below indexes three bindings and
    // would read past the end of a shorter list.
    ASSERT_EQ (panel->bindings.size(), 3u);
    const int targets[] = { 106, 107, 108 };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (targetIndex (panel->bindings[i]->target()), targets[i]);
    // The read-out reports the same target as the first binding, although it has no binding of its
    // own among the three.
    EXPECT_EQ (modulationTargetOf (panel->ratioReadout), 106);

    // Attached: the controls show the stored values.
    rig.set ("fx_limiter_attack", 25.0f);
    rig.set ("fx_compressor_auto_gain", 0.0f);
    rig.set ("fx_limiter_threshold", -6.0f);
    EXPECT_NEAR (panel->attackKnob.primarySlider.getValue(), 25.0, 1e-3);
    EXPECT_FALSE (panel->autoLed.getToggleState());
    EXPECT_NEAR (panel->levelMeter.threshold().getValue(), -6.0, 1e-4);
}

TEST_F (FxLimiterTest, TheRatioReadOutFollowsEveryChangeOfTheRatio)
{
    EXPECT_EQ (panel->ratioReadout.getValueText(), "4.0:1") << "the default";
    // The text has one decimal and ends in ":1", whole ratios included. The order of the cases
    // matters, as the last one, 13.7, is the value the undo below has to return to.
    const std::pair<float, const char*> cases[] = { { 1.0f, "1.0:1" }, { 2.5f, "2.5:1" }, { 20.0f, "20.0:1" },
                                                    { 13.7f, "13.7:1" } };
    for (const auto& [ratio, text] : cases)
    {
        rig.set ("fx_limiter_ratio", ratio);
        EXPECT_EQ (panel->ratioReadout.getValueText(), juce::String (text)) << ratio;
    }

    // Undo reaches the read-out through the attachment, with no mouse involved.
    rig.flush();
    // A new transaction keeps the change to 8.0 apart from the ratios set in the loop, so that one
    // undo goes back to 13.7 and no further.
    rig.undo.beginNewTransaction();
    rig.set ("fx_limiter_ratio", 8.0f);
    rig.flush();
    EXPECT_EQ (panel->ratioReadout.getValueText(), "8.0:1");
    rig.undo.undo();
    EXPECT_EQ (panel->ratioReadout.getValueText(), "13.7:1");
}

TEST_F (FxLimiterTest, ThePeakLedWritesTheModeAsOneGestureAndOneStep)
{
    test::DesktopWindow window (*panel);
    test::PeerMouse mouse (*panel);
    // The LED is lit for mode 0 and dark for mode 1, the default, so its toggle state runs
    // opposite to the parameter's number.
    EXPECT_FALSE (panel->peakLed.getToggleState()) << "Glue by default";

    rig.flush();
    const test::UndoProbe history (rig.undo);
    const int steps = history.steps();
    {
        test::GestureProbe gestures (rig.processor);
        mouse.click (centreOf (panel->peakLed));
        EXPECT_TRUE (panel->peakLed.getToggleState());
        EXPECT_EQ (rig.value ("fx_compressor_mode"), 0.0f);
        // One begin, one change and one end: a host recording automation sees the click as a
        // single complete gesture.
        EXPECT_EQ (gestures.counts ("fx_compressor_mode"), (test::GestureProbe::Counts { 1, 1, 1 }));
        rig.flush();
        EXPECT_EQ (history.steps(), steps + 1);
    }

    // Both clicks land on the same spot, so time has to pass between them for the second to count
    // as a click of its own and not as half of a double click.
    mouse.advance (1000);
    mouse.click (centreOf (panel->peakLed));
    EXPECT_EQ (rig.value ("fx_compressor_mode"), 1.0f);
    EXPECT_FALSE (panel->peakLed.getToggleState());

    // Host automation moves the LED without a click.
    rig.set ("fx_compressor_mode", 0.0f);
    EXPECT_TRUE (panel->peakLed.getToggleState());
    rig.set ("fx_compressor_mode", 1.0f);
    EXPECT_FALSE (panel->peakLed.getToggleState());
}

TEST_F (FxLimiterTest, TheSwitchIsAttachedToTheToggleAndTheMeterAndDimsAllButThem)
{
    test::DesktopWindow window (*panel);
    test::PeerMouse mouse (*panel);
    const std::vector<juce::Component*> dimmed { &panel->ratioKnob, &panel->attackKnob, &panel->releaseKnob,
                                                 &panel->ratioReadout, &panel->autoLed, &panel->peakLed };
    // Checks the whole look for one switch state. Dimming is only a matter of alpha here, so the
    // controls have to stay enabled, and the meter must report the same state as the toggle
    // because both are attached to the one parameter.
    auto expectLook = [&] (bool on) {
        SCOPED_TRACE (on ? "on" : "off");
        for (auto* c : dimmed)
        {
            EXPECT_NEAR (c->getAlpha(), on ? 1.0f : 0.34f, 0.003f) << c->getName();
            EXPECT_TRUE (c->isEnabled()) << "dimmed controls stay editable";
        }
        EXPECT_FLOAT_EQ (panel->levelMeter.getAlpha(), 1.0f);
        EXPECT_FLOAT_EQ (panel->enableToggle.getAlpha(), 1.0f);
        EXPECT_EQ (panel->enableToggle.getToggleState(), on);
        EXPECT_EQ (panel->levelMeter.stageSwitchState(), on);
    };
    expectLook (false);

    rig.flush();
    mouse.click (centreOf (panel->enableToggle));
    EXPECT_EQ (rig.value ("fx_limiter_enabled"), 1.0f);
    expectLook (true);
    rig.flush();
    rig.undo.undo();
    EXPECT_EQ (rig.value ("fx_limiter_enabled"), 0.0f);
    expectLook (false);

    // Lowering the threshold on the meter switches the compressor on, as one named step.
    rig.set ("fx_limiter_threshold", -6.0f);
    // Settles the threshold of -6 before the drag, so that it is the value the undo after the drag
    // returns to.
    rig.flush();
    // The marker's height is read after the threshold was set, because it moves with the value.
    const auto line = onMeter (20.0f, panel->levelMeter.thresholdMarkerY());
    mouse.advance (1000);
    mouse.press (line);
    // Downwards is lower on the meter. Ten units have to take the threshold below -6.5, clear of
    // any rounding around the starting value.
    mouse.dragTo (line.translated (0.0f, 10.0f));
    mouse.release();
    EXPECT_LT (rig.value ("fx_limiter_threshold"), -6.5f);
    expectLook (true);
    rig.flush();
    EXPECT_EQ (rig.undo.getUndoDescription(), "Adjust Compressor Threshold");
    // A single undo has to restore the threshold and switch the compressor off again, which proves
    // that the drag and the switching on were stored as one step.
    rig.undo.undo();
    EXPECT_NEAR (rig.value ("fx_limiter_threshold"), -6.0f, 1e-4f);
    expectLook (false);

    // An input gain drag on the handle.
    const auto handle = onMeter (12.0f, panel->levelMeter.yOfPosition (panel->levelMeter.gainControlPosition()));
    mouse.advance (1000);
    mouse.press (handle);
    mouse.dragTo (handle.translated (0.0f, -8.0f));
    mouse.release();
    EXPECT_GT (rig.value ("fx_compressor_input"), 1.0f);
    rig.flush();
    EXPECT_EQ (rig.undo.getUndoDescription(), "Adjust Compressor Input");
}

TEST_F (FxLimiterTest, DestroyedDuringAnInputGainDragItEndsTheHostGestureFirst)
{
    // The window outlives the panel, as the rack's editor outlives a closed panel.
    juce::Component holder;
    holder.setSize (96, 156);
    // The holder becomes the parent without owning the panel, so the fixture can still delete it,
    // and JUCE takes a deleted child out of its parent by itself.
    holder.addAndMakeVisible (*panel);
    test::DesktopWindow window (holder);
    test::PeerMouse mouse (*panel);
    // The probe listens to the processor and not to the panel, so its counts can still be read
    // once the panel is gone.
    test::GestureProbe gestures (rig.processor);
    const auto handle = onMeter (12.0f, panel->levelMeter.yOfPosition (panel->levelMeter.gainControlPosition()));
    mouse.press (handle);
    mouse.dragTo (handle.translated (0.0f, -8.0f));
    EXPECT_EQ (gestures.counts ("fx_compressor_input").begins, 1);
    EXPECT_EQ (gestures.counts ("fx_compressor_input").ends, 0);

    // The button is still down and no release follows, so the end of the gesture can only come
    // from the teardown. Without it the host would be left with the parameter held.
    panel.reset();
    EXPECT_EQ (gestures.counts ("fx_compressor_input").ends, 1);
    // The drag took hold of the gain handle alone, so neither it nor the teardown may have opened
    // a gesture on the threshold.
    EXPECT_EQ (gestures.counts ("fx_limiter_threshold").begins, 0);
}
} // namespace
} // namespace zorel
