#pragma once

#include <array>

#include "domain/MaterialBank.h"
#include "engine/EngineDisplayRecords.h"

namespace zorel
{
// A published grain as the editor keeps it between frames, with its fade.
struct GrainActivityEntry : engine::GrainDisplayEntry
{
    float alpha = 0.0f;
    double firstSeen = 0.0;
    double lastSeen = 0.0;
};

// The grains the waveform window and the shape view draw, and the layers'
// records of the latest grain display.
struct GrainDisplayTable
{
    static constexpr int capacity = 256;

    std::array<GrainActivityEntry, capacity> entries {};
    double lastGrainDisplayTime = -1.0;
    std::array<engine::LayerProbeDisplay, domain::numLayers> layerDisplayRecords {};
};
} // namespace zorel
