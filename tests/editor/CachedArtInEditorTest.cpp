// The cached drawings of the editor's live parts (the two level meters, the
// grain-cloud pad, the waveform window and the backdrop) where they sit in the
// editor at 125 % and 150 %, whose panel transforms put their origins on
// fractions of a device pixel: each copy looks as its direct drawing there, and
// a resize, which moves them by fractions of a pixel at every frame, draws them
// rather than composing their art at every frame, as a transition of the
// control panel's wings, which moves them by whole pixels, does not at all.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/ui/ArtComparison.h"
#include "support/ui/GuiTest.h"
#include "support/ui/ManualClock.h"
#include "support/ui/Snapshots.h"

namespace zorel
{
namespace
{
// A cached part of the editor: how to show it drawn directly and how often its art was composed.
struct Part
{
    const char* name;
    juce::Component* component;
    std::function<void (bool)> drawDirectly;
    std::function<int()> compositions;
    // The art is composed on the device grid where the part begins; what is left
    // is the rounding of compositing translucent layers in another order. The
    // meters stamp a lit dot's partly covered pixels with the dot's opacity over
    // their coverage, which rounds twice.
    int tolerance;
};

class CachedArtInEditor : public test::GuiTest
{
protected:
    void openAt (int percent)
    {
        ASSERT_TRUE (writeQuietSettings (scaleAttribute (percent)));
        editor = std::make_unique<ZorelAudioProcessorEditor> (processor);
        showLevelsAndMaterial();
    }

    // Levels with a lit clip dot and a reduction bar on both meters, and a loaded
    // material in the workbench, so every cached part draws all it can.
    void showLevelsAndMaterial()
    {
        for (auto* meter : { &outputMeter(), &compressorMeter() })
        {
            meter->stageSwitch().setToggleState (true, juce::dontSendNotification);
            meter->threshold().setValue (-9.0, juce::dontSendNotification);
            meter->updateLevels (0.6f, 1.0f, 6.0f);
        }
        std::vector<float> minimum (4096), maximum (4096);
        for (size_t i = 0; i < minimum.size(); ++i)
        {
            const auto level = (float) (std::exp (-4.0 * (double) (i % 1024) / 1024.0) * (0.6 + 0.4 * std::sin ((double) i * 0.37)));
            maximum[i] = level;
            minimum[i] = -0.9f * level;
        }
        auto& window = waveform();
        window.setHasMaterial (true);
        window.setMaterialLength (4 * 48000);
        window.setOverview (minimum, maximum);
        MaterialWaveformWindow::WaveformOverlay overlay;
        overlay.magnify = 0.3f;
        window.setOverlay (0.1f, 0.9f, overlay);
    }

    OutputLevelMeter& outputMeter() { return editor->getPerformancePanel()->grainCloudPanel.outputMeter; }
    OutputLevelMeter& compressorMeter() { return editor->getControlPanel()->fxPanel().compressorPanel.levelMeter; }
    GrainCloudView& pad() { return editor->getPerformancePanel()->grainCloudPanel.cloudView; }
    MaterialWaveformWindow& waveform() { return editor->getControlPanel()->workbenchPanel().waveform; }

    std::vector<Part> parts()
    {
        const auto meter = [] (const char* name, OutputLevelMeter& m)
        {
            return Part { name, &m, [&m] (bool direct) { m.setDrawnDirectly (direct); },
                          [&m] { return m.artCompositions() + m.markingCompositions(); }, 3 };
        };
        auto& view = pad();
        auto& window = waveform();
        auto& owner = *editor;
        auto& cloud = editor->getPerformancePanel()->grainCloudPanel;
        auto& ring = editor->getPerformancePanel()->selectorPanel;
        return { meter ("output meter", outputMeter()),
                 meter ("compressor meter", compressorMeter()),
                 { "grain-cloud pad", &view, [&view] (bool direct) { view.setDrawnDirectly (direct); },
                   [&view] { return view.backgroundRenderCount(); }, 2 },
                 { "waveform window", &window, [&window] (bool direct) { window.setDrawnDirectly (direct); },
                   [&window] { return window.sceneCompositionCount() + window.waveArtCompositionCount(); }, 2 },
                 { "grain-cloud panel", &cloud, [&cloud] (bool direct) { cloud.setArtDrawnDirectly (direct); },
                   [&cloud] { return cloud.artCompositionCount(); }, 2 },
                 { "selector ring", &ring, [&ring] (bool direct) { ring.setArtDrawnDirectly (direct); },
                   [&ring] { return ring.backgroundRenderCount() + ring.tokenRenderCount(); }, 2 },
                 { "backdrop", editor.get(), [&owner] (bool direct) { owner.setBackdropDrawnDirectly (direct); },
                   [&owner] { return owner.backdropCache().compositionCount(); }, 2 } };
    }

    bool shown (const juce::Component& c) const
    {
        for (auto* p = &c; p != editor.get(); p = p->getParentComponent())
            if (p == nullptr || ! p->isVisible())
                return false;
        return true;
    }

    // The editor's pixels round a part, painted as the window paints them.
    juce::Image renderAround (juce::Component& c)
    {
        const auto area = editor->getLocalArea (&c, c.getLocalBounds().toFloat()).getSmallestIntegerContainer().expanded (1);
        return editor->createComponentSnapshot (area.getIntersection (editor->getLocalBounds()), true, 1.0f);
    }

    test::ManualClock clock; // the clip dots stay lit between the two pictures
    ZorelAudioProcessor processor;
    std::unique_ptr<ZorelAudioProcessorEditor> editor;
};

TEST_F (CachedArtInEditor, EachCopyLooksAsItsDirectDrawingWhereItSits)
{
    for (const int percent : { 125, 150 })
    {
        openAt (percent);
        for (const auto& part : parts())
        {
            const auto origin = editor->getLocalPoint (part.component, juce::Point<float>());
            const auto label = juce::String (part.name) + " at " + juce::String (percent) + " %, origin "
                               + origin.toString();
            SCOPED_TRACE (label);
            ASSERT_TRUE (shown (*part.component));

            const auto cached = renderAround (*part.component);
            ASSERT_GT (part.compositions(), 0) << "the cached paint copies composed art";
            part.drawDirectly (true);
            const auto direct = renderAround (*part.component);
            part.drawDirectly (false);

            const auto name = "cached-art-in-editor-" + juce::String (part.name).replaceCharacter (' ', '-') + "-"
                              + juce::String (percent);
            test::writeSnapshot (cached, name + "-cached");
            test::writeSnapshot (direct, name + "-direct");
            const auto difference = test::compareArt (cached, direct);
            EXPECT_LE (difference.worst, part.tolerance)
                << difference.differing << " pixels differ, the most at " << difference.worstAt.toString();
        }
        editor.reset();
    }
}

// A drag of the window's edge rescales every panel at every frame, which moves
// each part to another scale and another fraction of a pixel. Past the first
// frame of the move the parts are drawn, not composed; where the window rests
// their art is composed once and then copied.
TEST_F (CachedArtInEditor, AResizeComposesTheArtWhereItRestsNotAtEveryFrame)
{
    openAt (125);
    const auto all = parts();
    std::vector<int> composed (all.size());
    const auto paintWhole = [&]
    {
        test::renderComponent (*editor);
        for (size_t i = 0; i < all.size(); ++i)
            composed[i] = all[i].compositions();
    };
    const auto dragTo = [this] (int frame)
    {
        const auto scale = 1.25f + 0.0173f * static_cast<float> (frame);
        editor->setSize (juce::roundToInt (static_cast<float> (zorelui::designWidth) * scale),
                         juce::roundToInt (static_cast<float> (zorelui::designHeight) * scale));
    };
    paintWhole();
    dragTo (1);
    paintWhole();

    for (int frame = 2; frame <= 12; ++frame)
    {
        SCOPED_TRACE (frame);
        dragTo (frame);
        const auto before = composed;
        const auto painted = outputMeter().paints.count;
        paintWhole();
        EXPECT_GT (outputMeter().paints.count, painted) << "every frame paints the meter";
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ (composed[i], before[i]) << all[i].name << " is drawn while it moves";
    }

    for (const auto& [what, expectComposed] : { std::pair { "composed where it rests", true },
                                                 std::pair { "copied from then on", false } })
    {
        const auto before = composed;
        paintWhole();
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ (composed[i] > before[i], expectComposed) << all[i].name << " " << what;
    }
}
// Closing and opening the control panel moves the performance column by 600
// units, whole device pixels at any whole percentage: its parts keep their art
// through both ticks of each transition. Only the backdrop, whose drawing
// follows the window's width, is composed again, once for each width.
TEST_F (CachedArtInEditor, TheWingTransitionKeepsTheArt)
{
    constexpr int wingTimer = 2;
    openAt (125);
    const auto all = parts();
    test::renderComponent (*editor);
    std::vector<int> before;
    for (const auto& part : all)
        before.push_back (part.compositions());

    auto& toggle = editor->getPerformancePanel()->headerPanel.wingToggle;
    for (const bool open : { false, true })
    {
        toggle.onClick();
        for (int tick = 0; tick < 2; ++tick)
        {
            editor->timerCallback (wingTimer);
            test::renderComponent (*editor);
        }
        ASSERT_EQ (editor->isControlPanelOpen(), open);
        ASSERT_FALSE (editor->isTimerRunning (wingTimer));
    }
    const auto* column = editor->getPerformancePanel();
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (all[i].component == editor.get())
        {
            EXPECT_EQ (all[i].compositions() - before[i], 2) << all[i].name;
        }
        else if (column->isParentOf (all[i].component))
        {
            EXPECT_EQ (all[i].compositions(), before[i]) << all[i].name;
        }
    }
}
} // namespace
} // namespace zorel
