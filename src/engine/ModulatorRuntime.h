#pragma once

#include <concepts>

#include "domain/ModulationSourceFrame.h"
#include "domain/ModulatorConfig.h"
#include "engine/RandomModulatorRuntime.h"
#include "engine/ShapeModulatorRuntime.h"

namespace zorel::engine
{
template <typename State>
concept ModulatorState = std::same_as<State, domain::ModulatorEventState>
                         || std::same_as<State, domain::ModulatorExecutionState>;

// The evaluator of one source slot: turns the slot's configuration and an event
// into a frame of values 0..1, keeping the slot's generator between calls.
struct ModulatorRuntime
{
    RandomModulatorRuntime random;
    ShapeModulatorRuntime shape;

    // Evaluates the slot on a per-voice or per-grain state (ModulatorEventState)
    // or on the block-level state (ModulatorExecutionState) and stores the new
    // frame as the state's last one. True when the frame was computed now and
    // belongs to the configuration's generation. Evolution sources give an empty
    // frame; bypassed ones repeat their last frame and keep their clocks still.
    template <ModulatorState State>
    bool process (const domain::ModulatorConfig& config,
                  const domain::ModulationProcessContext& context,
                  State& state,
                  domain::ModulationSourceFrame& frame) noexcept;
};

extern template bool ModulatorRuntime::process<domain::ModulatorEventState> (
    const domain::ModulatorConfig&, const domain::ModulationProcessContext&, domain::ModulatorEventState&, domain::ModulationSourceFrame&) noexcept;
extern template bool ModulatorRuntime::process<domain::ModulatorExecutionState> (
    const domain::ModulatorConfig&, const domain::ModulationProcessContext&, domain::ModulatorExecutionState&, domain::ModulationSourceFrame&) noexcept;
} // namespace zorel::engine
