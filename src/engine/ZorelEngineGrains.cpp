#include "engine/ZorelEngine.h"

#include <algorithm>
#include <cmath>

#include "engine/GrainLanes.h"
#include "engine/GrainRenderer.h"
#include "engine/GrainSpanRenderer.h"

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

int ZorelEngine::grainHorizon (int limit) const noexcept
{
    for (int i = 0; i < scheduler.getLiveCount() && limit > 1; ++i)
    {
        const auto& g = grains[(size_t) scheduler.getLiveGrain (i)];
        if (! (g.age < g.length) || ! std::isfinite (g.position))
            return 1;
        // Whole samples of age: the grain ends on the first sample that takes its
        // age to its length.
        double steps = std::floor (g.length - g.age) - (g.age == std::floor (g.age) ? 0.0 : 1.0);
        if (g.playStyle != 1 && g.playStyle != 2)
        {
            // A one-shot grain also ends where it leaves its bounds. An evolving
            // pitch moves no faster than two octaves above the grain's own.
            double fastest = std::abs (g.speed);
            if (g.evolutionSlots != 0 || g.pitchEvolves)
                fastest = std::max (fastest, 4.0 * std::abs (g.baseRatio)) * 1.01;
            const double distance = g.direction > 0 ? g.boundsStart + std::max (1.0, g.boundsLength) - g.position
                                                    : g.position - g.boundsStart;
            if (fastest > 0.0)
                steps = std::min (steps, std::floor (distance / fastest) - 2.0);
            else if (! std::isfinite (fastest))
                return 1;
        }
        if (! (steps >= 1.0))
            return 1;
        if (steps < (double) limit)
            limit = (int) steps;
    }
    return limit;
}

void ZorelEngine::renderGrains (int first, int count)
{
    // Grains that evolve run sample by sample, all of them in each sample, since
    // they draw from shared sources in the order they sound; the others run
    // through the span several at a time, side by side in vector lanes, and are
    // added in the order the pool lists them.
    std::array<int, numGrains> stepped;
    int steppedCount = 0;
    const int width = GrainLanes::width (grainPath);
    std::array<GrainLanes::Member, GrainLanes::maxWidth> group;
    std::array<int, GrainLanes::maxWidth> groupIndices;
    int grouped = 0;
    const auto runGroup = [&]() noexcept
    {
        std::array<GrainSpanRenderer::Outcome, GrainLanes::maxWidth> outcomes;
        if (grouped == 1)
            outcomes[0] = GrainSpanRenderer::run (*group[0].grain, group[0].material, windowTables, spanLeft.data(),
                                                  spanRight.data(), count);
        else
            GrainLanes::run (grainPath, group.data(), grouped, windowTables, spanLeft.data(), spanRight.data(), count,
                             outcomes.data());
        for (int k = 0; k < grouped; ++k)
            if (outcomes[(size_t) k].ended)
                endsAt[(size_t) groupIndices[(size_t) k]] = first + std::max (0, outcomes[(size_t) k].rendered - 1);
        grouped = 0;
    };

    for (int i = 0; i < scheduler.getLiveCount(); ++i)
    {
        const int index = scheduler.getLiveGrain (i);
        auto& g = grains[(size_t) index];
        if (! GrainSpanRenderer::canRun (g))
        {
            stepped[(size_t) steppedCount++] = index;
            continue;
        }
        const auto* asset = g.asset.get();
        const bool sounds = isLayer (g.layer) && asset != nullptr && livePlayable[(size_t) g.layer]
                            && asset->buffer.getNumChannels() > 0 && asset->buffer.getNumSamples() > 0;
        if (! sounds)
        {
            // Adds nothing, so it may run out of turn.
            const auto outcome = GrainSpanRenderer::run (g, nullptr, windowTables, spanLeft.data(), spanRight.data(), count);
            if (outcome.ended)
                endsAt[(size_t) index] = first + std::max (0, outcome.rendered - 1);
            continue;
        }
        group[(size_t) grouped] = { &g, &asset->buffer };
        groupIndices[(size_t) grouped++] = index;
        if (grouped == width)
            runGroup();
    }
    if (grouped > 0)
        runGroup();

    for (int k = 0; k < count && steppedCount > 0; ++k)
    {
        renderOffset = first + k;
        StereoSum sum { spanLeft[(size_t) k], spanRight[(size_t) k] };
        for (int j = 0; j < steppedCount; ++j)
        {
            const int index = stepped[(size_t) j];
            if (endsAt[(size_t) index] < 0 && stepGrain (index, sum))
                endsAt[(size_t) index] = first + k;
        }
        spanLeft[(size_t) k] = sum.left;
        spanRight[(size_t) k] = sum.right;
    }

    // Ended grains leave in the order the pool lists them, each replaced by the
    // last one, which then takes its turn at the same position.
    for (int i = 0; i < scheduler.getLiveCount();)
    {
        const int index = scheduler.getLiveGrain (i);
        if (endsAt[(size_t) index] < 0)
        {
            ++i;
            continue;
        }
        renderOffset = endsAt[(size_t) index];
        endsAt[(size_t) index] = -1;
        endGrain (index);
        if (i < scheduler.getLiveCount() && scheduler.getLiveGrain (i) == index)
            ++i;
    }
    renderOffset = first;
}

bool ZorelEngine::stepGrain (int index, StereoSum& sum)
{
    auto& g = grains[(size_t) index];
    if (g.age >= g.length)
        return true;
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
    return ended;
}
} // namespace zorel::engine
