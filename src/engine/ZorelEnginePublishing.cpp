/*
 * Copies engine state into the buffers the editor reads: scheduler timing, modulator phases,
 * target values and the live grains. The scheduler, value and grain displays each wait for their
 * own due time on clockSeconds, while the modulator clocks go out on every call.
 * publishModulatedValues rebuilds layerProbeDisplays and publishGrainDisplay copies it, so the
 * values should be published first, as renderBlock does. resetPublishedDisplays empties the
 * displays and makes the timed ones due at once.
 */
#include "engine/ZorelEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "domain/TargetDescriptors.h"
#include "engine/ModulationBaseReaders.h"
#include "engine/ModulatorRate.h"

// What the engine hands to the editor at the end of every span. The first three
// run only while the editor listens; the grain display also adopts a newly
// requested rate while nobody listens.
namespace zorel::engine
{
namespace
{
constexpr double schedulerDisplayInterval = 1.0 / 30.0;
constexpr double valueInterval = 1.0 / 60.0;
constexpr int zoruveziProbeTarget = 12;
constexpr int panTarget = 70;
constexpr int widthTarget = 71;

bool contributes (const domain::ModulatorConfig& config) noexcept
{
    // Slots with evolution enabled are excluded because their effect differs from grain to grain;
    // publishGrainEvolutionValues reports it.
    return config.active && ! config.bypassed && ! config.evolution.enabled;
}

// Grain and selection targets, and the output pan and width.
constexpr std::array<std::uint64_t, 2> valueTargets = [] {
    // One bit per target, 64 to a word: target 70 is bit 6 of word 1. The layout has to match
    // modulator.routed, which is masked with this table.
    std::array<std::uint64_t, 2> bits {};
    for (int t = 0; t < domain::kNumModulationTargets; ++t)
    {
        const auto scope = domain::targetDescriptors[(size_t) t].scope;
        if (scope == domain::TargetScope::grain || scope == domain::TargetScope::selection || t == panTarget || t == widthTarget)
            bits[(size_t) (t / 64)] |= std::uint64_t { 1 } << (t % 64);
    }
    return bits;
}();

const domain::TargetMapping& mappingOf (int target) noexcept
{
    return domain::targetDescriptors[(size_t) target].mapping;
}
} // namespace

void ZorelEngine::publishSchedulerDisplay()
{
    const double now = clockSeconds;
    if (now < nextSchedulerDisplayTime)
        return;
    // Counted from now and not from the old due time, so displays are at least 1/30 s apart even
    // after a late call.
    nextSchedulerDisplayTime = now + schedulerDisplayInterval;

    // With no voice the default controls stand in, carrying the current modulation.
    if (schedulerModulated && voices.empty())
    {
        // This has to run before the controls are read below, since the scheduler's default
        // controls are what is shown when no voice is active.
        domain::Voice standIn;
        updateSchedulerControls (standIn);
    }

    // The scheduler's display voice is preferred while it is active; otherwise the first active
    // voice is shown, and shown stays null if there is none.
    const GrainScheduler::Voice* shown = scheduler.findVoice (scheduler.getDisplayVoice());
    if (shown != nullptr && ! shown->active)
        shown = nullptr;
    for (const auto& v : scheduler.getVoices())
        if (shown == nullptr && v.active)
            shown = &v;

    const auto& settings = scheduler.getSettings();
    SchedulerDisplayState state;
    state.hasVoice = shown != nullptr;
    state.controls = shown != nullptr ? shown->controls : scheduler.getDefaultControls();
    const double length = shown != nullptr ? shown->grainLength : scheduler.getDisplayGrainLength();
    const double jitter = GrainScheduler::jitter (state.controls);
    if (settings.mode == GrainScheduler::chain)
    {
        const double gap = GrainScheduler::gap (state.controls);
        // In chain mode the spacing is the grain length stretched by the gap, at least one sample.
        // A length of 4800 with gap 0.5 at 48 kHz gives 7200 samples, or 0.15 s.
        state.period = std::max (1.0, (1.0 + gap) * length) / sampleRate;
        // Only a positive gap leaves room for jitter: with jitter 1 the same numbers give 0.025 s,
        // and a gap of 0 or less gives 0.
        state.jitter = jitter * std::max (0.0, gap) * length / sampleRate * 0.5;
    }
    else
    {
        state.period = scheduler.period (state.controls, length) / sampleRate;
        // The factor keeps the jitter under half a period as long as jitter is at most 1: a period
        // of 0.1 s allows 0.049 s.
        state.jitter = jitter * state.period * 0.49;
    }
    // 240 / tempo is the length of four beats in seconds, 2.0 at a tempo of 120. Outside synced
    // clock mode the bar is a plain second.
    state.bar = settings.mode == GrainScheduler::clock && settings.sync ? 240.0 / settings.tempo : 1.0;
    state.liveGrains = (std::uint16_t) scheduler.getLiveCount();
    state.activeVoices = (std::uint16_t) scheduler.getActiveVoiceCount();
    state.single = settings.single;
    schedulerDisplayBuffer.publish (state);
}

void ZorelEngine::publishModulatorClockDisplay()
{
    auto& display = modulatorClockBuffer.writeSlot();
    // A tempo that is not finite is replaced, so it can't turn the published rates into NaN.
    const double tempo = std::isfinite (parameters.tempo) ? parameters.tempo : 120.0;
    for (int c = 0; c < domain::kNumModulators; ++c)
    {
        const auto word = modulationRuntime.displayStates[(size_t) c];
        const auto& config = modulationSnapshot.modulators[(size_t) c].config;
        auto& entry = display.slots[(size_t) c];
        // The whole entry is overwritten, so a slot that is not running shows rate 0 and no value
        // from the buffer's last use.
        entry = { ModulationRuntime::displayPhase (word), ModulationRuntime::displayGeneration (word), 0.0, 0.0, 0.0 };

        // A negative display phase means there is none to show, and the frame must belong to the
        // current generation before its phase counts as running.
        const bool running = contributes (config) && config.type == domain::ModulatorType::shape && entry.displayPhase >= 0.0f
                             && modulationRuntime.lastFrames[(size_t) c].isCurrentFor (config.generation);
        if (running)
        {
            entry.phase = modulationRuntime.states[(size_t) c].event.phase;
            entry.rateHz = modulatorRate (config.shape, tempo);
            // The wall-clock stamp goes with the phase and rate, so a reader can work out the
            // phase between two publishes.
            entry.timeMs = juce::Time::getMillisecondCounterHiRes();
        }
    }
    modulatorClockBuffer.publish();
}

void ZorelEngine::rebuildLayerProbeDisplays()
{
    const auto& zoruveziProbe = mappingOf (zoruveziProbeTarget);
    for (int layer = 0; layer < domain::numLayers; ++layer)
    {
        const int layerProbeTarget = domain::layerTarget (layer, domain::LayerParameter::probe);
        float toLayer = 0.0f, toZoruvezi = 0.0f;
        for (int c = 0; c < domain::kNumModulators; ++c)
        {
            auto& kept = layerProbeContributions[(size_t) layer][(size_t) c];
            const auto& modulator = modulationSnapshot.modulators[(size_t) c];
            // These contributions are kept between calls, so they are dropped as soon as the slot
            // stops contributing or its generation changes. Otherwise an edited modulator would go
            // on shifting the display.
            if (! contributes (modulator.config) || kept.generation != (int) modulator.config.generation)
                kept = {};
            // Losing one route clears only that part; the slot's other probe contribution stays.
            if (! modulator.isRouted (layerProbeTarget))
                kept.layerProbe = 0.0f;
            if (! modulator.isRouted (zoruveziProbeTarget))
                kept.zoruveziProbe = 0.0f;
            toLayer += kept.layerProbe;
            toZoruvezi += kept.zoruveziProbe;
        }

        auto& display = layerProbeDisplays[(size_t) layer];
        // The layer's contributions are added as they are, while the shared probe's go through its
        // mapping together with the base. The total is not limited to 0..1 here: 0.9 and 0.5 show
        // as 1.4.
        display.probe = std::clamp (parameters.probe[(size_t) layer], 0.0f, 1.0f)
                        + zoruveziProbe.evaluateModulation (parameters.zoruveziProbe, toZoruvezi) + toLayer;
        display.hasMaterial = liveAssets[(size_t) layer] != nullptr;
        display.layerProbeContributions = toLayer;
        display.zoruveziProbeContributions = toZoruvezi;
    }
}

void ZorelEngine::publishModulatedValues()
{
    const double now = clockSeconds;
    if (now >= nextValueTime)
    {
        rebuildLayerProbeDisplays();

        std::array<std::uint64_t, 2> routedNow {};
        // Collects, over all contributing slots, which displayable targets are routed, so the
        // inner loops run only for targets that need a value.
        for (const auto& modulator : modulationSnapshot.modulators)
            if (contributes (modulator.config))
                for (int w = 0; w < 2; ++w)
                    routedNow[(size_t) w] |= modulator.routed[(size_t) w] & valueTargets[(size_t) w];

        const auto& frames = modulationRuntime.lastFrames;
        // Targets routed last time are included once more. One that has just lost its last route
        // then has sum 0 and is recorded back at its unmodulated value. Each step clears the
        // lowest set bit.
        for (int w = 0; w < 2; ++w)
            for (auto bits = routedNow[(size_t) w] | valueTargetsBefore[(size_t) w]; bits != 0; bits &= bits - 1)
            {
                const int t = w * 64 + std::countr_zero (bits);
                const auto& descriptor = domain::targetDescriptors[(size_t) t];
                float sum = 0.0f;
                for (int c = 0; c < domain::kNumModulators; ++c)
                {
                    const auto& modulator = modulationSnapshot.modulators[(size_t) c];
                    // A frame from another generation is left out, because its values were made
                    // with other settings than the contribution would apply.
                    if (contributes (modulator.config) && modulator.isRouted (t) && frames[(size_t) c].isCurrentFor (modulator.config.generation))
                        sum += modulator.contribution (t, frames[(size_t) c].valueFor (t));
                }
                // A descriptor without a layer can hold a negative number, which must not reach
                // the reader as an index.
                const float base = modulationBaseReaders[(size_t) t] (parameters, std::max (0, descriptor.layer));
                // Pan and width show where their ramps are heading, the value the output will
                // settle on, and not a sum worked out again here.
                const float modulated = t == panTarget ? panRamp.target
                                      : t == widthTarget ? widthRamp.target
                                                         : descriptor.mapping.evaluateModulation (base, sum);
                valuePublisher.record (t, descriptor.mapping.toNormalised (base), descriptor.mapping.toNormalised (modulated),
                                       modulationSnapshot, frames, true);
            }
        // Stored only after the loop, which still needs the previous set.
        valueTargetsBefore = routedNow;

        // On a fixed grid of the clock, past now.
        nextValueTime += (std::floor ((now - nextValueTime) / valueInterval) + 1.0) * valueInterval;
    }
    // Outside the time check on purpose: the scheduler controls and grain evolution record into
    // the same publisher at times of their own.
    valuePublisher.flush();
}

void ZorelEngine::publishGrainEvolutionValues (const domain::Grain& g)
{
    std::array<float, domain::kNumEvolutionLanes> sums {};
    // Each set bit is a slot with evolution on this grain; their applied values add up lane by
    // lane.
    for (unsigned bits = g.evolutionSlots; bits != 0; bits &= bits - 1)
    {
        const auto& applied = g.evolutionStates[(size_t) std::countr_zero (bits)].applied;
        for (int k = 0; k < domain::kNumEvolutionLanes; ++k)
            sums[(size_t) k] += applied[(size_t) k];
    }

    // What the other slots gave this grain's lanes at its launch.
    for (int c = 0; c < domain::kNumModulators; ++c)
    {
        const auto& config = modulationSnapshot.modulators[(size_t) c].config;
        const auto& state = g.evolutionStates[(size_t) c];
        auto& frame = publishedFrames[(size_t) c];
        // The grain keeps the state from its launch, so a slot edited since then no longer matches
        // the generation and is left out.
        frame.valid = ! config.evolution.enabled && state.affectsGrain && state.generation == config.generation;
        frame.generation = state.generation;
        frame.uniform = false;
        if (frame.valid)
            for (int k = 0; k < domain::kNumEvolutionLanes; ++k)
                frame.values[(size_t) evolutionLaneTarget (g.layer, k)] = state.values[(size_t) k];
    }

    const auto& bases = g.evolutionBases;
    // Pitch is limited on its own and then added to tune, which is limited again. With base tune 5
    // and pitch 22 + 4, pitch becomes 24 and tune 29 becomes 24.
    const float pitch = std::clamp (bases[2] + sums[2], -24.0f, 24.0f);
    const float tune = std::clamp (bases[0] + sums[0] + pitch, -24.0f, 24.0f);
    // The order must follow the lane numbers: 0 tune, 1 pan, 2 pitch, 3 gain. Pan and gain are
    // read from the grain itself.
    const std::array<float, domain::kNumEvolutionLanes> values { tune, g.pan, pitch, g.gainFactor };
    for (int k = 0; k < domain::kNumEvolutionLanes; ++k)
    {
        const int target = evolutionLaneTarget (g.layer, k);
        valuePublisher.record (target, g.displayBases[(size_t) k], mappingOf (target).toNormalised (values[(size_t) k]),
                               modulationSnapshot, publishedFrames, true);
    }
}

void ZorelEngine::fillGrainDisplayEntry (const domain::Grain& g, GrainDisplayEntry& entry) const noexcept
{
    // The caller must have checked that the grain has an asset, as publishGrainDisplay does.
    const int frames = g.asset->buffer.getNumSamples();
    entry.id = g.id;
    entry.layer = g.layer;
    // Scaled by the last frame index: position 24000 in a buffer of 48001 frames shows as 0.5.
    // Buffers under three frames divide by 1, which avoids a zero divisor.
    entry.position = (float) (g.position / (frames >= 3 ? frames - 1.0 : 1.0));
    entry.level = grainEnvelope (g) * g.gain;
    // -1 marks a slot with no phase to draw. A slot that affects the grain but is not a shape gets
    // its generation and keeps the -1.
    entry.evolution.fill (-1.0f);
    entry.generation.fill (0);
    for (unsigned bits = g.evolutionSlots; bits != 0; bits &= bits - 1)
    {
        const int c = std::countr_zero (bits);
        const auto& config = modulationSnapshot.modulators[(size_t) c].config;
        const auto& state = g.evolutionStates[(size_t) c];
        if (! config.active || config.bypassed || ! state.affectsGrain || state.generation != config.generation)
            continue;
        entry.generation[(size_t) c] = (std::int32_t) state.generation;
        if (config.type == domain::ModulatorType::shape)
            entry.evolution[(size_t) c] = evolutionDisplayPhase (state, config);
    }
}

void ZorelEngine::publishGrainDisplay()
{
    const double now = clockSeconds;
    // Only a request for 30 selects it; every other value means 60.
    const int requested = requestedGrainDisplayRate.load (std::memory_order_relaxed) == 30 ? 30 : 60;
    if (requested != grainDisplayRate)
    {
        grainDisplayRate = requested;
        // A new rate starts its grid at the present time, so a frame is due at once if the editor
        // listens.
        nextGrainDisplayTime = now;
    }
    if (! isEditorListening() || now < nextGrainDisplayTime)
        return;

    auto& display = grainDisplayBuffer.writeSlot();
    // The write slot still holds its earlier grains. If it had 10 and now gets 7, entries 7 to 9
    // are cleared below.
    const int before = display.count;
    display.time = now;
    display.count = 0;
    for (const auto& g : grains)
        if (g.active && g.asset != nullptr && display.count < GrainScheduler::numGrainSlots)
            fillGrainDisplayEntry (g, display.grains[(size_t) display.count++]);
    for (int i = display.count; i < before; ++i)
        display.grains[(size_t) i] = {};
    // These are rebuilt at the value rate, so they can be slightly older than the grains beside
    // them.
    display.layers = layerProbeDisplays;
    grainDisplayBuffer.publish();

    const double rate = grainDisplayRate;
    // Moves in whole steps to the first grid point after now: due at 2.0, called at 2.05 with rate
    // 30, floor(1.5) + 1 = 2 steps give about 2.067. Missed frames are skipped, not made up.
    nextGrainDisplayTime += (std::floor ((now - nextGrainDisplayTime) * rate) + 1.0) / rate;
}

// Reset: empty scheduler, modulator clock and grain displays, the value
// publisher's staging cleared and flushed, launch telemetry back to its start.
void ZorelEngine::resetPublishedDisplays()
{
    schedulerDisplayBuffer.publish (SchedulerDisplayState {});
    modulatorClockBuffer.publish (ModulatorClockDisplay {});
    layerProbeDisplays.fill (LayerProbeDisplay {});
    auto& display = grainDisplayBuffer.writeSlot();
    display = GrainDisplayState {};
    display.time = clockSeconds;
    grainDisplayBuffer.publish();
    valuePublisher.reset();
    valueTargetsBefore = {};
    // All due times restart at the current clock; if the clock had been set back, old times would
    // hold the displays until it caught up.
    nextSchedulerDisplayTime = nextValueTime = nextGrainDisplayTime = clockSeconds;
    launchTelemetry.reset();
}
} // namespace zorel::engine
