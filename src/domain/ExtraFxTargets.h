/*
 * Holds a compile-time table that ties effect parameters to a block of modulation target numbers
 * and to the mapping each one uses. Table position carries the meaning: a row's index plus the
 * first target number gives its target, and extraFxIndex goes back from a parameter identifier to
 * the index. The static check on the finished table rejects an unfilled row during the build, so a
 * lookup does not have to deal with one.
 */
#pragma once

#include <array>
#include <string_view>
#include <type_traits>

#include "domain/TargetMapping.h"

namespace zorel::domain
{
// One effect parameter that modulation can drive: modulation target 72 + row.
struct ExtraFxTarget
{
    // A view of text owned elsewhere. The rows below use string literals, which live as long as
    // the program; text from a temporary string would dangle.
    std::string_view parameterId;
    std::string_view label; // the effect parameter's name, without a section prefix
    TargetMapping mapping;
};

static_assert (std::is_trivially_copyable_v<ExtraFxTarget>);

// Rows 0 to 41 become targets 72 to 113, so fx_eq_1_frequency at row 5 is target 77.
inline constexpr int kFirstExtraFxTarget = 72;
// Has to match the rows of the table: too many initialisers fail to compile, and too few trip the
// check after it.
inline constexpr int kNumExtraFxTargets = 42;

namespace detail
{
// Only the two rows of type power pass their own last argument; the other rows keep 1.
constexpr TargetMapping fxMapping (MappingType type, float min, float max, float power = 1.0f)
{
    return { min, max, 1.0f, type, power, false };
}
} // namespace detail

// New rows belong at the end, with the count raised to match, since a row inserted in the middle
// would shift the target number of each row after it.
inline constexpr std::array<ExtraFxTarget, kNumExtraFxTargets> extraFxTargets = [] {
    using enum MappingType;
    using detail::fxMapping;
    return std::array<ExtraFxTarget, kNumExtraFxTargets> { {
        { "fx_ladder_enabled", "Filter Enabled", fxMapping (toggle, 0.0f, 1.0f) },
        { "fx_ladder_mode", "Filter Mode", fxMapping (integer, 0.0f, 2.0f) },
        { "fx_ladder_slope", "Filter Slope", fxMapping (integer, 0.0f, 1.0f) },
        { "fx_filter_model", "Filter Model", fxMapping (integer, 0.0f, 1.0f) },
        { "fx_eq_enabled", "EQ Enabled", fxMapping (toggle, 0.0f, 1.0f) },
        { "fx_eq_1_frequency", "EQ 1 Frequency", fxMapping (exponential, 20.0f, 20000.0f) },
        { "fx_eq_1_gain", "EQ 1 Gain", fxMapping (linear, -18.0f, 18.0f) },
        { "fx_eq_1_q", "EQ 1 Q", fxMapping (exponential, 0.25f, 12.0f) },
        { "fx_eq_1_enabled", "EQ 1 Enabled", fxMapping (toggle, 0.0f, 1.0f) },
        { "fx_eq_1_shelf", "EQ 1 Shelf", fxMapping (toggle, 0.0f, 1.0f) },
        { "fx_eq_2_frequency", "EQ 2 Frequency", fxMapping (exponential, 20.0f, 20000.0f) },
        { "fx_eq_2_gain", "EQ 2 Gain", fxMapping (linear, -18.0f, 18.0f) },
        { "fx_eq_2_q", "EQ 2 Q", fxMapping (exponential, 0.25f, 12.0f) },
        { "fx_eq_2_enabled", "EQ 2 Enabled", fxMapping (toggle, 0.0f, 1.0f) },
        { "fx_eq_3_frequency", "EQ 3 Frequency", fxMapping (exponential, 20.0f, 20000.0f) },
        { "fx_eq_3_gain", "EQ 3 Gain", fxMapping (linear, -18.0f, 18.0f) },
        { "fx_eq_3_q", "EQ 3 Q", fxMapping (exponential, 0.25f, 12.0f) },
        { "fx_eq_3_enabled", "EQ 3 Enabled", fxMapping (toggle, 0.0f, 1.0f) },
        { "fx_eq_3_shelf", "EQ 3 Shelf", fxMapping (toggle, 0.0f, 1.0f) },
        { "fx_delay_enabled", "Delay Enabled", fxMapping (toggle, 0.0f, 1.0f) },
        { "fx_delay_time_left", "Delay Time L", fxMapping (integer, 0.0f, 20.0f) },
        { "fx_delay_time_right", "Delay Time R", fxMapping (integer, 0.0f, 20.0f) },
        { "fx_delay_link", "Delay Link", fxMapping (toggle, 0.0f, 1.0f) },
        { "fx_delay_ping_pong", "Delay Ping Pong", fxMapping (toggle, 0.0f, 1.0f) },
        { "fx_delay_feedback", "Delay Feedback", fxMapping (linear, 0.0f, 1.0f) },
        { "fx_delay_tone", "Delay Tone", fxMapping (linear, -1.0f, 1.0f) },
        { "fx_delay_mix", "Delay Mix", fxMapping (linear, 0.0f, 1.0f) },
        { "fx_space_enabled", "Space Enabled", fxMapping (toggle, 0.0f, 1.0f) },
        { "fx_space_size", "Space Size", fxMapping (linear, 0.0f, 1.0f) },
        { "fx_space_color", "Space Color", fxMapping (linear, -1.0f, 1.0f) },
        { "fx_space_mix", "Space Mix", fxMapping (linear, 0.0f, 1.0f) },
        // The compressor's older parameters still carry "limiter" in their identifiers.
        { "fx_limiter_enabled", "Compressor Enabled", fxMapping (toggle, 0.0f, 1.0f) },
        { "fx_compressor_input", "Compressor Input", fxMapping (linear, -24.0f, 24.0f) },
        { "fx_limiter_threshold", "Compressor Threshold", fxMapping (linear, -24.0f, 0.0f) },
        { "fx_limiter_ratio", "Compressor Ratio", fxMapping (linear, 1.0f, 20.0f) },
        { "fx_limiter_attack", "Compressor Attack", fxMapping (power, 0.001f, 100.0f, 0.3f) },
        { "fx_limiter_release", "Compressor Release", fxMapping (power, 1.0f, 1000.0f, 0.4f) },
        { "fx_compressor_auto_gain", "Compressor Auto Gain", fxMapping (toggle, 0.0f, 1.0f) },
        { "fx_chain_order", "Chain Order", fxMapping (integer, 0.0f, 119.0f) },
        { "fx_delay_time_left_ms", "Delay Time L (ms)", fxMapping (exponential, 5.0f, 5000.0f) },
        { "fx_delay_time_right_ms", "Delay Time R (ms)", fxMapping (exponential, 5.0f, 5000.0f) },
        { "fx_space_duck", "Space Duck", fxMapping (linear, 0.0f, 1.0f) },
    } };
}();

// Built by the compiler; a row missing from the list above would be left empty.
static_assert ([] {
    // Too few rows would still compile as an array, because the rest are value-initialised with
    // empty views; this turns that into a build error.
    for (const auto& row : extraFxTargets)
        if (row.parameterId.empty() || row.label.empty())
            return false;
    return true;
}());

// Position of an effect target's parameter in the table, -1 when it is none.
constexpr int extraFxIndex (std::string_view parameterId) noexcept
{
    // A linear scan with exact, case-sensitive comparison. The result is a row and not yet a
    // target: "fx_delay_enabled" gives 19, and adding kFirstExtraFxTarget makes it target 91.
    for (int i = 0; i < kNumExtraFxTargets; ++i)
        if (extraFxTargets[(size_t) i].parameterId == parameterId)
            return i;
    return -1;
}
} // namespace zorel::domain
