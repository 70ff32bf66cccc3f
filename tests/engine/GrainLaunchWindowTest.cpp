/*
 * The window a grain plays in is resolved from a section, a magnify amount and a list of zero
 * crossings, and checked against worked tables. Magnify shrinks the window around the probe, short
 * windows may move to nearby crossings, and marker sections play from their own start. The
 * function reports failure through its return value and fills the window it is given, so the
 * result is read only after success.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/GrainLaunchWindow.h"

namespace
{
using zorel::domain::SourceSection;
using zorel::engine::GrainLaunchWindow;
using zorel::engine::resolveGrainLaunchWindow;

// Position is a fraction of the section: 0.5 in a section of 441000 samples puts the probe at
// 220500. Index and count keep their defaults, which is what sets this apart from a marker
// section.
SourceSection probeSection (double start, double end, float position)
{
    SourceSection s;
    s.start = start;
    s.end = end;
    s.position = position;
    return s;
}

// Setting index and count makes it a marker section, which is read from its start and not from a
// probe.
SourceSection markerSection (double start, double end)
{
    SourceSection s;
    s.start = start;
    s.end = end;
    s.sectionIndex = 0;
    s.sectionCount = 1;
    return s;
}

TEST (GrainLaunchWindow, MagnifyZoomsAroundTheProbeAndShortWindowsSitOnZeroCrossings)
{
    // A 10-second section with the probe in its middle: the centre is 220500.
    const auto tenSeconds = probeSection (0.0, 441000.0, 0.5f);
    struct Case
    {
        const char* what;
        SourceSection section;
        float magnify;
        // Sample positions in ascending order; an empty list stands for a material without an
        // index.
        std::vector<int> crossings;
        double start, length, position;
        bool shortLoop;
    };
    // Half way on a logarithmic scale between 48 samples and the whole section: the square root of
    // 48 * 441000, about 4600.9.
    const double wide = 48.0 * std::pow (441000.0 / 48.0, 0.5);
    // At magnify 1 the plain window is 220476 to 220524. The crossings nearest those ends are
    // 220470 and 220525, so it becomes 55 long and is read from its middle, 220497.5. At 0.667 the
    // plain window is about 1002 samples; its crossings lie 1400 apart, so the length is cut to
    // 1024 while the start stays on the first crossing.
    const Case cases[] = {
        { "magnify 0 keeps the whole section, read from the probe", tenSeconds, 0.0f, {}, 0.0, 441000.0, 220500.0, false },
        { "magnify 0.5 is the geometric middle", tenSeconds, 0.5f, {}, 220500.0 - wide / 2.0, wide, 220500.0, false },
        { "magnify 1 without an index: 48 samples around the probe", tenSeconds, 1.0f, {}, 220476.0, 48.0, 220500.0, true },
        { "magnify above 1 is magnify 1", tenSeconds, 7.0f, {}, 220476.0, 48.0, 220500.0, true },
        { "the crossings nearest both ends, 55 apart", tenSeconds, 1.0f, { 1000, 220470, 220525, 300000 }, 220470.0, 55.0, 220497.5, true },
        { "crossings 20 apart are too close: the plain window stays", tenSeconds, 1.0f, { 220490, 220510 }, 220476.0, 48.0, 220500.0, true },
        { "one crossing for both ends is no pair", tenSeconds, 1.0f, { 220501 }, 220476.0, 48.0, 220500.0, true },
        { "a crossing pair wider than 1024 is cut to 1024", tenSeconds, 0.667f, { 219800, 221200 }, 219800.0, 1024.0, 220312.0, true },
        { "a section shorter than the least window never starts before it", probeSection (10.0, 12.0, 0.5f), 0.0f, {}, 10.0, 32.0, 26.0, true },
        { "a probe at the section start starts the window there", probeSection (100.0, 100100.0, 0.0f), 1.0f, {}, 100.0, 48.0, 124.0, true },
        { "a probe at the end keeps the window inside", probeSection (100.0, 100100.0, 1.0f), 1.0f, {}, 100052.0, 48.0, 100076.0, true },
        { "a long window reads from the probe", probeSection (0.0, 100000.0, 0.25f), 0.0f, {}, 0.0, 100000.0, 25000.0, false },
        { "a marker section of 20 samples plays whole, from its start", markerSection (5000.0, 5020.0), 0.0f, {}, 5000.0, 20.0, 5000.0, true },
        { "a marker section's bounds are whole samples", markerSection (5000.0, 9000.0), 0.0f, {}, 5000.0, 4000.0, 5000.0, false },
        { "a short marker section ignores crossings outside it", markerSection (5000.0, 5100.0), 0.0f, { 4990, 5200 }, 5000.0, 100.0, 5000.0, true },
    };
    for (const auto& c : cases)
    {
        GrainLaunchWindow w;
        // Stops on failure, because the fields of w mean nothing unless the call succeeded.
        ASSERT_TRUE (resolveGrainLaunchWindow (c.section, c.magnify, c.crossings, w)) << c.what;
        EXPECT_NEAR (w.boundsStart, c.start, 1e-6) << c.what;
        EXPECT_NEAR (w.boundsLength, c.length, 1e-6) << c.what;
        EXPECT_NEAR (w.position, c.position, 1e-6) << c.what;
        EXPECT_EQ (w.shortLoop, c.shortLoop) << c.what;
    }
}

// One sample or less is refused, while the table above accepts a section of two.
TEST (GrainLaunchWindow, NothingPlayableFails)
{
    // The NaN end needs its own case: every ordered comparison with NaN is false, so a test for
    // "too short" alone would let it through.
    const SourceSection sections[] = { probeSection (10.0, 11.0, 0.5f), probeSection (10.0, 10.0, 0.0f), markerSection (10.0, 11.0),
                                       probeSection (10.0, std::nan (""), 0.5f) };
    for (const auto& s : sections)
    {
        GrainLaunchWindow w;
        EXPECT_FALSE (resolveGrainLaunchWindow (s, 0.0f, {}, w)) << s.start << ".." << s.end;
    }
}
} // namespace
