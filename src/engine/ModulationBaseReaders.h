#pragma once

#include <array>
#include <cstdint>

#include "domain/ParameterValues.h"
#include "domain/TargetDescriptors.h"

namespace zorel::engine
{
// Reads a target's unmodulated value from the block's parameters.
using ModulationBaseReader = float (*) (const domain::ParameterValues& values, std::int32_t layer);

// The reader of layer parameter p for the given layer.
template <domain::LayerParameter p>
float materialModulationBase (const domain::ParameterValues& values, std::int32_t layer) noexcept
{
    const auto l = (size_t) layer;
    using enum domain::LayerParameter;
    if constexpr (p == probe) return values.probe[l];
    else if constexpr (p == magnify) return values.magnify[l];
    else if constexpr (p == tune) return values.tune[l];
    else if constexpr (p == pan) return values.layers[l].pan;
    else if constexpr (p == direction) return values.layers[l].direction;
    else if constexpr (p == shape) return (float) values.layers[l].shape;
    else if constexpr (p == fadeIn) return values.layers[l].fadeIn;
    else if constexpr (p == fadeOut) return values.layers[l].fadeOut;
    else if constexpr (p == fragment) return values.layers[l].fragment;
    else return values.gain[l];
}

// One entry per target; null for the filter and effect targets (64-66, 72-113),
// whose values the effects chain reads itself.
extern const std::array<ModulationBaseReader, domain::kNumModulationTargets> modulationBaseReaders;
} // namespace zorel::engine
