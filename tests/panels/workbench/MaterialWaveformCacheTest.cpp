// The waveform window's cached art: the picture a frame copies looks as the
// direct drawing does at 100 % and 150 %, both while the probe rests (one copy)
// and while it moves (two layers with the probe's art between them), and it is
// composed again only when something it shows changed.

#include "panels/workbench/WaveformWindowRig.h"
#include "support/ui/Snapshots.h"
#include "ui/GrainDisplayTable.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
class WaveformCache : public WaveformWindowTest
{
protected:
    // Three markers, the probe at 0.5 with a range, magnify with its range, and
    // two grains of this layer.
    void loadScene()
    {
        MaterialWaveformWindow::WaveformOverlay overlay;
        overlay.magnify = 0.2f;
        overlay.magnifyLow = 0.0f;
        overlay.magnifyHigh = 0.5f;
        overlay.probeLow = 0.35f;
        overlay.probeHigh = 0.65f;
        load (markersAt ({ 0.2, 0.45, 0.7 }), 0.05f, 0.95f, overlay);
        for (const auto& [index, position] : { std::pair { 3, 0.6f }, std::pair { 4, 0.85f } })
        {
            auto& grain = table.entries[(size_t) index];
            grain.id = (std::uint64_t) index;
            grain.layer = 2;
            grain.position = position;
            grain.level = 0.8f;
            grain.alpha = 0.7f;
        }
        window.setGrainFlashes (&table, 2);
    }

    // The largest difference of a channel over the picture, and how many pixels differ.
    static std::pair<int, int> difference (const juce::Image& a, const juce::Image& b)
    {
        EXPECT_EQ (a.getBounds(), b.getBounds());
        int worst = 0, differing = 0;
        for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); ++y)
            for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); ++x)
            {
                const auto d = channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y));
                worst = std::max (worst, d);
                differing += d > 0 ? 1 : 0;
            }
        return { worst, differing };
    }

    GrainDisplayTable table;
};

// The cache holds the direct drawing sampled on the same device pixels; only the
// rounding of compositing a layer first and copying it after remains.
TEST_F (WaveformCache, TheCachedArtLooksAsTheDirectDrawing)
{
    constexpr int tolerance = 2;
    const struct
    {
        const char* name;
        bool bypassed;
        MaterialWaveformWindow::LiveProbe live;
    } cases[] = {
        { "resting probe", false, {} },
        { "bypassed", true, {} },
        { "modulated probe", false, { 0.5f, true, 0.12f, 0.0f } },
    };
    for (const auto& c : cases)
        for (const float scale : { 1.0f, 1.5f })
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (scale));
            window.setMarkerState ({}, nullptr);
            loadScene();
            window.setBypassed (c.bypassed);
            window.setLiveProbe (c.live);

            window.setDrawnDirectly (true);
            const auto direct = renderComponent (window, scale);
            window.setDrawnDirectly (false);
            const auto layered = renderComponent (window, scale); // the probe has not rested yet
            const auto compositions = window.sceneCompositionCount();
            const auto copied = renderComponent (window, scale);
            EXPECT_EQ (window.sceneCompositionCount(), compositions + 1);

            const auto name = juce::String ("waveform-cache-") + juce::String (c.name).replace (" ", "-") + "-"
                              + juce::String (juce::roundToInt (scale * 100.0f));
            writeSnapshot (direct, name + "-direct");
            writeSnapshot (copied, name + "-cached");
            for (const auto& [what, picture] : { std::pair { "layered", &layered }, std::pair { "copied", &copied } })
            {
                const auto [worst, differing] = difference (direct, *picture);
                EXPECT_LE (worst, tolerance) << what << ": " << differing << " pixels differ";
            }
        }
}

TEST_F (WaveformCache, TheArtIsComposedAgainOnlyWhenWhatItShowsChanged)
{
    loadScene();
    renderComponent (window);
    renderComponent (window);
    EXPECT_EQ (window.waveArtCompositionCount(), 1);
    EXPECT_EQ (window.sceneCompositionCount(), 1);

    const auto expect = [this] (int art, int scene, const char* after) {
        EXPECT_EQ (window.waveArtCompositionCount(), art) << after;
        EXPECT_EQ (window.sceneCompositionCount(), scene) << after;
    };

    // Grain flashes are drawn over the copy.
    table.entries[3].alpha = 0.2f;
    table.entries[4].alpha = 1.0f;
    renderComponent (window);
    expect (1, 1, "flashes");

    // A moving probe draws between the layers: nothing is composed while it moves.
    for (const float modulation : { 0.05f, 0.1f, 0.15f })
    {
        window.setLiveProbe ({ 0.5f, true, modulation, 0.0f });
        renderComponent (window);
    }
    expect (1, 1, "moving probe");
    renderComponent (window);
    expect (1, 2, "the probe at rest");

    window.setOverlay (0.1f, 0.9f, {});
    renderComponent (window);
    renderComponent (window);
    expect (2, 3, "trim");

    // Another material: new peaks.
    std::vector<float> low (512), high (512);
    for (size_t i = 0; i < low.size(); ++i)
    {
        high[i] = (float) (i % 64) / 64.0f;
        low[i] = -high[i];
    }
    window.setOverview (low, high);
    renderComponent (window);
    renderComponent (window);
    expect (3, 4, "material");

    window.setSize (width - 40, height);
    renderComponent (window);
    renderComponent (window);
    expect (4, 5, "size");

    renderComponent (window, 1.5f);
    renderComponent (window, 1.5f);
    expect (5, 6, "scale");

    window.setBypassed (true);
    renderComponent (window, 1.5f);
    renderComponent (window, 1.5f);
    expect (5, 7, "bypassed");

    zorelui::applyTheme (zorelui::ThemeId::emerald);
    renderComponent (window, 1.5f);
    renderComponent (window, 1.5f);
    zorelui::applyTheme (zorelui::ThemeId::amber);
    expect (6, 8, "theme");
}

// Records what the window asks to repaint, in its own coordinates, where the
// framework hands a repaint to a component's cached image.
struct RepaintRecorder : juce::CachedComponentImage
{
    std::vector<juce::Rectangle<int>> areas;
    int whole = 0;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++whole;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}
};

// A moving probe repaints only the columns of what it moved, and those are all
// that change: the old picture repainted there looks as the new one drawn whole.
TEST_F (WaveformCache, AMovingProbeRepaintsWhatItMovedAndNothingElse)
{
    constexpr int tolerance = 2;
    const struct
    {
        const char* name;
        domain::MaterialMarkerState markers;
        float probeLow, probeHigh;
    } cases[] = {
        { "sections", markersAt ({ 0.2, 0.45, 0.7 }), 0.35f, 0.65f },
        { "no sections and a narrow range", {}, 0.45f, 0.55f },
    };
    for (const auto& c : cases)
        for (const float scale : { 1.0f, 1.5f })
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (scale));
            window.setMarkerState ({}, nullptr);
            MaterialWaveformWindow::WaveformOverlay overlay;
            overlay.magnify = 0.3f;
            overlay.probeLow = c.probeLow;
            overlay.probeHigh = c.probeHigh;
            load (c.markers, 0.0f, 1.0f, overlay);
            window.setLiveProbe ({ 0.5f, true, 0.0f, 0.0f });
            window.setVisible (true);
            renderComponent (window, scale);
            auto picture = renderComponent (window, scale);

            auto* recorder = new RepaintRecorder;
            window.setCachedComponentImage (recorder); // the window owns it
            recorder->whole = 0;                       // installing it asked for one
            window.setLiveProbe ({ 0.7f, true, 0.0f, 0.0f }); // another engine probe, the same shown one
            EXPECT_TRUE (recorder->areas.empty());

            window.setLiveProbe ({ 0.7f, true, 0.3f, 0.0f });
            EXPECT_EQ (recorder->whole, 0);
            ASSERT_FALSE (recorder->areas.empty());
            int repainted = 0;
            for (const auto& area : recorder->areas)
            {
                repainted += area.getWidth();
                EXPECT_LE (area.getBottom(), WaveformGeometry::of (width, height).stripTop + 1) << area.toString();
            }
            EXPECT_LT (repainted, width / 2) << "the columns of what moved, not the window";
            {
                juce::Graphics g (picture);
                g.addTransform (juce::AffineTransform::scale (scale));
                for (const auto& area : recorder->areas)
                {
                    const juce::Graphics::ScopedSaveState saved (g);
                    g.reduceClipRegion (area);
                    window.paintEntireComponent (g, false);
                }
            }
            window.setCachedComponentImage (nullptr);

            window.setDrawnDirectly (true);
            const auto direct = renderComponent (window, scale);
            window.setDrawnDirectly (false);
            const auto [worst, differing] = difference (direct, picture);
            EXPECT_LE (worst, tolerance) << differing << " pixels differ";
        }
}
} // namespace
} // namespace zorel::test
