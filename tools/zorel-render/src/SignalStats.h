#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zorel_render
{
// Running level figures of everything rendered; non-finite samples are counted
// apart so that one NaN does not hide in (or poison) the peak and RMS.
struct SignalStats
{
    void add (const juce::AudioBuffer<float>& buffer, int numSamples);
    void merge (const SignalStats& other);

    double rms() const;
    juce::String summary() const;

    double peak = 0.0;
    double sumOfSquares = 0.0;
    juce::int64 finiteSamples = 0;
    juce::int64 nonFiniteSamples = 0;
};
} // namespace zorel_render
