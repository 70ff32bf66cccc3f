// The selector ring inside the running editor: what the editor writes into it
// (layer states, drop marks, the layer LEDs driven by launches and the clock)
// and how the ring shows it on the Xvfb screen.

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/material/MaterialSlotFixtures.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/ManualClock.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
using playback = domain::MaterialPlaybackState;
// Step of the time handed to refreshLiveDisplay, one sixtieth of a second. It is separate from the
// ManualClock, which moves only where a test sets it.
constexpr double frame = 1.0 / 60.0;

// Sum of the three channels, from 0 to 765, with alpha left out. The margins of 60 and 6 in the
// tests below are on this scale.
int brightness (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }

class SelectorRingInEditor : public test::GuiTest
{
protected:
    // Decodes the sine once, on the first call, and shares the same material between layers. A
    // failed ASSERT here leaves only this function, so the calling test still runs on.
    void install (int layer, int state)
    {
        juce::String error;
        if (tone == nullptr)
            tone = PreparedMaterial::decode (test::writeSineWav (folder / "tone.wav", 330.0, 0.2), error, test::neverCancel);
        ASSERT_NE (tone, nullptr) << error;
        test::installMaterial (processor, layer, tone, folder / "tone.wav", state);
    }

    // Records a launch straight into the engine's telemetry, so no audio has to be rendered. The
    // getter hands out a const reference, hence the cast. The tests see the launch at the next
    // refreshLiveDisplay.
    void launch (int layer, float lengthMs)
    {
        engine::LayerLaunchTelemetry::Launch report;
        report.lengthMs = lengthMs;
        report.positionInBounds = 0.5f;
        const_cast<engine::LayerLaunchTelemetry&> (processor.getEngine().getLaunchTelemetry()).record (layer, report);
    }

    // The column gives the ring less room than its art needs: the ring gets its full
    // size and the panels it would then overlap step aside.
    static SelectorPanel& enlarged (ZorelAudioProcessorEditor& editor)
    {
        auto& column = *editor.getPerformancePanel();
        auto& ring = column.selectorPanel;
        for (auto* child : column.getChildren())
            if (child != &ring)
                child->setVisible (false);
        ring.setSize (296, 219);
        return ring;
    }

    // The ring as the screen shows it: the editor's pixels under the ring.
    static juce::Image screenOf (ZorelAudioProcessorEditor& editor, SelectorPanel& ring, float scale = 1.0f)
    {
        // Photographs the editor's area rather than the ring alone, so anything the editor paints
        // over the ring shows up too. At scale 2 the picture has twice the pixels each way, so
        // probe positions fit only the picture at scale 1.
        return editor.createComponentSnapshot (editor.getLocalArea (&ring, ring.getLocalBounds()), true, scale);
    }

    // Declared first and so destroyed last: the folder holds the wav that the processor and the
    // tone were given.
    test::TempFolder folder;
    test::ManualClock clock;
    ZorelAudioProcessor processor;
    std::shared_ptr<PreparedMaterial> tone;
};

TEST_F (SelectorRingInEditor, ShowsBypassedSoloedAndDropMarkedLayers)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    install (1, playback::bypassed);
    install (3, playback::solo);
    ZorelAudioProcessorEditor editor (processor);
    test::DesktopWindow window (editor);
    auto& ring = enlarged (editor);
    editor.refreshMaterialPlaybackStateViews();
    EXPECT_EQ (ring.loaded, (std::array<bool, 6> { false, true, false, true, false, false }));
    EXPECT_EQ (ring.playbackState[1], playback::bypassed);
    EXPECT_EQ (ring.playbackState[3], playback::solo);
    EXPECT_EQ (ring.currentMaterialLayer(), 3) << "the soloed layer is the only one that plays";

    const juce::StringArray two { test::writeSineWav (folder / "a.wav", 220.0, 0.1).getFullPathName(),
                                  test::writeSineWav (folder / "b.wav", 440.0, 0.1).getFullPathName() };
    // Drag events carry editor coordinates, so the centre of layer 4's glyph is converted from the
    // ring's own.
    const auto over = editor.getLocalPoint (&ring, ring.glyphCentre (4).roundToInt());
    editor.fileDragEnter (two, over.x, over.y);
    // One layer is marked per dragged file, counting up from the one under the pointer: two files
    // over layer 4 mark 4 and 5.
    EXPECT_EQ (ring.dropTargets, (std::array<bool, 6> { false, false, false, false, true, true }));

    // Taken while the drag still hovers, because fileDragExit below clears the marks that the halo
    // check looks for.
    const auto picture = screenOf (editor, ring);
    test::writeSnapshot (picture, "selector-ring-in-editor");
    test::writeSnapshot (screenOf (editor, ring, 2.0f), "selector-ring-in-editor@2x");
    const test::PixelProbe probe (picture);
    // Built from the ring's current size and extra height, so the computed points land where the
    // ring painted. It would be stale after a resize.
    const SelectorRingGeometry geometry (ring.getWidth(), ring.getHeight(), ring.extraHeight);
    const auto primary = zorelui::instanceAccent (&ring, zorelui::color::accentPrimary);

    // The pointer runs from the hub towards layer 4, at 27 degrees.
    const auto pointer = geometry.at (SelectorRingGeometry::layerAngle (3), 0.6f * geometry.hubRadius);
    EXPECT_LT (test::channelDistance (probe.at (pointer.x, pointer.y), primary), 60) << probe.at (pointer.x, pointer.y).toString();
    // The counter-check: the same distance from the centre, but towards layer 0, must not be
    // accent coloured. Without it a hub filled with the accent would pass as a pointer.
    const auto away = geometry.at (SelectorRingGeometry::layerAngle (0), 0.6f * geometry.hubRadius);
    EXPECT_GT (test::channelDistance (probe.at (away.x, away.y), primary), 60);

    // Drop targets wear a halo ring just outside the glyph; unmarked empty layers do not.
    const auto halo = [&] (int layer)
    {
        // Searches a band 15 to 19 pixels from the glyph's centre and keeps the brightest pixel,
        // so a thin halo is found without knowing its exact radius. Angle 0 is straight up and
        // angles grow clockwise, since y runs downwards.
        const auto c = ring.glyphCentre (layer);
        juce::Colour brightest;
        for (float angle = 0.0f; angle < 6.28f; angle += 0.1f)
            for (float radius = 15.0f; radius <= 19.0f; radius += 0.5f)
            {
                const auto p = c + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
                const auto colour = probe.at (p.x, p.y);
                if (brightness (colour) > brightness (brightest))
                    brightest = colour;
            }
        return brightness (brightest);
    };
    // Layer 2 is empty and unmarked, so its band gives the background level that the two marked
    // layers must clearly beat.
    EXPECT_GT (halo (4), halo (2) + 60);
    EXPECT_GT (halo (5), halo (2) + 60);

    editor.fileDragExit (two);
    EXPECT_EQ (ring.dropTargets, (std::array<bool, 6> {}));
}

TEST_F (SelectorRingInEditor, ALaunchLightsTheLayerLedWhichHoldsThenFades)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    install (2, playback::active);
    ZorelAudioProcessorEditor editor (processor);
    test::DesktopWindow window (editor);
    auto& ring = enlarged (editor);
    const SelectorRingGeometry geometry (ring.getWidth(), ring.getHeight(), ring.extraHeight);
    const auto led = geometry.at (SelectorRingGeometry::layerAngle (2), geometry.trackMiddle);
    const auto ledBrightness = [&]
    {
        // Takes a new picture at every call, since the LED changes between refreshes, and averages
        // a 4 by 4 square so that one edge pixel cannot decide the result.
        const test::PixelProbe probe (screenOf (editor, ring));
        return brightness (probe.average (juce::Rectangle<float> (4.0f, 4.0f).withCentre (led)));
    };

    double t = clock.now() + 10.0;
    editor.refreshLiveDisplay (t);
    const auto dark = ledBrightness();

    // Times after the frame that saw the launch, for a 400 ms grain.
    launch (2, 400.0f);
    editor.refreshLiveDisplay (t += frame);
    // The clock has not moved since the refresh that picked up the launch, so this is the moment
    // the LED's time counts from.
    const auto start = clock.now();
    struct Step
    {
        double afterMs;
        float level;
    };
    // Full until 90 ms, half at 245, which is midway between 90 and 400, and dark at 400. A
    // straight fade would still stand at 1/310, about 0.003, at 399 ms and miss the 0.001
    // tolerance, so the curve has to flatten towards its end.
    const Step steps[] = { { 0.0, 1.0f }, { 90.0, 1.0f }, { 245.0, 0.5f }, { 399.0, 0.0f }, { 400.0, 0.0f } };
    for (const auto& step : steps)
    {
        clock.set (start + step.afterMs / 1000.0);
        editor.refreshLiveDisplay (t += frame);
        EXPECT_NEAR (ring.ledLevel[2], step.level, step.afterMs == 399.0 ? 1e-3f : 1e-4f) << step.afterMs << " ms";
        if (step.afterMs == 90.0)
        {
            EXPECT_GT (ledBrightness(), dark + 60) << "lit while full";
        }
    }
    EXPECT_EQ (ring.ledLevel[2], 0.0f);
    EXPECT_NEAR (ledBrightness(), dark, 6) << "dark again once faded";

    // A grain shorter than the shortest flash still holds the LED for 220 ms.
    launch (2, 10.0f);
    editor.refreshLiveDisplay (t += frame);
    const auto again = clock.now();
    // With the same 90 ms hold, the fade fills the remaining 130 ms, so its middle is at 90 + 65 =
    // 155 ms.
    clock.set (again + 0.155);
    editor.refreshLiveDisplay (t += frame);
    EXPECT_NEAR (ring.ledLevel[2], 0.5f, 1e-4f);
    clock.set (again + 0.220);
    editor.refreshLiveDisplay (t += frame);
    EXPECT_EQ (ring.ledLevel[2], 0.0f);
}
} // namespace
} // namespace zorel
