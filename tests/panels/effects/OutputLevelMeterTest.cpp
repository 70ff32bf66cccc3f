// The level meter in both roles: its ballistics on the editor's clock, its scale,
// which control a press picks, the edits it makes as host gestures with their
// undo names, and the bands and the reduction bar it paints.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <utility>

#include "panels/effects/OutputLevelMeter.h"
#include "processor/PluginProcessor.h"
#include "support/ui/ArtComparison.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/ManualClock.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelActivityLedButton.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
using Role = OutputLevelMeter::Role;
using Apvts = juce::AudioProcessorValueTreeState;

float parameterValue (ZorelAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

void setParameter (ZorelAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* p = processor.getParameterTree().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

// Records the order in which parameters change.
struct ChangeOrder : Apvts::Listener
{
    ChangeOrder (Apvts& tree, std::initializer_list<const char*> ids) : parameters (tree)
    {
        for (const auto* id : ids)
            parameters.addParameterListener (id, this), watched.add (id);
    }
    ~ChangeOrder() override
    {
        for (const auto& id : watched)
            parameters.removeParameterListener (id, this);
    }
    void parameterChanged (const juce::String& id, float) override
    {
        if (changes.isEmpty() || changes[changes.size() - 1] != id)
            changes.add (id);
    }
    Apvts& parameters;
    juce::StringArray watched, changes;
};

// A meter attached to the processor's parameters as its owner attaches it, with
// the owner's undo names.
struct AttachedMeter
{
    AttachedMeter (ZorelAudioProcessor& p, Role role) : processor (p), meter (role)
    {
        const bool output = role == Role::output;
        auto& tree = processor.getParameterTree();
        gain = std::make_unique<Apvts::SliderAttachment> (tree, output ? "output_gain" : "fx_compressor_input", meter.gain());
        threshold = std::make_unique<Apvts::SliderAttachment> (
            tree, output ? "output_limiter_ceiling" : "fx_limiter_threshold", meter.threshold());
        stage = std::make_unique<Apvts::ButtonAttachment> (
            tree, output ? "output_limiter_enabled" : "fx_limiter_enabled", meter.stageSwitch());
        auto& undo = processor.getUndoManager();
        meter.onGainEditStart = [&undo, output]
        { undo.beginNewTransaction (output ? "Adjust Output Gain" : "Adjust Compressor Input"); };
        meter.onThresholdEditStart = [&undo, output]
        { undo.beginNewTransaction (output ? "Adjust Output Headroom" : "Adjust Compressor Threshold"); };
        meter.setSize (24, 68);
    }
    ~AttachedMeter()
    {
        meter.endOpenGestures();
        gain.reset();
        threshold.reset();
        stage.reset();
    }

    ZorelAudioProcessor& processor;
    OutputLevelMeter meter;
    std::unique_ptr<Apvts::SliderAttachment> gain, threshold;
    std::unique_ptr<Apvts::ButtonAttachment> stage;
};

class OutputLevelMeterTest : public test::GuiTest
{
protected:
    // Writes pending parameter values into the tree, as the tree's timer would.
    void flush() { processor.getParameterTree().copyState(); }

    // Until a tenth of a second passes without a paint: every repaint asked for so
    // far has been drawn, so a later frame is charged only with its own.
    bool settled (OutputLevelMeter& meter)
    {
        return pumpUntil ([&]
        {
            meter.paints.reset();
            pump (100);
            return meter.paints.count == 0;
        });
    }

    test::ManualClock clock;
    ZorelAudioProcessor processor;
};

TEST_F (OutputLevelMeterTest, BallisticsFollowTheInjectedClock)
{
    OutputLevelMeter meter;
    meter.stageSwitch().setToggleState (true, juce::dontSendNotification);

    meter.updateLevels (0.5f, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ (meter.heldPeak (0), 0.5f);
    clock.advance (1.0);
    meter.updateLevels (0.0f, 0.0f, 0.0f);
    EXPECT_NEAR (meter.heldPeak (0), 0.5 * std::pow (10.0, -0.9), 1e-6) << "18 dB down after a second";
    EXPECT_NEAR (meter.heldPeak (1), 0.0629, 1e-4);

    struct Gap
    {
        double seconds;
        double expectedDecayDb;
    } gaps[] = { { 5.0, 18.0 }, { -2.0, 0.0 }, { 0.5, 9.0 } };
    for (const auto& gap : gaps)
    {
        meter.updateLevels (0.5f, 0.5f, 0.0f);
        clock.advance (1.0 / 60.0); // leaves the hold at 0.5 (decay of one frame is smaller than the new peak)
        meter.updateLevels (0.5f, 0.5f, 0.0f);
        clock.advance (gap.seconds);
        meter.updateLevels (0.0f, 0.0f, 0.0f);
        EXPECT_NEAR (meter.heldPeak (0), 0.5 * std::pow (10.0, -gap.expectedDecayDb / 20.0), 1e-6) << gap.seconds;
    }

    OutputLevelMeter quiet;
    quiet.updateLevels (0.00011f, 0.00011f, 0.0f);
    clock.advance (0.1);
    quiet.updateLevels (0.0f, std::nanf (""), 0.0f);
    EXPECT_EQ (quiet.heldPeak (0), 0.0f) << "below 0.0001 it drops to nothing";
    EXPECT_EQ (quiet.heldPeak (1), 0.0f);

    OutputLevelMeter clip;
    clip.updateLevels (0.999f, 1.0f, 0.0f);
    EXPECT_FALSE (clip.isClipLit (0));
    EXPECT_TRUE (clip.isClipLit (1));
    clock.advance (0.999);
    EXPECT_TRUE (clip.isClipLit (1));
    clock.advance (0.002);
    EXPECT_FALSE (clip.isClipLit (1)) << "the clip dot holds for 1000 ms";

    OutputLevelMeter reduction;
    reduction.stageSwitch().setToggleState (true, juce::dontSendNotification);
    reduction.updateLevels (0.0f, 0.0f, 10.0f);
    clock.advance (0.1);
    reduction.updateLevels (0.0f, 0.0f, 0.0f);
    EXPECT_NEAR (reduction.displayedReductionDb(), 6.4f, 1e-4f);
    clock.advance (1.0);
    reduction.updateLevels (0.0f, 0.0f, 0.0f);
    EXPECT_EQ (reduction.displayedReductionDb(), 0.0f);
    reduction.updateLevels (0.0f, 0.0f, 500.0f);
    EXPECT_EQ (reduction.displayedReductionDb(), 120.0f);
    reduction.stageSwitch().setToggleState (false, juce::dontSendNotification);
    reduction.updateLevels (0.0f, 0.0f, 10.0f);
    EXPECT_EQ (reduction.displayedReductionDb(), 0.0f) << "a switched-off stage shows no reduction";
}

// Sixty frames a second reach the meter; it repaints only for those that change
// what it shows: a fill, a clip dot (lit, or its hold ended) or the reduction bar.
TEST_F (OutputLevelMeterTest, AFrameRepaintsOnlyWhenWhatItShowsChanged)
{
    OutputLevelMeter meter;
    meter.stageSwitch().setToggleState (true, juce::dontSendNotification);
    meter.setSize (30, 200);
    EXPECT_TRUE (meter.isOpaque());
    test::DesktopWindow window (meter);
    ASSERT_TRUE (pumpUntil ([&meter] { return meter.paints.count > 0; }));
    // Until the window's first paints are over.
    ASSERT_TRUE (settled (meter));

    // A frame's repaint shows as a paint once the window's loop has run; one that
    // asked for none shows nothing within a tenth of a second.
    const auto frameAfter = [&] (double seconds, float peak, float reductionDb)
    {
        meter.paints.reset();
        clock.advance (seconds);
        meter.updateLevels (peak, 0.0f, reductionDb);
    };
    // The switch across the top strip paints on its own; the ladders lie below it.
    const juce::Rectangle<int> ladders { 0, 15, 30, 185 };
    const auto ladderPainted = [&meter, ladders] { return meter.paints.area.intersects (ladders); };
    // A loaded machine may split a frame's repaint over several paints; the rest
    // of it is drawn before the next frame.
    const auto painted = [&] { return pumpUntil (ladderPainted) && settled (meter); };
    const auto stayed = [&]
    {
        pump (100);
        return ! ladderPainted();
    };
    constexpr double frame = 1.0 / 60.0;

    for (int i = 0; i < 3; ++i)
    {
        frameAfter (frame, 0.0f, 0.0f);
        EXPECT_TRUE (stayed()) << "silence";
    }
    frameAfter (frame, 0.5f, 0.0f);
    EXPECT_TRUE (painted()) << "the fill rose";
    frameAfter (frame, 0.0f, 0.0f);
    EXPECT_TRUE (painted()) << "the fill falls";
    while (meter.heldPeak (0) > 0.0f)
        frameAfter (1.0, 0.0f, 0.0f);
    ASSERT_TRUE (settled (meter));
    frameAfter (frame, 0.0f, 0.0f);
    EXPECT_TRUE (stayed()) << "fallen to nothing";

    frameAfter (frame, 1.0f, 0.0f);
    EXPECT_TRUE (painted()) << "clipped";
    for (int i = 0; i < 30; ++i)
        frameAfter (frame, 0.99f, 0.0f);
    ASSERT_TRUE (settled (meter));
    frameAfter (frame, 0.99f, 0.0f);
    EXPECT_TRUE (stayed()) << "a steady fill with the clip dot lit";
    frameAfter (0.6, 0.99f, 0.0f);
    EXPECT_TRUE (painted()) << "the clip dot's hold ended";
    frameAfter (frame, 0.99f, 0.0f);
    EXPECT_TRUE (stayed());

    frameAfter (frame, 0.99f, 10.0f);
    EXPECT_TRUE (painted()) << "the reduction bar appeared";
    frameAfter (frame, 0.99f, 10.0f);
    EXPECT_TRUE (stayed()) << "and holds";
}

// A frame repaints the column whose fill changed, or the reduction bar, and
// leaves the rest of the meter as it is.
TEST_F (OutputLevelMeterTest, AFrameRepaintsOnlyTheColumnOrTheBarThatChanged)
{
    OutputLevelMeter meter;
    meter.stageSwitch().setToggleState (true, juce::dontSendNotification);
    meter.setSize (20, 236);
    test::DesktopWindow window (meter);
    ASSERT_TRUE (pumpUntil ([&meter] { return meter.paints.count > 0; }));
    ASSERT_TRUE (settled (meter));

    // The area a frame's paints covered, once a tenth of a second brings no more.
    const auto paintedBy = [&] (std::array<float, 3> levels)
    {
        meter.paints.reset();
        clock.advance (1.0 / 60.0);
        meter.updateLevels (levels[0], levels[1], levels[2]);
        pumpUntil ([&meter] { return meter.paints.count > 0; });
        pumpUntil ([&]
        {
            const auto before = meter.paints.count;
            pump (100);
            return meter.paints.count == before;
        });
        return meter.paints.area;
    };

    // Columns at x 5.75 and 14.25, the bar at the centre, 10. Each attempt moves
    // only what the frame names (a held level given again stays where it is).
    struct Frame
    {
        const char* what;
        std::function<std::array<float, 3> (int attempt)> levels;
        int fromX, toX; // what the paints may cover
    } frames[] = {
        { "the left fill", [&] (int a) { return std::array { 0.4f + 0.1f * (float) a, 0.0f, 0.0f }; }, 0, 9 },
        { "the right fill", [&] (int a) { return std::array { meter.heldPeak (0), 0.4f + 0.1f * (float) a, 0.0f }; }, 11, 20 },
        { "the bar", [&] (int a) { return std::array { meter.heldPeak (0), meter.heldPeak (1), 6.0f + (float) a }; }, 7, 14 },
    };
    for (const auto& frame : frames)
    {
        // A loaded machine may deliver a late exposure of the whole window during a
        // frame; the frame is then tried again. A meter that repaints whole fails
        // every attempt.
        juce::Rectangle<int> area;
        bool within = false;
        for (int attempt = 0; attempt < 3 && ! within; ++attempt)
        {
            ASSERT_TRUE (settled (meter));
            area = paintedBy (frame.levels (attempt));
            within = ! area.isEmpty() && area.getX() >= frame.fromX && area.getRight() <= frame.toX;
        }
        EXPECT_TRUE (within) << frame.what << ": " << area.toString();
    }
}

TEST_F (OutputLevelMeterTest, ScaleAndGeometryOfBothRoles)
{
    OutputLevelMeter output (Role::output);
    output.setSize (24, 200);
    output.gain().setValue (1.0);
    EXPECT_FLOAT_EQ (output.gainControlPosition(), 0.75f) << "unity gain sits on the 0 dB ticks";
    output.gain().setValue (0.0);
    EXPECT_FLOAT_EQ (output.gainControlPosition(), 0.0f);
    EXPECT_EQ (output.dotCount(), 40);
    EXPECT_FLOAT_EQ (output.positionOfThreshold (-100.0), 0.0f);
    EXPECT_NEAR (output.gainAtPosition (1.0f), 1.995262, 1e-6);
    EXPECT_EQ (output.gainAtPosition (0.0f), 0.0);
    EXPECT_NEAR (output.dbAtPosition (0.5f), -20.0, 1e-9);

    OutputLevelMeter compressor (Role::compressor);
    compressor.setSize (24, 20);
    EXPECT_FLOAT_EQ (compressor.scaleHeight(), 14.0f);
    EXPECT_EQ (compressor.dotCount(), 4) << "five dots";
    EXPECT_NEAR (compressor.dbAtPosition (1.0f), 24.0, 1e-9);
    EXPECT_NEAR (compressor.dbAtPosition (-0.25f), -80.0, 1e-9) << "not limited in the compressor role";
    EXPECT_FLOAT_EQ (compressor.positionOfPeak (0.0f), 0.0f);
    compressor.setSize (24, 2000);
    EXPECT_EQ (compressor.dotCount(), 40);
}

TEST_F (OutputLevelMeterTest, APressPicksTheGainOrTheThreshold)
{
    AttachedMeter rig (processor, Role::compressor);
    auto& meter = rig.meter;
    setParameter (processor, "fx_compressor_input", 0.0f);
    setParameter (processor, "fx_limiter_threshold", -12.0f);
    const auto thresholdY = meter.thresholdMarkerY(); // position 0.6
    const auto gainY = meter.yOfPosition (meter.gainControlPosition()); // position 0.75
    ASSERT_NEAR (thresholdY, 4.0f + 62.0f - 0.6f * 62.0f, 1e-3f);

    struct Case
    {
        juce::Point<float> point;
        const char* expected;
    } cases[] = {
        { { 12.0f, gainY }, "fx_compressor_input" },              // on the handle
        { { 20.0f, thresholdY + 2.0f }, "fx_limiter_threshold" }, // right tab side, near the line
        { { 20.0f, thresholdY + 7.0f }, "fx_compressor_input" },  // too far from the line
        { { 5.0f, thresholdY - 1.0f }, "fx_limiter_threshold" },  // left, nearer the line than the handle
        { { 5.0f, thresholdY - 5.0f }, "fx_compressor_input" },   // left, nearer the handle
    };
    for (const auto& c : cases)
    {
        // A press away from the handle moves the gain there; each case starts alike.
        setParameter (processor, "fx_compressor_input", 0.0f);
        test::GestureProbe gestures (processor);
        test::HeadlessMouse mouse (meter);
        mouse.advance (1000);
        mouse.press (c.point);
        EXPECT_EQ (gestures.counts (c.expected).begins, 1) << c.point.toString();
        mouse.release();
        EXPECT_EQ (gestures.counts (c.expected).ends, 1);
    }
}

TEST_F (OutputLevelMeterTest, LoweringTheThresholdSwitchesTheStageOnAsOneNamedStep)
{
    AttachedMeter rig (processor, Role::compressor);
    auto& meter = rig.meter;
    setParameter (processor, "fx_limiter_enabled", 0.0f);
    setParameter (processor, "fx_limiter_threshold", -12.0f);
    flush();
    processor.getUndoManager().clearUndoHistory();
    test::UndoProbe undo (processor.getUndoManager());
    const auto thresholdAt = [&] { return juce::Point<float> (20.0f, meter.thresholdMarkerY()); };

    {   // Raising never switches.
        test::HeadlessMouse mouse (meter);
        mouse.drag (thresholdAt(), thresholdAt() - juce::Point<float> (0.0f, 5.0f));
        EXPECT_EQ (parameterValue (processor, "fx_limiter_enabled"), 0.0f);
        EXPECT_GT (parameterValue (processor, "fx_limiter_threshold"), -12.0f);
    }
    {   // A double click resets to 0 dB without switching.
        test::HeadlessMouse mouse (meter);
        mouse.advance (1000);
        mouse.doubleClick (thresholdAt());
        EXPECT_EQ (parameterValue (processor, "fx_limiter_threshold"), 0.0f);
        EXPECT_EQ (parameterValue (processor, "fx_limiter_enabled"), 0.0f);
    }
    {   // Down by no more than 0.01 dB does not switch.
        meter.beginThresholdEdit();
        meter.setThresholdControl (meter.positionOfThreshold (-0.005));
        meter.endOpenGestures();
        EXPECT_EQ (parameterValue (processor, "fx_limiter_enabled"), 0.0f);
    }
    setParameter (processor, "fx_limiter_threshold", -6.0f);
    flush();
    processor.getUndoManager().clearUndoHistory();

    ChangeOrder order (processor.getParameterTree(), { "fx_limiter_enabled", "fx_limiter_threshold" });
    test::HeadlessMouse mouse (meter);
    mouse.advance (1000);
    mouse.drag (thresholdAt(), thresholdAt() + juce::Point<float> (0.0f, 6.0f));
    flush();
    EXPECT_EQ (order.changes, (juce::StringArray { "fx_limiter_enabled", "fx_limiter_threshold" }))
        << "the switch goes on before the value moves";
    EXPECT_EQ (parameterValue (processor, "fx_limiter_enabled"), 1.0f);
    EXPECT_LT (parameterValue (processor, "fx_limiter_threshold"), -6.0f);
    EXPECT_EQ (undo.steps(), 1) << undo.names().joinIntoString ("|");
    EXPECT_EQ (undo.names()[0], "Adjust Compressor Threshold");

    processor.getUndoManager().undo();
    EXPECT_EQ (parameterValue (processor, "fx_limiter_enabled"), 0.0f);
    EXPECT_FLOAT_EQ (parameterValue (processor, "fx_limiter_threshold"), -6.0f);
}

TEST_F (OutputLevelMeterTest, WheelKeysAndMenuEditTheSelectedControl)
{
    AttachedMeter rig (processor, Role::output);
    auto& meter = rig.meter;
    setParameter (processor, "output_gain", 1.0f);
    setParameter (processor, "output_limiter_ceiling", -1.0f);
    setParameter (processor, "output_limiter_enabled", 1.0f);
    test::GestureProbe gestures (processor);

    meter.beginEdit();
    meter.endOpenGestures();
    EXPECT_TRUE (meter.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_NEAR (20.0 * std::log10 (parameterValue (processor, "output_gain")), 0.3, 1e-3) << "output gain steps 0.3 dB";
    EXPECT_TRUE (meter.keyPressed (juce::KeyPress (juce::KeyPress::homeKey)));
    EXPECT_FLOAT_EQ (parameterValue (processor, "output_gain"), 1.0f);
    EXPECT_FALSE (meter.keyPressed (juce::KeyPress ('a')));
    test::HeadlessMouse wheel (meter);
    wheel.wheel ({ 12.0f, meter.yOfPosition (meter.gainControlPosition()) }, 0.1f);
    EXPECT_NEAR (20.0 * std::log10 (parameterValue (processor, "output_gain")), 0.3, 1e-3) << "the wheel steps 3 dB a unit";
    wheel.wheel ({ 12.0f, 30.0f }, 0.1f, 0, true);
    EXPECT_EQ (gestures.counts ("output_gain").begins, 4) << "an inertial wheel does nothing";
    EXPECT_EQ (gestures.counts ("output_gain").ends, 4);

    meter.beginThresholdEdit();
    meter.endOpenGestures();
    EXPECT_TRUE (meter.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NEAR (parameterValue (processor, "output_limiter_ceiling"), -1.1f, 1e-4f) << "fine step";

    test::MenuRecorder menus;
    test::HeadlessMouse mouse (meter);
    mouse.press ({ 12.0f, 40.0f }, test::rightButton);
    mouse.release();
    ASSERT_EQ (menus.count(), 1);
    ASSERT_EQ (menus.items().size(), 3u);
    EXPECT_EQ (menus.items()[0].text, "Reset output gain to 0 dB");
    EXPECT_EQ (menus.items()[1].text, "Reset output ceiling to 0 dBFS");
    EXPECT_EQ (menus.items()[2].text, "Output limiter");
    EXPECT_TRUE (menus.items()[2].ticked);
    menus.answer (3);
    EXPECT_EQ (parameterValue (processor, "output_limiter_enabled"), 0.0f);
    menus.answer (2);
    EXPECT_EQ (parameterValue (processor, "output_limiter_ceiling"), 0.0f);
}

TEST_F (OutputLevelMeterTest, TheTopLedSwitchesTheOutputLimiter)
{
    AttachedMeter rig (processor, Role::output);
    auto& meter = rig.meter;
    setParameter (processor, "output_limiter_enabled", 1.0f);
    auto* led = dynamic_cast<ZorelActivityLedButton*> (&meter.stageSwitch());
    ASSERT_NE (led, nullptr);
    EXPECT_TRUE (led->isVisible());
    EXPECT_EQ (led->getBounds(), juce::Rectangle<int> (0, 0, 24, 14));
    EXPECT_EQ (led->getName(), "Output limiter enable");
    EXPECT_EQ (led->getTooltip(), "Enable final output peak protection, independently of the FX compressor.");

    meter.updateLevels (0.0f, 0.0f, 8.0f);
    ASSERT_EQ (meter.displayedReductionDb(), 8.0f);
    test::GestureProbe gestures (processor);
    test::HeadlessMouse mouse (*led);
    mouse.click ({ 12.0f, 7.0f });
    EXPECT_EQ (parameterValue (processor, "output_limiter_enabled"), 0.0f);
    EXPECT_EQ (gestures.counts ("output_limiter_enabled").begins, 1);
    EXPECT_EQ (meter.displayedReductionDb(), 0.0f) << "switched off, the bar goes at once";

    OutputLevelMeter compressor (Role::compressor);
    EXPECT_FALSE (compressor.stageSwitch().isVisible()) << "the compressor's switch only holds the state";
    EXPECT_EQ (compressor.stageSwitch().getName(), "Compressor meter enable");
}

TEST_F (OutputLevelMeterTest, DestroyedMidDragTheHostGestureEnds)
{
    struct DragEnds : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragStarted (juce::Slider*) override { ++started; }
        void sliderDragEnded (juce::Slider*) override { ++ended; }
        int started = 0, ended = 0;
    } drags;
    auto meter = std::make_unique<OutputLevelMeter> (Role::compressor);
    meter->setSize (24, 68);
    meter->gain().addListener (&drags);
    test::HeadlessMouse mouse (*meter);
    mouse.press ({ 12.0f, meter->yOfPosition (meter->gainControlPosition()) });
    EXPECT_EQ (drags.started, 1);
    meter.reset();
    EXPECT_EQ (drags.ended, 1);
}

TEST_F (OutputLevelMeterTest, PaintsTheBandsAtTheHeightsTheScaleGives)
{
    OutputLevelMeter meter (Role::output);
    meter.setSize (24, 200);
    meter.updateLevels (0.25f, 1.0f, 0.0f);
    constexpr float scale = 4.0f;
    const auto image = test::renderComponent (meter, scale);
    test::writeSnapshot (image, "output-level-meter-bands");
    const test::PixelProbe probe (image, scale);

    const auto columnWidth = (20.0f - 1.0f) / 2.0f;
    const auto left = 2.0f + columnWidth / 2.0f, right = left + columnWidth + 1.0f;
    const auto background = zorelui::color::panelBottom.withAlpha (1.0f);
    const auto litAs = [&] (juce::Colour colour, float p, float fill)
    {
        const auto alpha = std::round (255.0f * (0.34f + 0.54f * juce::jlimit (0.0f, 1.0f, 1.0f - p / fill))) / 255.0f;
        return background.interpolatedWith (colour, alpha);
    };
    const auto rightFill = meter.positionOfPeak (1.0f), leftFill = meter.positionOfPeak (0.25f);
    ASSERT_FLOAT_EQ (rightFill, 0.75f);

    struct Dot
    {
        float x;
        int index;
        juce::Colour colour;
        float fill;
    } lit[] = {
        { right, 30, zorelui::color::meterRed, rightFill },     // 0 dB
        { right, 28, zorelui::color::meterOrange, rightFill },  // -4 dB
        { right, 27, zorelui::color::meterOrange, rightFill },  // -6 dB
        { right, 25, zorelui::color::meterYellow, rightFill },  // -10 dB
        { right, 24, zorelui::color::meterYellow, rightFill },  // -12 dB
        { right, 23, zorelui::instanceAccent (&meter, zorelui::color::accentHighlight), rightFill },
        { left, 23, zorelui::instanceAccent (&meter, zorelui::color::accentHighlight), leftFill },
        { left, 10, zorelui::instanceAccent (&meter, zorelui::color::accentHighlight), leftFill },
    };
    for (const auto& dot : lit)
    {
        const auto p = static_cast<float> (dot.index) / 40.0f;
        const auto expected = litAs (dot.colour, p, dot.fill);
        EXPECT_TRUE (probe.near (dot.x, meter.yOfPosition (p), expected, 24))
            << dot.x << " dot " << dot.index << ": " << probe.at (dot.x, meter.yOfPosition (p)).toString() << " vs "
            << expected.toString();
    }
    // Above the fill the dots are small and dim: the left ladder stops below -12 dB.
    for (const auto& [x, index] : { std::pair { left, 24 }, std::pair { left, 31 }, std::pair { right, 31 } })
        EXPECT_LT (test::channelDistance (probe.at (x, meter.yOfPosition (index / 40.0f)), background), 40)
            << x << " dot " << index;
}

// The reduction bar hangs from the threshold line, as long as the reduction
// measures on the meter's own scale: the column at the centre shows the bar's
// colour just below its top and just above its foot, and none above the top or
// past the foot.
TEST_F (OutputLevelMeterTest, TheReductionBarHangsFromTheThresholdAsFarAsTheReductionReaches)
{
    struct Case
    {
        Role role;
        double threshold;
        float reductionDb;
        float topPosition, footPosition; // on the role's scale
    } cases[] = {
        { Role::compressor, -12.0, 6.0f, 0.6f, 0.525f },
        { Role::compressor, 0.0, 24.0f, 0.75f, 0.45f },
        { Role::compressor, -24.0, 60.0f, 0.45f, 0.0f }, // stops at the foot of the scale
        { Role::output, -6.0, 9.0f, 0.675f, 0.5625f },
    };
    constexpr float scale = 4.0f, cx = 12.0f;
    for (const auto& c : cases)
    {
        OutputLevelMeter meter (c.role);
        meter.setSize (24, 200);
        meter.gain().setValue (meter.gain().getMaximum()); // the handle out of the way, at the top
        meter.threshold().setValue (c.threshold);
        meter.stageSwitch().setToggleState (true, juce::dontSendNotification);
        meter.updateLevels (0.0f, 0.0f, c.reductionDb);
        const auto image = test::renderComponent (meter, scale);
        const test::PixelProbe probe (image, scale);
        const auto background = zorelui::color::panelBottom.withAlpha (1.0f);
        const auto accent = zorelui::instanceAccent (&meter, zorelui::color::accentPrimary);
        const auto bar = background.interpolatedWith (accent, 230.0f / 255.0f);
        const auto isBar = [&] (float y) { return test::channelDistance (probe.at (cx, y), bar) <= 16; };
        const auto top = meter.yOfPosition (c.topPosition), foot = meter.yOfPosition (c.footPosition);
        const auto label = juce::String (c.role == Role::output ? "output " : "compressor ") + juce::String (c.threshold)
                           + " dB less " + juce::String (c.reductionDb) + " dB";
        ASSERT_NEAR (meter.thresholdMarkerY(), top, 0.01f) << label;
        EXPECT_FALSE (isBar (top - 2.0f)) << label << ": " << probe.at (cx, top - 2.0f).toString();
        EXPECT_TRUE (isBar (top + 2.0f)) << label << ": " << probe.at (cx, top + 2.0f).toString();
        EXPECT_TRUE (isBar (foot - 2.0f)) << label << ": " << probe.at (cx, foot - 2.0f).toString();
        if (c.footPosition > 0.0f)
        {
            EXPECT_FALSE (isBar (foot + 2.0f)) << label << ": " << probe.at (cx, foot + 2.0f).toString();
        }
    }
}
// The meter alone (without its stage switch, which paints itself), as a window's
// paint reaches it at `scale` physical pixels per unit, its origin `phase` device
// pixels into the image, as a scaled editor puts it.
juce::Image paintMeter (OutputLevelMeter& meter, float scale, float phase = 0.0f)
{
    juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) meter.getWidth() * scale + phase),
                       (int) std::ceil ((float) meter.getHeight() * scale + phase), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale).translated (phase, phase));
    meter.paint (g);
    return image;
}

// The cached art and the stamped dots are the direct drawing's own shapes
// rendered on the same pixel grid, wherever on a device pixel the meter begins;
// they differ from it only by the rounding of compositing a dot with its opacity
// rather than drawing it in a colour of that alpha, which stays within 2 levels
// a channel, or 3 where a dot covers part of a pixel.
TEST_F (OutputLevelMeterTest, TheCachedDrawingLooksAsTheDirectDrawing)
{
    struct Levels
    {
        const char* name;
        float left, right, reductionDb;
    } states[] = {
        { "silence", 0.0f, 0.0f, 0.0f },
        { "into the orange band", 0.6f, 0.45f, 0.0f },
        { "clip lit", 0.3f, 1.0f, 0.0f },
        { "reduction shown", 0.8f, 0.7f, 6.0f },
    };
    struct Meter
    {
        Role role;
        int width, height;
    } meters[] = { { Role::output, 20, 236 }, { Role::compressor, 24, 68 } };
    for (const auto& m : meters)
        for (const auto& levels : states)
            for (const float scale : { 1.0f, 1.25f, 1.5f })
                for (const float phase : { 0.0f, 0.25f, 0.5f })
                {
                    const auto label = juce::String (m.role == Role::output ? "output, " : "compressor, ") + levels.name
                                       + " at " + juce::String (juce::roundToInt (scale * 100.0f)) + " %, "
                                       + juce::String (phase) + " px in";
                    SCOPED_TRACE (label);
                    OutputLevelMeter meter (m.role);
                    meter.setSize (m.width, m.height);
                    meter.stageSwitch().setToggleState (true, juce::dontSendNotification);
                    meter.threshold().setValue (-9.0);
                    meter.updateLevels (levels.left, levels.right, levels.reductionDb);

                    const auto cached = paintMeter (meter, scale, phase);
                    ASSERT_EQ (meter.artCompositions(), 1) << "the cached paint copies composed art";
                    meter.setDrawnDirectly (true);
                    const auto direct = paintMeter (meter, scale, phase);
                    if (phase == 0.5f)
                    {
                        const auto name = juce::String ("output-level-meter-")
                                          + (m.role == Role::output ? "output-" : "compressor-")
                                          + juce::String (levels.name).replaceCharacter (' ', '-') + "-"
                                          + juce::String (juce::roundToInt (scale * 100.0f));
                        test::writeSnapshot (cached, name + "-cached");
                        test::writeSnapshot (direct, name + "-direct");
                    }

                    const auto difference = test::compareArt (cached, direct);
                    EXPECT_LE (difference.worst, phase == 0.0f ? 2 : 3)
                        << difference.differing << " pixels differ, the most at " << difference.worstAt.toString();
                }
}

TEST_F (OutputLevelMeterTest, TheCachedArtIsComposedAgainOnlyWhenWhatItShowsChanged)
{
    OutputLevelMeter meter (Role::output);
    meter.setSize (20, 236);
    const auto compositions = [&meter] { return std::pair { meter.artCompositions(), meter.markingCompositions() }; };
    using Counts = std::pair<int, int>;

    paintMeter (meter, 1.0f);
    paintMeter (meter, 1.0f);
    EXPECT_EQ (compositions(), (Counts { 1, 1 }));
    meter.updateLevels (1.0f, 0.7f, 3.0f);
    paintMeter (meter, 1.0f);
    EXPECT_EQ (compositions(), (Counts { 1, 1 })) << "levels, the clip dot and the bar draw over the art";

    struct Change
    {
        const char* what;
        std::function<void()> make;
        Counts after;
    } changes[] = {
        { "the pixel scale", [] {}, { 2, 2 } },
        { "the gain", [&meter] { meter.gain().setValue (0.5); }, { 2, 3 } },
        { "the stage switch", [&meter] { meter.stageSwitch().setToggleState (true, juce::dontSendNotification); }, { 2, 4 } },
        { "the threshold", [&meter] { meter.threshold().setValue (-12.0); }, { 3, 5 } },
        { "the instance colour", [&meter] { meter.getProperties().set (zorelui::instanceColourProperty, 2); }, { 4, 6 } },
        { "the theme", [] { zorelui::applyTheme (zorelui::ThemeId::emerald); }, { 5, 7 } },
        { "the size", [&meter] { meter.setSize (20, 200); }, { 6, 8 } },
    };
    for (const auto& change : changes)
    {
        change.make();
        paintMeter (meter, 1.5f);
        paintMeter (meter, 1.5f);
        EXPECT_EQ (compositions(), change.after) << change.what;
    }
}
} // namespace
} // namespace zorel
