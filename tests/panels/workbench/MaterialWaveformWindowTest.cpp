/*
 * Tests the waveform window's arithmetic and state without putting it on a desktop. A test
 * typically builds a marker state, a trim and an overlay, hands them to the window through the
 * rig's load, and then reads back the section, probe position, magnify range or outline path. The
 * first two tests hold those answers against the engine, once through its section resolution and
 * once by playing a note and reading where the grains started. Later tests cover edge cases such
 * as wrapped probe ranges, a one-frame section, a silent overview and a gesture cut short by a
 * material change.
 */
#include <cmath>
#include <random>

#include "domain/SourceSection.h"
#include "ui/GrainDisplayTable.h"
#include "panels/workbench/WaveformWindowRig.h"
#include "params/ParameterIds.h"
#include "processor/ProcessorRig.h"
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
    // The fixed seed gives the same 400 cases on each run, so the round number in a failure
    // message is enough to reproduce it.
    std::mt19937 random (4217);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const int length = ThreeClicks::length;
    // Positions of 0..1 span frames 0..length - 1, so the factor is the last frame's index and not
    // the length.
    const double lastFrame = length - 1;

    for (int round = 0; round < 400; ++round)
    {
        domain::MaterialMarkerState state;
        // The cast cuts off the fraction, so count runs from 0 to 8; a draw of 0.5 gives 4. The
        // markers are pushed in the order drawn, unsorted.
        const int count = (int) (unit (random) * 9);
        for (int i = 0; i < count; ++i)
            state.markers.push_back ({ unit (random), unit (random) < 0.5 });
        state.enabled = unit (random) < 0.85;
        float trimStart = (float) unit (random) * 0.6f;
        float trimEnd = std::min (1.0f, trimStart + 0.001f + (float) unit (random));
        if (round % 5 == 0 && count > 0) // a trim starting exactly on a marker
            trimStart = (float) state.markers[0].position;
        // Moving the start onto a marker can carry it past the end chosen above, so the end is
        // raised again to keep the trim at least 0.001 wide.
        trimEnd = std::max (trimEnd, trimStart + 0.001f);
        // The probe runs from -1 to 2, so values below 0 and above 1, as modulation can produce,
        // are compared too.
        const float probe = (float) (unit (random) * 3.0 - 1.0);
        Overlay overlay;
        overlay.probe = overlay.probeDisplay = probe;
        load (state, trimStart, trimEnd, overlay);
        SCOPED_TRACE (testing::Message() << "round " << round << " markers " << count << " trim " << trimStart << ".."
                                         << trimEnd << " probe " << probe);

        // The engine's side is worked out from the same state but not through the window, so an
        // error in the window cannot hide in both results.
        const auto map = domain::markerMap (state);
        const auto engine = domain::resolveSourceSection (&map, probe, trimStart, trimEnd, lastFrame);
        const auto shown = window.shownSection();
        // Index and bounds are compared exactly, without a tolerance: the two sides must round to
        // frames in the same way.
        EXPECT_EQ (shown.sectionIndex, engine.sectionIndex);
        EXPECT_EQ (shown.start, engine.start);
        EXPECT_EQ (shown.end, engine.end);

        // markerProbePosition answers within the trim, so it is scaled by the trim's width and
        // shifted by its start to get a place in the whole material.
        const double at = trimStart + (double) window.markerProbePosition (probe) * (trimEnd - trimStart);
        // The tolerance allows for a start rounded up to a whole frame. For a start of 101 the
        // marker may lie from 99.95 to 101.05, so one at 100.3 passes.
        if (engine.sectionIndex >= 0)
            EXPECT_NEAR (at * lastFrame, engine.start - 0.5, 0.55); // the section starts on the marker's frame
        else
            EXPECT_FLOAT_EQ (window.markerProbePosition (probe), engine.position);
    }
}

// Where the window draws the probe, the engine's grains start: the same
// material, markers, trim and probe in the window and in a playing processor,
// and every grain launched starts inside the section the window shows, on the
// frame where its probe line stands (the active marker, or with the launch
// window magnified to its narrowest, the probe's place in the trimmed range).
TEST_F (WaveformWindowTest, GrainsStartWhereTheWindowDrawsTheProbe)
{
    const struct
    {
        // In the fourth case the trim 0.3..0.9 drops the marker at 0.2 and leaves two sections to
        // choose from. The magnify of 1 is used where no section is active, and there the launch
        // window is centred on the probe.
        const char* what;
        std::vector<double> markers;
        bool enabled;
        float trimStart, trimEnd, probe, magnify;
    } cases[] = {
        { "the middle of three sections", { 0.2, 0.45, 0.7 }, true, 0.0f, 1.0f, 0.5f, 0.0f },
        { "the first section", { 0.2, 0.45, 0.7 }, true, 0.0f, 1.0f, 0.0f, 0.0f },
        { "the last section", { 0.2, 0.45, 0.7 }, true, 0.0f, 1.0f, 1.0f, 0.0f },
        { "the last of the markers inside the trim", { 0.2, 0.45, 0.7 }, true, 0.3f, 0.9f, 0.9f, 0.0f },
        { "markers off: the probe in the trim", { 0.2, 0.45, 0.7 }, false, 0.1f, 0.9f, 0.25f, 1.0f },
        { "no markers: a probe past 1 wraps", {}, true, 0.0f, 1.0f, 1.6f, 1.0f },
    };
    const auto material = clickMaterial();
    const double lastFrame = material->asset->buffer.getNumSamples() - 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        domain::MaterialMarkerState state;
        for (const auto position : c.markers)
            state.markers.push_back ({ position, false });
        state.enabled = c.enabled;
        Overlay overlay;
        overlay.probe = overlay.probeDisplay = c.probe;
        load (state, c.trimStart, c.trimEnd, overlay);
        const auto shown = window.shownSection();
        const auto probeInTrim = (double) window.markerProbePosition (c.probe);
        // With markers off, a trim of 0.1..0.9 and a probe of 0.25, the line stands at 0.1 + 0.25
        // * 0.8 = 0.3 of the last frame.
        const auto probeFrame = (c.trimStart + probeInTrim * (c.trimEnd - c.trimStart)) * lastFrame;

        // Each case gets a new processor, so no sounding note or launch count carries over from
        // the case before.
        ProcessorRig rig (48000.0, 64);
        {
            // Staging and publishing happen under one hold of the bank lock, and the braces
            // release it before the parameters are set and the first block is rendered.
            auto& engine = rig->getEngine();
            const juce::ScopedLock lock (engine.getBankLock());
            engine.stageMaterial (0, material->asset, true, domain::markerMap (state));
            engine.publishMaterialBank();
        }
        rig.set (params::materialRangeStart (0).toRawUTF8(), c.trimStart);
        rig.set (params::materialRangeEnd (0).toRawUTF8(), c.trimEnd);
        // The layer's probe stops at 1; the Zoruvezi macro takes it further.
        rig.set (params::materialProbe (0).toRawUTF8(), std::min (c.probe, 1.0f));
        // The macro carries what exceeds 1: a probe of 1.6 becomes 1.0 on the layer and 0.6 here.
        // For the other cases this is 0.
        rig.set ("zoruvezi_probe", c.probe - std::min (c.probe, 1.0f));
        rig.set (params::materialMagnify (0).toRawUTF8(), c.magnify);
        const auto& telemetry = rig->getEngine().getLaunchTelemetry();
        std::vector<double> starts;
        std::uint32_t seen = 0;
        // 750 blocks of 64 samples are 48000 samples, one second at the rig's rate; the loop ends
        // sooner once twelve starts are collected.
        for (int block = 0; block < 750 && starts.size() < 12; ++block)
        {
            // The note starts in the first block and is never released, so grains can keep
            // launching through the later blocks.
            rig.render (64, block == 0 ? std::vector<TimedMessage> { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } }
                                       : std::vector<TimedMessage> {});
            // The counter is compared once per block, so several launches within a block add a
            // single start, the one the telemetry holds at that moment.
            if (const auto count = telemetry.launchCount[0].load(); count != seen)
            {
                seen = count;
                starts.push_back (telemetry.read (0).normalisedPosition * lastFrame);
            }
        }
        // Without this minimum the loop below would pass on an empty list.
        ASSERT_GE (starts.size(), 3u) << "the note launched grains";
        for (const auto start : starts)
        {
            EXPECT_GE (start, shown.start - 1.0) << "inside the section shown, " << shown.start << ".." << shown.end;
            EXPECT_LE (start, shown.end + 1.0) << "inside the section shown, " << shown.start << ".." << shown.end;
            // With the launch window magnified, grains spread around the probe, so half of one of
            // the 397 plot columns is allowed; on a marker the start must match to one frame.
            EXPECT_NEAR (start, probeFrame, c.magnify > 0.0f ? 0.5 * lastFrame / 397.0 : 1.0) << "under the probe line";
        }
    }
}

// The probe is circular, so a range leaving 0..1 comes back at the other side: 0.8..1.2 becomes
// 0.8..1 followed by 0..0.2. A range one or more wide covers everything, and an empty one stays a
// single segment of no width.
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
    // Without markers the trim itself is the section, here the middle half of the material.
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
    // Magnify moves geometrically between the two lengths: a section of 4800 frames would give
    // sqrt (4800 * 48) = 480 at one half.
    EXPECT_NEAR (half->getLength(), std::sqrt (whole * 48.0), 1.0e-6);

    // A section of one frame: nothing to magnify.
    const double frame = 1.0 / lastFrame;
    // Two markers one frame apart, with the probe at 0 to select the first section between them.
    load (markersAt ({ 0.5, 0.5 + frame }), 0.0f, 1.0f, Overlay { 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f });
    const auto section = window.shownSection();
    ASSERT_EQ (section.sectionIndex, 0);
    EXPECT_LE (section.end - section.start, 1.0);
    EXPECT_FALSE (window.magnifyWindow (0.0f).has_value());
}

TEST_F (WaveformWindowTest, AllZeroOverviewDrawsAFlatLineWithoutDividingByZero)
{
    load ({});
    // Set after load, so that silence replaces the overview the material brought. Scaling by its
    // peak of 0 would put NaN or infinity into the path.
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
    // The window shrinks after loading, so the outline of the full size must be dropped as well.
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

// The menu generation is the measure here: it stays the same for equal markers and for moved ones,
// and goes up by one when the material is taken away.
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
    // The markers are the same and the material is gone, so it is the material's change that ends
    // the drag while the button is still held.
    window.setMarkerState (window.getMarkerState(), nullptr);
    EXPECT_EQ (window.getDragMode(), MaterialWaveformWindow::DragMode::none);
    EXPECT_EQ (window.getMenuGeneration(), generation + 1);
    mouse.release();
}
} // namespace
} // namespace zorel::test
