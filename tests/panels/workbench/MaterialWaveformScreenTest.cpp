#include "ui/GrainDisplayTable.h"
#include "panels/workbench/WaveformWindowRig.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
using Log = std::vector<std::string>;

class WaveformWindowScreen : public WaveformWindowTest
{
protected:
    void SetUp() override { ASSERT_TRUE (hasDisplay()) << "run under xvfb-run (ctest label \"gui\")"; }
};

int brightness (juce::Colour c) { return std::max ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() }); }

// Through the window's peer: both presses of a double-click reach mouseDown
// before the framework delivers the double-click after the second release.
TEST_F (WaveformWindowScreen, PeerDoubleClickBeginsOnAMarkerAndReportsOnce)
{
    const struct
    {
        const char* name;
        double at;
        Log log;
        size_t markers;
    } cases[] = {
        { "on a manual marker", 0.45, { "begin", "begin", "markers+" }, 2 },
        { "on an empty spot", 0.6, { "markers+" }, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.setMarkerState ({}, nullptr);
        load (markersAt ({ 0.2, 0.45, 0.7 }));
        log.clear();
        DesktopWindow shown (window);
        PeerMouse mouse (window);
        mouse.doubleClick ({ (float) columnOf (c.at), 8.0f }, leftButton, 150);
        pump (50);
        EXPECT_EQ (log, c.log);
        EXPECT_EQ (window.getMarkerState().markers.size(), c.markers);
    }
}

// Three manual markers, the probe at 0.5 selecting the middle section (0.45 ..
// 0.7), magnify 0.2 with a range down to 0, and grains of this layer and another.
TEST_F (WaveformWindowScreen, DrawsSectionsMagnifyProbeFlashesAndTheBypassVeil)
{
    MaterialWaveformWindow::WaveformOverlay overlay;
    overlay.magnify = 0.2f;
    overlay.magnifyLow = 0.0f;
    overlay.magnifyHigh = 0.5f;
    load (markersAt ({ 0.2, 0.45, 0.7 }), 0.0f, 1.0f, overlay);

    GrainDisplayTable table;
    auto& mine = table.entries[7];
    mine.id = 1;
    mine.layer = 2;
    mine.position = 0.85f;
    mine.level = 0.8f;
    mine.alpha = 1.0f;
    auto& other = table.entries[8];
    other = mine;
    other.layer = 3;
    other.position = 0.9f;
    window.setGrainFlashes (&table, 2);

    DesktopWindow shown (window);
    const auto shots = snapshotAtScales (window, "waveform-window");
    const PixelProbe image (shots.x1);
    const auto g = WaveformGeometry::of (width, height);
    const auto background = zorelui::color::panelBottom;

    // Marker heads in the lane: the active section's marker at full alpha, the others dimmer.
    const int active = columnOf (0.45), first = columnOf (0.2), last = columnOf (0.7);
    const int headY = g.lane - 2;
    EXPECT_GT (brightness (image.at ((float) first, (float) headY)), 0x60);
    EXPECT_GT (brightness (image.at ((float) active, (float) headY)),
               brightness (image.at ((float) first, (float) headY)) + 0x20);
    EXPECT_NEAR (brightness (image.at ((float) first, (float) headY)),
                 brightness (image.at ((float) last, (float) headY)), 3);

    // The probe line stands on the active marker, in the accent.
    EXPECT_LT (channelDistance (image.at ((float) active, 40.0f), zorelui::color::accentPrimary), 40)
        << image.at ((float) active, 40.0f).toDisplayString (true);

    // The magnify window starts at the section's start: shaded just right of the probe, not left of it.
    const auto window0 = window.magnifyWindow (0.2f);
    ASSERT_TRUE (window0.has_value());
    const float windowEnd = 5.0f + (float) (window0->getEnd() / (ThreeClicks::length - 1)) * 397.0f;
    EXPECT_GT (windowEnd - (float) active, 10.0f);
    const float inside = (float) active + 5.0f;
    EXPECT_GT (channelDistance (image.at (inside, 30.0f), background), 12);
    EXPECT_LE (channelDistance (image.at ((float) active - 30.0f, 30.0f), background), 3);

    // Grain flashes of this layer only.
    const float flashX = 5.0f + 0.85f * 397.0f;
    EXPECT_GT (brightness (image.at (std::floor (flashX), 40.0f)), 0x80);
    EXPECT_LE (channelDistance (image.at (std::floor (5.0f + 0.9f * 397.0f), 40.0f), background), 3);

    // The wave is the material's: each click rises and falls as far as its own
    // peaks over the loudest, in its own columns, and the silence between them
    // lies on the centre line.
    {
        const auto audio = ThreeClicks::audio();
        const auto loudest = audio.getMagnitude (0, 0, ThreeClicks::length);
        // The highest and lowest grey ink (the outline's, not the accent's
        // guides and lines) over columns [from, to).
        const auto inkSpan = [&] (int from, int to)
        {
            float top = (float) g.centreY, bottom = (float) g.centreY;
            for (int x = from; x < to; ++x)
                for (int y = g.waveTop() + 1; y < g.waveTop() + g.waveH - 1; ++y)
                    if (const auto c = image.at ((float) x, (float) y); c.getBrightness() > 0.12f && c.getSaturation() < 0.3f)
                        top = std::min (top, (float) y), bottom = std::max (bottom, (float) y);
            return std::pair { top, bottom };
        };
        const auto columnOfFrame = [&g] (int frame) { return g.plotX + frame * g.waveW / ThreeClicks::length; };
        for (size_t i = 0; i < ThreeClicks::frames.size(); ++i)
        {
            const auto frame = ThreeClicks::frames[i];
            const auto length = std::min (480, ThreeClicks::length - frame);
            const auto high = audio.findMinMax (0, frame, length).getEnd() / loudest;
            const auto low = audio.findMinMax (0, frame, length).getStart() / loudest;
            const auto [top, bottom] = inkSpan (columnOfFrame (frame) - 1, columnOfFrame (frame) + 3);
            EXPECT_NEAR (top, g.amplitudeY (high), 1.5f) << "click " << i << " rises to " << high;
            EXPECT_NEAR (bottom, g.amplitudeY (low), 1.5f) << "click " << i << " falls to " << low;
        }
        for (const auto fraction : { 0.05, 0.3, 0.6, 0.95 })
        {
            const auto column = g.plotX + (int) (fraction * g.waveW);
            const auto [top, bottom] = inkSpan (column, column + 3);
            EXPECT_GE (top, (float) g.centreY - 1.0f) << "silence at " << fraction;
            EXPECT_LE (bottom, (float) g.centreY + 1.0f) << "silence at " << fraction;
        }
    }

    // Bypassed: the wave area is veiled and says so.
    window.setBypassed (true);
    const auto veiled = snapshotAtScales (window, "waveform-window-bypassed");
    const PixelProbe dark (veiled.x1);
    EXPECT_LT (brightness (dark.at (std::floor (flashX), 40.0f)) * 2, brightness (image.at (std::floor (flashX), 40.0f)));
    int lettering = 0;
    for (int x = 190; x < 240; ++x)
        for (int y = g.centreY - 6; y <= g.centreY + 6; ++y)
            lettering += brightness (dark.at ((float) x, (float) y)) > 0x70 ? 1 : 0;
    EXPECT_GT (lettering, 20) << "\"BYPASSED\" in the middle of the wave area";
}
} // namespace
} // namespace zorel::test
