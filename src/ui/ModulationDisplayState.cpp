/*
 * Turns the model's view of one target into positions and segments ready to draw.
 * prepareModulationDisplay collects mapping, scale and ranges and calls updateBase last, since
 * that reads all of them. A copy of a finished state can later take a new base through updateBase
 * alone, without asking the model for its assignments again.
 */
#include "ui/ModulationDisplayState.h"

#include <cmath>
#include <mutex>

#include "domain/TargetDescriptors.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationTargetList.h"

namespace zorel
{
namespace
{
void appendSegments (std::vector<ModulationDisplayState::Segment>& out, const domain::TargetMapping& mapping,
                     float lo, float hi)
{
    if (! mapping.wrap)
    {
        out.emplace_back (mapping.resolveNormalised (lo), mapping.resolveNormalised (hi));
        return;
    }
    // Tested on the raw ends, because once resolved a full turn could look like a short range or
    // none.
    if (hi - lo >= 1.0f)
    {
        out.emplace_back (0.0f, 1.0f);
        return;
    }
    const auto a = mapping.resolveNormalised (lo), b = mapping.resolveNormalised (hi);
    if (std::floor (lo) == std::floor (hi))
    {
        out.emplace_back (a, b);
        return;
    }
    // lo 0.9 and hi 1.2 have floors 0 and 1, so the range splits into resolved lo to 1 and 0 to
    // resolved hi.
    out.emplace_back (a, 1.0f);
    out.emplace_back (0.0f, b);
}
} // namespace

void ModulationDisplayState::updateBase (float newBase)
{
    base = newBase;
    // Depth units become normalised offsets: base 0.5, range -12..12 and scale 48 give 0.25 and
    // 0.75. The scale must not be zero.
    const auto lo = base + range.min / scale, hi = base + range.max / scale;
    startPosition = mapping.resolveNormalised (lo);
    endPosition = mapping.resolveNormalised (hi);

    rangeSegments.clear();
    appendSegments (rangeSegments, mapping, lo, hi);
    otherSegments.clear();
    for (const auto& [min, max] : otherRanges)
        appendSegments (otherSegments, mapping, base + min / scale, base + max / scale);
}

float targetBaseValue (ModulationModel& model, ModulationTarget target)
{
    const auto* parameter = model.parameters.getParameter (describeTarget (target).parameterId);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

ModulationDisplayState prepareModulationDisplay (ModulationModel& model, ModulationTarget target,
                                                 std::optional<ModulationAssignment> assignment, bool includeOthers)
{
    ModulationDisplayState state;
    state.mapping = domain::targetDescriptors[(size_t) targetIndex (target)].mapping;
    state.scale = state.mapping.depthScale;

    const auto sourceBypassed = [&model] (domain::ModulatorId slot) {
        return model.configuration (slot).bypassed;
    };

    if (assignment)
    {
        const auto a = *assignment;
        state.range = model.range (a);
        state.exists = model.contains (a);
        state.disabled = model.bypassed (a) || sourceBypassed (a.source) || ! model.allows (a);
        state.inverted = model.inverted (a);
        state.bipolar = model.polarity (a) == ModulationPolarity::bipolar;
    }

    if (includeOthers)
        for (const auto b : model.assignmentsForTarget (target))
        {
            // The edited source is already shown as the range, so it is left out here even when it
            // is disabled.
            if (assignment && b.source == assignment->source)
                continue;
            if (model.bypassed (b) || sourceBypassed (b.source) || ! model.allows (b))
                continue;
            const auto r = model.range (b);
            state.otherRanges.emplace_back (r.min, r.max);
        }

    state.updateBase (targetBaseValue (model, target));
    return state;
}
} // namespace zorel
