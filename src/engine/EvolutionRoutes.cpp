/*
 * Flattens a modulation snapshot into one record per layer and source slot, holding a minimum, a
 * span and flag bits for each lane. The rebuild walks the slots, settles once per slot whether the
 * source jumps or glides, then fills that slot's record in every layer. Slots that are inactive,
 * bypassed or without evolution are passed over, so their records persist from an earlier call.
 */
#include "engine/EvolutionRoutes.h"

#include <algorithm>

namespace zorel::engine
{
bool isSteppedSource (const domain::ModulatorConfig& config) noexcept
{
    if (config.type == domain::ModulatorType::random)
        return config.random.smooth == 0.0f;
    if (config.type != domain::ModulatorType::shape)
        return false;

    const auto& curve = config.shape.curve;
    const int count = std::clamp (curve.count, 0, domain::kMaxShapePoints);
    // Neighbours are compared exactly: x values 0, 0.5, 0.5, 1 hold a step, while 0.5 and 0.5001
    // still glide. Fewer than two points never enter the loop and count as gliding.
    for (int i = 0; i + 1 < count; ++i)
        if (curve.points[(size_t) i].x == curve.points[(size_t) i + 1].x)
            return true;
    return false;
}

void rebuildEvolutionRoutes (EvolutionRouteTable& table, const domain::ModulationSnapshot& snapshot) noexcept
{
    for (int slot = 0; slot < domain::kNumModulators; ++slot)
    {
        const auto& modulator = snapshot.modulators[(size_t) slot];
        const auto& config = modulator.config;
        if (! config.active || config.bypassed || ! config.evolution.enabled)
            continue;

        if (modulator.routed[0] == 0 && modulator.routed[1] == 0)
        {
            for (auto& layerRoutes : table)
            {
                layerRoutes[(size_t) slot].routedBits = 0;
                layerRoutes[(size_t) slot].invertedBits = 0;
            }
            continue;
        }

        const bool stepped = isSteppedSource (config);
        for (int layer = 0; layer < domain::numLayers; ++layer)
        {
            auto& route = table[(size_t) layer][(size_t) slot];
            route.routedBits = route.invertedBits = route.steppedBits = route.activeBits = 0;
            for (int lane = 0; lane < EvolutionRoute::numLanes; ++lane)
            {
                // Lane 2 is target 15 whatever the layer, so one routing there shows up in both
                // every layer's record and bit; lane 0 of layer 1 is target 24.
                const int target = evolutionLaneTarget (layer, lane);
                if (! modulator.isRouted (target))
                    continue;
                const auto bit = (std::uint8_t) (1u << lane);
                const auto& range = modulator.ranges[(size_t) target];
                route.routedBits |= bit;
                if (modulator.isInverted (target))
                    route.invertedBits |= bit;
                route.minimum[(size_t) lane] = range.min;
                route.span[(size_t) lane] = range.max - range.min;
                // Equal range ends move nothing: 0.2 to 0.7 gives a span of 0.5 and an active
                // lane, 0.4 to 0.4 leaves it routed only.
                if (route.span[(size_t) lane] != 0.0f)
                {
                    route.activeBits |= bit;
                    if (stepped)
                        route.steppedBits |= bit;
                }
            }
        }
    }
}
} // namespace zorel::engine
