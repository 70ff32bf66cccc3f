#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "domain/ModulationDivisions.h"
#include "domain/ShapeCurve.h"

// The settings of one modulation source slot as the engine sees them. Plain
// data only, so a whole snapshot of them moves between threads as one copy.
namespace zorel::domain
{
enum class ModulatorType : std::int32_t
{
    random = 0,
    shape = 1,
    macroX = 2,
    macroY = 3,
    macro1 = 4,
    macro2 = 5,
    key = 6,
    velocity = 7,
    unknown = 8 // a stored type word nobody knows; evaluates to nothing
};

// The eight stored type words in value order, then the names of the six fixed slots.
inline constexpr std::array<std::string_view, 14> modulatorTypeNames {
    "random", "shape", "macroX", "macroY", "macro1", "macro2", "key", "velocity",
    "X", "Y", "M1", "M2", "KEY", "VEL"
};

inline constexpr int kRandomDistributionSize = 513;

// When `uniform` is false, `cdf` is a non-decreasing cumulative distribution
// sampled at k / 512 with cdf[0] = 0 and cdf[512] = 1; draws invert it.
struct RandomDistribution
{
    std::array<float, kRandomDistributionSize> cdf {};
    bool uniform = true;
};

struct RandomConfig
{
    std::int32_t trigger = 0; // 0 per grain, 1 per note, 2 cyclic
    bool linked = false;      // one value for all targets
    bool sync = false;        // cyclic rate follows the tempo division
    float hz = 1.0f;          // free cyclic rate, used clamped to 0.01..40
    float smooth = 0.0f;      // fraction of each cycle spent gliding
    std::int32_t division = kDefaultModulationDivision;
    RandomDistribution distribution;
};

struct ShapeConfig
{
    std::int32_t trigger = 0; // 0 free running, 1 restart per note, 2 restart per grain
    std::int32_t loop = 1;    // 0 one shot, 1 repeat, 2 ping-pong
    bool sync = false;
    bool step = false;        // editor grid snapping; the engine ignores it
    float hz = 1.0f;          // used clamped to 0.01..40
    float phase = 0.0f;       // start offset in degrees, used clamped to 0..360
    std::int32_t division = kDefaultModulationDivision;
    std::int32_t grid = 16;   // editor grid: 0, 4, 8, 16 or 32; the engine ignores it
    ShapeCurve curve;
};

// An enabled evolution source is played along each grain's life instead of per voice or block.
struct EvolutionConfig
{
    bool enabled = false;
    std::int32_t advance = 0; // 0 over the lifetime, 1 wrapping
    bool grainLength = true;
    std::int32_t wraps = 4;   // 1..128
};

struct ModulatorConfig
{
    bool active = false;
    ModulatorType type = ModulatorType::random;
    RandomConfig random;
    // Moves whenever the slot's runtime state must start over.
    std::uint32_t generation = 0;
    ShapeConfig shape;
    bool bypassed = false;
    EvolutionConfig evolution;
    // Current value of a macro source; the engine writes the live value into its own copy.
    float macroValue = 0.0f;
};

static_assert (std::is_trivially_copyable_v<RandomDistribution>);
static_assert (std::is_trivially_copyable_v<RandomConfig>);
static_assert (std::is_trivially_copyable_v<ShapeConfig>);
static_assert (std::is_trivially_copyable_v<EvolutionConfig>);
static_assert (std::is_trivially_copyable_v<ModulatorConfig>);
} // namespace zorel::domain
