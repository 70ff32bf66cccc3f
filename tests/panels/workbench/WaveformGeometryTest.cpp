#include <gtest/gtest.h>

#include "panels/workbench/WaveformGeometry.h"

namespace zorel
{
namespace
{
TEST (WaveformGeometry, PlotLaneWaveAreaAndCentreLineFollowTheSizeInWholePixels)
{
    const struct
    {
        int w, h;
        int plotW, plotH, lane, waveW, waveH, centreY, columnX;
    } cases[] = {
        { 420, 140, 410, 122, 12, 398, 110, 70, 409 },
        { 421, 141, 411, 123, 12, 399, 111, 70, 410 }, // odd halves toward zero
        { 20, 25, 10, 7, 7, 0, 0, 10, 10 },             // lane and column take everything
        { 10, 18, 0, 0, 0, 0, 0, 3, 5 },
        { 4, 4, 0, 0, 0, 0, 0, 3, 5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.w << " x " << c.h);
        const auto g = WaveformGeometry::of (c.w, c.h);
        EXPECT_EQ (g.plotW, c.plotW);
        EXPECT_EQ (g.plotH, c.plotH);
        EXPECT_EQ (g.lane, c.lane);
        EXPECT_EQ (g.waveArea(), juce::Rectangle<int> (5, c.lane + 3, c.waveW, c.waveH));
        EXPECT_EQ (g.centreY, c.centreY);
        EXPECT_EQ (g.columnX, c.columnX);
        EXPECT_EQ (g.stripTop, c.h - 15);
        EXPECT_EQ (g.innerArea(), juce::Rectangle<int> (1, 1, std::max (c.w - 2, 0), std::max (c.h - 2, 0)));
    }
}

TEST (WaveformGeometry, PositionsTrimsAndLengthsMapToTheirPixels)
{
    const auto g = WaveformGeometry::of (420, 140);
    // Material positions over the wave area (397 px from first to last column).
    EXPECT_EQ (g.columnOf (0.0), 5);
    EXPECT_EQ (g.columnOf (0.5), 203);
    EXPECT_EQ (g.columnOf (0.9999), 401);
    // Trim handles over the whole plot width (409 px).
    EXPECT_EQ (g.handleX (0.0f), 5);
    EXPECT_EQ (g.handleX (0.25f), 107);
    EXPECT_EQ (g.handleX (1.0f), 414);
    // Amplitude and threshold heights: full scale is 0.46 of the wave height.
    EXPECT_FLOAT_EQ (g.amplitudeY (0.0f), 70.0f);
    EXPECT_FLOAT_EQ (g.amplitudeY (1.0f), 70.0f - 50.6f);
    EXPECT_FLOAT_EQ (g.amplitudeY (-0.5f), 70.0f + 25.3f);
    // Minimum length: logarithmic from 25 ms at the track's bottom to 1000 ms at its top.
    EXPECT_EQ (g.trackTop, 80);
    EXPECT_EQ (g.trackBottom, 120);
    EXPECT_FLOAT_EQ (g.minimumLengthY (25.0f), 120.0f);
    EXPECT_FLOAT_EQ (g.minimumLengthY (1000.0f), 80.0f);
    EXPECT_NEAR (g.minimumLengthY (158.113883f), 100.0f, 1.0e-4f);
}
} // namespace
} // namespace zorel
