/*
 * Lists the places where the mean of a buffer's channels passes through zero, then finds the
 * listed place closest to a wanted sample. The list is built in one pass over the buffer, which
 * allocates and can be cancelled; the search relies on its ascending order and only reads it.
 */
#include "dsp/ZeroCrossings.h"

#include <algorithm>

namespace zorel::dsp
{
std::vector<int> buildZeroCrossingIndex (const juce::AudioBuffer<float>& buffer,
                                         const std::function<bool()>& shouldCancel)
{
    std::vector<int> crossings;
    const int length = buffer.getNumSamples();
    const int channels = std::max (1, buffer.getNumChannels());
    if (length <= 1 || buffer.getNumChannels() == 0)
        return crossings;

    const auto mean = [&buffer, channels] (int k)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            sum += buffer.getSample (ch, k);
        return sum / (float) channels;
    };

    float previous = mean (0);
    for (int k = 1; k < length; ++k)
    {
        // An empty function means no cancelling; polling once per 65536 samples keeps its cost out
        // of the loop.
        if ((k % 65536) == 0 && shouldCancel && shouldCancel())
            return {};

        const float current = mean (k);
        // Zero counts as either side, so -1, 0, 1 gives only index 2.
        if ((previous <= 0.0f && current > 0.0f) || (previous >= 0.0f && current < 0.0f))
            crossings.push_back (k);
        previous = current;
    }
    return crossings;
}

int findNearestZeroCrossing (const std::vector<int>& index, int target, int low, int high, int radius) noexcept
{
    if (index.empty())
        return -1;

    // Widened to 64 bits so target plus or minus radius cannot overflow an int.
    const long long lo = std::max ((long long) low, (long long) target - radius);
    const long long hi = std::min ((long long) high, (long long) target + radius);
    const auto inRange = [lo, hi] (int v) { return v >= lo && v <= hi; };

    const auto after = std::lower_bound (index.begin(), index.end(), target);
    int best = -1;
    long long bestDistance = 0;
    if (after != index.end() && inRange (*after))
    {
        best = *after;
        bestDistance = (long long) *after - target;
    }
    if (after != index.begin())
    {
        const int before = *std::prev (after);
        const long long distance = (long long) target - before;
        if (inRange (before) && (best < 0 || distance < bestDistance))
            best = before;
    }
    return best;
}
} // namespace zorel::dsp
