#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "domain/ExtraFxTargets.h"
#include "domain/TargetMapping.h"
#include "params/ParameterIds.h"

// The modulation target vocabulary: one constant row per target index 0-113.
// Nothing writes these tables, so every thread reads them without locking.
namespace zorel::domain
{
inline constexpr int kNumModulationTargets = 114;
inline constexpr int kNumGlobalModulationSlots = 47;
inline constexpr int kNumLayerParameters = 10;

// Where and when the engine applies a target's modulation.
enum class TargetScope : std::int32_t
{
    grain = 0,     // per grain at launch, from the grain's layer and frames
    global = 1,    // engine-wide sums for the filter, output and effect parameters
    selection = 2, // when a grain chooses its layer
    voice = 3      // per voice, for its grain scheduler
};

// The ten per-layer parameters that modulation can drive.
enum class LayerParameter : std::int32_t
{
    probe = 0,
    magnify = 1,
    tune = 2,
    pan = 3,
    direction = 4,
    shape = 5,
    fadeIn = 6,
    fadeOut = 7,
    fragment = 8,
    gain = 9
};

struct TargetDescriptor
{
    TargetMapping mapping;
    TargetScope scope = TargetScope::grain;
    std::int32_t layer = -1;      // 0-5 for layer targets
    std::int32_t globalSlot = -1; // 0-46 for global targets
    bool evolutionCapable = false;
    // Layer targets hold the suffix of "material_<n>_<suffix>"; all others the full identifier.
    std::string_view parameterId;
};

static_assert (std::is_trivially_copyable_v<TargetDescriptor>);

// Probe and magnify of the six layers come first (0-11); the other eight layer
// parameters follow the Zoruvezi offsets, eight per layer from 16.
constexpr int layerTarget (int layer, LayerParameter parameter) noexcept
{
    const auto p = static_cast<int> (parameter);
    return p < 2 ? 2 * layer + p : 14 + 8 * layer + p;
}

namespace detail
{
struct LayerRow
{
    std::string_view suffix;
    TargetMapping mapping;
    bool evolutionCapable;
};

inline constexpr std::array<LayerRow, kNumLayerParameters> layerRows = [] {
    using enum MappingType;
    return std::array<LayerRow, kNumLayerParameters> { {
        { "probe", { 0.0f, 1.0f, 1.0f, linear, 1.0f, true }, false },
        { "magnify", { 0.0f, 1.0f, 1.0f, linear, 1.0f, false }, false },
        { "tune", { -24.0f, 24.0f, 48.0f, linear, 1.0f, false }, true },
        { "pan", { -1.0f, 1.0f, 1.0f, linear, 1.0f, false }, true },
        { "direction", { 0.0f, 1.0f, 1.0f, integer, 1.0f, false }, false },
        { "shape", { 0.0f, 5.0f, 1.0f, integer, 1.0f, false }, false },
        { "fade_in", { 0.0f, 1.0f, 1.0f, linear, 1.0f, false }, false },
        { "fade_out", { 0.0f, 1.0f, 1.0f, linear, 1.0f, false }, false },
        { "fragment", { 5.0f, 5000.0f, 1.0f, fragmentTime, 1.0f, false }, false },
        { "gain", { 0.0f, TargetMapping::maxGain, 1.0f, gain, 1.0f, false }, true },
    } };
}();

struct GlobalRow
{
    int target;
    std::string_view parameterId;
    TargetMapping mapping;
    TargetScope scope;
    int globalSlot;
    bool evolutionCapable;
};

inline constexpr std::array<GlobalRow, 12> globalRows = [] {
    using enum MappingType;
    using enum TargetScope;
    return std::array<GlobalRow, 12> { {
        { 12, "zoruvezi_probe", { -1.0f, 1.0f, 2.0f, linear, 1.0f, false }, grain, -1, false },
        { 13, "zoruvezi_magnify", { -1.0f, 1.0f, 2.0f, linear, 1.0f, false }, grain, -1, false },
        { 14, "zoruvezi_fragment", { -1.0f, 1.0f, 2.0f, linear, 1.0f, false }, grain, -1, false },
        { 15, "zoruvezi_pitch", { -24.0f, 24.0f, 48.0f, linear, 1.0f, false }, grain, -1, true },
        { 64, "fx_ladder_cutoff", { 20.0f, 18000.0f, 1.0f, exponential, 1.0f, false }, global, 0, false },
        { 65, "fx_ladder_resonance", { 0.0f, 1.0f, 1.0f, linear, 1.0f, false }, global, 1, false },
        { 66, "fx_ladder_drive", { 1.0f, 8.0f, 1.0f, power, 0.55f, false }, global, 2, false },
        { 67, "material_selector", { 0.0f, 1.0f, 1.0f, linear, 1.0f, false }, selection, -1, false },
        { 68, "zoruvezi_density", { 0.0f, 1.0f, 1.0f, linear, 1.0f, false }, voice, -1, false },
        { 69, "scheduler_character", { 0.0f, 1.0f, 1.0f, linear, 1.0f, false }, voice, -1, false },
        { 70, "zoruvezi_pan", { -1.0f, 1.0f, 1.0f, linear, 1.0f, false }, global, 3, false },
        { 71, "zoruvezi_width", { 0.0f, 2.0f, 1.0f, linear, 1.0f, false }, global, 4, false },
    } };
}();

constexpr std::array<TargetDescriptor, kNumModulationTargets> makeTargetDescriptors()
{
    std::array<TargetDescriptor, kNumModulationTargets> rows {};

    for (int layer = 0; layer < params::numLayers; ++layer)
    {
        for (int p = 0; p < kNumLayerParameters; ++p)
        {
            const auto& row = layerRows[(size_t) p];
            rows[(size_t) layerTarget (layer, static_cast<LayerParameter> (p))] =
                { row.mapping, TargetScope::grain, layer, -1, row.evolutionCapable, row.suffix };
        }
    }

    for (const auto& row : globalRows)
        rows[(size_t) row.target] = { row.mapping, row.scope, -1, row.globalSlot, row.evolutionCapable, row.parameterId };

    // Global slots 5-46 follow the effect targets in index order.
    for (int k = 0; k < kNumExtraFxTargets; ++k)
    {
        const auto& fx = extraFxTargets[(size_t) k];
        const int target = kFirstExtraFxTarget + k;
        rows[(size_t) target] = { fx.mapping, TargetScope::global, -1, target - 67, false, fx.parameterId };
    }

    return rows;
}
} // namespace detail

inline constexpr std::array<TargetDescriptor, kNumModulationTargets> targetDescriptors = detail::makeTargetDescriptors();

// The compiler builds the table, so nothing can write it and no thread waits for
// it; a row left out of the sources above would leave its index unnamed.
static_assert (kFirstExtraFxTarget + kNumExtraFxTargets == kNumModulationTargets);
static_assert ([] {
    for (const auto& row : targetDescriptors)
        if (row.parameterId.empty())
            return false;
    return true;
}());
static_assert (targetDescriptors[63].parameterId == "gain");
static_assert (targetDescriptors[110].globalSlot == 43);

// The layer parameter a layer target stands for (its layer is the row's `layer`).
// Only meaningful for layer targets.
constexpr LayerParameter layerParameterOf (int target) noexcept
{
    const int layer = targetDescriptors[(size_t) target].layer;
    return static_cast<LayerParameter> (target < 12 ? target - 2 * layer : target - 14 - 8 * layer);
}
} // namespace zorel::domain
