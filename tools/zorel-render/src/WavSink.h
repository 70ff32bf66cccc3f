#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace zorel_render
{
// Streams blocks into a WAV file. The file appears complete or not at all: it is
// written beside the target and moved into place by finish().
class WavSink
{
public:
    WavSink (const juce::File& target, double sampleRate, int numChannels, int bitsPerSample);
    ~WavSink();

    void write (const juce::AudioBuffer<float>& block, int numSamples);
    void finish();

private:
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
} // namespace zorel_render
