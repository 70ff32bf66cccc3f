#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

namespace zorel
{
// Raises a shared meter to v with a compare-exchange maximum; the editor takes
// the value by exchanging it with 0, so a meter only grows between two reads.
inline void raiseMeter (std::atomic<float>& meter, float v) noexcept
{
    if (! std::isfinite (v))
        return;
    float stored = meter.load();
    while (v > stored && ! meter.compare_exchange_weak (stored, v)) {}
}

// The brickwall output limiter: a 20 ms sliding peak detector, a soft-knee gain
// computer and a per-sample clamp that keeps every sample under the ceiling from
// the very first one.
struct OutputLimiter
{
    struct WindowEntry
    {
        float value = 0.0f;
        std::uint64_t index = 0;
    };

    double sampleRate = 44100.0;
    float ceilingDb = -1.0f;
    float ceilingGain = 0.0f;
    float attackMs = 10.0f;
    float releaseMs = 100.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float gain = 1.0f;
    float gainReductionDb = 0.0f;
    std::vector<WindowEntry> window;
    size_t windowLength = 1, windowHead = 0, windowCount = 0, windowClock = 0;
    bool brickwall = false;

    // Allocates the window; message or audio thread with processing stopped.
    void prepare (double rate, float ceiling);
    void setCeiling (float ceiling) noexcept;
    void clear() noexcept;

    // Limits the buffer in place; with metering, records the block's gain reduction.
    void process (juce::AudioBuffer<float>& buffer, int numSamples, bool metering) noexcept;

private:
    float slidingMaximum (float peak) noexcept;
};
} // namespace zorel
