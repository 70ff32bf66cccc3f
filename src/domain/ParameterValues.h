#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "params/ParameterIds.h"

namespace zorel::domain
{
// The grain settings of one layer.
struct LayerGrainValues
{
    float fragment = 158.113876f; // ms; the geometric middle of 5 and 5000
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    float pan = 0.0f;
    float direction = 0.0f;
    std::int32_t shape = 3;
};

// The engine's per-block copy of the host parameters it reads, so nothing on the
// audio thread touches the parameter tree. The defaults of the fields are the
// values the audio callback writes for a parameter it could not find, except
// that a record nobody has filled yet plays nothing: see whenMissing().
struct ParameterValues
{
    using LayerFloats = std::array<float, params::numLayers>;
    using LayerInts = std::array<std::int32_t, params::numLayers>;

    std::array<LayerGrainValues, params::numLayers> layers {};

    LayerFloats rangeStart {};
    LayerFloats rangeEnd {};
    LayerFloats probe {};
    LayerFloats magnify {};
    LayerFloats gain {};
    LayerFloats tune {};
    LayerInts root {};
    LayerInts playStyle {};

    float materialSelector = 0.0f;
    float materialRandomness = 0.0f;
    float zoruveziProbe = 0.0f;
    float zoruveziMagnify = 0.0f;
    float zoruveziFragment = 0.0f;
    float zoruveziPitch = 0.0f;
    float zoruveziFadeIn = 0.0f;
    float zoruveziFadeOut = 0.0f;
    std::int32_t zoruveziShape = 0;
    float zoruveziPan = 0.0f;
    bool fragmentUnified = false;
    float density = 0.5f;
    float character = 0.5f;
    std::int32_t schedulerMode = 0;     // 0 Clock, 1 Cloud, 2 Chain, 3 Weave
    bool schedulerSingle = false;
    std::int32_t schedulerQuantize = 0; // 0 normal, 1 dotted, 2 triplet
    float zoruveziWidth = 1.0f;
    float zoruveziDrift = 0.0f;
    bool spawnSyncMode = false;
    std::int32_t spawnSyncRate = 3;
    double tempo = 120.0; // beats per minute
    bool droneMode = false;
    float grainCloudX = 0.0f;
    float grainCloudY = 0.0f;
    float macro1 = 0.0f;
    float macro2 = 0.0f;
    // The four macro values above are live and replace those of the modulation snapshot.
    bool hasMacroValues = false;

    // The record of a block in which no parameter was found.
    static constexpr ParameterValues whenMissing() noexcept
    {
        ParameterValues values;
        values.rangeEnd.fill (1.0f);
        values.gain.fill (1.0f);
        values.root.fill (60);
        values.playStyle.fill (1);
        values.hasMacroValues = true;
        return values;
    }
};

static_assert (std::is_trivially_copyable_v<LayerGrainValues>);
static_assert (std::is_trivially_copyable_v<ParameterValues>);

// How raw (denormalised) parameter values become fields of the record.
namespace parameterConversion
{
inline constexpr int maxSchedulerMode = 3;
inline constexpr int maxSchedulerQuantize = 2;
inline constexpr double defaultTempo = 120.0;
inline constexpr double minTempo = 20.0;
inline constexpr double maxTempo = 300.0;

// A switch is on above one half; NaN is off.
inline bool flag (float raw) noexcept
{
    return raw > 0.5f;
}

// Toward zero, without clamping. NaN gives 0 and values beyond the integer range
// saturate, where a bare cast would be undefined.
inline std::int32_t truncate (float raw) noexcept
{
    if (std::isnan (raw))
        return 0;
    constexpr float limit = 2147483648.0f; // 2^31
    if (raw >= limit)
        return std::numeric_limits<std::int32_t>::max();
    if (raw < -limit)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t> (raw);
}

inline std::int32_t truncateClamped (float raw, std::int32_t lo, std::int32_t hi) noexcept
{
    const auto value = truncate (raw);
    return value < lo ? lo : (value > hi ? hi : value);
}

// The host's tempo clamped to 20-300 BPM; 120 when it gives none, or nothing usable.
inline double tempo (std::optional<double> hostTempo) noexcept
{
    if (! hostTempo.has_value() || std::isnan (*hostTempo))
        return defaultTempo;
    return *hostTempo < minTempo ? minTempo : (*hostTempo > maxTempo ? maxTempo : *hostTempo);
}
} // namespace parameterConversion
} // namespace zorel::domain
