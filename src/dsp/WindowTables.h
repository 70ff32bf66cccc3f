#pragma once

#include <array>

namespace zorel::dsp
{
// The six grain windows, indexed by shape: 0 off (constant), 1 Gaussian,
// 2 falling saw, 3 Hann, 4 triangle, 5 rising saw.
struct WindowTables
{
    static constexpr int numShapes = 6;
    static constexpr int tableSize = 2048;

    WindowTables();

    std::array<std::array<float, tableSize>, numShapes> tables {};
};
} // namespace zorel::dsp
