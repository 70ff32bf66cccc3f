#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace zorel::test
{
// Coarse pitch check: the loudest FFT bin of channel 0 over 2^order samples
// from `start`, so the answer is only as fine as rate / 2^order.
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

// Fine pitch check for tests that hold a tone to a few cents: the padded FFT
// and the interpolated peak land well inside one bin.
inline double finePeakFrequency (const juce::AudioBuffer<float>& b, int channel, int start, int count, double rate,
                                 double lowHz = 20.0, double highHz = 20000.0)
{
    count = std::max (2, std::min (count, b.getNumSamples() - start));
    int order = 0;
    while ((1 << order) < 8 * count)
        ++order;
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * (size_t) size, 0.0f);
    for (int i = 0; i < count; ++i)
        data[(size_t) i] = b.getSample (channel, start + i)
                         * (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * i / (count - 1)));
    fft.performFrequencyOnlyForwardTransform (data.data());

    const auto binOf = [&] (double hz) { return std::clamp ((int) (hz * size / rate), 1, size / 2 - 2); };
    int peak = binOf (lowHz);
    for (int i = peak + 1; i <= binOf (highHz); ++i)
        if (data[(size_t) i] > data[(size_t) peak])
            peak = i;
    const auto logOf = [&] (int i) { return std::log (std::max (1.0e-30, (double) data[(size_t) i])); };
    const double a = logOf (peak - 1), m = logOf (peak), c = logOf (peak + 1);
    const double denominator = a - 2.0 * m + c;
    const double offset = denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return (peak + offset) * rate / size;
}

// Pitch error in cents, the unit the tuning tests state their limits in.
inline double centsBetween (double hz, double reference)
{
    return 1200.0 * std::log2 (hz / reference);
}
} // namespace zorel::test
