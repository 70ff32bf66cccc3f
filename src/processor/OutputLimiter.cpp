/*
 * Computes one gain per sample from the loudest recent peak across the channels and applies it to
 * all of them, which keeps the stereo image. Each peak passes through the sliding maximum, a
 * soft-knee curve in decibels and attack or release smoothing, and a final clamp overrides the
 * result. Gain and window carry over between blocks, so prepare must run first; until then process
 * leaves the buffer untouched.
 */
#include "processor/OutputLimiter.h"

#include <cmath>

namespace zorel
{
void OutputLimiter::prepare (double rate, float ceiling)
{
    setCeiling (ceiling);
    releaseMs = 100.0f;
    attackMs = 0.001f;
    brickwall = true;
    sampleRate = rate;
    windowLength = (size_t) std::max (1, juce::roundToInt (0.02 * rate));
    window.assign (windowLength + 1, {});
    attackCoefficient = (float) std::exp (-1.0 / (std::max (attackMs, 0.001f) * rate * 0.001));
    releaseCoefficient = (float) std::exp (-1.0 / (std::max (releaseMs, 20.0f) * rate * 0.001));
    clear();
}

void OutputLimiter::setCeiling (float ceiling) noexcept
{
    ceilingDb = ceiling;
    ceilingGain = ceiling <= -100.0f ? 0.0f : std::pow (10.0f, ceiling / 20.0f);
}

void OutputLimiter::clear() noexcept
{
    gain = 1.0f;
    gainReductionDb = 0.0f;
    windowHead = windowCount = windowClock = 0;
}

float OutputLimiter::slidingMaximum (float peak) noexcept
{
    const size_t capacity = window.size();
    const auto at = [this, capacity] (size_t i) -> WindowEntry& { return window[(windowHead + i) % capacity]; };

    // The clock moves one step a call, so at most one entry expires.
    if (windowCount > 0 && windowClock - at (0).index >= windowLength)
    {
        windowHead = (windowHead + 1) % capacity;
        --windowCount;
    }
    // A newer peak at least as large outlasts these entries. Dropping them keeps values falling
    // from head to tail, so the head is the maximum.
    while (windowCount > 0 && at (windowCount - 1).value <= peak)
        --windowCount;
    at (windowCount) = { peak, windowClock };
    ++windowCount;
    ++windowClock;
    return at (0).value;
}

void OutputLimiter::process (juce::AudioBuffer<float>& buffer, int numSamples, bool metering) noexcept
{
    if (numSamples <= 0 || window.empty())
        return;

    const int channels = buffer.getNumChannels();
    float smallestGain = 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        float peak = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            peak = std::max (peak, std::abs (buffer.getSample (ch, i)));

        const float level = slidingMaximum (peak);
        const float levelDb = level > 0.0f ? std::max (-200.0f, 20.0f * std::log10 (level)) : -200.0f;
        const float over = levelDb - ceilingDb;
        // The knee spans 3 dB either side of the ceiling and meets both straight parts: 0 dB over
        // gives 9 / 12 = 0.75 dB of reduction, 3 dB over gives 3.
        const float reduction = over <= -3.0f ? 0.0f : (over >= 3.0f ? over : (over + 3.0f) * (over + 3.0f) / 12.0f);
        const float target = reduction >= 100.0f ? 0.0f : std::pow (10.0f, -reduction / 20.0f);

        const float c = gain <= target ? releaseCoefficient : attackCoefficient;
        gain = target + (gain - target) * c;

        // Smoothing may lag behind a peak. The clamped value is stored in the gain itself, so the
        // release continues from there.
        if (brickwall && peak * gain > ceilingGain)
            gain = std::nextafter (ceilingGain / peak, 0.0f);

        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, buffer.getSample (ch, i) * gain);

        if (metering && peak > 1.0e-12f)
            smallestGain = std::min (smallestGain, gain);
    }

    gainReductionDb = ! metering ? 0.0f
                    : smallestGain <= 0.0f ? 120.0f
                                           : std::max (0.0f, -std::max (20.0f * std::log10 (smallestGain), -120.0f));
}
} // namespace zorel
