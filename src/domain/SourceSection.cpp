/*
 * Turns a normalised range and a probe into the frames a grain may read. Enabled markers inside
 * the range are tried first: the probe chooses one, and the section runs from it to the next
 * marker or the range's end. With no marker in the range, the whole range is used and the probe's
 * fraction is passed on as the position.
 */
#include "domain/SourceSection.h"

#include <algorithm>
#include <cmath>

namespace zorel::domain
{
namespace
{
constexpr double minimumFrames = 48.0;
constexpr double frameTolerance = 1.0e-6;
} // namespace

SourceSection resolveSourceSection (const MaterialMarkerMap* markers,
                                    float probe,
                                    double rangeStart,
                                    double rangeEnd,
                                    double lastFrame) noexcept
{
    const double lo = std::min (rangeStart, rangeEnd);
    const double hi = std::max (rangeStart, rangeEnd);

    SourceSection section;
    section.start = lo * lastFrame;
    section.end = hi * lastFrame;

    // A tiny negative probe can give a fraction that rounds to 1, hence the step back below it.
    const float fraction = probe - std::floor (probe);
    section.position = fraction < 1.0f ? fraction : std::nextafter (1.0f, 0.0f);

    // A count outside the map's capacity must not read past it.
    const int markerCount = markers != nullptr ? std::clamp (markers->count, 0, MaterialMarkerMap::capacity) : 0;
    if (markerCount > 0 && markers->enabled)
    {
        const double* begin = markers->positions.data();
        const double* end = begin + markerCount;
        // Both searches need the positions in ascending order; a marker exactly at hi is left out.
        const double* first = std::lower_bound (begin, end, lo);
        const double* past = std::lower_bound (first, end, hi);
        const auto count = static_cast<int> (past - first);

        if (count >= 1)
        {
            int index = 0;
            if (count > 1)
            {
                // A probe of exactly 1 is kept, not wrapped to 0, so it reaches the last section.
                const double q = (probe >= 0.0f && probe <= 1.0f) ? probe : probe - std::floor (probe);
                // With 4 sections, probe 0.5 gives floor(1.5 + 0.5) = 2, the third.
                const double rounded = std::floor ((count - 1) * q + 0.5);
                // Written so that a NaN probe lands on the first section.
                index = rounded >= 0.0 ? static_cast<int> (std::min (rounded, static_cast<double> (count - 1))) : 0;
            }

            const double from = first[index];
            const double to = index + 1 < count ? first[index + 1] : hi;
            // The tolerance absorbs rounding in the product: 100.0000001 starts at frame 100, not
            // 101.
            section.start = std::ceil (from * lastFrame - frameTolerance);
            section.end = std::floor (to * lastFrame + frameTolerance);
            section.position = 0.0f;
            section.sectionIndex = index;
            section.sectionCount = count;
            return section;
        }
    }

    if (section.end - section.start < minimumFrames)
        section.end = std::min (section.start + minimumFrames, lastFrame);
    return section;
}
} // namespace zorel::domain
