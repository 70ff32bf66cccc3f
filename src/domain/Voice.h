#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "domain/ModulationSourceFrame.h"

namespace zorel::domain
{
// What a grain-triggered source held for a voice since the voice's last grain, or
// the running phase of a grain-triggered shape.
struct TriggerClock
{
    float value = 0.0f;       // for "zoruvezi_density"
    float secondValue = 0.0f; // for "scheduler_character"
    double phase = 0.0;
    double time = 0.0;
    std::uint32_t generation = 0;
    bool valid = false;
};

// One sounding note (or the drone). Its grains outlive it.
struct Voice
{
    VoiceModulationState modulationState {};
    int note = -1;
    int channel = 1;
    float velocity = 0.0f;
    bool active = false;
    bool drone = false;
    std::uint64_t schedulerHandle = 0; // 0 = no scheduler slot
    std::array<TriggerClock, kNumModulators> triggerClocks {};
};

static_assert (std::is_trivially_copyable_v<TriggerClock>);
static_assert (std::is_trivially_copyable_v<Voice>);
} // namespace zorel::domain
