#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "domain/ModulationSnapshot.h"
#include "domain/ModulationSourceFrame.h"
#include "domain/ModulationTargetValue.h"

namespace zorel::engine
{
// The latest modulated state of every target, handed from the audio thread to
// the editor through one sequence-counted slot per target. The audio thread
// stages records and publishes only what changed; the editor copies a slot
// between two reads of its sequence and drops the copy when the count was odd
// or moved. Neither side waits or retries.
class ModulationValuePublisher
{
public:
    using SlotFrames = std::array<domain::ModulationSourceFrame, domain::kNumModulators>;

    // Audio thread: stages target t from the slots whose frames contribute to it.
    // With `enabled` clear, or no contributing slot, the target is staged as not modulated.
    void record (int target, float basePosition, float modulatedPosition, const domain::ModulationSnapshot& snapshot,
                 const SlotFrames& frames, bool enabled) noexcept;

    // Audio thread: stages target t as not modulated unless it already is.
    void recordNotModulated (int target) noexcept;

    // Audio thread: publishes every target staged differently since the last flush.
    void flush() noexcept;

    // Audio thread: every target not modulated, published at once.
    void reset() noexcept;

    // Editor: a consistent copy of target t's slot, or false when the slot was
    // being written meanwhile (try again at the next refresh).
    bool read (int target, domain::ModulationTargetValue& out) const noexcept;

    const domain::ModulationTargetValue& getStaged (int target) const noexcept { return staged[(size_t) target]; }
    bool isDirty (int target) const noexcept { return ((dirty[(size_t) (target / 64)] >> (target % 64)) & 1u) != 0; }

private:
    struct Pair
    {
        std::atomic<float> contribution { 0.0f };
        std::atomic<std::uint32_t> generation { 0 };
    };

    struct Slot
    {
        std::atomic<std::uint32_t> sequence { 0 };
        std::atomic<std::uint32_t> sources { 0 };
        std::atomic<float> position { -1.0f };
        std::atomic<float> basePosition { 0.0f };
        std::array<Pair, domain::kNumModulators> pairs {};
    };

    void stage (int target, const domain::ModulationTargetValue& value) noexcept;
    void publish (int target) noexcept;

    std::array<domain::ModulationTargetValue, domain::kNumModulationTargets> staged {};
    std::array<Slot, domain::kNumModulationTargets> slots {};
    std::array<std::uint64_t, 2> dirty {};
};
} // namespace zorel::engine
