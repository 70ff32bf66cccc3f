#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "domain/ModulationSnapshot.h"
#include "domain/TargetDescriptors.h"

namespace zorel::domain
{
// Why and when a source slot is evaluated.
struct ModulationProcessContext
{
    std::int32_t kind = 3;   // 0 note-on, 1 note-off, 2 grain launch, 3 clock run
    std::int32_t source = 0; // 1 a note, 2 a grain, 0 the clock
    double time = 0.0;       // engine clock, seconds
    double sampleRate = 44100.0;
    double tempo = 120.0;
    std::int32_t note = -1;
    std::int32_t channel = 1;
    float velocity = 0.0f;
};

// One evaluation of a slot: one value for every target, or one per target.
struct ModulationSourceFrame
{
    std::array<float, kNumModulationTargets> values {};
    std::uint32_t generation = 0;
    bool valid = false;
    bool uniform = false;
    float value = 0.0f;
    float phase = -1.0f;

    // Only a frame computed for the slot's present configuration contributes.
    bool isCurrentFor (std::uint32_t configGeneration) const noexcept { return valid && generation == configGeneration; }
    float valueFor (int target) const noexcept { return uniform ? value : values[(size_t) target]; }
};

struct ModulatorEventState
{
    ModulationSourceFrame frame {};
    double phase = 0.0;
    double lastTime = 0.0;
    std::uint32_t generation = 0;
    bool running = false;
};

using VoiceModulationState = std::array<ModulatorEventState, kNumModulators>;

struct ModulatorExecutionState
{
    ModulatorEventState event {};
    std::array<float, kNumModulationTargets> previous {};
    std::array<float, kNumModulationTargets> next {};
    double cyclePhase = 0.0;
    double cycleTime = 0.0;
    std::uint32_t cycleGeneration = 0;
    bool cycleStarted = false;
    bool cycleLinked = false;
};

static_assert (std::is_trivially_copyable_v<ModulationProcessContext>);
static_assert (std::is_trivially_copyable_v<ModulationSourceFrame>);
static_assert (std::is_trivially_copyable_v<ModulatorEventState>);
static_assert (std::is_trivially_copyable_v<ModulatorExecutionState>);
} // namespace zorel::domain
