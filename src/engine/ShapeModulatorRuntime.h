#pragma once

#include "domain/ModulationSourceFrame.h"
#include "domain/ModulatorConfig.h"

namespace zorel::engine
{
// Plays a shape source's curve at its rate. All playback state lives in the
// event state it is handed (per voice, per grain or block-level), so the
// runtime itself holds none.
struct ShapeModulatorRuntime
{
    // Advances `state` to the context's time, restarting it on a triggering
    // event, and writes the curve's level there into `frame`. False while a
    // triggered shape has not started yet (the frame is then empty).
    bool process (const domain::ModulatorConfig& config,
                  const domain::ModulationProcessContext& context,
                  domain::ModulatorEventState& state,
                  domain::ModulationSourceFrame& frame) const noexcept;
};
} // namespace zorel::engine
