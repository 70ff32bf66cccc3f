#pragma once

#include "domain/ShapeCurve.h"

namespace zorel::shapeedits
{
// Adds the point (time, level) in time order; a point at time 1 goes before the
// end point so that stays last. Refused, the curve untouched, when the curve is
// full or already holds two points (a vertical jump) at exactly that time.
bool insertPoint (domain::ShapeCurve& curve, float time, float level) noexcept;

// Makes the grid cell that holds `time` one flat step at `level`, keeping the
// curve continuous at the cell's edges with vertical jumps where needed.
// Refused, the curve untouched, without a grid or when the result would need
// more points than a curve holds.
bool flattenStep (domain::ShapeCurve& curve, float time, float level, int grid) noexcept;
} // namespace zorel::shapeedits
