#include "engine/ZorelEngine.h"

#include <algorithm>
#include <cmath>

#include "engine/GrainRenderer.h"

// The grain pool: starting a grain in a free slot, running every sounding grain
// for one sample, and ending grains.
namespace zorel::engine
{
namespace
{
constexpr int evolutionDisplayPeriod = 16;

bool isLayer (int layer) noexcept
{
    return layer >= 0 && layer < domain::numLayers;
}
} // namespace

void ZorelEngine::createGrain (int index, domain::Grain& grain, GrainScheduler::Voice& slot, domain::Voice& voice, std::int64_t now)
{
    grain.id = ++grainCounter;
    grain.active = true;
    tailEnd = std::max (tailEnd, (double) (sampleClock + renderOffset) + grain.length);

    auto& pooled = grains[(size_t) index];
    for (auto& display : displayGrains)
        if (display == &pooled)
            display = nullptr;
    pooled = std::move (grain);
    if (pooled.evolutionSlots != 0 && isLayer (pooled.layer))
        displayGrains[(size_t) pooled.layer] = &pooled;

    if (launchModulation.evaluated)
        storeGrainModulation (pooled, voice);
    if (schedulerModulated)
        updateSchedulerControls (voice);
    if (pooled.evolutionSlots != 0 && isEditorListening())
        publishGrainEvolution (pooled);
    refreshGlobalModulation();
    recordLaunchTelemetry (pooled);

    scheduler.commitLaunch (slot, index, pooled.id, now, pooled.length);
}

void ZorelEngine::endGrain (int index)
{
    auto& g = grains[(size_t) index];
    if (! g.active)
        return;
    scheduler.onGrainEnded (index, g.id, sampleClock + renderOffset + 1);
    g.active = false;
    grainEnded = true;
    g.asset = nullptr; // never the last reference: the bank or the retired list holds it
    for (auto& display : displayGrains)
        if (display == &g)
            display = nullptr;
}

float ZorelEngine::grainEnvelope (const domain::Grain& grain) const noexcept
{
    return GrainRenderer::envelope (grain, windowTables);
}

ZorelEngine::StereoSum ZorelEngine::renderGrains()
{
    StereoSum sum;
    // An ending grain is replaced in the live list by the last one, which then
    // takes its turn at the same position.
    for (int i = 0; i < scheduler.getLiveCount();)
    {
        const int index = scheduler.getLiveGrain (i);
        stepGrain (index, sum);
        if (i < scheduler.getLiveCount() && scheduler.getLiveGrain (i) == index)
            ++i;
    }
    return sum;
}

void ZorelEngine::stepGrain (int index, StereoSum& sum)
{
    auto& g = grains[(size_t) index];
    if (g.age >= g.length)
    {
        endGrain (index);
        return;
    }

    if (g.evolutionSlots != 0)
    {
        updateGrainEvolution (g, false);
        if (isLayer (g.layer))
        {
            auto& display = displayGrains[(size_t) g.layer];
            if (display == nullptr)
                display = &g;
            if (display == &g && isEditorListening() && (std::int64_t) g.age % evolutionDisplayPeriod == 0)
                publishGrainEvolution (g);
        }
    }

    StereoSample s;
    const auto* asset = g.asset.get();
    const float layerLevel = g.layerLevelFall > 0.0f ? GrainRenderer::smoothstep (g.layerLevel) : 1.0f;
    if (g.layerLevelFall > 0.0f)
        g.layerLevel = g.layerLevel > 1.5f * g.layerLevelFall ? g.layerLevel - g.layerLevelFall : 0.0f; // no rounding residue
    const bool audible = g.layerLevelFall > 0.0f ? layerLevel > 0.0f : isLayer (g.layer) && livePlayable[(size_t) g.layer];
    if (audible && asset != nullptr && asset->buffer.getNumChannels() > 0 && asset->buffer.getNumSamples() > 0)
    {
        s = GrainRenderer::read (asset->buffer, g.boundsStart, g.boundsLength, g.position);
        s = GrainRenderer::applyLoopTreatment (g, asset->buffer, s);
        s.left *= layerLevel;
        s.right *= layerLevel;
    }

    if (g.releaseLevel < 0.0f && g.age >= g.releaseStart)
        g.releaseLevel = grainEnvelope (g);
    const float env = grainEnvelope (g);
    const float leftAmplitude = g.leftAmplitude;
    const float rightAmplitude = g.rightAmplitude;

    bool ended = ! GrainRenderer::advance (g);
    if (! ended)
    {
        g.age += 1.0;
        ended = g.age >= g.length;
    }

    // The sample of the step in which a grain ends still sounds.
    sum.left += s.left * leftAmplitude * env;
    sum.right += s.right * rightAmplitude * env;
    g.windowPosition = (float) std::clamp (g.age / std::max (1.0, g.plannedLength), 0.0, 1.0);

    if (ended)
        endGrain (index);
}
} // namespace zorel::engine
