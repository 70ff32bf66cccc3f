/*
 * Checks how resolveSourceSection turns a probe value, a range in 0 to 1 and an optional marker
 * map into a start and end in frames. With markers inside the range the probe picks one of their
 * sections and position is 0; without them the whole range is the section and the probe's fraction
 * becomes the position. The tables cover both paths, then the stretching of short ranges and
 * damaged input.
 */
#include <cmath>
#include <initializer_list>
#include <limits>

#include <gtest/gtest.h>

#include "domain/SourceSection.h"

namespace
{
using namespace zorel::domain;

constexpr double lastFrame = 100000.0;

// Fills the map in the order given; the list must fit the fixed positions array, as nothing checks
// it.
MaterialMarkerMap markersAt (std::initializer_list<double> positions, bool enabled = true)
{
    MaterialMarkerMap map;
    for (double p : positions)
        map.positions[(size_t) map.count++] = p;
    map.enabled = enabled;
    return map;
}

TEST (SourceSection, ProbeRoundsOverTheMarkerSectionsInsideTheRange)
{
    struct Case
    {
        const char* what;
        std::initializer_list<double> markers;
        float probe;
        double lo, hi;
        int index, count;
        double from, to; // normalised section ends
    };
    // Each marker inside the range starts a section that ends at the next marker or at the range
    // end. The index is the probe times count - 1, rounded: 0.74 x 2 = 1.48 gives 1, while 0.75 x
    // 2 = 1.5 gives 2. Probes outside 0 to 1 use their fraction, so 1.25 acts as 0.25 and 0.5
    // rounds up to 1. A probe of exactly 1 stays 1 and picks the last section.
    const Case cases[] = {
        { "first of two", { 0.1, 0.3, 0.5, 0.8 }, 0.4f, 0.2, 0.8, 0, 2, 0.3, 0.5 },
        { "last of two runs to the range end", { 0.1, 0.3, 0.5, 0.8 }, 0.6f, 0.2, 0.8, 1, 2, 0.5, 0.8 },
        { "probe 0 picks the first", { 0.25, 0.5, 0.75 }, 0.0f, 0.0, 1.0, 0, 3, 0.25, 0.5 },
        { "probe 1 picks the last", { 0.25, 0.5, 0.75 }, 1.0f, 0.0, 1.0, 2, 3, 0.75, 1.0 },
        { "probe between rounds to nearest", { 0.25, 0.5, 0.75 }, 0.74f, 0.0, 1.0, 1, 3, 0.5, 0.75 },
        { "exactly half way rounds up", { 0.25, 0.5, 0.75 }, 0.75f, 0.0, 1.0, 2, 3, 0.75, 1.0 },
        { "probe above 1 uses its fraction", { 0.25, 0.5, 0.75 }, 1.25f, 0.0, 1.0, 1, 3, 0.5, 0.75 },
        { "negative probe uses its fraction", { 0.25, 0.5, 0.75 }, -0.25f, 0.0, 1.0, 2, 3, 0.75, 1.0 },
        { "one marker is the only section", { 0.6 }, 0.0f, 0.0, 1.0, 0, 1, 0.6, 1.0 },
        { "a marker on the range start counts", { 0.2, 0.5 }, 0.0f, 0.2, 0.8, 0, 2, 0.2, 0.5 },
        { "a marker on the range end does not", { 0.5, 0.8 }, 1.0f, 0.2, 0.8, 0, 1, 0.5, 0.8 },
        { "a backwards range is the same range", { 0.1, 0.3, 0.5, 0.8 }, 0.6f, 0.8, 0.2, 1, 2, 0.5, 0.8 },
    };
    for (const auto& c : cases)
    {
        const auto map = markersAt (c.markers);
        const auto s = resolveSourceSection (&map, c.probe, c.lo, c.hi, lastFrame);
        EXPECT_EQ (s.sectionIndex, c.index) << c.what;
        EXPECT_EQ (s.sectionCount, c.count) << c.what;
        // Starts round up and ends round down, so apart from the tolerance a section stays inside
        // its markers.
        EXPECT_EQ (s.start, std::ceil (c.from * lastFrame - 1.0e-6)) << c.what;
        EXPECT_EQ (s.end, std::floor (c.to * lastFrame + 1.0e-6)) << c.what;
        EXPECT_EQ (s.position, 0.0f) << c.what;
    }
}

TEST (SourceSection, MarkerEndsSnapToWholeFramesWithATolerance)
{
    const auto map = markersAt ({ 0.1, 0.3 });
    const auto wide = resolveSourceSection (&map, 0.0f, 0.0, 1.0, 99999.0);
    EXPECT_EQ (wide.start, 10000.0); // from 9999.9
    EXPECT_EQ (wide.end, 29999.0);   // from 29999.7

    // 0.07 x 100 and 0.29 x 100 miss 7 and 29 by a rounding error in doubles;
    // the section still starts and ends on those frames.
    const auto near = markersAt ({ 0.07, 0.29 });
    const auto snapped = resolveSourceSection (&near, 0.0f, 0.0, 1.0, 100.0);
    EXPECT_EQ (snapped.start, 7.0);
    EXPECT_EQ (snapped.end, 29.0);
}

TEST (SourceSection, WithoutUsableMarkersTheWholeRangeIsTheSection)
{
    const auto disabled = markersAt ({ 0.3, 0.5 }, false);
    const auto empty = markersAt ({});
    const auto outside = markersAt ({ 0.05, 0.9 });
    struct Case
    {
        const char* what;
        const MaterialMarkerMap* map;
    };
    const Case cases[] = {
        { "no map", nullptr },
        { "disabled map", &disabled },
        { "no markers", &empty },
        { "markers only outside the range", &outside },
    };
    for (const auto& c : cases)
    {
        // The range comes backwards and the probe is above 1, so this also covers the swap and the
        // fraction: 1.375 leaves 0.375. Index -1 with count 0 says that no marker section was
        // chosen.
        const auto s = resolveSourceSection (c.map, 1.375f, 0.8, 0.2, lastFrame);
        EXPECT_DOUBLE_EQ (s.start, 0.2 * lastFrame) << c.what;
        EXPECT_DOUBLE_EQ (s.end, 0.8 * lastFrame) << c.what;
        EXPECT_EQ (s.position, 0.375f) << c.what;
        EXPECT_EQ (s.sectionIndex, -1) << c.what;
        EXPECT_EQ (s.sectionCount, 0) << c.what;
    }
}

TEST (SourceSection, ProbeFractionStaysBelowOne)
{
    struct Case
    {
        float probe;
        float position;
    };
    const float belowOne = std::nextafter (1.0f, 0.0f);
    // A probe of 1 wraps to 0 here, unlike the choice among marker sections, where it means the
    // last. For -1.0e-9 the fraction is 1 - 1.0e-9, which float rounds to 1.
    const Case cases[] = {
        { 0.0f, 0.0f }, { 0.25f, 0.25f }, { 1.0f, 0.0f }, { 2.5f, 0.5f }, { -0.25f, 0.75f },
        { -1.0e-9f, belowOne }, // the fraction rounds up to 1 and is pulled back
    };
    for (const auto& c : cases)
        EXPECT_EQ (resolveSourceSection (nullptr, c.probe, 0.0, 1.0, lastFrame).position, c.position) << c.probe;
}

TEST (SourceSection, ShortRangesStretchToFortyEightFramesWithinTheMaterial)
{
    struct Case
    {
        const char* what;
        double lo, hi, last;
        double start, end;
    };
    // The start stays put and the end moves out: 50000 to 50010 becomes 50000 to 50048. From 99990
    // that would pass the last frame, so the section stays 10 frames long instead of moving back.
    // With a last frame of 1024 the lengths 47, 48 and 49 are exact fractions and test the limit
    // itself.
    const Case cases[] = {
        { "a range of 10 frames", 0.5, 0.5001, lastFrame, 50000.0, 50048.0 },
        { "an empty range", 0.25, 0.25, lastFrame, 25000.0, 25048.0 },
        { "near the end it stops at the last frame", 0.9999, 1.0, lastFrame, 99990.0, lastFrame },
        { "a material shorter than 48 frames", 0.0, 1.0, 20.0, 0.0, 20.0 },
        { "47 frames become 48", 0.5, 0.5 + 47.0 / 1024.0, 1024.0, 512.0, 560.0 },
        { "exactly 48 frames stay", 0.5, 0.5 + 48.0 / 1024.0, 1024.0, 512.0, 560.0 },
        { "49 frames stay", 0.5, 0.5 + 49.0 / 1024.0, 1024.0, 512.0, 561.0 },
    };
    for (const auto& c : cases)
    {
        const auto s = resolveSourceSection (nullptr, 0.5f, c.lo, c.hi, c.last);
        EXPECT_NEAR (s.start, c.start, 1.0e-6) << c.what;
        EXPECT_NEAR (s.end, c.end, 1.0e-6) << c.what;
    }
}

TEST (SourceSection, DamagedInputsStayInsideTheMarkerArray)
{
    auto map = markersAt ({ 0.25, 0.5 });
    // The count is far beyond the array and the positions coincide; the count is capped at
    // capacity, and equal markers still count as one section each.
    map.count = 100000;
    map.positions.fill (0.5);
    const auto crowded = resolveSourceSection (&map, 0.0f, 0.0, 1.0, lastFrame);
    EXPECT_EQ (crowded.sectionCount, MaterialMarkerMap::capacity);

    const auto valid = markersAt ({ 0.25, 0.5 });
    // NaN has no nearest index, so the first section has to be chosen for it.
    const auto nanProbe = resolveSourceSection (&valid, std::numeric_limits<float>::quiet_NaN(), 0.0, 1.0, lastFrame);
    EXPECT_EQ (nanProbe.sectionIndex, 0);
}
} // namespace
