#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "domain/MaterialBank.h"
#include "domain/ModulationSnapshot.h"
#include "domain/SchedulerControls.h"
#include "engine/GrainScheduler.h"

// The records the engine hands to the editor through three-slot buffers.
namespace zorel::engine
{
// The scheduler's timing as the editor's displays draw it.
struct SchedulerDisplayState
{
    domain::SchedulerControls controls; // of the display voice, else the default controls
    double period = 0.0;                // seconds between launches
    double bar = 1.0;                   // seconds per four beats when the clock is synced, else 1
    double jitter = 0.0;                // seconds
    std::uint16_t liveGrains = 0;
    std::uint16_t activeVoices = 0;
    bool hasVoice = false;
    bool single = false;
};

// One source slot's clock: the display word's halves and, for a running free
// shape, where it is and how fast it moves, so the editor can run it on.
struct ModulatorClockEntry
{
    float displayPhase = -1.0f;
    std::uint32_t generation = 0;
    double phase = 0.0;
    double rateHz = 0.0;
    double timeMs = 0.0; // high-resolution millisecond counter at publication
};

struct ModulatorClockDisplay
{
    std::array<ModulatorClockEntry, domain::kNumModulators> slots {};
};

struct GrainDisplayEntry
{
    std::uint64_t id = 0; // 0: empty
    std::int32_t layer = -1;
    float position = 0.0f; // read position over the whole material, 0..1
    float level = 0.0f;    // envelope times gain
    std::array<float, domain::kNumModulators> evolution {};          // shape slots' folded phase, else -1
    std::array<std::int32_t, domain::kNumModulators> generation {};  // 0 where a slot does not evolve the grain
};

struct LayerProbeDisplay
{
    float probe = 0.5f; // the layer's probe with the grain-triggered modulation
    bool hasMaterial = false;
    float layerProbeContributions = 0.0f;
    float zoruveziProbeContributions = 0.0f;
};

struct GrainDisplayState
{
    double time = 0.0; // engine clock seconds
    std::int32_t count = 0;
    std::array<GrainDisplayEntry, GrainScheduler::numGrainSlots> grains {};
    std::array<LayerProbeDisplay, domain::numLayers> layers {};
};

static_assert (std::is_trivially_copyable_v<SchedulerDisplayState>);
static_assert (std::is_trivially_copyable_v<ModulatorClockDisplay>);
static_assert (std::is_trivially_copyable_v<GrainDisplayState>);
} // namespace zorel::engine
