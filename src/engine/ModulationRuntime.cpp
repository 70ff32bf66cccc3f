/*
 * Evaluates the modulation source slots and keeps the results that the rest of the audio thread
 * reads. Each entry point takes a set of slots from a work mask or a scan, runs them through their
 * ModulatorRuntime, and leaves the outcome in the caller's voice state, in the block-level states,
 * or in lastFrames. Fragment summing and the display words then read those frames. Every frame
 * carries the generation of the configuration that made it, and a frame from another generation
 * counts as absent. Masks are cached per snapshot revision, so rebuildWorkMasks belongs with each
 * new snapshot; without it the masks are recomputed on every call.
 */
#include "engine/ModulationRuntime.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "domain/TargetDescriptors.h"
#include "engine/ModulatorRate.h"

namespace zorel::engine
{
namespace
{
using domain::kNumModulators;
using domain::ModulationSnapshot;
using domain::ModulatorConfig;
using domain::ModulatorType;

// One per slot; both the generator's state and its fixed hash seed start here.
constexpr std::array<std::uint64_t, kNumModulators> generatorConstants {
    0x8ff347cc21d10efcull, 0x2e2ac177a0a78a93ull, 0xcc623ab1207c06a6ull, 0x6a99b4f8af3282bdull,
    0x08d12e222e871f50ull, 0xa708a86dae5d9b67ull, 0x9e3779f027052e54ull, 0x3c6ef33ba6dbaa6bull,
    0xdaa66d652590267eull, 0x78dde6aca566a215ull, 0x171560d6243b3e28ull, 0xb54cda11a3f1ba3full,
    0x5384545b234636d2ull, 0xf1bbcd82a21cb2e9ull,
};

// The numbering differs between the two source types: 2 means cyclic for a random source but grain
// for a shape, while random's grain trigger is 0. Compare a trigger only with the constants of its
// own type.
constexpr int randomTriggerGrain = 0;
constexpr int randomTriggerNote = 1;
constexpr int randomTriggerCyclic = 2;
constexpr int shapeTriggerNote = 1;
constexpr int shapeTriggerGrain = 2;
constexpr int kindNoteOff = 1;

bool isMacro (ModulatorType type) noexcept
{
    return type == ModulatorType::macroX || type == ModulatorType::macroY || type == ModulatorType::macro1
           || type == ModulatorType::macro2;
}

bool isNoteSource (ModulatorType type) noexcept
{
    return type == ModulatorType::key || type == ModulatorType::velocity;
}

// Evolving slots are left out because ModulatorRuntime::process gives them an empty frame and
// returns false.
bool contributes (const ModulatorConfig& c) noexcept
{
    return c.active && ! c.bypassed && ! c.evolution.enabled;
}

bool inWorkSet (const ModulatorConfig& c, ModulationRuntime::Work work) noexcept
{
    using Work = ModulationRuntime::Work;
    // The clock and noteShapes cases test this directly instead of calling contributes, so that
    // bypassed slots stay in those sets.
    const bool evolving = c.evolution.enabled;

    switch (work)
    {
        case Work::events:
            if (! contributes (c))
                return false;
            if (isNoteSource (c.type))
                return true;
            if (c.type == ModulatorType::random)
                return c.random.trigger == randomTriggerGrain || c.random.trigger == randomTriggerNote;
            if (c.type == ModulatorType::shape)
                return c.shape.trigger == shapeTriggerNote || c.shape.trigger == shapeTriggerGrain;
            return false;
        // Bypassed slots must keep running here: process then only moves their stored times along,
        // which prevents a jump when the bypass ends.
        case Work::clock:
            if (! c.active || evolving)
                return false;
            return c.type == ModulatorType::shape
                   || (c.type == ModulatorType::random && c.random.trigger == randomTriggerCyclic);
        // A note-triggered shape is in three sets: events starts it for a voice, clock advances
        // the block-level copy, and this one advances the voice's own state.
        case Work::noteShapes:
            return c.active && ! evolving && c.type == ModulatorType::shape && c.shape.trigger == shapeTriggerNote;
        // The type alone decides, so an inactive macro is evaluated too. Readers of its frame have
        // to test config.active themselves, as contributes does.
        case Work::macros:
            return isMacro (c.type);
        case Work::contributing:
            return contributes (c);
    }
    return false;
}

// Slots whose value a grain draws or restarts for itself at launch.
bool isGrainDriven (const ModulatorConfig& c) noexcept
{
    return (c.type == ModulatorType::random && c.random.trigger == randomTriggerGrain)
           || (c.type == ModulatorType::shape
               && (c.shape.trigger == shapeTriggerNote || c.shape.trigger == shapeTriggerGrain));
}

// Visits set bits from the lowest up, clearing one per round: mask 0b10100 gives slot 2, then slot
// 4. An empty mask visits nothing.
template <typename Visit>
void forEachSlot (std::uint16_t mask, Visit&& visit)
{
    for (unsigned bits = mask; bits != 0; bits &= bits - 1)
        visit (std::countr_zero (bits));
}

// A phase of -1 lies outside a cycle and stands for nothing to show.
constexpr std::uint64_t resetDisplayWord = ModulationRuntime::packDisplayState (0, -1.0f);
} // namespace

ModulationRuntime::ModulationRuntime()
    : history (std::make_unique<std::array<domain::ModulatorHistoryEntry, historySlots>>())
{
    for (int c = 0; c < kNumModulators; ++c)
        modulators[(size_t) c].random.reseed (generatorConstants[(size_t) c]);
    displayStates.fill (resetDisplayWord);
}

// Bit c stands for slot c, so slots 0 and 3 in the set give 0x0009. The fourteen slots fit the
// 16-bit mask; more than sixteen would not.
std::uint16_t ModulationRuntime::buildWorkMask (const ModulationSnapshot& snapshot, Work work) noexcept
{
    std::uint16_t mask = 0;
    for (int c = 0; c < kNumModulators; ++c)
        if (inWorkSet (snapshot.modulators[(size_t) c].config, work))
            mask = static_cast<std::uint16_t> (mask | (1u << c));
    return mask;
}

void ModulationRuntime::rebuildWorkMasks (const ModulationSnapshot& snapshot) noexcept
{
    // Relies on the Work values running from 0 to numWork - 1 without gaps, since each doubles as
    // an index into workMasks.
    for (int w = 0; w < numWork; ++w)
        workMasks[(size_t) w] = buildWorkMask (snapshot, static_cast<Work> (w));
    maskRevision = snapshot.revision;
}

std::uint16_t ModulationRuntime::workMask (const ModulationSnapshot& snapshot, Work work) const noexcept
{
    // Revision 0 never matches, because maskRevision 0 means that nothing has been built. A
    // mismatch costs one pass over the slots but still gives the right mask for the snapshot
    // passed in.
    if (snapshot.revision != 0 && snapshot.revision == maskRevision)
        return workMasks[(size_t) work];
    return buildWorkMask (snapshot, work);
}

void ModulationRuntime::synchronize (const ModulationSnapshot& snapshot) noexcept
{
    for (int c = 0; c < kNumModulators; ++c)
    {
        const auto& config = snapshot.modulators[(size_t) c].config;
        auto& frame = lastFrames[(size_t) c];
        // Only the flag is cleared; the old value stays until process writes the slot again. A
        // frame of generation 4 under a configuration of generation 5 is dropped here.
        if (! config.active || frame.generation != config.generation)
            frame.valid = false;
    }
}

void ModulationRuntime::processEvent (const ModulationSnapshot& snapshot,
                                      const domain::ModulationProcessContext& context,
                                      domain::VoiceModulationState& voice) noexcept
{
    synchronize (snapshot);

    forEachSlot (workMask (snapshot, Work::events), [&] (int c) {
        const auto& config = snapshot.modulators[(size_t) c].config;
        // The result goes to a local frame first, so a note-off or a result that is not current
        // changes the voice's state only and leaves the slot's last frame alone.
        domain::ModulationSourceFrame frame;
        const bool current = modulators[(size_t) c].process (config, context, voice[(size_t) c], frame);
        if (! current || context.kind == kindNoteOff)
            return;

        lastFrames[(size_t) c] = frame;
        // The block-level view follows the voice that played last.
        states[(size_t) c].event = voice[(size_t) c];
        // Has to follow the copy of the frame's source state only in meaning, not in order: it
        // reads just config and frame.
        updateDisplayState (c, config, frame);
    });
}

void ModulationRuntime::processMacros (const ModulationSnapshot& snapshot) noexcept
{
    // Macros read only their stored value, so a fixed context serves every block.
    const domain::ModulationProcessContext blockContext {};

    // No synchronize is needed, since process assigns the frame on every path. A bypassed macro
    // gets its held frame back, possibly from an older generation, which readers reject by the
    // generation check.
    forEachSlot (workMask (snapshot, Work::macros), [&] (int c) {
        const auto& config = snapshot.modulators[(size_t) c].config;
        modulators[(size_t) c].process (config, blockContext, states[(size_t) c], lastFrames[(size_t) c]);
        updateDisplayState (c, config, lastFrames[(size_t) c]);
    });
}

void ModulationRuntime::processNoteOn (const ModulationSnapshot& snapshot, const domain::ModulationProcessContext& context) noexcept
{
    synchronize (snapshot);

    // No mask holds key and velocity alone, so all slots are scanned. Bypassed and evolving ones
    // are passed on as well; process handles both before it looks at the type.
    for (int c = 0; c < kNumModulators; ++c)
    {
        const auto& config = snapshot.modulators[(size_t) c].config;
        if (config.active && isNoteSource (config.type))
            modulators[(size_t) c].process (config, context, states[(size_t) c], lastFrames[(size_t) c]);
    }
}

void ModulationRuntime::processClock (const ModulationSnapshot& snapshot, const domain::ModulationProcessContext& context) noexcept
{
    synchronize (snapshot);

    // For a note-triggered shape, processEvent has copied the last played voice's state into
    // states. This call advances that copy, independently of the voice itself.
    forEachSlot (workMask (snapshot, Work::clock), [&] (int c) {
        const auto& config = snapshot.modulators[(size_t) c].config;
        modulators[(size_t) c].process (config, context, states[(size_t) c], lastFrames[(size_t) c]);
        updateDisplayState (c, config, lastFrames[(size_t) c]);
    });
}

void ModulationRuntime::processVoiceClock (const ModulationSnapshot& snapshot,
                                           const domain::ModulationProcessContext& context,
                                           domain::VoiceModulationState& voice) noexcept
{
    forEachSlot (workMask (snapshot, Work::noteShapes), [&] (int c) {
        // The frame is discarded on purpose: process also stores its result in the voice's state,
        // which is what this call is for. As lastFrames is not touched, synchronize is not needed
        // either.
        domain::ModulationSourceFrame frame;
        modulators[(size_t) c].process (snapshot.modulators[(size_t) c].config, context, voice[(size_t) c], frame);
    });
}

ModulationRuntime::UnifiedFragmentOffsets ModulationRuntime::unifiedFragmentOffsets (const ModulationSnapshot& snapshot,
                                                                                     const SlotFrames* grainFrames) const noexcept
{
    // Index of this target in the target table; it has to change along with the table.
    constexpr int zoruveziFragment = 14;
    UnifiedFragmentOffsets sums {};

    for (int c = 0; c < kNumModulators; ++c)
    {
        const auto& slot = snapshot.modulators[(size_t) c];
        if (! contributes (slot.config))
            continue;

        // A random source with a note or cyclic trigger is not grain-driven and reads its last
        // frame even when grain frames are given.
        const auto& frame = (grainFrames != nullptr && isGrainDriven (slot.config)) ? (*grainFrames)[(size_t) c]
                                                                                   : lastFrames[(size_t) c];
        // A slot whose configuration changed since its last evaluation adds nothing until it has
        // been evaluated again.
        if (! frame.isCurrentFor (slot.config.generation))
            continue;

        if (slot.isRouted (zoruveziFragment))
            sums[0] += slot.contribution (zoruveziFragment, frame.valueFor (zoruveziFragment));

        // Layer 0 adds to sums[1], layer 5 to sums[6]. With seven entries in the array, numLayers
        // must not exceed 6.
        for (int layer = 0; layer < params::numLayers; ++layer)
        {
            const int target = domain::layerTarget (layer, domain::LayerParameter::fragment);
            if (slot.isRouted (target))
                sums[(size_t) layer + 1] += slot.contribution (target, frame.valueFor (target));
        }
    }
    // The sums are not clamped: contributions of 0.2 and -0.05 to one target give 0.15, and
    // keeping the final value in range is left to the caller.
    return sums;
}

void ModulationRuntime::updateDisplayState (int slot, const ModulatorConfig& config, const domain::ModulationSourceFrame& frame) noexcept
{
    // While nobody listens the words keep their last content, so they may be out of date when
    // listening starts, until each slot is evaluated again.
    if (! editorIsListening())
        return;
    const bool shown = config.active && ! config.bypassed && frame.isCurrentFor (config.generation);
    // Generation 3 with phase 0.5 packs to 0x000000033F000000.
    displayStates[(size_t) slot] = packDisplayState (config.generation, shown ? frame.phase : -1.0f);
}

// The snapshot takes no part in the early return. When only a slot's rate settings change,
// evolutionSampleRate has to be set to 0 beforehand, or the old cycle lengths stay.
void ModulationRuntime::refreshEvolutionCycles (const ModulationSnapshot& snapshot, double sampleRate, double tempo) noexcept
{
    // Compared unclamped, so any change of the host's tempo is noticed.
    if (sampleRate == evolutionSampleRate && tempo == evolutionTempo)
        return;
    evolutionSampleRate = sampleRate;
    evolutionTempo = tempo;

    // An infinite or NaN tempo falls back to 120 for the computation only; the stored value stays
    // as the host gave it.
    const double usableTempo = std::isfinite (tempo) ? tempo : 120.0;
    for (int c = 0; c < kNumModulators; ++c)
    {
        const auto& config = snapshot.modulators[(size_t) c].config;
        const double rate = config.type == ModulatorType::shape ? modulatorRate (config.shape, usableTempo)
                                                                : modulatorRate (config.random, usableTempo);
        // At 48000 samples per second, 2 Hz gives 24000 samples per cycle. The free rate is at
        // least 0.01 Hz, so there the divisor cannot be zero.
        evolutionCycles[(size_t) c] = sampleRate / rate;
    }
}

void ModulationRuntime::reset() noexcept
{
    // With both due times at 0, reports may start again from clock time 0. The ring and
    // historyCount are left alone, so queued records stay readable and the numbering runs on.
    nextEvolutionHistoryTime.fill (0.0);
    nextHistoryTime.fill (0.0);
    for (auto& frame : lastFrames)
        frame = {};
    for (auto& state : states)
        state = {};
    displayStates.fill (resetDisplayWord);
}

} // namespace zorel::engine
