/*
 * Copies marker positions into a fixed-size sorted map and looks up a range in it by binary
 * search, which relies on that order.
 */
#include "domain/MarkerMap.h"

#include <algorithm>

namespace zorel::domain
{
MaterialMarkerMap markerMap (const MaterialMarkerState& state)
{
    MaterialMarkerMap map;
    map.enabled = state.enabled;
    map.fragmentLock = state.fragmentLocked;

    const auto count = std::min (state.markers.size(), map.positions.size());
    for (size_t i = 0; i < count; ++i)
        map.positions[i] = state.markers[i].position;
    map.count = (int) count;
    // Only the filled part is sorted; the unused zeros would otherwise move to the front.
    std::sort (map.positions.begin(), map.positions.begin() + (std::ptrdiff_t) count);
    return map;
}

MarkerProbeResult resolveMarkerProbe (const MaterialMarkerMap& map, double rangeStart, double rangeEnd)
{
    MarkerProbeResult result { rangeStart, rangeStart, rangeEnd, -1, 0 };
    if (! map.enabled || map.count <= 0)
        return result;

    const auto begin = map.positions.begin();
    const auto end = begin + std::min (map.count, MaterialMarkerMap::capacity);
    const auto lo = std::lower_bound (begin, end, rangeStart);
    // Searching from lo keeps the count from going negative. With markers 0.2, 0.5 and 0.8, the
    // range 0.3 to 0.8 counts only 0.5, and its section ends at 0.8.
    const auto hi = std::lower_bound (lo, end, rangeEnd);
    result.markersInRange = (int) (hi - lo);
    if (result.markersInRange == 0)
        return result;

    result.segment = 0;
    result.position = *lo;
    result.sectionStart = *lo;
    result.sectionEnd = std::next (lo) != hi ? *std::next (lo) : rangeEnd;
    return result;
}
} // namespace zorel::domain
