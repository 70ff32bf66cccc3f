#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "domain/ModulatorConfig.h"
#include "domain/TargetDescriptors.h"

namespace zorel::domain
{
inline constexpr int kNumModulators = 14;

// The range of one assignment, in the target's modulation units.
struct ModulationRange
{
    float min = 0.0f;
    float max = 0.0f;

    constexpr bool operator== (const ModulationRange&) const = default;
};

// One source slot with its assignments, as the engine reads it. Bit t of
// `routed` (word t / 64, bit t % 64) marks a live assignment to target t;
// bits 114-127 stay clear.
struct ModulatorSnapshot
{
    ModulatorConfig config;
    std::array<ModulationRange, kNumModulationTargets> ranges {};
    std::array<std::uint64_t, 2> routed {};
    std::array<std::uint64_t, 2> inverted {};

    constexpr bool isRouted (int target) const noexcept { return testBit (routed, target); }
    constexpr bool isInverted (int target) const noexcept { return testBit (inverted, target); }
    constexpr void setRouted (int target, bool on) noexcept { assignBit (routed, target, on); }
    constexpr void setInverted (int target, bool on) noexcept { assignBit (inverted, target, on); }

    // What this slot adds to a target's offset for a source value v in 0..1.
    constexpr float contribution (int target, float v) const noexcept
    {
        const auto& range = ranges[(size_t) target];
        const float shaped = isInverted (target) ? 1.0f - v : v;
        return range.min + (range.max - range.min) * shaped;
    }

private:
    static constexpr bool testBit (const std::array<std::uint64_t, 2>& words, int target) noexcept
    {
        return ((words[(size_t) (target / 64)] >> (target % 64)) & 1u) != 0;
    }

    static constexpr void assignBit (std::array<std::uint64_t, 2>& words, int target, bool on) noexcept
    {
        const auto bit = std::uint64_t { 1 } << (target % 64);
        auto& word = words[(size_t) (target / 64)];
        word = on ? (word | bit) : (word & ~bit);
    }
};

// All fourteen slots, indexed by source slot. `revision` is 0 until the first
// publication and then grows by one with each.
struct ModulationSnapshot
{
    std::array<ModulatorSnapshot, kNumModulators> modulators {};
    std::uint64_t revision = 0;
};

static_assert (std::is_trivially_copyable_v<ModulationRange>);
static_assert (std::is_trivially_copyable_v<ModulatorSnapshot>);
static_assert (std::is_trivially_copyable_v<ModulationSnapshot>);
} // namespace zorel::domain
