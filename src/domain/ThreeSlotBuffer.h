#pragma once

#include <array>
#include <atomic>

namespace zorel::domain
{
// One writer, one reader, no locks: the writer owns one slot, the reader another,
// and the third sits in the shared index. Publishing swaps the written slot in with
// the fresh bit set; the reader swaps only when it sees that bit, so it always
// takes the newest slot and never one that is being written. A slow reader skips
// publications; neither side ever waits.
template <typename Record>
class ThreeSlotBuffer
{
public:
    static constexpr int freshBit = 4;
    static constexpr int indexMask = 3;

    ThreeSlotBuffer() = default;
    explicit ThreeSlotBuffer (const Record& initial) { slots.fill (initial); }

    // Writer side.
    Record& writeSlot() noexcept { return slots[(size_t) writeIndex]; }
    void publish() noexcept { writeIndex = shared.exchange (writeIndex | freshBit) & indexMask; }
    void publish (const Record& record) noexcept
    {
        writeSlot() = record;
        publish();
    }

    // Reader side: takes the newest slot if one was published since the last take.
    bool take() noexcept
    {
        if ((shared.load() & freshBit) == 0)
            return false;
        readIndex = shared.exchange (readIndex) & indexMask;
        return true;
    }

    const Record& readSlot() const noexcept { return slots[(size_t) readIndex]; }
    Record& readSlotForUpdate() noexcept { return slots[(size_t) readIndex]; }

    bool hasFresh() const noexcept { return (shared.load() & freshBit) != 0; }

private:
    std::array<Record, 3> slots {};
    int writeIndex = 0;
    int readIndex = 1;
    std::atomic<int> shared { 2 };
};
} // namespace zorel::domain
