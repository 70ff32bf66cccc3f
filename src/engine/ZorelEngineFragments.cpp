/*
 * Applies the shared fragment length to grains that are already sounding. With unification on, the
 * length is first worked out per layer from the parameters and the current offsets, then each live
 * grain goes back to its planned length and is shortened where needed. The scheduler hears of a
 * grain only when its length really changed. A grain already in its release is left alone.
 */
#include "engine/ZorelEngine.h"

#include <algorithm>
#include <cmath>

#include "domain/LayerControls.h"
#include "domain/TargetDescriptors.h"
#include "engine/GrainRenderer.h"

// While fragment lengths are unified, every sounding grain follows the shared
// fragment length: a shorter one releases the grain over its fade-out (at least
// 3 ms) instead of cutting it, a longer one gives back its planned length.
namespace zorel::engine
{
namespace
{
constexpr int zoruveziFragmentTarget = 14;
constexpr double minimumReleaseSeconds = 0.003;
} // namespace

void ZorelEngine::runUnifiedFragmentPass()
{
    const bool on = parameters.fragmentUnified;
    fragmentUnifiedBefore = on;

    std::array<double, domain::numLayers> milliseconds {};
    std::array<double, domain::numLayers> fractions {};
    if (on)
    {
        unifiedFragmentValues = evaluateUnifiedFragmentOffsets();
        domain::ZoruveziMacros macros;
        macros.fragment = domain::targetDescriptors[zoruveziFragmentTarget].mapping.evaluateModulation (parameters.zoruveziFragment,
                                                                                                        unifiedFragmentValues[0]);
        for (int layer = 0; layer < domain::numLayers; ++layer)
        {
            const float base = parameters.layers[(size_t) layer].fragment;
            // Entry 0 of the offsets belongs to the macro shared by the layers, so a layer's own
            // offset sits one place further on.
            const float offset = unifiedFragmentValues[(size_t) layer + 1];
            milliseconds[(size_t) layer] = domain::resolveLayerGrainControl (domain::LayerParameter::fragment, base, macros, offset);
            fractions[(size_t) layer] = std::clamp (domain::layerBaseWithMacro (domain::LayerParameter::fragment, base, macros) + offset, 0.0f, 1.0f);
        }
    }

    for (int i = 0; i < scheduler.getLiveCount(); ++i)
    {
        const int index = scheduler.getLiveGrain (i);
        auto& g = grains[(size_t) index];
        if (g.releaseLevel >= 0.0f)
            continue;

        const double before = g.length;
        const double planned = g.plannedLength;
        // Undoing the earlier shortening first means the decision below rests on the plan alone.
        // This is how a grain gets its length back when the shared value grows or unification is
        // switched off.
        g.releaseStart = domain::Grain::infinity;
        g.length = planned;

        if (on && g.layer >= 0 && g.layer < domain::numLayers)
        {
            // A positive sectionTime marks a grain launched with its fragment locked to the
            // section, whose length is a fraction of that time and not milliseconds.
            const double shared = g.sectionTime > 0.0 ? std::max (1.0, g.sectionTime * fractions[(size_t) g.layer])
                                                       : std::max (0.0, milliseconds[(size_t) g.layer]) * sampleRate / 1000.0;
            const double fadeOut = GrainRenderer::effectiveFades (g).out;
            // A grain already inside its planned fade-out keeps its plan.
            if (planned > shared && planned - fadeOut > g.age)
            {
                const double release = std::ceil (fadeOut > 0.0 ? fadeOut : minimumReleaseSeconds * sampleRate);
                // With planned 9600, shared 4800 and a fade-out of 480, a grain of age 1000 ends
                // at 4800 and releases from 4320. At age 6000 it ends at 6480 and releases at
                // once.
                const double end = std::min (planned, std::max (std::ceil (shared), g.age + release));
                g.releaseStart = std::max (g.age, std::ceil (end - release));
                g.releaseRate = 1.0 / std::max (1.0, std::ceil (end) - g.releaseStart - 1.0);
                g.length = end;
            }
        }

        if (g.length != before)
        {
            scheduler.onGrainLengthChanged (index, g.id, g.length);
            grainEnded = true; // the tail has to be measured again
        }
    }
}
} // namespace zorel::engine
