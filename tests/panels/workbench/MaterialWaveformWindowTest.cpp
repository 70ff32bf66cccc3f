#include <cmath>
#include <random>

#include "domain/SourceSection.h"
#include "ui/GrainDisplayTable.h"
#include "panels/workbench/WaveformWindowRig.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
using Overlay = MaterialWaveformWindow::WaveformOverlay;
using Segment = MaterialWaveformWindow::Segment;

// The picture and the sound must agree on the section a probe selects: the
// window's active section and probe position against the engine's resolution.
TEST_F (WaveformWindowTest, SectionsAndProbePositionAgreeWithTheEngine)
{
    std::mt19937 random (4217);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const int length = ThreeClicks::length;
    const double lastFrame = length - 1;

    for (int round = 0; round < 400; ++round)
    {
        domain::MaterialMarkerState state;
        const int count = (int) (unit (random) * 9);
        for (int i = 0; i < count; ++i)
            state.markers.push_back ({ unit (random), unit (random) < 0.5 });
        state.enabled = unit (random) < 0.85;
        float trimStart = (float) unit (random) * 0.6f;
        float trimEnd = std::min (1.0f, trimStart + 0.001f + (float) unit (random));
        if (round % 5 == 0 && count > 0) // a trim starting exactly on a marker
            trimStart = (float) state.markers[0].position;
        trimEnd = std::max (trimEnd, trimStart + 0.001f);
        const float probe = (float) (unit (random) * 3.0 - 1.0);
        Overlay overlay;
        overlay.probe = overlay.probeDisplay = probe;
        load (state, trimStart, trimEnd, overlay);
        SCOPED_TRACE (testing::Message() << "round " << round << " markers " << count << " trim " << trimStart << ".."
                                         << trimEnd << " probe " << probe);

        const auto map = domain::markerMap (state);
        const auto engine = domain::resolveSourceSection (&map, probe, trimStart, trimEnd, lastFrame);
        const auto shown = window.shownSection();
        EXPECT_EQ (shown.sectionIndex, engine.sectionIndex);
        EXPECT_EQ (shown.start, engine.start);
        EXPECT_EQ (shown.end, engine.end);

        const double at = trimStart + (double) window.markerProbePosition (probe) * (trimEnd - trimStart);
        if (engine.sectionIndex >= 0)
            EXPECT_NEAR (at * lastFrame, engine.start - 0.5, 0.55); // the section starts on the marker's frame
        else
            EXPECT_FLOAT_EQ (window.markerProbePosition (probe), engine.position);
    }
}

TEST (WaveformProbeRange, WrapsIntoOneOrTwoBandsOrTheWholeWidth)
{
    const struct
    {
        float low, high;
        std::vector<Segment> segments;
    } cases[] = {
        { 0.3f, 0.6f, { { 0.3f, 0.6f } } },
        { 0.8f, 1.2f, { { 0.8f, 1.0f }, { 0.0f, 0.2f } } },
        { -0.25f, 0.25f, { { 0.75f, 1.0f }, { 0.0f, 0.25f } } },
        { 0.2f, 1.2f, { { 0.0f, 1.0f } } },
        { -3.0f, 5.0f, { { 0.0f, 1.0f } } },
        { 0.5f, 0.5f, { { 0.5f, 0.5f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.low << ".." << c.high);
        const auto got = MaterialWaveformWindow::probeRangeSegments (c.low, c.high);
        ASSERT_EQ (got.size(), c.segments.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR (got[i].from, c.segments[i].from, 1.0e-6f);
            EXPECT_NEAR (got[i].to, c.segments[i].to, 1.0e-6f);
        }
    }
}

TEST_F (WaveformWindowTest, MagnifyWindowSpansTheSectionDownToFortyEightFrames)
{
    const double lastFrame = ThreeClicks::length - 1;
    load ({}, 0.25f, 0.75f);
    const double s = 0.25 * lastFrame, e = 0.75 * lastFrame;
    const double whole = e - s;

    const auto zero = window.magnifyWindow (0.0f);
    ASSERT_TRUE (zero.has_value());
    EXPECT_NEAR (zero->getStart(), s, 1.0e-6);
    EXPECT_NEAR (zero->getLength(), whole, 1.0e-6);

    const auto one = window.magnifyWindow (1.0f);
    ASSERT_TRUE (one.has_value());
    EXPECT_NEAR (one->getLength(), 48.0, 1.0e-9);
    EXPECT_NEAR (one->getStart() + 24.0, s + 0.5 * whole, 1.0e-6); // centred on the unbound probe

    // Unbound (every overlay value 0.5): the geometric mean of the section and 48 frames.
    const auto half = window.magnifyWindow (0.5f);
    ASSERT_TRUE (half.has_value());
    EXPECT_NEAR (half->getLength(), std::sqrt (whole * 48.0), 1.0e-6);

    // A section of one frame: nothing to magnify.
    const double frame = 1.0 / lastFrame;
    load (markersAt ({ 0.5, 0.5 + frame }), 0.0f, 1.0f, Overlay { 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f });
    const auto section = window.shownSection();
    ASSERT_EQ (section.sectionIndex, 0);
    EXPECT_LE (section.end - section.start, 1.0);
    EXPECT_FALSE (window.magnifyWindow (0.0f).has_value());
}

TEST_F (WaveformWindowTest, AllZeroOverviewDrawsAFlatLineWithoutDividingByZero)
{
    load ({});
    window.setOverview (std::vector<float> (1024, 0.0f), std::vector<float> (1024, 0.0f));
    EXPECT_EQ (window.getOverviewPeak(), 0.0f);
    const auto& outline = window.upperOutlinePath();
    ASSERT_FALSE (outline.isEmpty());
    const auto bounds = outline.getBounds();
    EXPECT_TRUE (std::isfinite (bounds.getY()) && std::isfinite (bounds.getBottom()));
    EXPECT_FLOAT_EQ (bounds.getY(), 70.0f);
    EXPECT_FLOAT_EQ (bounds.getHeight(), 0.0f);
    EXPECT_FLOAT_EQ (bounds.getWidth(), 397.0f);
}

TEST_F (WaveformWindowTest, NarrowWindowDrawsTrimHandlesButNoWaveform)
{
    load ({}, 0.0f, 1.0f);
    window.setSize (10, 60);
    const auto& outline = window.upperOutlinePath();
    EXPECT_TRUE (outline.isEmpty());
    const PixelProbe image (renderComponent (window));
    // Both handles sit at x 5 with no plot width: the accent where they are drawn.
    const auto handle = zorelui::color::accentPrimary;
    EXPECT_LT (channelDistance (image.at (4.5f, 52.0f), handle), 60) << image.at (4.5f, 52.0f).toDisplayString (true);
}

TEST_F (WaveformWindowTest, TooltipAppendsTheMinimumLength)
{
    window.setTooltip ("Markers.");
    auto state = markersAt ({});
    state.minimumLengthMs = 137.0f;
    load (state);
    EXPECT_EQ (window.getTooltip(), "Markers. Minimum length: 137 ms (25-1000 ms). Drag up for wider spacing.");
}

TEST_F (WaveformWindowTest, SettersRepaintOnlyOnChangeAndANewMaterialEndsTheGesture)
{
    load (markersAt ({ 0.5 }));
    const auto generation = window.getMenuGeneration();
    window.setMarkerState (markersAt ({ 0.5 }), clickMaterial());
    EXPECT_EQ (window.getMenuGeneration(), generation);

    window.setMarkerState (markersAt ({ 0.25 }), clickMaterial());
    EXPECT_EQ (window.getMarkerMap().count, 1);
    EXPECT_EQ (window.getMarkerMap().positions[0], 0.25);
    EXPECT_EQ (window.getMenuGeneration(), generation);

    HeadlessMouse mouse (window);
    mouse.press ({ 409.0f, 50.0f }); // threshold handle
    EXPECT_EQ (window.getDragMode(), MaterialWaveformWindow::DragMode::threshold);
    window.setMarkerState (window.getMarkerState(), nullptr);
    EXPECT_EQ (window.getDragMode(), MaterialWaveformWindow::DragMode::none);
    EXPECT_EQ (window.getMenuGeneration(), generation + 1);
    mouse.release();
}
} // namespace
} // namespace zorel::test
