#pragma once

#include "domain/ModulatorConfig.h"

namespace zorel::domain
{
// Where on its curve a shape source plays after `cycles` accumulated cycles:
// the start offset is added and the result folded by the loop mode (one shot
// holds the end, loop wraps into [0, 1), ping-pong runs 0..1..0 over two cycles).
// The engine and the editor's playhead share it so both show the same point.
float shapePlaybackPhase (double cycles, const ShapeConfig& shape) noexcept;
} // namespace zorel::domain
