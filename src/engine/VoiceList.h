#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "domain/Voice.h"

namespace zorel::engine
{
// The sounding voices in start order. The records stay where they were put, in a
// pool of fixed size; starting and ending a voice moves only the one-byte entries
// of the order, never a record, so a note-off costs the same whatever a voice holds.
template <int capacity>
class VoiceList
{
    static_assert (capacity > 0 && capacity <= 256);

public:
    template <typename List, typename Record>
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = domain::Voice;
        using difference_type = std::ptrdiff_t;
        using pointer = Record*;
        using reference = Record&;

        Iterator() = default;
        Iterator (List* l, int k) noexcept : list (l), position (k) {}

        reference operator*() const noexcept { return list->pool[list->order[(size_t) position]]; }
        pointer operator->() const noexcept { return &**this; }
        Iterator& operator++() noexcept
        {
            ++position;
            return *this;
        }
        Iterator operator++ (int) noexcept
        {
            auto before = *this;
            ++position;
            return before;
        }
        bool operator== (const Iterator& other) const noexcept { return position == other.position; }

    private:
        friend class VoiceList;
        List* list = nullptr;
        int position = 0;
    };

    using iterator = Iterator<VoiceList, domain::Voice>;
    using const_iterator = Iterator<const VoiceList, const domain::Voice>;

    VoiceList() noexcept
    {
        for (int k = 0; k < capacity; ++k)
            order[(size_t) k] = (std::uint8_t) k;
    }

    std::size_t size() const noexcept { return (std::size_t) count; }
    bool empty() const noexcept { return count == 0; }

    domain::Voice& operator[] (std::size_t k) noexcept { return pool[order[k]]; }
    const domain::Voice& operator[] (std::size_t k) const noexcept { return pool[order[k]]; }
    domain::Voice& back() noexcept { return (*this)[(std::size_t) count - 1]; }
    const domain::Voice& back() const noexcept { return (*this)[(std::size_t) count - 1]; }

    iterator begin() noexcept { return { this, 0 }; }
    iterator end() noexcept { return { this, count }; }
    const_iterator begin() const noexcept { return { this, 0 }; }
    const_iterator end() const noexcept { return { this, count }; }

    // Appends a copy as the newest voice; false when every record is taken, which
    // the engine never meets: each voice holds one of as many scheduler slots.
    bool push_back (const domain::Voice& voice) noexcept
    {
        if (count == capacity)
            return false;
        pool[order[(size_t) count++]] = voice;
        return true;
    }

    void erase (iterator at) noexcept { eraseAt (at.position); }

    template <typename Predicate>
    void eraseIf (Predicate predicate) noexcept
    {
        for (int k = 0; k < count;)
        {
            if (predicate (std::as_const ((*this)[(std::size_t) k])))
                eraseAt (k);
            else
                ++k;
        }
    }

    void clear() noexcept { count = 0; }

private:
    std::array<domain::Voice, (size_t) capacity> pool {};
    // order[0, count) lists the voices' records oldest first; the rest are free.
    std::array<std::uint8_t, (size_t) capacity> order {};
    int count = 0;

    void eraseAt (int k) noexcept
    {
        const auto freed = order[(size_t) k];
        for (int j = k; j + 1 < count; ++j)
            order[(size_t) j] = order[(size_t) j + 1];
        order[(size_t) --count] = freed;
    }
};
} // namespace zorel::engine
