#pragma once

// Dial angles in radians, clockwise from twelve o'clock: the point at angle a and
// distance d from a centre c is (c.x + d sin a, c.y - d cos a). Every rotary
// control sweeps 270 degrees, from half past seven to half past four.

#include <algorithm>

namespace zorel::knobAngles
{
inline constexpr float start = 3.926991f;  // 1.25 pi
inline constexpr float sweep = 4.7123895f; // 1.5 pi
inline constexpr float end = 8.6393805f;   // 2.75 pi, the end of a plain dial
inline constexpr float top = 6.2831855f;   // 2 pi, twelve o'clock after the sweep started
inline constexpr float halfSweep = 2.3561945f;
// Where a centred dial ends: the float nearest 2.75 pi, which is also what the
// upper half of the centred mapping gives at proportion 1.
inline constexpr float centredEnd = 8.6393795f;

// A proportion 0..1 of the slider's length on a plain dial.
constexpr float linear (float proportion) noexcept
{
    return start + sweep * proportion;
}

// A proportion on a dial whose reference proportion `reference` sits at twelve
// o'clock: each side of the reference fills 135 degrees, however far from the
// middle the reference lies.
constexpr float centred (float proportion, float reference) noexcept
{
    if (proportion <= reference)
        return reference <= 0.0001f ? start : start + halfSweep * (proportion / reference);
    return reference >= 0.9999f ? centredEnd : top + halfSweep * ((proportion - reference) / (1.0f - reference));
}

// The reference proportion of `referenceValue` on a slider range lo..hi, taken
// linearly (not through the slider's skew); the middle for an empty range.
constexpr float referenceProportion (double lo, double hi, double referenceValue) noexcept
{
    const double span = std::max (hi, lo) - lo;
    if (span <= 0.0)
        return 0.5f;
    return (float) std::clamp ((referenceValue - lo) / span, 0.0, 1.0);
}
} // namespace zorel::knobAngles
