/*
 * Plain arithmetic on the cycle count and the shape's settings; nothing is kept between calls, so
 * equal inputs give equal phases.
 */
#include "domain/ShapePlaybackPhase.h"

#include <algorithm>
#include <cmath>

namespace zorel::domain
{
float shapePlaybackPhase (double cycles, const ShapeConfig& shape) noexcept
{
    const bool pingPong = shape.loop == 2;
    const double period = pingPong ? 2.0 : 1.0;

    const float degrees = std::isfinite (shape.phase) ? std::clamp (shape.phase, 0.0f, 360.0f) : 0.0f;
    // A full turn counts as none; otherwise a one shot would start at 1.0 and hold its end at
    // once.
    const double offset = degrees == 360.0f ? 0.0 : static_cast<double> (degrees) / 360.0;
    double position = cycles + offset * period;

    if (shape.loop == 0)
        return static_cast<float> (std::min (position, 1.0));

    if (! (position >= 0.0 && position < period))
        position = std::fmod (position, period);
    // At 90 degrees, 1.25 cycles give 1.25 + 0.5 = 1.75, mirrored to 0.25.
    if (pingPong && position > 1.0)
        position = 2.0 - position;

    const auto result = static_cast<float> (position);
    // Rounding to single precision can land a looping position on the cycle's end.
    return (! pingPong && result == 1.0f) ? 0.0f : result;
}
} // namespace zorel::domain
