#pragma once

#include "domain/TargetDescriptors.h"

namespace zorel::domain
{
// The four Zoruvezi offsets as a grain launch sees them (pitch in semitones,
// the others -1..1).
struct ZoruveziMacros
{
    float probe = 0.0f;
    float magnify = 0.0f;
    float fragment = 0.0f;
    float pitch = 0.0f;
};

// The normalised position of a layer parameter's base (its own units) with its
// Zoruvezi macro applied. A macro moves the position toward one end in
// proportion to the room left there, so it never pushes past either end.
// Only the fragment has a macro here; other parameters return their plain position.
float layerBaseWithMacro (LayerParameter parameter, float base, const ZoruveziMacros& macros) noexcept;

// The parameter's value in its own units with its macro and a normalised
// modulation offset applied. With neither, the base comes back only clamped
// to the parameter's range, untouched by the logarithmic round trip.
float resolveLayerGrainControl (LayerParameter parameter, float base, const ZoruveziMacros& macros, float offset) noexcept;
} // namespace zorel::domain
