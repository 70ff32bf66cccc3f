#pragma once

#include <vector>

#include "domain/SourceSection.h"

namespace zorel::engine
{
// The part of a source section one grain reads: the magnify zoom around the
// probe's place in the section, short windows pulled onto zero crossings.
struct GrainLaunchWindow
{
    double boundsStart = 0.0;
    double boundsLength = 0.0;
    double position = 0.0; // where the grain starts reading
    bool shortLoop = false; // window under 1024 samples: loops with the short crossfade
};

// False when the section, or what is left of it, is too short to play.
// `zeroCrossings` is the material's ascending crossing index; it may be empty.
bool resolveGrainLaunchWindow (const domain::SourceSection& section, float magnify,
                               const std::vector<int>& zeroCrossings, GrainLaunchWindow& window) noexcept;
} // namespace zorel::engine
