#pragma once

#include <functional>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

namespace zorel::dsp
{
// Ascending sample indices where the channel mean changes sign (the index is the
// sample after the change). An empty index when shouldCancel answers true.
std::vector<int> buildZeroCrossingIndex (const juce::AudioBuffer<float>& buffer,
                                         const std::function<bool()>& shouldCancel);

// The crossing nearest to target within [max(low, target - radius),
// min(high, target + radius)]; the later one on a tie; -1 when there is none.
// Allocation-free, for the audio thread.
int findNearestZeroCrossing (const std::vector<int>& index, int target, int low, int high, int radius) noexcept;
} // namespace zorel::dsp
