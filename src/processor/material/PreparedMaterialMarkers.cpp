/*
 * Recomputes a state's automatic markers from the attacks found at decoding. Old automatic markers
 * go first, then each attack is tested against the threshold, the marker limit, the suppressed
 * positions and the markers already placed. Positions are fractions of the length, so times are
 * converted before they are compared.
 */
#include "processor/material/PreparedMaterial.h"

#include <algorithm>
#include <cmath>

namespace zorel
{
void PreparedMaterial::applyThreshold (domain::MaterialMarkerState& state) const
{
    auto& markers = state.markers;
    markers.erase (std::remove_if (markers.begin(), markers.end(),
                                   [] (const domain::MaterialMarker& m) { return m.automatic; }),
                   markers.end());

    const int length = asset != nullptr ? asset->buffer.getNumSamples() : 0;
    const double rate = asset != nullptr ? asset->sampleRate : 0.0;
    const double span = (double) std::max (length - 1, 1);
    // Half a millisecond as a fraction of the length. For 96,001 frames at 48 kHz that is 24 /
    // 96,000 = 0.00025, and a minimum length of 50 ms becomes 0.025.
    const double tolerance = 0.0005 * rate / span;
    const double minimumDistance = (double) state.minimumLengthMs * 0.001 * rate / span;

    const auto isNear = [tolerance] (double a, double b) { return std::abs (a - b) <= tolerance; };
    // Greedy in position order: of two close attacks the earlier one wins, and
    // user markers are never moved, only kept clear of.
    const auto crowded = [&] (double position)
    {
        return std::any_of (markers.begin(), markers.end(), [&] (const domain::MaterialMarker& m)
        {
            const double distance = std::abs (m.position - position);
            // The tolerance refuses doubles even when the minimum is zero. The tiny addend lets an
            // attack at exactly the minimum distance pass despite rounding.
            return distance <= tolerance || distance + 1.0e-12 < minimumDistance;
        });
    };

    for (const auto& transient : transients)
    {
        // A threshold of 1 turns automatic markers off, even for an attack of strength 1; below
        // that, a strength equal to the threshold is enough.
        if (state.threshold >= 1.0f || transient.position >= 1.0 || state.threshold > transient.strength)
            continue;
        // User markers count towards this limit too.
        if (markers.size() >= (size_t) domain::MaterialMarkerState::maxMarkers)
            continue;
        if (std::any_of (state.suppressed.begin(), state.suppressed.end(),
                         [&] (double s) { return isNear (s, transient.position); }))
            continue;
        if (crowded (transient.position))
            continue;
        markers.push_back ({ transient.position, true });
    }

    // New markers were appended behind the user's, so the order by position has to be restored.
    std::sort (markers.begin(), markers.end(),
               [] (const domain::MaterialMarker& a, const domain::MaterialMarker& b) { return a.position < b.position; });
}
} // namespace zorel
