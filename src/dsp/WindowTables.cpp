/*
 * Fills the six grain windows once, in the constructor, by sampling each shape over x from 0 to 1
 * inclusive.
 */
#include "dsp/WindowTables.h"

#include <cmath>

namespace zorel::dsp
{
WindowTables::WindowTables()
{
    constexpr float twoPi = 6.283185307179586f;
    for (int i = 0; i < tableSize; ++i)
    {
        const float x = (float) i / (float) (tableSize - 1);
        // Centred with a deviation of 0.2, so the ends keep exp(-3.125), about 0.044.
        const float g = (x - 0.5f) / 0.2f;
        const auto n = (size_t) i;
        tables[0][n] = 1.0f;
        tables[1][n] = std::exp (-0.5f * g * g);
        tables[2][n] = 1.0f - x;
        tables[3][n] = 0.5f - 0.5f * std::cos (twoPi * x);
        tables[4][n] = 1.0f - std::abs (2.0f * x - 1.0f);
        tables[5][n] = x;
    }
}
} // namespace zorel::dsp
