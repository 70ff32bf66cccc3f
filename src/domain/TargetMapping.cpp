/*
 * Converts between a target's own units and a normalised position, with a pair of inverse curves
 * chosen by the mapping type. Modulation makes the round trip: the base becomes a position, the
 * scaled offset is added there, the sum is wrapped or clamped, and the result is mapped back. On a
 * curved mapping the same offset therefore moves the value by an amount that depends on the base.
 */
#include "domain/TargetMapping.h"

#include <cmath>

namespace zorel::domain
{
namespace
{
// NaN lands on 0 so that a broken position can never reach a curve as NaN.
float clampUnit (float x) noexcept
{
    if (! (x > 0.0f))
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

float clampRange (float v, float lo, float hi) noexcept
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Independent of the thread's rounding mode, which a host may have changed.
float roundHalfToEven (float x) noexcept
{
    const float lower = std::floor (x);
    const float fraction = x - lower;
    if (fraction > 0.5f)
        return lower + 1.0f;
    if (fraction < 0.5f)
        return lower;
    // Only an exact half gets here: 2.5 becomes 2 and 3.5 becomes 4.
    return std::fmod (lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

float gainFromPosition (float n) noexcept
{
    if (n <= 0.0f)
        return 0.0f;
    // Position 0.375 gives -30 dB and 0.875 gives +3 dB; both branches meet at 0 dB.
    const float decibels = n <= 0.75f ? n / 0.75f * 60.0f - 60.0f : (n - 0.75f) * 4.0f * 6.0f;
    const float gain = std::pow (10.0f, decibels / 20.0f);
    return gain < TargetMapping::maxGain ? gain : TargetMapping::maxGain;
}

float positionFromGain (float v) noexcept
{
    if (v <= 0.0f)
        return 0.0f;
    // Factors below 0.001 (-60 dB) all share position 0, which maps back to silence.
    const float decibels = clampRange (20.0f * std::log10 (v), -60.0f, 6.0f);
    return decibels <= 0.0f ? (decibels + 60.0f) / 60.0f * 0.75f : 0.75f + decibels / 6.0f * 0.25f;
}
} // namespace

float TargetMapping::fromNormalised (float position) const noexcept
{
    const float n = clampUnit (position);
    switch (type)
    {
        case MappingType::exponential:
            return min * std::pow (max / min, n);
        case MappingType::power:
            // The reciprocal exponent undoes the one in toNormalised; changing one means changing
            // both.
            return min + (max - min) * std::pow (n, 1.0f / power);
        case MappingType::integer:
            return roundHalfToEven (min + (max - min) * n);
        case MappingType::fragmentTime:
            // The ends are returned directly, so they are exact whatever exp rounds to; position
            // 0.5 gives about 158 ms.
            if (n <= 0.0f)
                return minFragmentMs;
            if (n >= 1.0f)
                return maxFragmentMs;
            return minFragmentMs * std::exp (ln1000 * n);
        case MappingType::gain:
            return gainFromPosition (n);
        case MappingType::toggle:
            return n < 0.5f ? min : max;
        case MappingType::linear:
            break;
    }
    return min + (max - min) * n;
}

float TargetMapping::toNormalised (float value) const noexcept
{
    // Handled ahead of the clamp below, because min and max do not describe this type's range.
    if (type == MappingType::fragmentTime)
    {
        if (value <= minFragmentMs)
            return 0.0f;
        if (value >= maxFragmentMs)
            return 1.0f;
        return std::log (value / minFragmentMs) / ln1000;
    }

    const float v = clampRange (value, min, max);
    switch (type)
    {
        case MappingType::exponential:
            return std::log (v / min) / std::log (max / min);
        case MappingType::power:
            return std::pow ((v - min) / (max - min), power);
        case MappingType::gain:
            return positionFromGain (v);
        case MappingType::linear:
        case MappingType::integer:
        case MappingType::toggle:
        case MappingType::fragmentTime:
            break;
    }
    return (v - min) / (max - min);
}

float TargetMapping::resolveNormalised (float position) const noexcept
{
    if (! wrap)
        return clampUnit (position);

    // Flooring takes -0.25 to 0.75, and a position of exactly 1 to 0.
    const float wrapped = position - std::floor (position);
    // A tiny negative position wraps to a fraction that rounds up to 1.
    return wrapped < 1.0f ? wrapped : std::nextafter (1.0f, 0.0f);
}

float TargetMapping::evaluateModulation (float base, float offset) const noexcept
{
    // For -24..24 with depthScale 48, base 0 and offset 12 give 0.5 + 0.25 = 0.75, which maps back
    // to 12.
    return fromNormalised (resolveNormalised (toNormalised (base) + offset / depthScale));
}
} // namespace zorel::domain
