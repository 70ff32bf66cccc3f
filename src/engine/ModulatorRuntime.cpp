/*
 * Evaluates one modulator for one event or clock tick and returns whether its frame is current.
 * process deals with evolving and bypassed sources first, then chooses by type between the macro
 * value, the note's key or velocity, and the shape and random generators. The result is stored in
 * the state passed in as well as in the caller's frame, so a later call can hand back or build on
 * the previous one. The same code serves voice states, which hold the event part only, and
 * block-level states, which add a running cycle.
 */
#include "engine/ModulatorRuntime.h"

#include <algorithm>
#include <cmath>

namespace zorel::engine
{
namespace
{
using domain::ModulationProcessContext;
using domain::ModulationSourceFrame;
using domain::ModulatorConfig;
using domain::ModulatorEventState;
using domain::ModulatorExecutionState;
using domain::ModulatorType;

constexpr int kindNoteOn = 0;
constexpr int kindGrainLaunch = 2;

// These overloads, with holdCycle below, let the process template treat both state types alike.
ModulatorEventState& eventPart (ModulatorEventState& state) noexcept { return state; }
ModulatorEventState& eventPart (ModulatorExecutionState& state) noexcept { return state.event; }

void holdCycle (ModulatorEventState&, const ModulatorConfig&, double) noexcept {}

void holdCycle (ModulatorExecutionState& state, const ModulatorConfig& config, double time) noexcept
{
    // Only a cycle started under this configuration is moved along; one of another generation
    // keeps its old time.
    if (state.cycleStarted && state.cycleGeneration == config.generation)
        state.cycleTime = time;
}

ModulationSourceFrame uniformFrame (const ModulatorConfig& config, float value, bool valid) noexcept
{
    ModulationSourceFrame frame;
    frame.uniform = true;
    frame.generation = config.generation;
    frame.valid = valid;
    frame.value = value;
    return frame;
}

ModulationSourceFrame macroFrame (const ModulatorConfig& config) noexcept
{
    const float v = config.macroValue;
    // The finite test comes first because clamping would let a NaN through. A stored 1.7 becomes
    // 1, while NaN and infinity become 0.
    return uniformFrame (config, std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f, true);
}

// Key and velocity belong to the note: computed at its note-on, and at a grain
// launch only when the voice has no current value yet (a voice started without
// a note-on evaluation); a note-off never changes them.
bool processNoteSource (const ModulatorConfig& config,
                        const ModulationProcessContext& context,
                        const ModulatorEventState& state,
                        ModulationSourceFrame& frame) noexcept
{
    const bool compute = context.kind == kindNoteOn
                         || (context.kind == kindGrainLaunch && context.note >= 0
                             && ! state.frame.isCurrentFor (config.generation));
    if (! compute)
    {
        // The held frame is handed back, and the return value below is false if it belongs to
        // another generation.
        frame = state.frame;
    }
    else
    {
        // Key 64 gives 64 / 127, about 0.504. Velocity is expected in the range 0 to 1 already.
        const float raw = config.type == ModulatorType::key ? static_cast<float> (context.note) / 127.0f
                                                             : context.velocity;
        // A note outside 0 to 127 makes the frame not valid, for velocity as well as for key.
        frame = uniformFrame (config, std::clamp (raw, 0.0f, 1.0f), context.note >= 0 && context.note <= 127);
    }
    return frame.isCurrentFor (config.generation);
}
} // namespace

template <ModulatorState State>
bool ModulatorRuntime::process (const ModulatorConfig& config,
                                const ModulationProcessContext& context,
                                State& state,
                                ModulationSourceFrame& frame) noexcept
{
    auto& event = eventPart (state);

    if (config.evolution.enabled)
    {
        // The caller's frame is emptied, but the stored state is left as it was.
        frame = {};
        return false;
    }

    if (config.bypassed)
    {
        // Moving the clocks along keeps a shape or cycle from jumping when the source is switched back on.
        if (event.running && event.generation == config.generation)
            event.lastTime = context.time;
        holdCycle (state, config, context.time);
        // Callers that pass their last frame get the held one back, although the return value says
        // it is not current.
        frame = event.frame;
        return false;
    }

    // Computed apart from `frame`, which callers may point at the state's own frame.
    ModulationSourceFrame result;
    bool current = false;

    switch (config.type)
    {
        case ModulatorType::macroX:
        case ModulatorType::macroY:
        case ModulatorType::macro1:
        case ModulatorType::macro2:
            result = macroFrame (config);
            current = true;
            break;
        case ModulatorType::key:
        case ModulatorType::velocity:
            // Reads the previous frame from event while writing to result, which is why
            // event.frame may only be replaced after the switch.
            current = processNoteSource (config, context, event, result);
            break;
        case ModulatorType::shape:
            current = shape.process (config, context, event, result);
            break;
        case ModulatorType::random:
            // Random takes the whole state because its cyclic mode needs the cycle part; shape
            // gets by with the event part.
            current = random.process (config, context, state, result);
            break;
        // Leaves an empty frame, which also replaces the stored one.
        case ModulatorType::unknown:
            break;
    }

    event.frame = result;
    frame = result;
    return current;
}

// The template's body is visible only here, so each state type used elsewhere needs its own
// instantiation.
template bool ModulatorRuntime::process<ModulatorEventState> (
    const ModulatorConfig&, const ModulationProcessContext&, ModulatorEventState&, ModulationSourceFrame&) noexcept;
template bool ModulatorRuntime::process<ModulatorExecutionState> (
    const ModulatorConfig&, const ModulationProcessContext&, ModulatorExecutionState&, ModulationSourceFrame&) noexcept;
} // namespace zorel::engine
