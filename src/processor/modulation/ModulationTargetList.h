#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <juce_core/juce_core.h>

#include "processor/modulation/ModulationIds.h"

// The user-facing side of the modulation targets: labels for menus and rows, the
// identifier a route stores, and how amounts are limited and shown. Built once,
// then constant, so any thread may read it.
namespace zorel
{
struct ModulationTargetDescriptor
{
    static constexpr std::int32_t parameterText = 0; // the host parameter's own text
    static constexpr std::int32_t percent = 1;
    static constexpr std::int32_t milliseconds = 2;

    std::int32_t target = 0; // equals the row's position
    juce::String label;
    juce::String parameterId;
    // An assignment's min and max stay within -displayScale..displayScale.
    float displayScale = 1.0f;
    std::int32_t displayKind = parameterText;
};

using ModulationTargetList = std::array<ModulationTargetDescriptor, domain::kNumModulationTargets>;

const ModulationTargetList& modulationTargets();

const ModulationTargetDescriptor& describeTarget (ModulationTarget target);

// The target whose row carries this parameter identifier, compared exactly.
std::optional<ModulationTarget> findModulationTarget (const juce::String& parameterId);
} // namespace zorel
