#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "domain/ModulationSnapshot.h"

namespace zorel::domain
{
// Where one modulated control currently is, and what each source adds to it.
struct ModulationTargetValue
{
    float position = -1.0f;    // normalised 0..1 of the target's mapping; -1 when nothing modulates it
    float basePosition = 0.0f; // the unmodulated value, normalised (0 when not modulated)
    std::array<float, kNumModulators> contributions {};     // modulation units
    std::array<std::uint32_t, kNumModulators> generations {}; // of the frame that contributed
    std::uint16_t sources = 0;                               // bit c: slot c contributes
    bool valid = false;

    bool operator== (const ModulationTargetValue&) const = default;
};

static_assert (std::is_trivially_copyable_v<ModulationTargetValue>);
} // namespace zorel::domain
