#include "domain/LayerControls.h"

#include <algorithm>

namespace zorel::domain
{
namespace
{
// Every layer has the same mappings, so layer 0's row stands for all of them.
const TargetMapping& mappingOf (LayerParameter parameter) noexcept
{
    return targetDescriptors[(size_t) layerTarget (0, parameter)].mapping;
}

float macroOf (LayerParameter parameter, const ZoruveziMacros& macros) noexcept
{
    return parameter == LayerParameter::fragment ? macros.fragment : 0.0f;
}

float applyMacro (float position, float macro) noexcept
{
    const float m = std::clamp (macro, -1.0f, 1.0f);
    return m >= 0.0f ? position + m * (1.0f - position) : position + m * position;
}
} // namespace

float layerBaseWithMacro (LayerParameter parameter, float base, const ZoruveziMacros& macros) noexcept
{
    return applyMacro (mappingOf (parameter).toNormalised (base), macroOf (parameter, macros));
}

float resolveLayerGrainControl (LayerParameter parameter, float base, const ZoruveziMacros& macros, float offset) noexcept
{
    const auto& mapping = mappingOf (parameter);
    const float macro = macroOf (parameter, macros);
    if (offset == 0.0f && macro == 0.0f)
        return std::clamp (base, mapping.min, mapping.max);

    // fromNormalised clamps the position to 0..1 before mapping back.
    return mapping.fromNormalised (applyMacro (mapping.toNormalised (base), macro) + offset);
}
} // namespace zorel::domain
