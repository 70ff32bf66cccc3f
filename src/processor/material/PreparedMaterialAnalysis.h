#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/material/PreparedMaterial.h"

namespace zorel
{
// The attacks of normalised stereo audio, at most 512, ascending by position;
// nothing when shouldCancel, polled before every 2 ms window, answers true.
std::optional<std::vector<PreparedMaterial::Transient>> findTransients (const juce::AudioBuffer<float>& audio,
                                                                        double sampleRate,
                                                                        const std::function<bool()>& shouldCancel);

// Fills the 65,536 minimum and maximum buckets of audio; false, with the
// vectors in no particular state, when shouldCancel answers true (it is polled
// every 1,024 buckets).
bool buildOverview (const juce::AudioBuffer<float>& audio,
                    std::vector<float>& minima,
                    std::vector<float>& maxima,
                    const std::function<bool()>& shouldCancel);
} // namespace zorel
