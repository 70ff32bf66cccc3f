/*
 * Checks the six 2048-point window tables against formulas computed here in double precision, then
 * looks closely at the edges and centre of the Hann and Gaussian shapes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/WindowTables.h"

namespace
{
using zorel::dsp::WindowTables;

TEST (WindowTables, MatchTheirFormulasAcrossTheTable)
{
    const WindowTables w;
    for (int i : { 0, 1, 511, 1023, 1024, 1535, 2046, 2047 })
    {
        // Dividing by 2047, not 2048, puts the last entry at exactly 1.
        const double x = i / 2047.0;
        const auto n = (size_t) i;
        EXPECT_EQ (w.tables[0][n], 1.0f);
        EXPECT_NEAR (w.tables[1][n], std::exp (-0.5 * std::pow ((x - 0.5) / 0.2, 2.0)), 1.0e-6) << i;
        EXPECT_NEAR (w.tables[2][n], 1.0 - x, 1.0e-6) << i;
        EXPECT_NEAR (w.tables[3][n], 0.5 - 0.5 * std::cos (2.0 * M_PI * x), 1.0e-6) << i;
        EXPECT_NEAR (w.tables[4][n], 1.0 - std::abs (2.0 * x - 1.0), 1.0e-6) << i;
        EXPECT_NEAR (w.tables[5][n], x, 1.0e-6) << i;
    }
}

TEST (WindowTables, HannAndGaussianEdgesAndPeak)
{
    const WindowTables w;
    EXPECT_NEAR (w.tables[3][0], 0.0f, 1.0e-7f);
    EXPECT_NEAR (w.tables[3][2047], 0.0f, 1.0e-6f);
    // With an even number of points none falls on the centre: 1023 / 2047 is about 0.49976, so the
    // two middle entries are equal and just under 1.
    EXPECT_LT (w.tables[3][1023], 1.0f);
    EXPECT_GT (w.tables[3][1023], 0.99999f);
    EXPECT_FLOAT_EQ (w.tables[3][1023], w.tables[3][1024]);
    // At the edge, exp(-0.5 × (0.5 / 0.2)²) = exp(-3.125), about 0.0439.
    EXPECT_NEAR (w.tables[1][0], 0.0439f, 1.0e-4f);
    EXPECT_NEAR (w.tables[1][2047], 0.0439f, 1.0e-4f);
    EXPECT_NEAR (w.tables[1][1023], 0.999999f, 1.0e-6f);
}
} // namespace
