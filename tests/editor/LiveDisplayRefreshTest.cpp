// The editor's display frames against the real processor: the refresh setting,
// the meters taken by exchange, launch reports turned into LED and grain flashes,
// each new trigger arc drawn on the ring, and, with the audio thread running,
// meters, grains and the trigger arc moving.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "editor/LiveDisplayFrames.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorRig.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/ManualClock.h"

namespace zorel
{
namespace
{
// The step of the synthetic frame times in seconds: one period at 60 Hz, so that each call of the
// display is due.
constexpr double frame = 1.0 / 60.0;

class LiveDisplayRefresh : public test::GuiTest
{
protected:
    // The engine's launch reports, written as the audio thread writes them.
    engine::LayerLaunchTelemetry& launches()
    {
        // The getter is read-only, hence the cast. Writing from the test's thread is fine here
        // because the tests of this fixture start no audio thread that would record at the same
        // time.
        return const_cast<engine::LayerLaunchTelemetry&> (processor.getEngine().getLaunchTelemetry());
    }

    // The layer counts from 0. The fields left unset keep the report's defaults, as the tests look
    // at the slot and the length.
    void launch (int layer, float lengthMs)
    {
        engine::LayerLaunchTelemetry::Launch report;
        report.lengthMs = lengthMs;
        report.positionInBounds = 0.5f;
        launches().record (layer, report);
    }

    // Members are built in this order and destroyed in reverse, so the manual clock is there
    // before the processor and outlives it.
    test::ManualClock clock;
    ZorelAudioProcessor processor;
};

TEST_F (LiveDisplayRefresh, TheRateSettingReachesEveryHolderAndAttachesOnce)
{
    ZorelAudioProcessorEditor editor (processor);
    const auto* attached = editor.refreshClock();
    // Asserted first because two null pointers would pass the comparison at the end.
    ASSERT_NE (attached, nullptr);

    editor.applyAnimationRefreshSetting (45);
    EXPECT_EQ (editor.settings().playheadRefreshHz, 60);
    EXPECT_EQ (editor.getPerformancePanel()->setupPanel.menuRefreshHz, 60);
    editor.applyAnimationRefreshSetting (30);
    EXPECT_EQ (editor.settings().playheadRefreshHz, 30);
    EXPECT_EQ (editor.getPerformancePanel()->setupPanel.menuRefreshHz, 30);
    // The editor stands in no window here, so no frame has been scheduled, and changing the rate
    // does not schedule one either.
    EXPECT_EQ (editor.nextRefreshTime(), 0.0);
    EXPECT_EQ (editor.refreshClock(), attached) << "a second call keeps the attachment";
}

TEST_F (LiveDisplayRefresh, MetersAreTakenByExchangeAndLaunchesFlashOncePerFrame)
{
    ZorelAudioProcessorEditor editor (processor);
    test::DesktopWindow window (editor);
    auto& panel = editor.getPerformancePanel()->grainCloudPanel;
    auto& cloud = panel.cloudView;
    auto& selector = editor.getPerformancePanel()->selectorPanel;
    auto& meters = processor.getOutputMeters();
    // Past any frame the window's own blanks rendered while it was being shown.
    double t = clock.now() + 10.0;

    // Each slot gets its own value, so a swapped index would show. Slots 0 and 1 feed the output
    // meter and 4 and 5 the compressor's; slot 3 is checked only for being emptied. The values are
    // powers of two, which a float holds exactly.
    meters[0].store (0.5f);
    meters[1].store (0.25f);
    meters[3].store (4.0f);
    meters[4].store (0.125f);
    meters[5].store (0.0625f);
    editor.refreshLiveDisplay (t);
    EXPECT_FLOAT_EQ (panel.outputMeter.heldPeak (0), 0.5f);
    EXPECT_FLOAT_EQ (panel.outputMeter.heldPeak (1), 0.25f);
    auto& compressorMeter = editor.getControlPanel()->fxPanel().compressorPanel.levelMeter;
    EXPECT_FLOAT_EQ (compressorMeter.heldPeak (0), 0.125f) << "the compressor's input levels";
    EXPECT_FLOAT_EQ (compressorMeter.heldPeak (1), 0.0625f);
    // Reading by exchange leaves 0 behind, so a peak is handed over once and the next one starts
    // from nothing.
    for (const auto& meter : meters)
        EXPECT_EQ (meter.load(), 0.0f);

    // Two launches between frames: one LED flash and one grain flash.
    launch (1, 4000.0f);
    launch (1, 4000.0f);
    // The manual clock and the frame time passed in move by the same step throughout the test, so
    // that pacing and the ages of the flashes agree.
    clock.advance (frame);
    editor.refreshLiveDisplay (t += frame);
    // The index has moved by one although two launches were recorded: a frame makes at most one
    // flash for a layer.
    EXPECT_EQ (cloud.writeIndex, 1);
    EXPECT_TRUE (cloud.flashes[0].active);
    EXPECT_EQ (cloud.flashes[0].slot, 1);
    EXPECT_EQ (cloud.flashes[0].lifetimeMs, 1600.0f);
    EXPECT_EQ (selector.ledLevel[1], 1.0f);
    // The LED keeps the reported 4000 ms, while the flash above was cut to 1600.
    EXPECT_EQ (selector.flashDurationMs[1], 4000.0);
    EXPECT_EQ (selector.ledLevel[0], 0.0f);

    clock.advance (0.5);
    // Half a second into a 4000 ms grain the level is about (4000 - 500) / 3910 = 0.9, below full
    // and far from dark.
    editor.refreshLiveDisplay (t += 0.5);
    EXPECT_GT (selector.ledLevel[1], 0.0f);
    EXPECT_LT (selector.ledLevel[1], 1.0f) << "falling after 90 ms";

    // A launch a frame for 384 frames more: the ring wraps and the 385th overwrites the first.
    for (int i = 0; i < 384; ++i)
    {
        launch (2, 10.0f);
        clock.advance (frame);
        editor.refreshLiveDisplay (t += frame);
    }
    // The loop's first 383 launches fill entries 1 to 383 and the last lands on entry 0 again. The
    // index is 1 as it was before the loop, so it is the slot and the lengths below that prove the
    // overwrite.
    EXPECT_EQ (cloud.writeIndex, 1);
    EXPECT_EQ (cloud.flashes[0].slot, 2);
    EXPECT_EQ (cloud.flashes[0].lifetimeMs, 220.0f);
    EXPECT_EQ (cloud.flashes[0].lengthMs, 20.0f);

    // Expired flashes stop being alive.
    clock.advance (2.0);
    // Two seconds are longer than the longest lifetime of 1600 ms, so each entry of the ring has
    // run out.
    editor.refreshLiveDisplay (t += 2.0);
    for (const auto& flash : cloud.flashes)
        EXPECT_FALSE (flash.active);
}

TEST_F (LiveDisplayRefresh, AHiddenEditorRendersNothing)
{
    ZorelAudioProcessorEditor editor (processor);
    auto& meter = editor.getPerformancePanel()->grainCloudPanel.outputMeter;
    processor.getOutputMeters()[0].store (0.5f);
    // No window holds the editor yet. The frame must give up before it exchanges the meters, or
    // the peak would be lost without having been shown.
    editor.refreshLiveDisplay (30.0);
    EXPECT_EQ (meter.heldPeak (0), 0.0f) << "not showing";
    EXPECT_EQ (editor.nextRefreshTime(), 0.0);
    EXPECT_EQ (processor.getOutputMeters()[0].load(), 0.5f) << "the value waits in the processor";

    test::DesktopWindow window (editor);
    const auto t = clock.now() + 10.0;
    // A new value is stored because frames rendered by the window's own blanks may already have
    // taken the 0.5.
    processor.getOutputMeters()[0].store (0.9f);
    editor.refreshLiveDisplay (t);
    EXPECT_FLOAT_EQ (meter.heldPeak (0), 0.9f);
    processor.getOutputMeters()[0].store (0.95f);
    // One millisecond is far less than a 60 Hz period, so the pacer refuses the frame. The louder
    // 0.95 would have raised the held peak had it been read.
    editor.refreshLiveDisplay (t + 0.001);
    EXPECT_FLOAT_EQ (meter.heldPeak (0), 0.9f) << "too early for the next frame";
}

// The audio rendered between display frames on this thread: each new trigger
// arc repaints the square around the selector's ring, and the window draws it
// there, also when the arc goes out. The frames render the audio until the arc
// has changed, and the wait is for the drawing.
TEST_F (LiveDisplayRefresh, EachNewTriggerArcIsDrawnOnTheRing)
{
    // This test plays a rig of its own with a sine loaded; the fixture's processor takes no part.
    test::ProcessorRig rig;
    rig.loadSine (0, 220.0, 0.5f);
    ZorelAudioProcessorEditor editor (*rig);
    test::DesktopWindow window (editor);
    auto& selector = editor.getPerformancePanel()->selectorPanel;
    // The expected square is worked out from the selector's actual size, so a change of layout
    // does not break the test.
    const auto ring = livedisplay::triggerArcArea (selector.getWidth(), selector.getHeight(), selector.extraHeight);
    ASSERT_FALSE (ring.isEmpty());
    ASSERT_TRUE (pumpUntil ([&selector] { return selector.paints.count > 0; })) << "the window's first drawing";
    double t = clock.now() + 10.0;

    // The change returns the MIDI events for the next block, or sets a parameter and returns none.
    // The flag says whether the arc should be lit afterwards.
    struct Step
    {
        const char* what;
        std::function<std::vector<test::TimedMessage>()> change;
        bool lit;
    };
    const Step steps[] = {
        { "a note starts", [] { return std::vector<test::TimedMessage> { { 0, juce::MidiMessage::noteOn (1, 60, 0.8f) } }; }, true },
        { "the character changes", [&rig] { rig.set ("scheduler_character", 0.2f); return std::vector<test::TimedMessage> {}; }, true },
        { "the character falls to nothing", [&rig] { rig.set ("scheduler_character", 0.0f); return std::vector<test::TimedMessage> {}; }, false },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // Work still posted from the step before is run first, so that the paints counted after
        // the reset belong to this step.
        ASSERT_TRUE (runPosted());
        selector.paints.reset();
        const auto before = selector.triggerArc;
        auto events = step.change();
        // Stops at the first block that changes the arc and gives up after 400, in which case the
        // assertion after the loop fails.
        for (int block = 0; block < 400 && ! livedisplay::differs (selector.triggerArc, before); ++block)
        {
            // The exchange hands the events to the first block and leaves an empty list, so the
            // note starts once and not with each block.
            rig.render (rig.maxBlock, std::exchange (events, {}));
            editor.refreshLiveDisplay (t += frame);
        }
        ASSERT_TRUE (livedisplay::differs (selector.triggerArc, before));
        EXPECT_EQ (std::any_of (selector.triggerArc.begin(), selector.triggerArc.end(), [] (float v) { return v > 0.05f; }),
                   step.lit);
        // Painting follows the repaint request later, from the message loop, so the test waits
        // until the painted area covers the whole square.
        EXPECT_TRUE (pumpUntil ([&] { return selector.paints.area.contains (ring); }))
            << "drawn: " << selector.paints.area.toString() << " of " << ring.toString();
    }
}

// The audio thread renders held notes on a generated material while the
// message thread runs display frames with synthetic times.
class LiveDisplayThreads : public test::GuiTest
{
};

TEST_F (LiveDisplayThreads, APlayingProcessorMovesTheMeterTheGrainsAndTheArc)
{
    test::ProcessorRig rig;
    rig.loadSine (0, 220.0, 0.5f);
    ZorelAudioProcessorEditor editor (*rig);
    test::DesktopWindow window (editor);

    // The only state the two threads share directly in this test, apart from what the processor
    // itself exchanges with the editor.
    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        // Both notes start in the first block. The buffer is cleared after it and no note-off is
        // sent, so they stay held.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 7);
        while (! stop.load())
        {
            block.clear();
            rig->processBlock (block, midi);
            midi.clear();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    auto& panel = editor.getPerformancePanel()->grainCloudPanel;
    auto& selector = editor.getPerformancePanel()->selectorPanel;
    auto& table = editor.getControlPanel()->grainDisplayTable;
    const auto layerOneGrains = [&table]
    {
        return std::count_if (table.entries.begin(), table.entries.end(),
                              [] (const GrainActivityEntry& e) { return e.id != 0 && e.layer == 0; });
    };
    float loudest = 0.0f;
    long mostGrains = 0;
    bool arcLit = false, flashed = false;
    // The frame times start 1000 s ahead of the real clock, past any deadline that the window's
    // own blanks may have set.
    double t = juce::Time::getMillisecondCounterHiRes() / 1000.0 + 1000.0;
    // Each sign is remembered once seen, because flashes and grains come and go and need not show
    // in the same frame. The loop ends when all four have appeared, or after 400 frames.
    for (int frameIndex = 0; frameIndex < 400 && ! (loudest > 0.01f && mostGrains > 0 && arcLit && flashed); ++frameIndex)
    {
        flashed = flashed || std::any_of (panel.cloudView.flashes.begin(), panel.cloudView.flashes.end(),
                                          [] (const auto& f) { return f.active && f.slot == 0; });
        editor.refreshLiveDisplay (t += frame);
        loudest = std::max (loudest, panel.outputMeter.heldPeak (0));
        mostGrains = std::max (mostGrains, (long) layerOneGrains());
        arcLit = arcLit || std::any_of (selector.triggerArc.begin(), selector.triggerArc.end(), [] (float v) { return v > 0.0f; });
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // The thread must be joined before the rig goes away, and destroying a joinable std::thread
    // ends the program. That is why no assertion that leaves the test stands between its start and
    // this point.
    stop.store (true);
    audio.join();

    EXPECT_GT (loudest, 0.01f) << "the output meter rises";
    EXPECT_GT (mostGrains, 0) << "the grain table fills with layer-1 grains";
    EXPECT_TRUE (arcLit) << "the trigger arc moves";
    EXPECT_TRUE (flashed) << "the pad flashes layer-1 grains";
}
} // namespace
} // namespace zorel
