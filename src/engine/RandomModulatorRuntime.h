#pragma once

#include <array>
#include <cstdint>

#include "domain/ModulationSourceFrame.h"
#include "domain/ModulatorConfig.h"

namespace zorel::engine
{
// The draws of one random source slot. `state` runs the 48-bit linear
// congruential generator of POSIX drand48; `seed` never changes, so the hashed
// values of the effect targets depend only on the slot and the draw index.
struct RandomModulatorRuntime
{
    static constexpr std::uint64_t multiplier = 0x5DEECE66Dull;
    static constexpr std::uint64_t increment = 0xBull;
    static constexpr std::uint64_t stateMask = (std::uint64_t { 1 } << 48) - 1;
    // The float just below 1: converting a 32-bit fraction can round up to 1.
    static constexpr float largestUnit = 0.99999988f;

    std::uint64_t state = 0;
    std::uint64_t seed = 0;
    std::uint64_t draws = 0; // multi-target draws so far

    // Starts the slot over from one constant, as the engine does once at
    // construction. Tests use it to pick their own generator constants.
    void reseed (std::uint64_t constant) noexcept;

    // Per-voice or per-grain evaluation: grain- and note-triggered draws.
    bool process (const domain::ModulatorConfig& config,
                  const domain::ModulationProcessContext& context,
                  domain::ModulatorEventState& state,
                  domain::ModulationSourceFrame& frame) noexcept;

    // Block-level evaluation; the cyclic trigger is only played here.
    bool process (const domain::ModulatorConfig& config,
                  const domain::ModulationProcessContext& context,
                  domain::ModulatorExecutionState& state,
                  domain::ModulationSourceFrame& frame) noexcept;

    // One value per target for the draw numbered `drawIndex`: targets 0-71 from
    // 72 generator steps, the effect targets from a hash of `seed` and the index.
    void drawIndependentTargets (std::array<float, domain::kNumModulationTargets>& values,
                                 std::uint64_t drawIndex,
                                 const domain::RandomDistribution& distribution) noexcept;

    // A counted draw for all targets: one shared value when linked.
    void draw (std::array<float, domain::kNumModulationTargets>& values,
               bool linked,
               const domain::RandomDistribution& distribution) noexcept;

    // Four lane values for grain evolution; not counted as a draw.
    void draw (std::array<float, 4>& values, bool linked, const domain::RandomDistribution& distribution) noexcept;

    // Advances the generator one step and returns its upper 32 bits as a fraction below 1.
    float nextUnit() noexcept;

    // Maps a uniform u in [0, 1) so values follow the distribution's density.
    static float inverseDistribution (float u, const domain::RandomDistribution& distribution) noexcept;

private:
    float nextValue (const domain::RandomDistribution& distribution) noexcept;
};
} // namespace zorel::engine
