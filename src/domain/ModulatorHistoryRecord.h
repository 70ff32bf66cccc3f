#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "domain/TargetDescriptors.h"

namespace zorel::domain
{
// One point of a source's drawn history: what the slot gave each target it
// reaches, scaled by the larger end of its range so every value lies in -1..1.
struct ModulatorHistoryRecord
{
    double time = 0.0;  // engine clock, seconds
    std::int32_t layer = -1;
    std::int32_t slot = 0;
    std::uint32_t generation = 0;
    std::array<std::uint64_t, 2> targets {}; // bit t: values[t] is set
    std::array<float, kNumModulationTargets> values {};

    bool hasTarget (int target) const noexcept { return ((targets[(size_t) (target / 64)] >> (target % 64)) & 1u) != 0; }
};

// A record as it travels through the history ring, with its running number.
struct ModulatorHistoryEntry
{
    std::uint64_t number = 0;
    ModulatorHistoryRecord record;
};

static_assert (std::is_trivially_copyable_v<ModulatorHistoryRecord>);
static_assert (std::is_trivially_copyable_v<ModulatorHistoryEntry>);
} // namespace zorel::domain
