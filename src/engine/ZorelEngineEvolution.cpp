/*
 * Turns a grain's modulation slots into its speed, gain and stereo amplitudes. An evaluation moves
 * each eligible slot along its cycle, routes its values to the tune, pan, pitch and gain lanes,
 * and sums them over the grain's base settings into targets. Ramps then carry the audible values
 * to those targets one call at a time. The slot states live in the grain, while cycle lengths,
 * random generators and display frames are shared through modulationRuntime, so the routes must be
 * rebuilt before grains are evaluated against a new snapshot.
 */
#include "engine/ZorelEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "domain/ShapePlaybackPhase.h"
#include "engine/GrainRenderer.h"

// Per-grain evolution of the "EVO" sources. The launch calls updateGrainEvolution
// once with force set, the grain step every sample; publishGrainEvolution shows
// the layer's display grain to the editor.
namespace zorel::engine
{
namespace
{
using domain::GrainEvolutionSlotState;
using domain::ModulatorConfig;

// Matches rampSteps: a ramp takes its first step in the evaluating call and its last fifteen calls
// later, so it lands just before the next evaluation when age grows by one a call.
constexpr int evaluationPeriod = 16;
constexpr int rampSteps = 16;
constexpr int tuneLane = 0;
constexpr int panLane = 1;
constexpr int pitchLane = 2;
constexpr int gainLane = 3;
// Tune and pitch end in one semitone sum, so a jump in either must snap the same speed ratio.
constexpr std::uint8_t pitchLaneBits = (1u << tuneLane) | (1u << pitchLane);
constexpr int advanceByWraps = 1;
constexpr double historyInterval = 1.0 / 60.0;

template <typename Visit>
void forEachBit (unsigned bits, Visit&& visit)
{
    // Clearing the lowest set bit each round visits only set bits, in rising order: 0b1010 gives
    // 1, then 3.
    for (; bits != 0; bits &= bits - 1)
        visit (std::countr_zero (bits));
}

bool advancesByWraps (const ModulatorConfig& config) noexcept
{
    return config.evolution.advance == advanceByWraps;
}

// The layer gain law: -60..0 dB over the first three quarters, then up to +6 dB.
float gainFactorFor (float x) noexcept
{
    // Zero means true silence; the curve below would still leave -60 dB.
    if (x <= 0.0f)
        return 0.0f;
    // For example 0.375 gives -30 dB, 0.75 gives 0 dB and 1 gives +6 dB.
    const float dB = x <= 0.75f ? x / 0.75f * 60.0f - 60.0f : (x - 0.75f) * 24.0f;
    return std::min (1.995262f, std::pow (10.0f, dB / 20.0f));
}

// How far one evaluation moves a slot along its cycle.
double evolutionAdvance (const GrainEvolutionSlotState& state, const ModulatorConfig& config, const domain::Grain& grain,
                         double cachedCycle) noexcept
{
    if (advancesByWraps (config))
    {
        // Callers move wrapsAtStart up after each evaluation, so the difference counts new wraps
        // only. With wraps at 4, one new wrap advances the phase by 0.25; settings below 2 count
        // as 1.
        const int wraps = config.evolution.wraps;
        return (double) (grain.wraps - state.wrapsAtStart) / (wraps >= 2 ? wraps : 1);
    }
    const double cycle = config.evolution.grainLength ? std::max (1.0, grain.lifetime) : cachedCycle;
    // Clamped at zero so the phase never runs backwards; 16 samples of a 100-sample cycle add
    // 0.16.
    return std::max (0.0, grain.age - state.lastTime) / cycle;
}

void advanceShape (GrainEvolutionSlotState& state, const ModulatorConfig& config, const domain::Grain& grain, double cachedCycle) noexcept
{
    // The first call only anchors age and wraps, so it advances by nothing and the shape starts
    // from the phase already in the state.
    if (! state.started)
    {
        state.started = true;
        state.lastTime = grain.age;
        state.wrapsAtStart = grain.wraps;
    }
    state.phase += evolutionAdvance (state, config, grain, cachedCycle);
    state.lastTime = grain.age;
    state.wrapsAtStart = grain.wraps;
    // A shape feeds the same value to every lane. The phase is left to grow past 1 here;
    // shapePlaybackPhase maps it onto the curve.
    state.values.fill (config.shape.curve.value (domain::shapePlaybackPhase (state.phase, config.shape)));
}

void advanceRandom (GrainEvolutionSlotState& state, const ModulatorConfig& config, const domain::Grain& grain, double cachedCycle,
                    RandomModulatorRuntime& generator) noexcept
{
    const auto& random = config.random;
    if (! state.started)
    {
        state.started = true;
        state.progressTime = state.lastTime = grain.age;
        state.wrapsAtStart = grain.wraps;
        // Outside wrap mode this length is kept while the state runs, so a later tempo change does
        // not bend a random cycle already under way.
        state.cycle = cachedCycle;
        state.linked = random.linked;
        state.phase = 0.0;
        generator.draw (state.nextValues, random.linked, random.distribution);
        state.nextLanes = { 0, 1, 2, 3 };
        // Both ends of the glide start equal, so the first draw holds until the phase completes a
        // cycle.
        state.previousValues = state.values = state.nextValues;
    }

    const bool byWraps = advancesByWraps (config);
    state.phase += evolutionAdvance (state, config, grain, state.cycle);
    state.lastTime = grain.age;
    state.wrapsAtStart = grain.wraps;
    if (state.phase >= 1.0)
    {
        // The next glide starts from the current blended value, not the old target, so an
        // unfinished glide continues without a step.
        state.previousValues = state.values;
        generator.draw (state.nextValues, random.linked, random.distribution);
        // Several cycles passed at once still cost one draw: a phase of 2.3 draws once and keeps
        // 0.3.
        state.phase -= std::floor (state.phase);
        if (byWraps)
        {
            // In wrap mode the phase moves only when the grain wraps, too coarse for a glide. The
            // glide is timed by age instead, taking the cycle just finished as the length of the
            // next.
            state.cycle = std::max (1.0, grain.age - state.progressTime);
            state.progressTime = grain.age;
        }
    }

    double w = 1.0;
    if (random.smooth > 0.0f)
    {
        const double progress = byWraps ? (grain.age - state.progressTime) / state.cycle : state.phase;
        // Smooth is the share of the cycle spent gliding: at 0.5, progress 0.25 gives w 0.5, and
        // from 0.5 onwards the new value holds. Smooth 0 keeps w at 1, an immediate change.
        w = std::clamp (progress / (double) random.smooth, 0.0, 1.0);
    }
    const float blend = GrainRenderer::smoothstep (w);
    for (int k = 0; k < domain::kNumEvolutionLanes; ++k)
        state.values[(size_t) k] = state.previousValues[(size_t) k]
                                   + (state.nextValues[(size_t) k] - state.previousValues[(size_t) k]) * blend;
    // Linked since the state began: every lane follows the first.
    if (random.linked && ! state.linked)
        std::fill (state.values.begin() + 1, state.values.end(), state.values[0]);
}

struct RampTargets
{
    std::array<float, domain::kNumEvolutionLanes> sums {};
    std::uint8_t jumped = 0;
};
} // namespace

// An unknown layer skips the evaluation, but ramps already running and the output values at the
// end are still updated.
void ZorelEngine::updateGrainEvolution (domain::Grain& g, bool force)
{
    const bool wrapped = g.wraps != g.wrapsAtLastEvaluation;
    const bool layerKnown = g.layer >= 0 && g.layer < domain::numLayers;
    if (layerKnown && (force || wrapped || (std::int64_t) g.age % evaluationPeriod == 0))
    {
        auto& runtime = modulationRuntime;
        runtime.refreshEvolutionCycles (modulationSnapshot, sampleRate, parameters.tempo);
        const auto& routes = runtime.evolutionRoutes[(size_t) g.layer];
        RampTargets lanes;

        forEachBit (g.evolutionSlots, [&] (int slot) {
            auto& state = g.evolutionStates[(size_t) slot];
            // Cleared before the early returns, so a slot that drops out leaves no old
            // contribution behind.
            state.applied.fill (0.0f);
            const auto& config = modulationSnapshot.modulators[(size_t) slot].config;
            if (! config.active || ! config.evolution.enabled || config.generation != state.generation)
                return;
            if (config.bypassed)
            {
                // Paused, not rewound: the slot resumes where it stopped.
                if (state.started)
                {
                    // Shifting the start by the paused time keeps the glide's elapsed time: start
                    // 40, last 100 and age 116 become start 56, still 60 elapsed.
                    state.progressTime += std::max (0.0, g.age - state.lastTime);
                    state.lastTime = g.age;
                    state.wrapsAtStart = g.wraps;
                }
                return;
            }

            const auto before = state.values;
            const double cycle = runtime.evolutionCycles[(size_t) slot];
            if (config.type == domain::ModulatorType::shape)
                advanceShape (state, config, g, cycle);
            else
                advanceRandom (state, config, g, cycle, runtime.modulators[(size_t) slot].random);

            const auto& route = routes[(size_t) slot];
            forEachBit (route.routedBits, [&] (int k) {
                const auto lane = (size_t) k;
                const bool inverted = ((route.invertedBits >> k) & 1u) != 0;
                // With minimum -0.2 and span 0.4, a value of 0.75 contributes 0.1, or -0.1 when
                // inverted.
                state.applied[lane] = route.minimum[lane] + route.span[lane] * (inverted ? 1.0f - state.values[lane] : state.values[lane]);
                lanes.sums[lane] += state.applied[lane];
            });

            // Stepped lanes count as jumps at any evaluation, the other active lanes only when a
            // wrap drives the slot, and both only if the value really changed.
            unsigned jumpSet = route.steppedBits;
            if (advancesByWraps (config) && wrapped)
                jumpSet |= route.activeBits;
            forEachBit (jumpSet, [&] (int k) {
                if (state.values[(size_t) k] != before[(size_t) k])
                    lanes.jumped = (std::uint8_t) (lanes.jumped | (1u << k));
            });
        });

        const auto& bases = g.evolutionBases;
        // Pitch is limited before tune joins it: base 20 plus 10 stops at 24, and a tune of -6
        // then gives 18, not 24.
        const float pitch = std::clamp (bases[pitchLane] + lanes.sums[pitchLane], -24.0f, 24.0f);
        const float semitones = std::clamp (bases[tuneLane] + lanes.sums[tuneLane] + pitch, -24.0f, 24.0f);
        if (force || semitones != g.lastSemitones)
        {
            g.lastSemitones = semitones;
            // The ratio is relative to baseSpeed, which multiplies it back in below, so baseSpeed
            // must not be zero.
            g.ratioTarget = (double) std::exp2 (semitones / 12.0f) * g.baseRatio / g.baseSpeed;
        }

        const float panTarget = std::clamp (lanes.sums[panLane] + bases[panLane], 0.0f, 1.0f) * 2.0f - 1.0f;
        const float gain = std::clamp (lanes.sums[gainLane] + bases[gainLane], 0.0f, 1.0f);
        if (gain != g.lastGain)
        {
            g.lastGain = gain;
            g.gainFactorTarget = gainFactorFor (gain);
        }
        g.ratioSteps = g.gainSteps = rampSteps;
        g.wrapsAtLastEvaluation = g.wraps;

        // A pan glide can outlast one evaluation period, so an unchanged target must leave its
        // steps running.
        const bool panChanged = force || panTarget != g.panTarget;
        if (panChanged)
        {
            g.panTarget = panTarget;
            // Equal-power pan: centre gives about 0.707 on both sides, hard left gives 1 and 0.
            const double theta = (1.0 + panTarget) * juce::MathConstants<double>::pi / 4.0;
            g.leftFactorTarget = (float) std::cos (theta);
            g.rightFactorTarget = (float) std::sin (theta);
        }

        if (force)
        {
            g.ratio = g.ratioTarget;
            g.gainFactor = g.gainFactorTarget;
            g.pan = g.panTarget;
            g.leftFactor = g.leftFactorTarget;
            g.rightFactor = g.rightFactorTarget;
            g.ratioSteps = g.gainSteps = g.panSteps = 0;
        }
        else
        {
            if ((lanes.jumped & pitchLaneBits) != 0)
            {
                g.ratio = g.ratioTarget;
                g.ratioSteps = 0;
            }
            else
            {
                g.ratioStep = (g.ratioTarget - g.ratio) / rampSteps;
            }

            if ((lanes.jumped & (1u << gainLane)) != 0)
            {
                g.gainFactor = g.gainFactorTarget;
                g.gainSteps = 0;
            }
            else
            {
                g.gainStep = (g.gainFactorTarget - g.gainFactor) / rampSteps;
            }

            if (panChanged)
            {
                // A jump glides a little longer, so it does not click.
                g.panSteps = (lanes.jumped & (1u << panLane)) != 0 ? std::max (rampSteps, (int) std::ceil (0.005 * sampleRate)) : rampSteps;
                // At 48000 Hz a jump spreads over 240 samples instead of 16.
                g.panStep = (g.panTarget - g.pan) / (float) g.panSteps;
                g.leftFactorStep = (g.leftFactorTarget - g.leftFactor) / (float) g.panSteps;
                g.rightFactorStep = (g.rightFactorTarget - g.rightFactor) / (float) g.panSteps;
            }
        }
    }

    // The last step assigns the target itself, so rounding in the added steps never builds up.
    if (g.ratioSteps > 0)
        g.ratio = --g.ratioSteps == 0 ? g.ratioTarget : g.ratio + g.ratioStep;
    if (g.gainSteps > 0)
        g.gainFactor = --g.gainSteps == 0 ? g.gainFactorTarget : g.gainFactor + g.gainStep;
    if (g.panSteps > 0)
    {
        const bool last = --g.panSteps == 0;
        g.pan = last ? g.panTarget : g.pan + g.panStep;
        g.leftFactor = last ? g.leftFactorTarget : g.leftFactor + g.leftFactorStep;
        g.rightFactor = last ? g.rightFactorTarget : g.rightFactor + g.rightFactorStep;
    }

    g.speed = g.baseSpeed * g.ratio;
    g.gain = g.gainFactor * g.velocity;
    g.leftAmplitude = g.gain * g.leftFactor;
    g.rightAmplitude = g.gain * g.rightFactor;
}

void ZorelEngine::publishGrainEvolution (domain::Grain& g)
{
    if (g.layer < 0 || g.layer >= domain::numLayers)
        return;
    auto& runtime = modulationRuntime;
    const double time = clockSeconds + renderOffset / sampleRate;

    forEachBit (g.evolutionSlots, [&] (int slot) {
        const auto& modulator = modulationSnapshot.modulators[(size_t) slot];
        const auto& config = modulator.config;
        const auto& state = g.evolutionStates[(size_t) slot];
        if (! config.active || config.bypassed || ! config.evolution.enabled || ! state.affectsGrain
            || state.generation != config.generation)
            return;

        auto& frame = runtime.lastFrames[(size_t) slot];
        frame.values.fill (0.0f);
        // The display gets the raw slot values, before route range and inversion; lanes of other
        // layers stay at zero.
        for (int k = 0; k < domain::kNumEvolutionLanes; ++k)
            frame.values[(size_t) evolutionLaneTarget (g.layer, k)] = state.values[(size_t) k];
        frame.generation = config.generation;
        frame.valid = true;
        frame.uniform = false;
        frame.value = 0.0f;
        // Random sources have no curve position to show, so they report -1.
        frame.phase = config.type == domain::ModulatorType::shape ? evolutionDisplayPhase (state, config) : -1.0f;
        runtime.updateDisplayState (slot, config, frame);

        auto& due = runtime.nextEvolutionHistoryTime[(size_t) slot];
        if (time >= due)
        {
            // Counted from now rather than from the old due time, so a long gap is not followed by
            // a burst of reports.
            due = time + historyInterval;
            runtime.reportHistory (slot, modulator, frame, frame, g.layer, time);
        }
    });

    publishGrainEvolutionValues (g);
}

float ZorelEngine::evolutionDisplayPhase (const domain::GrainEvolutionSlotState& state, const domain::ModulatorConfig& config) noexcept
{
    // The same mapping advanceShape uses, so the shown position matches the value heard.
    return domain::shapePlaybackPhase (state.phase, config.shape);
}
} // namespace zorel::engine
