#include "dsp/DelayLine.h"

namespace zorel::dsp
{
void DelayLine::resize (int length)
{
    buffer.assign ((size_t) std::max (0, length), 0.0f);
    writeIndex = 0;
    forgotten = 0;
    laps = 0;
    zeroAt = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
    forgotten = 0;
    laps = 0;
    zeroAt = 0;
}

int DelayLine::clearSome (int budget) noexcept
{
    // Ahead of the write index: [0, zeroFront) is zero already, [zeroFront,
    // forgotten) may still hold sound, and what follows was written since.
    const int zeroFront = size() - written();
    const int dirty = std::max (0, forgotten - zeroFront);
    const int count = std::clamp (budget, 0, dirty);
    int start = writeIndex + zeroFront;
    if (start >= size())
        start -= size();
    const int first = std::min (count, size() - start);
    std::fill_n (buffer.begin() + start, first, 0.0f);
    std::fill_n (buffer.begin(), count - first, 0.0f);

    // What was just zeroed joins the zero front: the writes behind it are now
    // all that was written since the line was last zero.
    zeroAt = std::max (zeroAt, writes() - size()) + count;
    if (count == dirty)
        forgotten = 0;
    return count;
}
} // namespace zorel::dsp
