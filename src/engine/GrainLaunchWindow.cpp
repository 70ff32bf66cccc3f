/*
 * Turns a section, a position and a zoom amount into the bounds and start position of one grain.
 * The zoomed width is centred on the position and shifted inward at the section's edges; below
 * 1024 samples its ends then move to nearby zero crossings where a usable pair exists. Sections
 * with a non-negative index end up on whole samples and start at the window's beginning, others
 * keep fractional bounds.
 */
#include "engine/GrainLaunchWindow.h"

#include <algorithm>
#include <cmath>

#include "dsp/ZeroCrossings.h"

namespace zorel::engine
{
namespace
{
constexpr double leastWindow = 48.0;
constexpr double shortWindow = 1024.0;
constexpr double leastShortWindow = 32.0;
constexpr int crossingRadius = 256;
constexpr int leastCrossingSpan = 31;
constexpr double edgeTolerance = 1.0e-6;

// NaN fails the comparison and becomes 0, so a broken position or magnify cannot spread into the
// bounds.
double unit (double x) noexcept
{
    return x > 0.0 ? std::min (x, 1.0) : 0.0;
}

// A window of `length` centred on `centre`, kept inside the section.
double centredStart (double centre, double length, double s0, double s1) noexcept
{
    return centre - length / 2.0 < s0 ? s0 : std::min (s1 - length, centre - length / 2.0);
}
} // namespace

bool resolveGrainLaunchWindow (const domain::SourceSection& section, float magnify,
                               const std::vector<int>& zeroCrossings, GrainLaunchWindow& window) noexcept
{
    const double s0 = section.start;
    const double s1 = section.end;
    const double sectionLength = s1 - s0;
    if (! (sectionLength > 1.0))
        return false;

    const bool markerSection = section.sectionIndex >= 0;
    const double centre = s0 + unit (section.position) * sectionLength;

    // Magnify 0 keeps the whole section, 1 narrows it to 48 samples, geometrically between.
    const double least = std::min (sectionLength, leastWindow);
    const double zoomed = std::max (least, 1.0);
    // With 4800 samples and magnify 0.5 this gives 48 * sqrt(100) = 480 samples.
    double width = zoomed * std::pow (std::max (sectionLength, zoomed) / zoomed, 1.0 - unit (magnify));
    width = std::max (std::min (sectionLength, width), least);

    double start = centredStart (centre, width, s0, s1);
    double length = width;
    const bool isShort = width < shortWindow;

    if (isShort)
    {
        // A marker section shorter than the usual minimum still plays whole.
        const double lowest = markerSection ? std::min (sectionLength, leastShortWindow) : leastShortWindow;
        const double highest = markerSection ? std::min (sectionLength, shortWindow) : shortWindow;
        const double wanted = std::clamp (width, lowest, highest);

        bool onCrossings = false;
        if (! zeroCrossings.empty())
        {
            const int a = (int) std::floor (centre - wanted / 2.0);
            const int b = (int) std::floor (centre + wanted / 2.0);
            const int low = (int) std::floor (s0);
            // The upper limit is inclusive, so a marker section ending at 500 searches up to 499
            // and never takes the next section's first sample.
            const int high = (int) (markerSection ? std::ceil (s1) - 1.0 : std::ceil (s1));
            const int za = dsp::findNearestZeroCrossing (zeroCrossings, a, low, high, crossingRadius);
            const int zb = dsp::findNearestZeroCrossing (zeroCrossings, b, low, high, crossingRadius);
            if (za >= 0 && za < zb)
            {
                onCrossings = true;
                // A pair closer than 32 samples still counts as found, but the zoomed window set
                // above stays in force.
                if (zb - za > leastCrossingSpan)
                {
                    start = za;
                    length = std::min (shortWindow, (double) (zb - za));
                }
            }
        }
        if (! onCrossings)
        {
            length = wanted;
            start = centredStart (centre, wanted, s0, s1);
        }
        // Capped at the end first, so that a window longer than a tiny section
        // still never starts before it (and before the material).
        start = std::max (s0, std::min (start, s1 - length));
    }

    // Decided by the zoomed width, since crossings may stretch the final length to 1024.
    window.shortLoop = isShort;
    if (markerSection)
    {
        // The tolerance absorbs rounding noise: a start of 100.0000004 becomes 100, where a bare
        // ceil would drop a sample and give 101.
        const double from = std::ceil (std::max (s0, start) - edgeTolerance);
        const double to = std::floor (std::min (s1, start + length) + edgeTolerance);
        window.boundsStart = from;
        window.boundsLength = std::max (0.0, to - from);
        window.position = from;
    }
    else
    {
        window.boundsStart = start;
        window.boundsLength = length;
        window.position = isShort ? start + length / 2.0 : std::clamp (centre, start, start + length);
    }
    return window.boundsLength > 1.0;
}
} // namespace zorel::engine
