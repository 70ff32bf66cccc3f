#include "dsp/DelayLine.h"

#include <algorithm>

namespace zorel::dsp
{
void DelayLine::resize (int length)
{
    buffer.assign ((size_t) std::max (0, length), 0.0f);
    writeIndex = 0;
    forgotten = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
    forgotten = 0;
}

int DelayLine::clearSome (int budget) noexcept
{
    const int count = std::clamp (budget, 0, forgotten);
    // The back of what was let go of: [writeIndex + forgotten - count, writeIndex + forgotten).
    int end = writeIndex + forgotten;
    if (end > size())
        end -= size();
    int left = count;
    while (left > 0)
    {
        const int piece = std::min (left, end);
        std::fill_n (buffer.begin() + (end - piece), piece, 0.0f);
        left -= piece;
        end = size();
    }
    forgotten -= count;
    return count;
}
} // namespace zorel::dsp
