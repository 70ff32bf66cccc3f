/*
 * Evaluates modulation for a launch in two stages, so that a refused grain does not use up
 * grain-triggered draws. evaluateGrainModulation fills launchModulation with frames and sums,
 * working on copies of the grain-triggered states. setUpGrainEvolution then marks which slots keep
 * moving during the grain. Once the grain is in the pool, storeGrainModulation writes the copies
 * back to the voice and the shared runtime. It must follow the evaluation of the same launch,
 * since the next one overwrites these results.
 */
#include "engine/ZorelEngine.h"

#include <bit>

#include "domain/TargetDescriptors.h"

// The modulation of one grain: every contributing source evaluated at the
// launch, summed per grain target, and afterwards the grain-triggered sources'
// new state kept for the voice, the editor and the scheduler.
namespace zorel::engine
{
namespace
{
using domain::ModulatorType;

constexpr int randomPerGrain = 0;
constexpr int randomPerNote = 1;
constexpr int randomCyclic = 2;
constexpr int shapeFree = 0;
constexpr int shapePerNote = 1;
constexpr int shapePerGrain = 2;
constexpr int selectorTarget = 67;
constexpr int zoruveziFragmentTarget = 14;
constexpr int zoruveziProbeTarget = 12;
constexpr int densityTarget = 68;
constexpr int characterTarget = 69;

// Decides whose state a modulator advances at a launch: the voice's, the shared block-level one, a
// temporary copy, or none at all.
enum class GrainSource
{
    noteValue, // key and velocity: the voice's note
    block,     // cyclic randoms and free-running shapes: their block-level run
    note,      // note-triggered: the voice's own state
    grain,     // grain-triggered: a fresh draw or restart for this grain
    held,      // macros: the value of the block head
    none
};

GrainSource sourceOf (const domain::ModulatorConfig& config) noexcept
{
    switch (config.type)
    {
        case ModulatorType::key:
        case ModulatorType::velocity:
            return GrainSource::noteValue;
        case ModulatorType::macroX:
        case ModulatorType::macroY:
        case ModulatorType::macro1:
        case ModulatorType::macro2:
            return GrainSource::held;
        case ModulatorType::random:
            // A trigger number outside the three known ones ends as none, which gives the slot an
            // empty frame.
            return config.random.trigger == randomCyclic ? GrainSource::block
                 : config.random.trigger == randomPerNote ? GrainSource::note
                 : config.random.trigger == randomPerGrain ? GrainSource::grain
                                                           : GrainSource::none;
        case ModulatorType::shape:
            return config.shape.trigger == shapeFree ? GrainSource::block
                 : config.shape.trigger == shapePerNote ? GrainSource::note
                 : config.shape.trigger == shapePerGrain ? GrainSource::grain
                                                         : GrainSource::none;
        case ModulatorType::unknown:
            break;
    }
    return GrainSource::none;
}

// Visits the set bits from lowest to highest by clearing the lowest one each time, so a mask of
// binary 1010 visits slots 1 and 3. An empty mask visits nothing.
template <typename Visit>
void forEachSlot (std::uint16_t mask, Visit&& visit)
{
    for (unsigned bits = mask; bits != 0; bits &= bits - 1)
        visit (std::countr_zero (bits));
}

// Evolving modulators are excluded because their effect is applied while the grain sounds, through
// the slots setUpGrainEvolution marks.
bool contributes (const domain::ModulatorConfig& config) noexcept
{
    return config.active && ! config.bypassed && ! config.evolution.enabled;
}
} // namespace

void ZorelEngine::evaluateGrainModulation (domain::Voice& voice)
{
    auto& launch = launchModulation;
    auto& runtime = modulationRuntime;
    const auto& snapshot = modulationSnapshot;
    launch.evaluated = true;
    launch.produced = 0;
    launch.sums.fill (0.0f);
    // The offset inside the block is included, so two grains launched in one block are evaluated
    // at their own sample times.
    launch.time = clockSeconds + renderOffset / sampleRate;

    // The drone has no key of its own: it follows the last one played.
    if (voice.drone)
        for (int slot = 0; slot < domain::kNumModulators; ++slot)
            if (sourceOf (snapshot.modulators[(size_t) slot].config) == GrainSource::noteValue)
                voice.modulationState[(size_t) slot].frame = runtime.lastFrames[(size_t) slot];

    const domain::ModulationProcessContext grainContext { 2, 2, launch.time, sampleRate, parameters.tempo,
                                                          voice.note, voice.channel, voice.velocity };
    // Carries no note, velocity or voice, so block-level sources do not depend on which voice
    // happens to launch.
    const domain::ModulationProcessContext clockContext { 3, 0, launch.time, sampleRate, parameters.tempo, -1, 1, 0.0f };

    runtime.synchronize (snapshot);
    launch.contributing = runtime.workMask (snapshot, ModulationRuntime::Work::contributing);

    forEachSlot (launch.contributing, [&] (int slot) {
        const auto s = (size_t) slot;
        const auto& config = snapshot.modulators[s].config;
        auto& frame = launch.frames[s];
        auto& evaluator = runtime.modulators[s];

        switch (sourceOf (config))
        {
            case GrainSource::noteValue:
            case GrainSource::note:
                frame = {};
                // Runs directly on the voice's state, so this progress remains even when the
                // launch is refused later.
                evaluator.process (config, grainContext, voice.modulationState[s], frame);
                break;
            case GrainSource::block:
                // Advances the shared state and its last frame to this launch's time; the grain
                // then takes a copy of that frame.
                evaluator.process (config, clockContext, runtime.states[s], runtime.lastFrames[s]);
                runtime.updateDisplayState (slot, config, runtime.lastFrames[s]);
                frame = runtime.lastFrames[s];
                break;
            case GrainSource::grain:
                // On a copy: only a grain that really starts keeps what it drew.
                launch.grainStates[s] = voice.modulationState[s];
                frame = {};
                // Only slots whose evaluation reports true are marked, and storeGrainModulation
                // writes back just those.
                if (evaluator.process (config, grainContext, launch.grainStates[s], frame))
                    launch.produced = (std::uint16_t) (launch.produced | (1u << slot));
                break;
            case GrainSource::held:
                frame = runtime.lastFrames[s];
                break;
            case GrainSource::none:
                frame = {};
                break;
        }
    });

    // Summing waits until every contributing slot has its frame. Contributions to one target
    // simply add up: 0.2 and -0.05 leave 0.15.
    forEachSlot (launch.contributing, [&] (int slot) {
        const auto& modulator = snapshot.modulators[(size_t) slot];
        const auto& frame = launch.frames[(size_t) slot];
        // A frame from another generation of the modulator's settings is left out; the return
        // skips this slot only.
        if (! frame.isCurrentFor (modulator.config.generation))
            return;
        // The bit number is the target number. The selector, target 67, lies past a 64-bit word
        // and is added separately below. Density and character are not summed here;
        // storeGrainModulation takes them from the frames.
        for (auto bits = modulator.routed[0]; bits != 0; bits &= bits - 1)
        {
            const int target = std::countr_zero (bits);
            launch.sums[(size_t) target] += modulator.contribution (target, frame.valueFor (target));
        }
        if (modulator.isRouted (selectorTarget))
            launch.sums[selectorTarget] += modulator.contribution (selectorTarget, frame.valueFor (selectorTarget));
    });

    if (parameters.fragmentUnified)
    {
        const auto offsets = runtime.unifiedFragmentOffsets (snapshot, &launch.frames);
        // Replaces the sums instead of adding to them, since the offsets already stand for the
        // whole modulation of the fragment targets. Index 0 is the shared macro and each layer
        // follows one place later, the layout runUnifiedFragmentPass also reads.
        launch.sums[zoruveziFragmentTarget] = offsets[0];
        for (int layer = 0; layer < domain::numLayers; ++layer)
            launch.sums[(size_t) domain::layerTarget (layer, domain::LayerParameter::fragment)] = offsets[(size_t) layer + 1];
    }
}

void ZorelEngine::setUpGrainEvolution (domain::Grain& grain)
{
    constexpr std::uint8_t pitchLanes = 1 | 4; // the layer's tune and "zoruvezi_pitch"
    // Cleared before the layer check, so a grain without a valid layer leaves here marked as not
    // evolving.
    grain.evolutionSlots = 0;
    grain.pitchEvolves = false;
    if (grain.layer < 0 || grain.layer >= domain::numLayers)
        return;

    const auto& launch = launchModulation;
    for (int slot = 0; slot < domain::kNumModulators; ++slot)
    {
        const auto& modulator = modulationSnapshot.modulators[(size_t) slot];
        const auto& config = modulator.config;
        auto& state = grain.evolutionStates[(size_t) slot];
        // Every slot is emptied, including inactive ones, so no values from an earlier use of the
        // grain survive.
        state = {};
        if (! config.active || config.bypassed)
            continue;
        state.generation = config.generation;

        if (! config.evolution.enabled)
        {
            // Kept only so the editor can show what this slot gave the grain's evolving lanes.
            const auto& frame = launch.frames[(size_t) slot];
            // Frames are refreshed only for contributing slots. Without the mask test, a slot that
            // took no part could show a frame from an earlier launch.
            if (! launch.evaluated || ((launch.contributing >> slot) & 1u) == 0 || ! frame.isCurrentFor (config.generation))
                continue;
            for (int lane = 0; lane < EvolutionRoute::numLanes; ++lane)
            {
                const int target = evolutionLaneTarget (grain.layer, lane);
                if (! modulator.isRouted (target))
                    continue;
                // Keeps both the modulator's raw value and the amount it added to the target.
                // Unrouted lanes stay at their cleared state.
                state.values[(size_t) lane] = frame.valueFor (target);
                state.applied[(size_t) lane] = modulator.contribution (target, state.values[(size_t) lane]);
                state.affectsGrain = true;
            }
            continue;
        }

        // A lane whose route is gone keeps its old range in the table but no longer evolves.
        const auto& route = modulationRuntime.evolutionRoutes[(size_t) grain.layer][(size_t) slot];
        // With active bits 0101 and routed bits 0100 only lane 2 evolves, and as that is a pitch
        // lane the grain counts as pitch-evolving.
        const auto evolvingLanes = (std::uint8_t) (route.activeBits & route.routedBits);
        if (evolvingLanes == 0)
            continue;
        state.affectsGrain = true;
        grain.evolutionSlots = (std::uint16_t) (grain.evolutionSlots | (1u << slot));
        // Once one slot moves the pitch this stays true. describeLaunchedGrain then does not
        // shorten a one-shot grain to its bounds, as its speed is not fixed.
        grain.pitchEvolves = grain.pitchEvolves || (evolvingLanes & pitchLanes) != 0;
    }

    // The forced evaluation gives the grain its first evolved values before it sounds. It runs
    // after the loop because it needs the state of all slots.
    if (grain.evolutionSlots != 0)
        updateGrainEvolution (grain, true);
}

void ZorelEngine::storeGrainModulation (const domain::Grain& grain, domain::Voice& voice)
{
    auto& launch = launchModulation;
    auto& runtime = modulationRuntime;
    const auto& snapshot = modulationSnapshot;

    forEachSlot (launch.produced, [&] (int slot) {
        const auto s = (size_t) slot;
        const auto& frame = launch.frames[s];
        // The draw becomes the voice's own state here, so its next grain continues from it. The
        // runtime gets the same frame and state, which makes the latest started grain the one
        // shown.
        voice.modulationState[s] = launch.grainStates[s];
        runtime.lastFrames[s] = frame;
        runtime.states[s].event = launch.grainStates[s];
        runtime.updateDisplayState (slot, snapshot.modulators[s].config, frame);

        // Until the voice's next grain, its scheduler controls follow what this one drew.
        voice.triggerClocks[s] = { frame.valueFor (densityTarget), frame.valueFor (characterTarget), launch.grainStates[s].phase,
                                   launch.grainStates[s].lastTime, frame.generation, frame.valid };
    });

    if (isEditorListening())
        forEachSlot (launch.contributing, [&] (int slot) {
            const auto& modulator = snapshot.modulators[(size_t) slot];
            // Cyclic randoms are left out because they run with the block and not with grains or
            // notes.
            if (modulator.config.type == ModulatorType::random && modulator.config.random.trigger != randomCyclic)
                runtime.reportHistory (slot, modulator, launch.frames[(size_t) slot], runtime.lastFrames[(size_t) slot],
                                       grain.layer, launch.time);
        });

    // The layer indexes the table written below, so a grain without a valid one stops here, after
    // its draws have been stored.
    if (grain.layer < 0 || grain.layer >= domain::numLayers)
        return;
    const int layerProbeTarget = domain::layerTarget (grain.layer, domain::LayerParameter::probe);
    forEachSlot (launch.contributing, [&] (int slot) {
        const auto& modulator = snapshot.modulators[(size_t) slot];
        const auto& frame = launch.frames[(size_t) slot];
        // A slot that is skipped keeps the entry an earlier grain on this layer wrote.
        if (! contributes (modulator.config) || ! frame.isCurrentFor (modulator.config.generation))
            return;
        const auto contributionTo = [&] (int target) {
            return modulator.isRouted (target) ? modulator.contribution (target, frame.valueFor (target)) : 0.0f;
        };
        // Holds the latest grain's share in the layer's probe and the shared one, with 0 for a
        // target that is not routed, next to the generation of the settings that produced it.
        layerProbeContributions[(size_t) grain.layer][(size_t) slot] = { contributionTo (layerProbeTarget),
                                                                         contributionTo (zoruveziProbeTarget),
                                                                         (int) modulator.config.generation };
    });
}
} // namespace zorel::engine
