#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "domain/Fnv1a.h"
#include "domain/TargetDescriptors.h"

// The random stream each target draws from when a random modulator gives every
// target its own value. Pure data derived from the target table; the random
// modulator of the engine reads it.
namespace zorel::engine
{
struct TargetRandomLane
{
    std::int32_t lane = -1;    // shared generator lane 0-71, or -1 for a hashed value
    std::uint64_t idHash = 0;  // FNV-1a of the target's full parameter identifier
};

static_assert (std::is_trivially_copyable_v<TargetRandomLane>);

inline constexpr int kNumRandomLanes = 72;

namespace detail
{
static_assert (params::numLayers <= 9, "layer numbers are hashed as one digit");

constexpr std::uint64_t fullIdentifierHash (const domain::TargetDescriptor& row) noexcept
{
    if (row.layer < 0)
        return domain::fnv1a64 (row.parameterId);

    // "material_<n>_<suffix>", n = layer + 1 (a single digit for the six layers)
    const char digit[] = { static_cast<char> ('1' + row.layer), '\0' };
    auto hash = domain::fnv1a64 ("material_");
    hash = domain::fnv1a64 (std::string_view (digit, 1), hash);
    hash = domain::fnv1a64 ("_", hash);
    return domain::fnv1a64 (row.parameterId, hash);
}

constexpr std::array<TargetRandomLane, domain::kNumModulationTargets> makeTargetRandomLanes() noexcept
{
    std::array<TargetRandomLane, domain::kNumModulationTargets> lanes {};
    for (int t = 0; t < domain::kNumModulationTargets; ++t)
        lanes[(size_t) t] = { t < kNumRandomLanes ? t : -1, fullIdentifierHash (domain::targetDescriptors[(size_t) t]) };
    return lanes;
}
} // namespace detail

inline constexpr std::array<TargetRandomLane, domain::kNumModulationTargets> targetRandomLanes =
    detail::makeTargetRandomLanes();
} // namespace zorel::engine
