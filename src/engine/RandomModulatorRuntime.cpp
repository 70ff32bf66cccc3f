/*
 * Draws random values for one source slot and writes them into frames. An event-level call redraws
 * only when its event kind matches the configured trigger, and otherwise hands back the frame kept
 * in the state; a block-level call passes such triggers on to it and plays the cyclic trigger
 * itself, gliding from one draw to the next. Both paths read the last frame from the state but
 * leave storing the new one to the caller. They share one generator and one draw counter, so the
 * order of calls decides which values come out.
 */
#include "engine/RandomModulatorRuntime.h"

#include <algorithm>
#include <cmath>

#include "domain/TargetRandomLanes.h"
#include "engine/ModulatorRate.h"

namespace zorel::engine
{
namespace
{
constexpr int triggerGrain = 0;
constexpr int triggerNote = 1;
constexpr int triggerCyclic = 2;
constexpr int kindNoteOn = 0;
constexpr int kindGrainLaunch = 2;
constexpr int cdfIntervals = domain::kRandomDistributionSize - 1;

float mapped (float u, const domain::RandomDistribution& distribution) noexcept
{
    // A uniform distribution maps u to itself, so the table search is skipped.
    return distribution.uniform ? u : RandomModulatorRuntime::inverseDistribution (u, distribution);
}

// The SplitMix64 mixing steps; gives each effect target its own stream without
// spending generator steps on it.
float hashedValue (std::uint64_t idHash, std::uint64_t drawMix) noexcept
{
    std::uint64_t z = idHash ^ drawMix;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // Keeping the top 24 bits makes the conversion exact: the largest result is 16777215 /
    // 16777216, still below 1.
    return static_cast<float> (z >> 40) / 16777216.0f;
}

bool matchesTrigger (int trigger, int kind) noexcept
{
    return (trigger == triggerGrain && kind == kindGrainLaunch) || (trigger == triggerNote && kind == kindNoteOn);
}

float smoothstep (float g) noexcept
{
    // The slope is zero at both ends, so a glide starts and lands softly: 0.25 gives 0.15625 and
    // 0.5 gives 0.5.
    return (3.0f - 2.0f * g) * g * g;
}

void clearCycle (domain::ModulatorExecutionState& state) noexcept
{
    // The last frame in state.event is kept; only the cycle starts over, and the cleared
    // cycleStarted makes the next cyclic evaluation draw afresh.
    state.previous.fill (0.0f);
    state.next.fill (0.0f);
    state.cyclePhase = 0.0;
    state.cycleTime = 0.0;
    state.cycleGeneration = 0;
    state.cycleStarted = false;
    state.cycleLinked = false;
}
} // namespace

void RandomModulatorRuntime::reseed (std::uint64_t constant) noexcept
{
    state = constant;
    seed = constant;
    // Restarting the count too makes a repeated constant give the same hashed values as well as
    // the same lanes.
    draws = 0;
}

float RandomModulatorRuntime::nextUnit() noexcept
{
    // Unsigned overflow drops only bits above the 64th, so the masked low 48 bits stay exact.
    state = (state * multiplier + increment) & stateMask;
    const auto u = static_cast<float> (static_cast<double> (state >> 16) / 4294967296.0);
    return std::min (u, largestUnit);
}

float RandomModulatorRuntime::nextValue (const domain::RandomDistribution& distribution) noexcept
{
    return mapped (nextUnit(), distribution);
}

float RandomModulatorRuntime::inverseDistribution (float u, const domain::RandomDistribution& distribution) noexcept
{
    const auto& cdf = distribution.cdf;
    u = std::clamp (u, 0.0f, largestUnit);

    // Bisection for the interval holding u. Equality moves lo up, so in a run of equal entries the
    // search settles on the last one and passes over the empty intervals between them.
    int lo = 0;
    int hi = cdfIntervals;
    while (lo + 1 < hi)
    {
        const int mid = (lo + hi) / 2;
        if (u >= cdf[(size_t) mid])
            lo = mid;
        else
            hi = mid;
    }

    // Interpolates inside the interval: with entries 0.2 and 0.3 around u = 0.25 the result lies
    // halfway between lo and lo + 1, before scaling to 0..1. An interval of zero width counts as
    // its start, which avoids dividing by zero.
    const float width = cdf[(size_t) lo + 1] - cdf[(size_t) lo];
    const float within = width > 0.0f ? (u - cdf[(size_t) lo]) / width : 0.0f;
    return std::clamp ((static_cast<float> (lo) + within) / static_cast<float> (cdfIntervals), 0.0f, 1.0f);
}

void RandomModulatorRuntime::drawIndependentTargets (std::array<float, domain::kNumModulationTargets>& values,
                                                     std::uint64_t drawIndex,
                                                     const domain::RandomDistribution& distribution) noexcept
{
    std::array<float, kNumRandomLanes> lanes;
    // All lanes are stepped before any target is looked at, so an independent draw moves the
    // generator by the same amount however the targets are assigned to lanes.
    for (auto& lane : lanes)
        lane = nextUnit();

    // The + 1 keeps draw 0 from multiplying to zero and hashing with the bare seed.
    const std::uint64_t drawMix = seed ^ ((drawIndex + 1) * 0x9E3779B97F4A7C15ull);

    for (int t = 0; t < domain::kNumModulationTargets; ++t)
    {
        const auto& row = targetRandomLanes[(size_t) t];
        const float u = row.lane >= 0 ? lanes[(size_t) row.lane] : hashedValue (row.idHash, drawMix);
        values[(size_t) t] = mapped (u, distribution);
    }
}

void RandomModulatorRuntime::draw (std::array<float, domain::kNumModulationTargets>& values,
                                   bool linked,
                                   const domain::RandomDistribution& distribution) noexcept
{
    // Linked draws count as well, though they cost one generator step instead of one per lane.
    const std::uint64_t drawIndex = draws++;
    if (linked)
        values.fill (nextValue (distribution));
    else
        drawIndependentTargets (values, drawIndex, distribution);
}

void RandomModulatorRuntime::draw (std::array<float, 4>& values, bool linked, const domain::RandomDistribution& distribution) noexcept
{
    if (linked)
    {
        values.fill (nextValue (distribution));
        return;
    }
    for (auto& v : values)
        v = nextValue (distribution);
}

bool RandomModulatorRuntime::process (const domain::ModulatorConfig& config,
                                      const domain::ModulationProcessContext& context,
                                      domain::ModulatorEventState& state,
                                      domain::ModulationSourceFrame& frame) noexcept
{
    const auto& random = config.random;

    // Starting from the stored frame lets an event that does not trigger repeat the last draw; a
    // frame from another generation is still copied but marked invalid.
    frame = state.frame;
    if (frame.generation != config.generation)
        frame.valid = false;

    if (random.trigger == triggerCyclic)
    {
        frame = {};
        return false;
    }

    if (! matchesTrigger (random.trigger, context.kind))
        return false;

    // This step is the draw itself; an independent draw then takes its own lane steps.
    const std::uint64_t drawIndex = draws++;
    const float u = nextUnit();
    frame.uniform = random.linked;
    frame.phase = -1.0f;
    if (random.linked)
        frame.value = mapped (u, random.distribution);
    else
        drawIndependentTargets (frame.values, drawIndex, random.distribution);

    frame.valid = true;
    frame.generation = config.generation;
    return true;
}

bool RandomModulatorRuntime::process (const domain::ModulatorConfig& config,
                                      const domain::ModulationProcessContext& context,
                                      domain::ModulatorExecutionState& state,
                                      domain::ModulationSourceFrame& frame) noexcept
{
    const auto& random = config.random;
    if (random.trigger != triggerCyclic)
        return process (config, context, state.event, frame);

    frame = state.event.frame;
    if (frame.generation != config.generation)
        frame.valid = false;

    // Without this, a changed configuration would glide on from values drawn under the old one.
    if (state.cycleGeneration != config.generation)
        clearCycle (state);

    if (! state.cycleStarted)
    {
        draw (state.next, random.linked, random.distribution);
        // Equal ends hold the output steady through the first cycle; the first glide comes with
        // the second draw. Setting cycleTime here makes the elapsed time zero on this call.
        state.previous = state.next;
        state.cycleTime = context.time;
        state.cycleGeneration = config.generation;
        state.cycleStarted = true;
        state.cycleLinked = random.linked;
    }

    // Switching to linked continues from target 0's values instead of jumping.
    if (random.linked && ! state.cycleLinked)
    {
        state.previous.fill (state.previous[0]);
        state.next.fill (state.next[0]);
    }
    state.cycleLinked = random.linked;

    // A time that runs backwards adds nothing. At a rate of 4, a gap of 0.1 advances the phase by
    // 0.4.
    state.cyclePhase += std::max (0.0, context.time - state.cycleTime) * modulatorRate (random, context.tempo);
    state.cycleTime = context.time;

    // However many cycles a long gap spans, only one new value is drawn.
    if (static_cast<float> (state.cyclePhase) >= 1.0f)
    {
        // The old end becomes the new start before the draw overwrites it, so the glide continues
        // from the value it was heading for.
        state.previous = state.next;
        draw (state.next, random.linked, random.distribution);
        // A phase that reached 1 only by rounding to float, such as 0.99999999, restarts at 0;
        // keeping its fraction would leave it at the end of the cycle and trigger another draw.
        // Otherwise whole cycles are dropped: 3.25 becomes 0.25.
        state.cyclePhase = state.cyclePhase < 1.0 ? 0.0 : state.cyclePhase - std::floor (state.cyclePhase);
    }

    // The glide takes up the first part of the cycle, as long as smooth says; zero or less jumps
    // at once and avoids the division. With smooth 0.5 and phase 0.25, g is 0.5, so a glide from
    // 0.2 to 0.8 stands at 0.5.
    const float g = random.smooth <= 0.0f ? 1.0f
                                          : static_cast<float> (std::clamp (state.cyclePhase / random.smooth, 0.0, 1.0));
    const float w = smoothstep (g);

    frame.uniform = random.linked;
    // Element 0 can stand for all when linked, because a linked draw and the switch above both
    // fill the arrays with one value.
    if (random.linked)
        frame.value = state.previous[0] + (state.next[0] - state.previous[0]) * w;
    else
        for (size_t t = 0; t < frame.values.size(); ++t)
            frame.values[t] = state.previous[t] + (state.next[t] - state.previous[t]) * w;

    frame.phase = -1.0f;
    frame.valid = true;
    frame.generation = config.generation;
    return true;
}
} // namespace zorel::engine
