#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zorel::dsp
{
// A circular line that can let go of what it holds at once and zero its memory
// later, a bounded piece at a time: a slot let go of reads as silence until it is
// written again or zeroed. So a line of many seconds is emptied without any one
// callback paying for all of it, and only what was written since it was last
// zero is zeroed: a line that sounded for a second costs a second of clearing.
//
// What was let go of always lies just ahead of the write index (the oldest
// samples): writing eats into it from the front. Its front part may be zero
// already (never written since the line was last zero); clearSome zeroes the
// rest from there on. Loops over lines that hold nothing let go of (isClearing()
// false) read and write with mayBeForgotten false, which skips the check.
struct DelayLine
{
    std::vector<float> buffer;
    int writeIndex = 0;
    int forgotten = 0;    // samples from writeIndex on that read as silence
    long long laps = 0;   // times writing wrapped to the front
    long long zeroAt = 0; // writes() when the line was last known zero

    // Allocates `length` samples of silence.
    void resize (int length);
    // Zeroes everything at once and starts writing at the front.
    void clear() noexcept;
    // From now on the whole line reads as silence.
    void forget() noexcept { forgotten = written() > 0 ? size() : 0; }
    // Zeroes up to `budget` samples of what was let go of; returns how many.
    int clearSome (int budget) noexcept;
    bool isClearing() const noexcept { return forgotten > 0; }

    int size() const noexcept { return (int) buffer.size(); }
    // Samples written since the line was last all zero, at most its size: they
    // lie just behind the write index, and all ahead of them is zero.
    int written() const noexcept { return (int) std::min<long long> (size(), writes() - zeroAt); }

    // The sample at `index` (0 .. size() - 1).
    template <bool mayBeForgotten = true>
    float at (int index) const noexcept
    {
        if (mayBeForgotten && forgotten > 0)
        {
            int ahead = index - writeIndex;
            if (ahead < 0)
                ahead += size();
            if (ahead < forgotten)
                return 0.0f;
        }
        return buffer[(std::size_t) index];
    }

    template <bool mayBeForgotten = true>
    void write (float value) noexcept
    {
        buffer[(std::size_t) writeIndex] = value;
        if (++writeIndex == size())
        {
            writeIndex = 0;
            ++laps;
        }
        if (mayBeForgotten && forgotten > 0)
            --forgotten;
    }

private:
    long long writes() const noexcept { return laps * size() + writeIndex; }
};
} // namespace zorel::dsp
