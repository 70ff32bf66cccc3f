#pragma once

#include <cstdint>

#include "domain/MaterialBank.h"

namespace zorel::domain
{
// The part of a material a grain reads from, in frames.
struct SourceSection
{
    double start = 0.0;
    double end = 0.0;
    float position = 0.0f;         // the probe's fraction when no marker section was chosen, else 0
    std::int32_t sectionIndex = -1; // the chosen marker section
    std::int32_t sectionCount = 0;  // marker sections in the range
};

// Markers inside the range [rangeStart, rangeEnd) (normalised, either order)
// cut it into sections that each begin at a marker; the probe picks one by
// rounding its position over them. Without markers the whole range is the
// section, stretched to at least 48 frames but never past `lastFrame`.
SourceSection resolveSourceSection (const MaterialMarkerMap* markers,
                                    float probe,
                                    double rangeStart,
                                    double rangeEnd,
                                    double lastFrame) noexcept;
} // namespace zorel::domain
