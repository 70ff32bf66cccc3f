/*
 * Turns one slot's current frame into a numbered record for the editor and queues it in a ring
 * with one writer and one reader. Cheap rejections come first, then the values are gathered
 * locally, and only a report with at least one target uses up a number and the slot's time
 * interval. The write index is stored last, which is what hands the finished entry over.
 */
#include "engine/ModulationRuntime.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "domain/TargetDescriptors.h"

// The producer side of the history ring; the editor's side is drainHistory.
namespace zorel::engine
{
void ModulationRuntime::reportHistory (int slot,
                                       const domain::ModulatorSnapshot& slotSnapshot,
                                       const domain::ModulationSourceFrame& frame,
                                       const domain::ModulationSourceFrame& globalFrame,
                                       int layer,
                                       double time) noexcept
{
    // An out-of-range slot is reported as slot 0 and shares its due time.
    const int s = slot >= 0 && slot < domain::kNumModulators ? slot : 0;
    auto& due = nextHistoryTime[(size_t) s];
    // The small tolerance lets through a report that rounding puts just before its due time.
    if (due > time + 1.0e-12)
        return;

    const auto& config = slotSnapshot.config;
    if (! config.active || config.bypassed)
        return;

    // Which targets get an entry, and their values, before anything is queued.
    std::array<std::uint64_t, 2> targets {};
    std::array<float, domain::kNumModulationTargets> values {};
    for (int word = 0; word < 2; ++word)
        for (auto bits = slotSnapshot.routed[(size_t) word]; bits != 0; bits &= bits - 1)
        {
            const int t = word * 64 + std::countr_zero (bits);
            const auto& descriptor = domain::targetDescriptors[(size_t) t];
            // Targets with a negative layer belong to no single layer and pass for any requested
            // layer.
            if (layer >= 0 && descriptor.layer >= 0 && descriptor.layer != layer)
                continue;
            const auto& source = descriptor.scope == domain::TargetScope::global ? globalFrame : frame;
            if (! source.isCurrentFor (config.generation))
                continue;
            const auto& range = slotSnapshot.ranges[(size_t) t];
            const float largest = std::max (std::abs (range.min), std::abs (range.max));
            // Guards the division below; written negated so that a NaN is skipped too.
            if (! (largest > 0.0f))
                continue;
            targets[(size_t) word] |= std::uint64_t { 1 } << (t % 64);
            // Scaled by the range's larger end: with a range of -0.5 to 0.25, a contribution of
            // 0.25 is stored as 0.5.
            values[(size_t) t] = slotSnapshot.contribution (t, source.valueFor (t)) / largest;
        }
    if (targets[0] == 0 && targets[1] == 0)
        return;

    // Set before the ring is checked, so a dropped record also uses up its interval.
    due = time + historySpacing;
    const auto number = ++historyCount;

    const auto write = historyWrite.load (std::memory_order_relaxed);
    const auto next = (write + 1) % historySlots;
    // Acquire pairs with the release in drainHistory: a slot is reused only after the reader has
    // finished with it.
    if (next == historyRead.load (std::memory_order_acquire))
        return; // full: the editor sees the skipped numbers

    auto& entry = (*history)[write];
    entry.number = number;
    auto& record = entry.record;
    record.time = time;
    record.layer = layer;
    record.slot = s;
    record.generation = config.generation;
    record.targets = targets;
    record.values = values;
    historyWrite.store (next, std::memory_order_release);
}
} // namespace zorel::engine
