#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zorel_factory
{
struct FactorySound
{
    juce::String fileName;
    juce::AudioBuffer<float> audio;
};

constexpr double factorySampleRate = 48000.0;

// Every factory material, synthesised; the same bytes on every build.
std::vector<FactorySound> makeFactorySounds();
} // namespace zorel_factory
