#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>

#include "domain/ModulationSnapshot.h"
#include "domain/ModulationSourceFrame.h"
#include "domain/ModulatorHistoryRecord.h"
#include "engine/EvolutionRoutes.h"
#include "engine/ModulatorRuntime.h"

namespace zorel::engine
{
// Evaluates the fourteen source slots of the engine's modulation snapshot on
// the audio thread: block-level state and the latest frame of every slot, the
// cached slot sets, and the display words the editor's clock display reads.
// Per-voice state stays with the voices and is handed in. Allocates nothing,
// takes no lock.
class ModulationRuntime
{
public:
    // Slot selections; each mask has bit c set for slot c. Unscoped so a
    // selection can index `workMasks` directly.
    enum Work : int
    {
        events = 0,       // evaluated at note events for each voice
        clock = 1,        // evaluated block-level every control period
        noteShapes = 2,   // note-triggered shapes advanced per voice every control period
        macros = 3,       // the four macro sources, present or not
        contributing = 4  // present, not bypassed, not evolving
    };

    static constexpr int numWork = 5;
    // Control-rate work runs when the absolute sample clock is a multiple of this.
    static constexpr std::int64_t controlPeriod = 16;
    static constexpr int numUnifiedFragmentOffsets = 7;

    using SlotFrames = std::array<domain::ModulationSourceFrame, domain::kNumModulators>;
    // Entry 0: "zoruvezi_fragment"; entry L + 1: layer L's fragment.
    using UnifiedFragmentOffsets = std::array<float, numUnifiedFragmentOffsets>;

    static constexpr std::uint32_t historySlots = 1025; // one always stays free
    static constexpr int historyDrainLimit = 1024;
    static constexpr double historySpacing = 1.0 / 240.0;

    // Seeds every slot's generator with its own fixed constant and makes the history ring.
    ModulationRuntime();

    static std::uint16_t buildWorkMask (const domain::ModulationSnapshot& snapshot, Work work) noexcept;

    // Rebuilds all five cached masks for the snapshot and remembers its revision.
    void rebuildWorkMasks (const domain::ModulationSnapshot& snapshot) noexcept;

    // The cached mask while it was built for this snapshot's (non-zero) revision, else built now.
    std::uint16_t workMask (const domain::ModulationSnapshot& snapshot, Work work) const noexcept;

    // Marks the last frame of every empty slot, and of every slot whose frame
    // belongs to an older configuration, as not valid.
    void synchronize (const domain::ModulationSnapshot& snapshot) noexcept;

    // Note-on or note-off of one voice: evaluates the `events` slots on the
    // voice's states; a note-on also makes each result the slot's latest frame.
    void processEvent (const domain::ModulationSnapshot& snapshot,
                       const domain::ModulationProcessContext& context,
                       domain::VoiceModulationState& voice) noexcept;

    // Block head: the macro sources, evaluated straight into their last frames.
    void processMacros (const domain::ModulationSnapshot& snapshot) noexcept;

    // Any note-on, also one that starts no voice: key and velocity block-level.
    void processNoteOn (const domain::ModulationSnapshot& snapshot, const domain::ModulationProcessContext& context) noexcept;

    // Control period: the `clock` slots block-level into their last frames.
    void processClock (const domain::ModulationSnapshot& snapshot, const domain::ModulationProcessContext& context) noexcept;

    // Control period, for each voice after processClock: its note-triggered shapes.
    void processVoiceClock (const domain::ModulationSnapshot& snapshot,
                            const domain::ModulationProcessContext& context,
                            domain::VoiceModulationState& voice) noexcept;

    // The summed fragment modulation shared by all layers. Grain-driven slots
    // read the grain's own frames when given, every other slot its last frame.
    UnifiedFragmentOffsets unifiedFragmentOffsets (const domain::ModulationSnapshot& snapshot,
                                                   const SlotFrames* grainFrames) const noexcept;

    // While the editor listens: the slot's generation and, for an active,
    // unbypassed slot with a current frame, the frame's phase (else -1).
    void updateDisplayState (int slot, const domain::ModulatorConfig& config, const domain::ModulationSourceFrame& frame) noexcept;

    // One history record for the slot, at most every 1/240 s, with what it gives
    // every routed target of the layer (all layers below 0). Dropped, though
    // still numbered, while the ring is full.
    void reportHistory (int slot,
                        const domain::ModulatorSnapshot& slotSnapshot,
                        const domain::ModulationSourceFrame& frame,
                        const domain::ModulationSourceFrame& globalFrame,
                        int layer,
                        double time) noexcept;

    // Editor: hands the oldest queued records to `visit` (one ModulatorHistoryEntry
    // at a time, to be copied), at most `limit` of them; returns how many.
    template <typename Visit>
    int drainHistory (Visit&& visit, int limit = historyDrainLimit)
    {
        auto read = historyRead.load (std::memory_order_relaxed);
        const auto write = historyWrite.load (std::memory_order_acquire);
        int taken = 0;
        for (; read != write && taken < limit; ++taken)
        {
            visit (static_cast<const domain::ModulatorHistoryEntry&> ((*history)[read]));
            read = (read + 1) % historySlots;
            historyRead.store (read, std::memory_order_release);
        }
        return taken;
    }

    // Engine reset: empty frames and states, display words at generation 0 and
    // phase -1. The generators run on, so a reset never repeats earlier draws.
    void reset() noexcept;

    bool editorIsListening() const noexcept { return (editorListening.load (std::memory_order_relaxed) & 1u) != 0; }

    static constexpr bool isControlTick (std::int64_t sampleTime) noexcept { return sampleTime % controlPeriod == 0; }
    // A display word: the generation in the upper half, the phase's bits in the lower.
    static constexpr std::uint64_t packDisplayState (std::uint32_t generation, float phase) noexcept
    {
        return (static_cast<std::uint64_t> (generation) << 32) | std::bit_cast<std::uint32_t> (phase);
    }
    static constexpr std::uint32_t displayGeneration (std::uint64_t word) noexcept { return static_cast<std::uint32_t> (word >> 32); }
    static constexpr float displayPhase (std::uint64_t word) noexcept { return std::bit_cast<float> (static_cast<std::uint32_t> (word)); }

    std::array<ModulatorRuntime, domain::kNumModulators> modulators;
    std::array<std::uint16_t, numWork> workMasks {};
    std::uint64_t maskRevision = 0; // 0: no masks built yet
    SlotFrames lastFrames {};
    std::array<domain::ModulatorExecutionState, domain::kNumModulators> states {};
    std::array<std::uint64_t, domain::kNumModulators> displayStates {};
    // Bit 0 is set by the editor while it wants live data.
    std::atomic<std::uint8_t> editorListening { 0 };

    // Samples per cycle of every slot at its own rate (shape settings for shape
    // slots, random settings for the others), recomputed only when the sample
    // rate or the tempo moved since the last time.
    void refreshEvolutionCycles (const domain::ModulationSnapshot& snapshot, double sampleRate, double tempo) noexcept;

    // Rebuilt with every new snapshot; read by the grains' evolution.
    EvolutionRouteTable evolutionRoutes {};
    // The rate the evolution sources' cycle lengths were computed for; 0 makes
    // their next use compute them again.
    double evolutionSampleRate = 0.0;
    double evolutionTempo = 0.0;
    std::array<double, domain::kNumModulators> evolutionCycles {};
    // Per slot, the clock time from which the display grain may report history again.
    std::array<double, domain::kNumModulators> nextEvolutionHistoryTime {};

    // The history ring: written by the audio thread, drained by the editor.
    std::unique_ptr<std::array<domain::ModulatorHistoryEntry, historySlots>> history;
    std::atomic<std::uint32_t> historyWrite { 0 };
    std::atomic<std::uint32_t> historyRead { 0 };
    std::uint64_t historyCount = 0; // running number of the last record made
    std::array<double, domain::kNumModulators> nextHistoryTime {};
};
} // namespace zorel::engine
