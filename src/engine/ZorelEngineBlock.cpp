#include "engine/ZorelEngine.h"

#include <algorithm>
#include <cmath>

#include "domain/ParameterValues.h"

// The engine's entry work at the head of every audio block. Everything here is
// a copy or a walk over fixed arrays; the snapshot is copied and the tables that
// derive from it are rebuilt only when a new one arrived.
namespace zorel::engine
{
namespace
{
constexpr int densityTarget = 68;
constexpr int characterTarget = 69;
constexpr int shapePerGrain = 2;

// A grain-triggered shape keeps its clock running for the scheduler even while bypassed.
bool canMoveScheduler (const domain::ModulationSnapshot& snapshot) noexcept
{
    for (const auto& modulator : snapshot.modulators)
    {
        const auto& config = modulator.config;
        if (! config.active || config.evolution.enabled)
            continue;
        const bool running = ! config.bypassed
                             || (config.type == domain::ModulatorType::shape && config.shape.trigger == shapePerGrain);
        if (running && (modulator.isRouted (densityTarget) || modulator.isRouted (characterTarget)))
            return true;
    }
    return false;
}

bool isMacro (domain::ModulatorType type) noexcept
{
    return type >= domain::ModulatorType::macroX && type <= domain::ModulatorType::macro2;
}

// The live value the block's parameters carry for a macro source, else the published one.
float macroValue (const domain::ParameterValues& values, domain::ModulatorType type, float published) noexcept
{
    if (! values.hasMacroValues)
        return published;
    switch (type)
    {
        case domain::ModulatorType::macroX: return values.grainCloudX;
        case domain::ModulatorType::macroY: return values.grainCloudY;
        case domain::ModulatorType::macro1: return values.macro1;
        case domain::ModulatorType::macro2: return values.macro2;
        default: return published;
    }
}

float schedulerControl (float value) noexcept
{
    return std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.5f;
}
} // namespace

void ZorelEngine::beginBlock (const domain::ModulationSnapshot& taken, const domain::ParameterValues& values)
{
    parameters = values;

    // Revision 0 means "never published": nothing proves it unchanged.
    const bool snapshotChanged = taken.revision == 0 || taken.revision != modulationSnapshot.revision;
    if (snapshotChanged)
        modulationSnapshot = taken;

    for (int slot = 0; slot < domain::kNumModulators; ++slot)
    {
        auto& config = modulationSnapshot.modulators[(size_t) slot].config;
        if (isMacro (config.type))
            config.macroValue = macroValue (values, config.type, taken.modulators[(size_t) slot].config.macroValue);
    }

    const double tempo = std::isfinite (values.tempo) ? std::clamp (values.tempo, 20.0, 300.0) : 120.0;
    scheduler.applySettings ({ values.schedulerMode, values.spawnSyncMode, tempo, values.schedulerQuantize, values.schedulerSingle },
                             (double) sampleClock);

    if (snapshotChanged)
    {
        schedulerModulated = canMoveScheduler (taken);
        modulationRuntime.evolutionSampleRate = 0.0;
        modulationRuntime.rebuildWorkMasks (modulationSnapshot);
        rebuildEvolutionRoutes (modulationRuntime.evolutionRoutes, modulationSnapshot);
    }

    modulationRuntime.processMacros (modulationSnapshot);

    scheduler.setControls (0, { schedulerControl (values.density), schedulerControl (values.character) });
    for (auto& voice : voices)
        updateSchedulerControls (voice);

    if (! schedulerModulated && isEditorListening())
        clearSchedulerControlValues();

    refreshGlobalModulation();
}
} // namespace zorel::engine
