#pragma once

#include <cstdint>
#include <type_traits>

namespace zorel::domain
{
enum class MappingType : std::int32_t
{
    linear = 0,
    exponential = 1,
    power = 2,
    integer = 3,
    fragmentTime = 4, // always 5..5000 ms logarithmic, whatever min and max say
    gain = 5,         // linear factor through decibels, unity at three quarters
    toggle = 6
};

// How one modulation target's value maps to and from the normalised scale on
// which modulation offsets are added. Engine, effects chain and editor all go
// through these functions so a value shown, heard and stored agree bit for bit.
struct TargetMapping
{
    // +6 dB as a linear factor; the same float as the gain parameters' maximum.
    static constexpr float maxGain = 1.99526203f;
    static constexpr float ln1000 = 6.90775537f;
    static constexpr float minFragmentMs = 5.0f;
    static constexpr float maxFragmentMs = 5000.0f;

    float min = 0.0f;
    float max = 1.0f;
    float depthScale = 1.0f; // target units spanned by one unit of modulation offset
    MappingType type = MappingType::linear;
    float power = 1.0f;      // only read by MappingType::power
    bool wrap = false;       // positions wrap around instead of clamping

    // Position 0..1 (clamped first) to a value in the target's own units.
    float fromNormalised (float position) const noexcept;

    // Value (clamped to min..max first) to its position; lies in 0..1.
    float toNormalised (float value) const noexcept;

    // Brings a position with offsets added back onto the scale: wrapped into
    // [0, 1) or clamped to 0..1. A NaN position clamps to 0.
    float resolveNormalised (float position) const noexcept;

    // The modulated value of a target: base in target units, offset in modulation units.
    float evaluateModulation (float base, float offset) const noexcept;

    constexpr bool operator== (const TargetMapping&) const = default;
};

static_assert (std::is_trivially_copyable_v<TargetMapping>);
static_assert (sizeof (TargetMapping) == 24);
} // namespace zorel::domain
