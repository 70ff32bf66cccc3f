#include "processor/EffectsChain.h"

#include "domain/TargetDescriptors.h"
#include "engine/ZorelEngine.h"

// What the effects chain shows the editor of its own targets: the engine has no
// view of the effect values, so the chain stages them in the engine's value
// publisher after every chunk, and only while the editor listens.
namespace zorel
{
namespace
{
constexpr int filterCutoffTarget = 64;
} // namespace

void EffectsChain::recordFilterValues (const Block& block, const dsp::ZorelFilter::Controls& controls) noexcept
{
    auto& engine = block.engine;
    if (! engine.isEditorListening())
        return;

    // The engine's global sums 0-2 are the filter's three targets.
    const auto& sums = engine.getEffectModulationValues();
    const float bases[3] = { controls.cutoff, controls.resonance, controls.drive };
    auto& publisher = engine.getValuePublisher();
    for (int k = 0; k < 3; ++k)
    {
        const int target = filterCutoffTarget + k;
        const auto& mapping = domain::targetDescriptors[(size_t) target].mapping;
        const float base = mapping.toNormalised (bases[k]);
        publisher.record (target, base, mapping.resolveNormalised (base + sums[(size_t) k]), engine.modulationSnapshot,
                          engine.getGlobalSourceFrames(), controls.enabled);
    }
    publisher.flush();
}

void EffectsChain::recordEffectValues (const Block& block) noexcept
{
    auto& engine = block.engine;
    if (! engine.isEditorListening())
        return;

    auto& publisher = engine.getValuePublisher();
    for (size_t i = 0; i < effectValues.size(); ++i)
    {
        const auto& mapping = domain::extraFxTargets[i].mapping;
        publisher.record (domain::kFirstExtraFxTarget + (int) i, mapping.toNormalised (effectBaseValues[i]),
                          mapping.toNormalised (effectValues[i]), engine.modulationSnapshot, engine.getGlobalSourceFrames(), true);
    }
    publisher.flush();
}
} // namespace zorel
