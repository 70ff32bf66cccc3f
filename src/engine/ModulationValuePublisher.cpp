/*
 * Keeps a staged copy of every target's modulation state on the audio thread and passes changed
 * ones to the editor. record and recordNotModulated build a value, stage compares it with the
 * previous one and sets a dirty bit, and flush publishes the marked targets. Each published slot
 * has its own sequence count, which read checks before and after copying. Nothing reaches the
 * editor until flush runs, except through reset, which flushes itself.
 */
#include "engine/ModulationValuePublisher.h"

#include <bit>

// ThreadSanitizer does not model standalone fences and GCC warns about them;
// every field they order is an atomic, so there is nothing it could miss here.
#if defined(__SANITIZE_THREAD__) && defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic ignored "-Wtsan"
#endif

namespace zorel::engine
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

domain::ModulationTargetValue notModulated() noexcept
{
    domain::ModulationTargetValue value;
    value.valid = true;
    return value;
}
} // namespace

void ModulationValuePublisher::record (int target, float basePosition, float modulatedPosition,
                                       const domain::ModulationSnapshot& snapshot, const SlotFrames& frames, bool enabled) noexcept
{
    domain::ModulationTargetValue value;
    value.position = modulatedPosition;
    value.basePosition = basePosition;
    value.valid = true;

    if (enabled)
        for (int c = 0; c < domain::kNumModulators; ++c)
        {
            const auto& modulator = snapshot.modulators[(size_t) c];
            const auto& config = modulator.config;
            const auto& frame = frames[(size_t) c];
            // The same conditions decide whether a slot contributes to the sound's block-level
            // sums, so evolving and bypassed slots do not appear as sources here.
            if (! config.active || config.bypassed || config.evolution.enabled || ! modulator.isRouted (target)
                || ! frame.isCurrentFor (config.generation))
                continue;
            value.generations[(size_t) c] = frame.generation;
            value.contributions[(size_t) c] = modulator.contribution (target, frame.valueFor (target));
            value.sources = (std::uint16_t) (value.sources | (1u << c));
        }

    // Without a source the positions are dropped, so moving the base value of an unmodulated
    // target causes no publishing.
    stage (target, value.sources != 0 ? value : notModulated());
}

void ModulationValuePublisher::recordNotModulated (int target) noexcept
{
    stage (target, notModulated());
}

void ModulationValuePublisher::stage (int target, const domain::ModulationTargetValue& value) noexcept
{
    auto& current = staged[(size_t) target];
    // An entry whose valid flag is clear is replaced whatever it compares as.
    if (current.valid && current == value)
        return;
    current = value;
    // Target 70 is bit 6 of word 1. Several changes before a flush share one bit, and only the
    // latest is published.
    dirty[(size_t) (target / 64)] |= std::uint64_t { 1 } << (target % 64);
}

void ModulationValuePublisher::flush() noexcept
{
    for (int word = 0; word < 2; ++word)
        while (dirty[(size_t) word] != 0)
        {
            const int bit = std::countr_zero (dirty[(size_t) word]);
            dirty[(size_t) word] &= dirty[(size_t) word] - 1;
            publish (word * 64 + bit);
        }
}

void ModulationValuePublisher::publish (int target) noexcept
{
    const auto& value = staged[(size_t) target];
    auto& slot = slots[(size_t) target];

    // Odd while the payload is written. The fences keep the payload stores
    // between the two counts for a reader on any CPU.
    slot.sequence.fetch_add (1, relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    slot.position.store (value.position, relaxed);
    slot.basePosition.store (value.basePosition, relaxed);
    slot.sources.store (value.sources, relaxed);
    // Pairs of other slots keep old numbers; read follows the same sources mask and never looks at
    // them.
    for (unsigned bits = value.sources; bits != 0; bits &= bits - 1)
    {
        const auto c = (size_t) std::countr_zero (bits);
        slot.pairs[c].contribution.store (value.contributions[c], relaxed);
        slot.pairs[c].generation.store (value.generations[c], relaxed);
    }
    // Makes the count even again, for example 4, 5, 6. Release makes the payload visible to a
    // reader that acquires the new count.
    slot.sequence.fetch_add (1, std::memory_order_release);
}

void ModulationValuePublisher::reset() noexcept
{
    staged.fill (notModulated());
    // Marks every target, changed or not. The second mask covers only existing targets: 114 of
    // them would give the low 50 bits. The formula needs a count from 64 to 127.
    dirty = { ~std::uint64_t { 0 }, (std::uint64_t { 1 } << (domain::kNumModulationTargets - 64)) - 1 };
    flush();
}

bool ModulationValuePublisher::read (int target, domain::ModulationTargetValue& out) const noexcept
{
    const auto& slot = slots[(size_t) target];
    const auto before = slot.sequence.load (std::memory_order_acquire);
    if ((before & 1u) != 0)
        return false;

    domain::ModulationTargetValue copy;
    copy.position = slot.position.load (relaxed);
    copy.basePosition = slot.basePosition.load (relaxed);
    const auto sources = slot.sources.load (relaxed);
    copy.sources = (std::uint16_t) sources;
    for (unsigned bits = copy.sources; bits != 0; bits &= bits - 1)
    {
        const auto c = (size_t) std::countr_zero (bits);
        copy.contributions[c] = slot.pairs[c].contribution.load (relaxed);
        copy.generations[c] = slot.pairs[c].generation.load (relaxed);
    }
    // A slot still at count 0 is read successfully, but as not valid.
    copy.valid = before != 0; // published at least once

    // Keeps the payload loads ahead of the second look at the count.
    std::atomic_thread_fence (std::memory_order_acquire);
    // If the count went from 6 to 7 or 8, the copy may mix two states; out is left untouched.
    if (slot.sequence.load (relaxed) != before)
        return false;
    out = copy;
    return true;
}
} // namespace zorel::engine
