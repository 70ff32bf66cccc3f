#pragma once

#include "domain/MaterialBank.h"
#include "domain/MaterialMarkerState.h"

namespace zorel::domain
{
// Where a layer's range meets its markers: the first marker section inside
// [rangeStart, rangeEnd), or the whole range when none applies.
struct MarkerProbeResult
{
    double position = 0.0;
    double sectionStart = 0.0;
    double sectionEnd = 0.0;
    int segment = -1; // 0 when a marker section applies
    int markersInRange = 0;
};

// The engine's fixed-size record of a marker state: the first 512 markers of its
// vector, sorted; the rest never reach the engine.
MaterialMarkerMap markerMap (const MaterialMarkerState& state);

// The range alone when the map is disabled or holds no marker in
// [rangeStart, rangeEnd); otherwise the section from the first such marker to
// the next one inside the range, or to the range end.
MarkerProbeResult resolveMarkerProbe (const MaterialMarkerMap& map, double rangeStart, double rangeEnd);
} // namespace zorel::domain
