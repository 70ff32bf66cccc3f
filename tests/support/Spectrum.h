#pragma once

#include <cmath>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace zorel::test
{
// The frequency of the strongest component of channel 0 in a Hann-windowed
// stretch of 2^order samples from `start`; a bin is rate / 2^order wide.
inline double dominantFrequency (const juce::AudioBuffer<float>& b, int start, double rate, int order = 14)
{
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * (size_t) size, 0.0f);
    for (int i = 0; i < size && start + i < b.getNumSamples(); ++i)
        data[(size_t) i] = b.getSample (0, start + i) * (0.5f - 0.5f * std::cos (2.0f * (float) M_PI * (float) i / (float) (size - 1)));
    fft.performFrequencyOnlyForwardTransform (data.data());
    int peak = 1;
    for (int i = 2; i < size / 2; ++i)
        if (data[(size_t) i] > data[(size_t) peak])
            peak = i;
    return peak * rate / size;
}
} // namespace zorel::test
