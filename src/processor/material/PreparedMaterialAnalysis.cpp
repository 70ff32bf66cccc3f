/*
 * Finds where sounds start and condenses the audio into a fixed number of minimum and maximum
 * pairs for drawing. Attack detection compares the peak of each short window with a slowly
 * following envelope and passes local maxima of the rise to a list, which locates the onset,
 * merges close neighbours and keeps the strongest. The two analyses share no state. Both read
 * channels 0 and 1, so the audio must be stereo.
 */
#include "processor/material/PreparedMaterialAnalysis.h"

#include <algorithm>
#include <cmath>

namespace zorel
{
namespace
{
// One candidate attack: where it starts, the peak of its window over both
// channels, and how far that peak rose above the envelope before the window.
struct Attack
{
    int frame = 0;
    float peak = 0.0f;
    float rise = 0.0f;
};

float largestMagnitude (const juce::AudioBuffer<float>& audio, int start, int count)
{
    return std::max (audio.getMagnitude (0, start, count), audio.getMagnitude (1, start, count));
}

// Refines, filters and merges the candidates as they come, in window order.
class AttackList
{
public:
    // Keeps a reference, so the audio must outlive the list. At 44.1 kHz the look-back is 176
    // frames and the merge distance 1,102.
    AttackList (const juce::AudioBuffer<float>& source, double sampleRate, int windowFrames)
        : audio (source),
          window (windowFrames),
          lookBack ((int) std::floor (0.004 * sampleRate)),
          mergeDistance ((int) std::floor (sampleRate * 25.0 * 0.001))
    {
    }

    // Windows must come in ascending order, because a new attack is compared only with the last
    // one kept.
    void consider (int windowStart, float peak, float rise)
    {
        if (rise < 0.015f || peak < 0.02f)
            return;

        const Attack attack { onsetFrame (windowStart, peak), peak, rise };
        // Of two close attacks the one with the larger rise stays, and on a tie the one already
        // kept. At 44.1 kHz, onsets at frames 10,000 and 10,900 are 900 apart and become one. An
        // onset found before the last one gives a negative distance and merges too.
        if (! kept.empty() && (juce::int64) attack.frame - kept.back().frame < mergeDistance)
        {
            if (attack.rise > kept.back().rise)
                kept.back() = attack;
            return;
        }
        kept.push_back (attack);
    }

    std::vector<PreparedMaterial::Transient> transients()
    {
        // Of 600 attacks, the 512 with the largest rise move to the front in no particular order
        // and 88 are erased; the sort then restores the order in time.
        if (kept.size() > (size_t) PreparedMaterial::maxTransients)
        {
            const auto cut = kept.begin() + PreparedMaterial::maxTransients;
            std::nth_element (kept.begin(), cut, kept.end(),
                              [] (const Attack& a, const Attack& b) { return a.rise > b.rise; });
            kept.erase (cut, kept.end());
            std::sort (kept.begin(), kept.end(), [] (const Attack& a, const Attack& b) { return a.frame < b.frame; });
        }

        // Maps the last frame to 1.0: in 1,001 frames, frame 250 becomes 0.25. The lower bound
        // keeps a single frame from dividing by zero.
        const double span = (double) std::max (audio.getNumSamples() - 1, 1);
        std::vector<PreparedMaterial::Transient> result;
        result.reserve (kept.size());
        for (const auto& attack : kept)
            result.push_back ({ attack.frame / span, attack.peak });
        return result;
    }

private:
    // An attack often starts quietly before the window that shows its peak; the
    // first frame reaching 8 % of that peak, up to 4 ms earlier, is where it starts.
    int onsetFrame (int windowStart, float peak) const
    {
        // A peak of 0.5 gives a level of 0.04. Below a peak of 0.0625 the floor of 0.005 takes
        // over, so faint noise ahead of a quiet attack is less likely to pass for its start.
        const float level = std::max (0.08f * peak, 0.005f);
        const int from = std::max (windowStart - lookBack, 0);
        const int to = (int) std::min ((juce::int64) windowStart + window, (juce::int64) audio.getNumSamples());
        const float* left = audio.getReadPointer (0);
        const float* right = audio.getReadPointer (1);
        for (int frame = from; frame < to; ++frame)
            if (std::max (std::abs (left[frame]), std::abs (right[frame])) >= level)
                return frame;
        return windowStart;
    }

    const juce::AudioBuffer<float>& audio;
    const int window;
    const int lookBack;
    const int mergeDistance;
    std::vector<Attack> kept;
};
} // namespace

std::optional<std::vector<PreparedMaterial::Transient>> findTransients (const juce::AudioBuffer<float>& audio,
                                                                        double sampleRate,
                                                                        const std::function<bool()>& shouldCancel)
{
    // Held in 64 bits so that stepping past the end cannot overflow an int.
    const juce::int64 length = audio.getNumSamples();
    // At 44.1 kHz a window is 88 frames. Rates below 500 Hz would round to zero, and the loop
    // would never advance.
    const int window = std::max (1, (int) std::floor (sampleRate * 0.002));
    AttackList attacks (audio, sampleRate, window);

    float envelope = 0.0f;
    bool havePrevious = false;
    int previousStart = 0;
    float previousPeak = 0.0f;
    float previousRise = 0.0f;
    float riseBeforePrevious = 0.0f;

    // A window is a candidate when its rise tops the one before and is not
    // topped by the one after, so the candidate for window i - 1 is settled here.
    for (juce::int64 start = 0; start < length; start += window)
    {
        if (shouldCancel())
            return std::nullopt;

        const int count = (int) std::min ((juce::int64) window, length - start);
        const float peak = largestMagnitude (audio, (int) start, count);
        // Measured before the envelope takes in this window, or part of the rise would vanish. The
        // envelope climbs by a fifth of the gap and falls by a twenty-fifth: two windows of peak
        // 1.0 after silence give rises of 1.0 and 0.8, so the first is the attack.
        const float rise = std::max (peak - envelope, 0.0f);
        envelope += (peak - envelope) * (peak > envelope ? 0.2f : 0.04f);

        // Strict on one side only, so a plateau yields one candidate: of the rises 0.1, 0.3, 0.3,
        // 0.1 just the second qualifies.
        if (havePrevious && previousRise > riseBeforePrevious && previousRise >= rise)
            attacks.consider (previousStart, previousPeak, previousRise);

        // Must be shifted before previousRise is overwritten. The first window counts as following
        // a rise of zero, so audio that starts at once still has its attack.
        riseBeforePrevious = havePrevious ? previousRise : 0.0f;
        havePrevious = true;
        previousStart = (int) start;
        previousPeak = peak;
        previousRise = rise;
    }

    // The last window has no successor to settle it in the loop; without this an attack there
    // would be lost.
    if (havePrevious && previousRise > riseBeforePrevious)
        attacks.consider (previousStart, previousPeak, previousRise);

    return attacks.transients();
}

bool buildOverview (const juce::AudioBuffer<float>& audio,
                    std::vector<float>& minima,
                    std::vector<float>& maxima,
                    const std::function<bool()>& shouldCancel)
{
    constexpr juce::int64 buckets = PreparedMaterial::overviewSize;
    const juce::int64 length = audio.getNumSamples();
    minima.assign ((size_t) buckets, 0.0f);
    maxima.assign ((size_t) buckets, 0.0f);

    for (juce::int64 k = 0; k < buckets; ++k)
    {
        if ((k % 1024) == 0 && shouldCancel())
            return false;

        // With 131,072 frames, bucket 3 covers frames 6 and 7. With only 100, bucket 1,000 starts
        // and ends at frame 1, so its end is pushed on to read that one frame. The audio must not
        // be empty, as clamp needs an upper bound of at least zero.
        const auto first = std::clamp (k * length / buckets, juce::int64 { 0 }, length - 1);
        const auto endRaw = (k + 1) * length / buckets;
        const auto end = first < endRaw ? std::min (endRaw, length) : first + 1;

        // Starts with the bounds reversed, so that the first range read replaces both.
        float lowest = 1.0f;
        float highest = -1.0f;
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (channel, (int) first),
                                                                          (int) (end - first));
            lowest = std::min (lowest, range.getStart());
            highest = std::max (highest, range.getEnd());
        }
        minima[(size_t) k] = std::clamp (lowest, -1.0f, 1.0f);
        maxima[(size_t) k] = std::clamp (highest, -1.0f, 1.0f);
    }
    return true;
}
} // namespace zorel
