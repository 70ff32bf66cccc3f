#pragma once

#include <array>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

namespace zorel::domain
{
// A decoded material, filled once on the worker and never changed afterwards.
// Shared with the audio thread through reference counting; only the message
// thread ever drops the last reference.
struct MaterialAsset : juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<MaterialAsset>;

    juce::AudioBuffer<float> buffer;   // peak-normalised; a mono buffer is read as both sides
    std::vector<int> zeroCrossings;    // ascending sample indices
    double sampleRate = 44100.0;
};

struct MaterialMarkerMap
{
    static constexpr int capacity = 512;

    std::array<double, capacity> positions {}; // normalised, ascending; first `count` used
    int count = 0;
    bool enabled = true;
    bool fragmentLock = false;

    bool samePositionsAs (const MaterialMarkerMap& other) const noexcept
    {
        if (count != other.count || enabled != other.enabled || fragmentLock != other.fragmentLock)
            return false;
        for (int i = 0; i < count; ++i)
            if (positions[(size_t) i] != other.positions[(size_t) i])
                return false;
        return true;
    }
};

constexpr int numLayers = 6;

struct MaterialBankSnapshot
{
    std::array<MaterialAsset::Ptr, numLayers> assets;
    std::array<bool, numLayers> playable {};
    std::array<MaterialMarkerMap, numLayers> markers {};
};
} // namespace zorel::domain
