// The effects rack in the running editor: dragged into a new order and with
// the filter switched off, the window shows both, at 100 and 150 percent.

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorRig.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationTargetList.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Snapshots.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// Fixture for editor tests that run against a real processor. Every test gets a fresh instance, so
// parameter edits in one never reach the next. The drag test uses the fixture's own processor and
// helpers, while the tests that play notes drive the processor inside a ProcessorRig.
class FxRackInEditor : public test::GuiTest
{
protected:
    // As a fixture member it outlives the editors that a test body builds on it as locals.
    ZorelAudioProcessor processor;

    // Takes the value in the parameter's own units and normalises it, because
    // setValueNotifyingHost expects 0 to 1. The id must exist, since the pointer is used
    // unchecked.
    void set (const char* id, float plain)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // Reads the plain, not normalised, value, so it compares directly with what set() was given.
    float value (const char* id) { return processor.getParameterTree().getRawParameterValue (id)->load(); }
};

// The mean brightness of an area of the editor's picture, given in rack coordinates.
float brightness (const juce::Image& picture, float scale, juce::Component& editor, juce::Component& rack,
                  juce::Rectangle<int> inRack)
{
    // The conversion goes through the component hierarchy, so one rectangle in rack coordinates
    // still finds its place after the editor is enlarged.
    const auto area = editor.getLocalArea (&rack, inRack).toFloat();
    return test::PixelProbe (picture, scale).average (area).getPerceivedBrightness();
}

// The largest excess of red over blue in an area of a picture: the accent's warmth.
int warmest (const juce::Image& picture, juce::Rectangle<int> area)
{
    // Starting at zero means an area with no pixel redder than it is blue gives 0, never a
    // negative number.
    int most = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = picture.getPixelAt (x, y);
            most = std::max (most, (int) c.getRed() - (int) c.getBlue());
        }
    return most;
}

TEST_F (FxRackInEditor, ADragToDelayFirstAndAFilterSwitchedOffShowInTheWindow)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    // Every stage starts on, so the later dimming can be put down to the one switch the test
    // clicks, and the delay's label is lit.
    for (const auto* id : { "fx_ladder_enabled", "fx_eq_enabled", "fx_delay_enabled", "fx_space_enabled",
                            "fx_limiter_enabled" })
        set (id, 1.0f);

    ZorelAudioProcessorEditor editor (processor);
    const test::DesktopWindow host (editor);
    ASSERT_NE (editor.getControlPanel(), nullptr);
    auto& rack = editor.getControlPanel()->fxPanel();
    ASSERT_GE (rack.getWidth(), FxPanel::rowWidth);
    test::PeerMouse mouse (rack);

    // Works out the position at each call, in the rack coordinates the mouse was built on, so it
    // also finds a toggle whose panel has moved.
    auto toggleCentre = [&rack] (juce::Component& toggle) {
        return rack.getLocalPoint (&toggle, toggle.getLocalBounds().getCentre()).toFloat();
    };
    // A copy taken before the drag: it keeps naming the first slot after the filter has left it.
    const auto filterSlot = rack.panelOf (0).getBounds();
    // Evaluated afresh each time, because the knob travels with its panel when the order changes.
    const auto cutoffArea = [&rack] {
        auto& knob = rack.filterPanel.cutoffKnob;
        return rack.getLocalArea (&rack.filterPanel, knob.getBounds());
    };
    // The reference for both dimming checks, taken while the filter is on.
    const auto litCutoff = brightness (test::renderComponent (editor), 1.0f, editor, rack, cutoffArea());

    // The drag starts on the delay's enable toggle on purpose: moving the panel from there must
    // not count as a click, which the check of fx_delay_enabled confirms below.
    const auto from = toggleCentre (rack.delayPanel.enableToggle);
    mouse.press (from);
    mouse.dragTo (from.translated (-30.0f, 0.0f));
    // Drops just left of the slot's middle: a slot at x 10 that is 80 wide gives 10 + 40 - 2 = 48.
    // The height stays that of the press.
    mouse.dragTo ({ (float) (filterSlot.getX() + filterSlot.getWidth() / 2 - 2), from.y });
    mouse.release();
    EXPECT_EQ (juce::roundToInt (value ("fx_chain_order")), 48);
    EXPECT_EQ (rack.panelOf (2).getX(), filterSlot.getX()) << "the delay took the first slot";
    EXPECT_GT (rack.panelOf (0).getX(), rack.panelOf (2).getRight());

    mouse.click (toggleCentre (rack.filterPanel.enableToggle));
    EXPECT_EQ (value ("fx_ladder_enabled"), 0.0f);
    EXPECT_EQ (value ("fx_delay_enabled"), 1.0f) << "the dragged toggle was not clicked";

    const auto picture = test::renderComponent (editor);
    test::writeSnapshot (picture, "fx-rack-editor-48-filter-off-100");
    EXPECT_LT (brightness (picture, 1.0f, editor, rack, cutoffArea()), litCutoff * 0.75f) << "the filter is dimmed";
    // The delay's L label, lit, now stands in the first slot.
    const auto label = juce::Rectangle<int> (filterSlot.getX() + 7, filterSlot.getY() + 11, 32, 9);
    // warmest() reads raw pixels, which works here because the picture is drawn at one pixel per
    // editor unit.
    EXPECT_GT (warmest (picture, editor.getLocalArea (&rack, label)), 60);

    // The editor itself grows, so the picture is still rendered and probed at scale 1.
    editor.resizeForWings (1.5f, false);
    ASSERT_EQ (editor.getWidth(), 1371);
    const auto large = test::renderComponent (editor);
    test::writeSnapshot (large, "fx-rack-editor-48-filter-off-150");
    // The rack's own coordinates are expected to stay the same under enlargement, so the slot
    // saved at 100 percent still serves.
    EXPECT_EQ (rack.panelOf (2).getX(), filterSlot.getX());
    EXPECT_LT (brightness (large, 1.0f, editor, rack, cutoffArea()), litCutoff * 0.75f);
}
// While notes play, the display refresh hands the rack's bindings their live
// values: the filter's Cutoff follows macro X through its route.
TEST_F (FxRackInEditor, TheDisplayRefreshShowsLiveModulationOnTheRacksKnobs)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    test::ProcessorRig rig;
    rig.loadSine (0, 220.0);
    rig.set ("fx_ladder_enabled", 1.0f);
    // Low enough that the route's upward range is not cut off at the top.
    rig.set ("fx_ladder_cutoff", rig->getParameterTree().getParameter ("fx_ladder_cutoff")->convertFrom0to1 (0.3f));
    ZorelAudioProcessorEditor editor (*rig);
    const test::DesktopWindow window (editor);
    auto& cutoff = editor.getControlPanel()->fxPanel().filterPanel.cutoffKnob;
    auto& model = rig->getModulationModel();
    const auto target = static_cast<ModulationTarget> (64);
    const ModulationAssignment route { domain::ModulatorId::macroX, target };
    model.add (route);
    // The route spans zero to half the target's display scale: with a scale of 100, macro X at
    // full would add up to 50.
    model.setRange (route, { 0.0f, 0.5f * describeTarget (target).displayScale });
    // The binding learns of the route at the notification tick, which a loaded
    // machine can deliver late.
    auto& rack = editor.getControlPanel()->fxPanel();
    // One bit per modulator slot: slot 3 would give 1 << 3 = 8.
    const auto macroBit = 1u << domain::slotIndex (domain::ModulatorId::macroX);
    const auto bindingHasTheRoute = [&rack, target, macroBit] {
        bool heard = false;
        // Visits all bindings and keeps an earlier hit, so it is enough that one of them has both
        // this target and the macro's bit.
        rack.forEachBinding ([&] (ModulationTargetBinding& binding)
                             { heard = heard || (binding.target() == target && (binding.activeSourceMask & macroBit) != 0); });
        return heard;
    };
    ASSERT_TRUE (pumpUntil (bindingHasTheRoute));

    rig.render (512, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    double frameTime = 1.0e7;
    std::vector<float> live;
    for (const float macro : { 0.0f, 1.0f })
    {
        // The order matters: set the macro, render so the audio side takes it up, then refresh so
        // the knob receives the result.
        rig.set ("grain_cloud_x", macro);
        rig.render (4096);
        editor.refreshLiveDisplay (frameTime += 0.5);
        // Stops the test here, because reading an empty optional on the next line would be
        // undefined.
        ASSERT_TRUE (cutoff.liveValue.has_value()) << macro;
        live.push_back (*cutoff.liveValue);
    }
    EXPECT_GT (live[1], live[0] + 0.05f);
}

// While notes play: the EQ's curve shows a +6 dB bell over a low shelf, and the
// display refresh feeds the compressor's meter its levels and reduction.
TEST_F (FxRackInEditor, TheEqCurveAndTheCompressorMeterShowWhileNotesPlay)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    test::ProcessorRig rig;
    rig.loadSine (0, 330.0);
    rig.set ("fx_eq_enabled", 1.0f);
    rig.set ("fx_eq_1_frequency", 150.0f);
    rig.set ("fx_eq_1_gain", 6.0f);
    rig.set ("fx_eq_2_frequency", 1000.0f);
    rig.set ("fx_eq_2_gain", 6.0f);
    rig.set ("fx_eq_2_q", 1.0f);
    rig.set ("fx_limiter_enabled", 1.0f);
    // A raised input against a low threshold drives the compressor well into reduction, so the
    // meter has a bar to show.
    rig.set ("fx_compressor_input", 12.0f);
    rig.set ("fx_limiter_threshold", -18.0f);

    ZorelAudioProcessorEditor editor (*rig);
    const test::DesktopWindow window (editor);
    auto& rack = editor.getControlPanel()->fxPanel();
    auto& eq = rack.eqPanel;
    auto& meter = rack.compressorPanel.levelMeter;
    pump (60);

    rig.render (512, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110) },
                       { 0, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) } });
    double frameTime = 1.0e7;
    // Twelve blocks of 1024 samples are 12288 samples, about a quarter of a second at 48 kHz,
    // while the display clock moves on 0.6 seconds.
    for (int frame = 0; frame < 12; ++frame)
    {
        rig.render (1024);
        editor.refreshLiveDisplay (frameTime += 0.05);
    }
    EXPECT_GT (meter.heldPeak (0), 0.05f);
    EXPECT_GT (meter.heldPeak (1), 0.05f);
    EXPECT_GT (meter.displayedReductionDb(), 1.0f);
    // The bar shows that reduction: from the threshold line down by as many dB
    // of the meter's scale.
    {
        constexpr float scale = 4.0f;
        const test::PixelProbe probe (test::renderComponent (meter, scale), scale);
        // The expected colour is the accent laid over the opaque panel at 230/255, about 90
        // percent.
        const auto bar = zorelui::color::panelBottom.withAlpha (1.0f).interpolatedWith (
            zorelui::instanceAccent (&meter, zorelui::color::accentPrimary), 230.0f / 255.0f);
        const auto top = meter.thresholdMarkerY();
        // With the threshold at -18 dB and 6 dB of reduction, the bar's foot belongs at -24 dB.
        const auto reachedDb = meter.threshold().getValue() - meter.displayedReductionDb();
        const auto foot = meter.yOfPosition (meter.positionOfThreshold (reachedDb));
        // The inner probes sit 1.5 units inside each end, so a shorter bar would bring them
        // together or swap them.
        ASSERT_GT (foot - top, 4.0f) << meter.displayedReductionDb() << " dB";
        // Y grows downwards, so the four probes run from above the bar, through both its ends, to
        // below it.
        for (const auto& [y, inBar] : { std::pair { top - 1.5f, false }, std::pair { top + 1.5f, true },
                                        std::pair { foot - 1.5f, true }, std::pair { foot + 1.5f, false } })
            EXPECT_EQ (test::channelDistance (probe.at (12.0f, y), bar) <= 16, inBar)
                << "at " << y << " (bar " << top << " to " << foot << "): " << probe.at (12.0f, y).toString();
    }
    EXPECT_EQ (eq.curve.getCurveSampleRate(), 48000.0);
    // The bell reaches its full gain at its centre. The tolerance leaves room for the little that
    // one band adds at the other's frequency.
    EXPECT_NEAR (eq.curve.levelAt (1000.0), 6.0, 0.3);
    EXPECT_NEAR (eq.curve.levelAt (150.0), 3.0, 0.3) << "the shelf at half its gain";

    const auto picture = test::renderComponent (editor, 2.0f);
    test::writeSnapshot (picture, "fx-rack-eq-compressor-playing");
    test::writeSnapshot (test::renderComponent (rack, 4.0f), "fx-rack-eq-compressor-playing-rack");
}
} // namespace
} // namespace zorel
