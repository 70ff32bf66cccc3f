/*
 * Turns elapsed time into a position on the shape's curve and writes the level there as a single
 * value shared by all targets. Each call first settles whether the shape restarts, keeps running
 * or has yet to start, then adds the time since the last call, wraps or holds the phase by loop
 * mode, and reads the curve.
 */
#include "engine/ShapeModulatorRuntime.h"

#include <algorithm>
#include <cmath>

#include "domain/ShapePlaybackPhase.h"
#include "engine/ModulatorRate.h"

namespace zorel::engine
{
namespace
{
constexpr int triggerOff = 0;
constexpr int triggerNote = 1;
constexpr int triggerGrain = 2;
constexpr int kindNoteOn = 0;
constexpr int kindGrainLaunch = 2;
constexpr int loopOff = 0;
constexpr int loopPingPong = 2;

void restart (domain::ModulatorEventState& state, double time, std::uint32_t generation, bool running) noexcept
{
    state.phase = 0.0;
    // The advance that follows then measures zero elapsed time, so playback begins exactly at
    // phase 0.
    state.lastTime = time;
    state.generation = generation;
    state.running = running;
}
} // namespace

bool ShapeModulatorRuntime::process (const domain::ModulatorConfig& config,
                                     const domain::ModulationProcessContext& context,
                                     domain::ModulatorEventState& state,
                                     domain::ModulationSourceFrame& frame) const noexcept
{
    const auto& shape = config.shape;

    // A new configuration stops playback; an untriggered shape starts again within this same call,
    // while the others wait for their event.
    if (state.generation != config.generation)
        restart (state, context.time, config.generation, false);

    const bool triggered = (shape.trigger == triggerNote && context.kind == kindNoteOn)
                           || (shape.trigger == triggerGrain && context.kind == kindGrainLaunch);

    if (triggered || (shape.trigger == triggerOff && ! state.running))
    {
        restart (state, context.time, config.generation, true);
    }
    else if (! state.running)
    {
        frame = {};
        return false;
    }

    const double rate = modulatorRate (shape, context.tempo);
    state.phase += std::max (0.0, context.time - state.lastTime) * rate;
    state.lastTime = context.time;

    // Keep the accumulated phase inside one period so it never loses precision.
    const double period = shape.loop == loopPingPong ? 2.0 : 1.0;
    // Without looping the phase stays at 1 and the end level is held. Ping-pong has a period of 2,
    // there and back: 2.3 wraps to 0.3, while 1.3 is kept as part of the way back.
    if (shape.loop == loopOff)
        state.phase = std::min (state.phase, 1.0);
    else if (state.phase < 0.0 || state.phase >= period)
        state.phase = std::fmod (state.phase, period);

    const float position = domain::shapePlaybackPhase (state.phase, shape);

    frame = {};
    frame.uniform = true;
    frame.phase = position;
    frame.value = shape.curve.value (position);
    frame.generation = config.generation;
    frame.valid = true;
    return true;
}
} // namespace zorel::engine
