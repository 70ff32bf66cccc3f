/*
 * Drives the modulation runtime with clock ticks and drone note-ons, and turns its output into
 * density and character controls for each scheduler voice. runControlPeriod advances the shared
 * state and then each voice's state. updateSchedulerControls sums what the slots give one voice,
 * taking each value from the voice's trigger clock, the voice's own frame or the shared
 * lastFrames. While the editor listens, that same pass fills publishedFrames, which
 * stageSchedulerControlValues then hands to the value publisher.
 */
#include "engine/ZorelEngine.h"

#include <algorithm>
#include <cmath>

#include "domain/ModulationDivisions.h"
#include "domain/ShapePlaybackPhase.h"
#include "domain/TargetDescriptors.h"

// Where the engine meets the modulation runtime at control rate and per voice.
namespace zorel::engine
{
namespace
{
constexpr int densityTarget = 68;
constexpr int characterTarget = 69;
constexpr double historyInterval = 1.0 / 60.0;

enum RandomTrigger
{
    randomPerGrain = 0,
    randomPerNote = 1,
    randomCyclic = 2
};

enum ShapeTrigger
{
    shapeFree = 0,
    shapePerNote = 1,
    shapePerGrain = 2
};

// Wraps the accumulated phase of a grain-triggered shape in place (it only
// grows, so this keeps it small) and returns the position it plays.
float shapeClockPosition (const domain::ShapeConfig& shape, double& phase) noexcept
{
    // Loop 2 repeats after two units of phase: a phase of 1.25 is kept there, but wraps to 0.25 in
    // loop 1. Loop 0 doesn't wrap and holds at 1.0 once it gets there.
    const double period = shape.loop == 2 ? 2.0 : 1.0;
    if (shape.loop == 0)
        phase = std::min (phase, 1.0);
    else if (phase < 0.0 || phase >= period)
        phase = std::fmod (phase, period);
    return domain::shapePlaybackPhase (phase, shape);
}

double shapeRate (const domain::ShapeConfig& shape, double tempo) noexcept
{
    // The free rate has a floor, so an hz of 0 still moves, taking 100 seconds per cycle.
    return shape.sync ? domain::tempoSyncedRate (tempo, shape.division) : std::clamp ((double) shape.hz, 0.01, 40.0);
}
} // namespace

std::uint16_t ZorelEngine::clockWorkMask() const noexcept
{
    return modulationRuntime.workMask (modulationSnapshot, ModulationRuntime::Work::clock);
}

void ZorelEngine::runControlPeriod (int n)
{
    // clockSeconds stays at the start of the block until the block is done, so the offset n gives
    // the tick its own time: n = 480 at 48 kHz is 0.01 s later. The tick belongs to no key, hence
    // note -1.
    const domain::ModulationProcessContext context { 3, 0, clockSeconds + n / sampleRate, sampleRate, parameters.tempo, -1, 1, 0.0f };
    modulationRuntime.processClock (modulationSnapshot, context);

    if (isEditorListening() && context.time >= nextHistoryTime)
    {
        // The next time counts from this tick and not from the missed one, so a late tick doesn't
        // cause a burst of history points.
        nextHistoryTime = context.time + historyInterval;
        for (int slot = 0; slot < domain::kNumModulators; ++slot)
        {
            const auto& modulator = modulationSnapshot.modulators[(size_t) slot];
            const auto& config = modulator.config;
            if (config.active && ! config.bypassed && ! config.evolution.enabled
                && config.type == domain::ModulatorType::random && config.random.trigger == randomCyclic)
            {
                const auto& frame = modulationRuntime.lastFrames[(size_t) slot];
                modulationRuntime.reportHistory (slot, modulator, frame, frame, -1, context.time);
            }
        }
    }

    for (auto& voice : voices)
        modulationRuntime.processVoiceClock (modulationSnapshot, context, voice.modulationState);
    refreshGlobalModulation();
}

void ZorelEngine::processDroneNoteOn (domain::Voice& voice)
{
    // Kind 0 is the note-on kind, so the drone's modulation starts as a played key's does.
    const domain::ModulationProcessContext context { 0, 1, clockSeconds, sampleRate, parameters.tempo, voice.note, voice.channel, voice.velocity };
    modulationRuntime.processEvent (modulationSnapshot, context, voice.modulationState);
}

void ZorelEngine::resetModulationRuntime() noexcept
{
    modulationRuntime.reset();
}

std::array<float, ZorelEngine::numUnifiedFragmentValues> ZorelEngine::evaluateUnifiedFragmentOffsets() const noexcept
{
    return modulationRuntime.unifiedFragmentOffsets (modulationSnapshot, nullptr);
}

void ZorelEngine::stageSchedulerControlValues (const domain::Voice& voice, std::array<float, 2> sums)
{
    juce::ignoreUnused (voice);
    const std::array<float, 2> bases { parameters.density, parameters.character };
    // Index 0 is density and 1 is character, in bases and sums alike; the caller must fill sums in
    // that order.
    for (int k = 0; k < 2; ++k)
    {
        const int target = k == 0 ? densityTarget : characterTarget;
        const auto& mapping = domain::targetDescriptors[(size_t) target].mapping;
        // Base and modulated value go through the same mapping, so the two normalised values can
        // be compared directly.
        valuePublisher.record (target, mapping.toNormalised (bases[(size_t) k]),
                               mapping.toNormalised (mapping.evaluateModulation (bases[(size_t) k], sums[(size_t) k])),
                               modulationSnapshot, publishedFrames, true);
    }
}

void ZorelEngine::clearSchedulerControlValues()
{
    valuePublisher.recordNotModulated (densityTarget);
    valuePublisher.recordNotModulated (characterTarget);
}

void ZorelEngine::updateSchedulerControls (domain::Voice& voice)
{
    const domain::SchedulerControls base { parameters.density, parameters.character };
    if (! schedulerModulated)
    {
        // With no modulation in play the plain parameters go to the scheduler, and nothing is
        // staged for the editor.
        scheduler.setControls (voice.schedulerHandle, base);
        return;
    }

    // Built from the sample counter plus the offset of the current span, so calls within one block
    // see time advance. With sampleClock 48000 and renderOffset 480 at 48 kHz, now is 1.01 s.
    const double now = (double) (sampleClock + renderOffset) / sampleRate;
    const double tempo = std::clamp (parameters.tempo, 20.0, 300.0);
    std::array<float, 2> sums {};
    // While the editor listens, the frame of what each slot gave this voice.
    const bool listening = isEditorListening();
    // Every frame is invalidated first, so a slot skipped in the loop below can't show a value
    // left from another voice or an earlier pass.
    if (listening)
        for (auto& frame : publishedFrames)
            frame.valid = false;

    for (int slot = 0; slot < domain::kNumModulators; ++slot)
    {
        const auto& modulator = modulationSnapshot.modulators[(size_t) slot];
        const auto& config = modulator.config;
        // Slots with evolution enabled are left out of these per-voice sums; their lane values are
        // held per grain in evolutionStates.
        if (! config.active || config.evolution.enabled)
            continue;

        const bool isRandom = config.type == domain::ModulatorType::random;
        const bool isShape = config.type == domain::ModulatorType::shape;
        const bool grainTriggered = (isRandom && config.random.trigger == randomPerGrain) || (isShape && config.shape.trigger == shapePerGrain);
        auto& clock = voice.triggerClocks[(size_t) slot];
        // A clock stamped with another generation belongs to an earlier setup of the slot, and its
        // phase and values must not be used.
        const bool clockCurrent = clock.valid && clock.generation == config.generation;

        // Time is moved on while phase stays put, so the bypassed stretch is not counted as
        // elapsed when the shape next runs.
        if (config.bypassed)
        {
            // A paused grain-triggered shape must not jump when it comes back.
            if (isShape && grainTriggered && clockCurrent)
                clock.time = now;
            continue;
        }
        if (! modulator.isRouted (densityTarget) && ! modulator.isRouted (characterTarget))
            continue;

        std::array<float, 2> values {};
        if (grainTriggered)
        {
            // Without a clock for this generation there is no value yet, so the slot adds nothing.
            if (! clockCurrent)
                continue;
            if (isRandom)
            {
                // A random slot holds two separate values, the first for density and the second
                // for character; a shape gives both the same level.
                values = { clock.value, clock.secondValue };
            }
            else
            {
                // Phase grows by elapsed time times rate: 0.1 s at 2 Hz adds 0.2. The lower bound
                // of 0 stops the phase from running backwards if now is earlier than the stored
                // time.
                clock.phase += std::max (0.0, now - clock.time) * shapeRate (config.shape, tempo);
                clock.time = now;
                const float level = config.shape.curve.value (shapeClockPosition (config.shape, clock.phase));
                values = { level, level };
            }
        }
        else
        {
            // This range test depends on the enum order: all types from macroX to macro2 must be
            // macros, with nothing else placed between them.
            const bool isMacro = config.type >= domain::ModulatorType::macroX && config.type <= domain::ModulatorType::macro2;
            const bool fromVoice = config.type == domain::ModulatorType::key || config.type == domain::ModulatorType::velocity
                                   || (isRandom && config.random.trigger == randomPerNote) || (isShape && config.shape.trigger == shapePerNote);
            // Macros hold one block-level value for every voice.
            const bool fromBlock = isMacro || (isRandom && config.random.trigger == randomCyclic) || (isShape && config.shape.trigger == shapeFree);
            if (! fromVoice && ! fromBlock)
                continue;
            // Key, velocity and per-note sources read this voice's frame, so two held notes can
            // get different controls. The block-level sources share one frame.
            const auto& frame = fromVoice ? voice.modulationState[(size_t) slot].frame : modulationRuntime.lastFrames[(size_t) slot];
            if (! frame.isCurrentFor (config.generation))
                continue;
            values = { frame.valueFor (densityTarget), frame.valueFor (characterTarget) };
        }

        if (listening)
        {
            auto& frame = publishedFrames[(size_t) slot];
            frame.uniform = false;
            frame.values[densityTarget] = values[0];
            frame.values[characterTarget] = values[1];
            frame.generation = config.generation;
            frame.valid = true;
        }
        // Routing is tested again for each target, because a slot passes the check above with only
        // one of the two routed.
        if (modulator.isRouted (densityTarget))
            sums[0] += modulator.contribution (densityTarget, values[0]);
        if (modulator.isRouted (characterTarget))
            sums[1] += modulator.contribution (characterTarget, values[1]);
    }

    // The slots' contributions are added up first and mapped together with the base once, so the
    // order of the slots sets no limits along the way.
    const domain::SchedulerControls modulated {
        domain::targetDescriptors[densityTarget].mapping.evaluateModulation (base.density, sums[0]),
        domain::targetDescriptors[characterTarget].mapping.evaluateModulation (base.character, sums[1])
    };
    scheduler.setControls (voice.schedulerHandle, modulated);

    // Must follow the loop, since the values are recorded against the publishedFrames filled
    // there.
    if (listening)
        stageSchedulerControlValues (voice, sums);
}
} // namespace zorel::engine
