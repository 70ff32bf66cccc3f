#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "domain/ModulationSnapshot.h"
#include "domain/TargetMapping.h"
#include "processor/modulation/ModulationIds.h"

namespace zorel
{
class ModulationModel;

// Everything a control draws of one target's modulation, already in normalised
// 0..1 positions and split where a wrapping target crosses its ends.
struct ModulationDisplayState
{
    using Segment = std::pair<float, float>;

    float base = 0.0f;
    float startPosition = 0.0f; // of range.min
    float endPosition = 0.0f;   // of range.max
    domain::ModulationRange range {}; // depth units; {0, 0} without an assignment
    float scale = 1.0f;               // the mapping's depth scale
    bool exists = false;
    bool disabled = false; // bypassed, its source bypassed, or not allowed
    bool inverted = false;
    bool bipolar = true;
    domain::TargetMapping mapping {};
    std::vector<Segment> otherRanges;   // depth units
    std::vector<Segment> otherSegments; // normalised
    std::vector<Segment> rangeSegments; // normalised

    // Recomputes every position and segment for a new base value.
    void updateBase (float newBase);

    // Floats compare numerically, so a NaN never equals; controls skip repaints on equality.
    bool operator== (const ModulationDisplayState&) const = default;
};

// The display of `target` with `assignment` as the edited one (none: only the base
// and, with includeOthers, the other effective assignments). Reads the model
// under its lock, one read at a time; message thread.
ModulationDisplayState prepareModulationDisplay (ModulationModel& model, ModulationTarget target,
                                                 std::optional<ModulationAssignment> assignment, bool includeOthers);

// The target parameter's normalised value, the base every display starts from.
float targetBaseValue (ModulationModel& model, ModulationTarget target);
} // namespace zorel
