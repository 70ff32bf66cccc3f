#pragma once

#include <array>
#include <cstdint>

#include "domain/MaterialBank.h"
#include "domain/ModulationSnapshot.h"

namespace zorel::engine
{
// How one evolution source drives the four evolving targets of one layer. Lane k
// is bit 1 << k: 0 the layer's tune, 1 the layer's pan, 2 "zoruvezi_pitch",
// 3 the layer's gain.
struct EvolutionRoute
{
    static constexpr int numLanes = 4;

    std::array<float, numLanes> minimum {};
    std::array<float, numLanes> span {}; // range maximum minus minimum
    std::uint8_t routedBits = 0;
    std::uint8_t invertedBits = 0;
    std::uint8_t steppedBits = 0; // routed lanes with a span whose source jumps instead of gliding
    std::uint8_t activeBits = 0;  // routed lanes with a span
};

// [layer][source slot]
using EvolutionRouteTable = std::array<std::array<EvolutionRoute, domain::kNumModulators>, domain::numLayers>;

constexpr int evolutionLaneTarget (int layer, int lane) noexcept
{
    constexpr int zoruveziPitch = 15;
    switch (lane)
    {
        case 0: return 16 + 8 * layer;
        case 1: return 17 + 8 * layer;
        case 2: return zoruveziPitch;
        default: return 23 + 8 * layer;
    }
}

// A random source without smoothing, or a shape with a vertical step in its curve.
bool isSteppedSource (const domain::ModulatorConfig& config) noexcept;

// Rewrites the records of every present, unbypassed evolution source; every other
// slot keeps its records. Ranges of lanes a source no longer routes stay as they were.
void rebuildEvolutionRoutes (EvolutionRouteTable& table, const domain::ModulationSnapshot& snapshot) noexcept;
} // namespace zorel::engine
