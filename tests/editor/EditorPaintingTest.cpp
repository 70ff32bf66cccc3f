// What the window costs to show: the backdrop copied from its composed image
// looks as the direct drawing does, a scattered repaint as a whole one, an idle
// window repaints nothing, and a frame of grain flashes repaints the pad alone.

#include <gtest/gtest.h>

#include <algorithm>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/ui/ArtComparison.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/ManualClock.h"
#include "support/ui/Snapshots.h"

namespace zorel
{
namespace
{
constexpr double frame = 1.0 / 60.0;

class EditorPainting : public test::GuiTest
{
protected:
    void openAt (int percent)
    {
        ASSERT_TRUE (writeQuietSettings (scaleAttribute (percent)));
        editor = std::make_unique<ZorelAudioProcessorEditor> (processor);
    }

    // The live panels' and the window's counters, emptied once the window has
    // drawn what it shows at first and a tenth of a second went by without a paint.
    void settleAndResetCounts (test::DesktopWindow& window)
    {
        ASSERT_TRUE (pumpUntil ([this] { return editor->paints.count > 0; }));
        // The window gathers repaints and paints them on a timer of its own.
        const auto quiet = [this, &window]
        {
            window.peer().performAnyPendingRepaintsNow();
            for (auto* counter : counters())
                counter->reset();
            pump (100);
            window.peer().performAnyPendingRepaintsNow();
            const auto all = counters();
            return std::all_of (all.begin(), all.end(), [] (const PaintCounter* c) { return c->count == 0; });
        };
        ASSERT_TRUE (pumpUntil (quiet));
    }

    std::vector<PaintCounter*> counters()
    {
        auto& column = *editor->getPerformancePanel();
        return { &editor->paints, &column.grainCloudPanel.cloudView.paints, &column.selectorPanel.paints,
                 &column.grainCloudPanel.outputMeter.paints,
                 &editor->getControlPanel()->fxPanel().compressorPanel.levelMeter.paints };
    }

    void launch (int layer)
    {
        engine::LayerLaunchTelemetry::Launch report;
        report.lengthMs = 600.0f;
        report.positionInBounds = 0.5f;
        const_cast<engine::LayerLaunchTelemetry&> (processor.getEngine().getLaunchTelemetry()).record (layer, report);
    }

    test::ManualClock clock;
    ZorelAudioProcessor processor;
    std::unique_ptr<ZorelAudioProcessorEditor> editor;
};

// The composed backdrop is the direct drawing sampled on the same pixel grid, so
// the two agree to the last bit but for rounding in the compositing of the plate.
TEST_F (EditorPainting, TheCachedBackdropLooksAsTheDirectDrawing)
{
    constexpr int tolerance = 2;
    for (const int percent : { 100, 150 })
    {
        SCOPED_TRACE (percent);
        openAt (percent);
        const auto cached = test::renderComponent (*editor);
        EXPECT_EQ (editor->backdropCache().compositionCount(), 1);
        editor->setBackdropDrawnDirectly (true);
        const auto direct = test::renderComponent (*editor);
        test::writeSnapshot (cached, "editor-backdrop-cached-" + juce::String (percent));
        test::writeSnapshot (direct, "editor-backdrop-direct-" + juce::String (percent));

        const auto difference = test::compareArt (cached, direct);
        EXPECT_LE (difference.worst, tolerance)
            << difference.differing << " pixels differ, the most at " << difference.worstAt.toString();

        editor->setBackdropDrawnDirectly (false);
        test::renderComponent (*editor);
        EXPECT_EQ (editor->backdropCache().compositionCount(), 1) << "nothing it shows changed";
        editor->settings().pngFrontplateEnabled = false;
        test::renderComponent (*editor);
        EXPECT_EQ (editor->backdropCache().compositionCount(), 2) << "the plate setting recomposes it";
        editor.reset();
    }
}

// A repaint of a few scattered areas (a meter, the pad, a corner) draws there
// what a whole repaint draws: the backdrop is copied stretch by stretch and left
// out under the opaque pad and meter, which cover it whole.
TEST_F (EditorPainting, AScatteredRepaintDrawsWhatAWholeOneDoes)
{
    for (const int percent : { 100, 150 })
    {
        SCOPED_TRACE (percent);
        openAt (percent);
        auto& column = *editor->getPerformancePanel();
        juce::RectangleList<int> areas;
        areas.add (editor->getLocalArea (&column.grainCloudPanel.cloudView, column.grainCloudPanel.cloudView.getLocalBounds()).expanded (3));
        areas.add (editor->getLocalArea (&column.grainCloudPanel.outputMeter, column.grainCloudPanel.outputMeter.getLocalBounds()).expanded (3));
        areas.add ({ 0, 0, 45, 37 });
        areas.add ({ editor->getWidth() - 70, editor->getHeight() - 50, 70, 50 });

        const auto whole = test::renderComponent (*editor);
        juce::Image scattered (juce::Image::ARGB, whole.getWidth(), whole.getHeight(), true);
        {
            juce::Graphics g (scattered);
            g.reduceClipRegion (areas);
            editor->paintEntireComponent (g, false);
        }
        // Where a scaled panel's edge crosses a pixel, the framework's clip masks may
        // round its coverage one level apart between the two clips.
        constexpr int tolerance = 1;
        for (const auto& area : areas)
        {
            const auto difference = test::compareArt (whole.getClippedImage (area), scattered.getClippedImage (area));
            EXPECT_LE (difference.worst, tolerance) << difference.differing << " pixels differ in " << area.toString();
        }
        editor.reset();
    }
}

// Silence and no notes: no frame changes anything drawn, so nothing repaints.
TEST_F (EditorPainting, AnIdleWindowRepaintsNothingForASecond)
{
    openAt (150);
    test::DesktopWindow window (*editor);
    settleAndResetCounts (window);

    double t = clock.now() + 10.0;
    for (int i = 0; i < 60; ++i)
    {
        clock.advance (frame);
        editor->refreshLiveDisplay (t += frame);
        pump (16);
    }
    for (auto* counter : counters())
        EXPECT_EQ (counter->count, 0) << counter->area.toString();
}

// Once a flash is alive, each frame repaints the pad; the window's drawing under
// it covers the pad's area and no more, and the other live panels stay as they are.
TEST_F (EditorPainting, AFrameWithAGrainFlashRepaintsOnlyThePad)
{
    for (const int percent : { 100, 150 })
    {
        SCOPED_TRACE (percent);
        openAt (percent);
        {
            test::DesktopWindow window (*editor);
            auto& pad = editor->getPerformancePanel()->grainCloudPanel.cloudView;
            double t = clock.now() + 10.0;
            launch (2);
            editor->refreshLiveDisplay (t);
            settleAndResetCounts (window);
            const auto renders = pad.backgroundRenderCount();

            clock.advance (frame);
            editor->refreshLiveDisplay (t += frame);
            ASSERT_TRUE (pumpUntil ([&pad] { return pad.paints.count > 0; }));
            window.peer().performAnyPendingRepaintsNow();

            // Whatever painted lies within the pad's area (the panels next to it may
            // paint the pixel the pad's transformed edge shares with them).
            const auto padArea = editor->getLocalArea (&pad, pad.getLocalBounds()).expanded (1);
            const auto inPad = [&] (juce::Component& c, const PaintCounter& counter)
            {
                const auto area = editor->getLocalArea (&c, counter.area);
                return counter.area.isEmpty() || padArea.contains (area);
            };
            auto& column = *editor->getPerformancePanel();
            EXPECT_TRUE (inPad (*editor, editor->paints)) << editor->paints.area.toString() << " outside " << padArea.toString();
            EXPECT_TRUE (inPad (column.selectorPanel, column.selectorPanel.paints));
            EXPECT_TRUE (inPad (column.grainCloudPanel.outputMeter, column.grainCloudPanel.outputMeter.paints));
            EXPECT_EQ (pad.backgroundRenderCount(), renders) << "the flash is drawn over the cached art";
        }
        editor.reset();
    }
}
} // namespace
} // namespace zorel
