/*
 * Builds a table that maps a modulation target's index to a function reading that target's base
 * value from the parameter values. Targets of a layer use functions generated for each layer
 * parameter, while the fixed indexes use small lambdas that ignore the layer argument.
 */
#include "engine/ModulationBaseReaders.h"

#include <utility>

#include "domain/MaterialBank.h"

namespace zorel::engine
{
namespace
{
using domain::LayerParameter;
using domain::ParameterValues;

// The parameter is fixed at compile time and the layer stays an argument, so one function serves
// all layers.
template <LayerParameter p>
float layerReader (const ParameterValues& values, std::int32_t layer)
{
    return materialModulationBase<p> (values, layer);
}

template <size_t... p>
constexpr std::array<ModulationBaseReader, domain::kNumLayerParameters> layerReaders (std::index_sequence<p...>)
{
    return { &layerReader<static_cast<LayerParameter> (p)>... };
}

// Entry p belongs to the parameter with enum value p, so the values have to run from 0 without
// holes.
constexpr auto byParameter = layerReaders (std::make_index_sequence<domain::kNumLayerParameters>());

} // namespace

const std::array<ModulationBaseReader, domain::kNumModulationTargets> modulationBaseReaders = [] {
    std::array<ModulationBaseReader, domain::kNumModulationTargets> table {};
    for (int layer = 0; layer < domain::numLayers; ++layer)
        for (int p = 0; p < domain::kNumLayerParameters; ++p)
            table[(size_t) domain::layerTarget (layer, static_cast<LayerParameter> (p))] = byParameter[(size_t) p];

    // Assigned after the loop, so these would replace a layer's reader if their indexes ever
    // coincided.
    table[12] = [] (const ParameterValues& v, std::int32_t) { return v.zoruveziProbe; };
    table[13] = [] (const ParameterValues& v, std::int32_t) { return v.zoruveziMagnify; };
    table[14] = [] (const ParameterValues& v, std::int32_t) { return v.zoruveziFragment; };
    table[15] = [] (const ParameterValues& v, std::int32_t) { return v.zoruveziPitch; };
    table[67] = [] (const ParameterValues& v, std::int32_t) { return v.materialSelector; };
    table[68] = [] (const ParameterValues& v, std::int32_t) { return v.density; };
    table[69] = [] (const ParameterValues& v, std::int32_t) { return v.character; };
    table[70] = [] (const ParameterValues& v, std::int32_t) { return v.zoruveziPan; };
    table[71] = [] (const ParameterValues& v, std::int32_t) { return v.zoruveziWidth; };
    return table;
}();
} // namespace zorel::engine
