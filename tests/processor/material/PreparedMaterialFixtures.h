#pragma once

#include <array>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "processor/material/PreparedMaterial.h"
#include "support/TestSupport.h"

namespace zorel::test
{
inline const std::function<bool()> neverCancel = [] { return false; };

// Mono audio of the given length with nothing in it.
inline juce::AudioBuffer<float> silence (int channels, int length)
{
    juce::AudioBuffer<float> audio (channels, length);
    audio.clear();
    return audio;
}

// A 5 ms burst of 2 kHz, decaying, whose first sample is its loudest: its
// attack is the frame it starts on, and lossy codecs keep it recognisable.
inline void addClick (juce::AudioBuffer<float>& audio, int frame, float amplitude, double rate = 48000.0)
{
    const int length = (int) (0.005 * rate);
    for (int k = 0; k < length && frame + k < audio.getNumSamples(); ++k)
    {
        const double t = k / rate;
        const auto value = (float) (amplitude * std::cos (2.0 * juce::MathConstants<double>::pi * 2000.0 * t)
                                    * std::exp (-t / 0.0015));
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            audio.setSample (channel, frame + k, value);
    }
}

// Two seconds of 48 kHz mono, silent but for three clicks of different levels.
struct ThreeClicks
{
    static constexpr double rate = 48000.0;
    static constexpr int length = 96000;
    static constexpr std::array<int, 3> frames { 12000, 40000, 70001 };
    static constexpr std::array<float, 3> amplitudes { 0.8f, 0.6f, 0.5f };

    static juce::AudioBuffer<float> audio()
    {
        auto result = silence (1, length);
        for (size_t i = 0; i < frames.size(); ++i)
            addClick (result, frames[i], amplitudes[i], rate);
        return result;
    }
};

// Writes audio as a WAV file with JUCE's writer: integer PCM of the given
// depth, or 32-bit float.
inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate,
                      int bits = 24, bool asFloat = false)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    juce::StringPairArray metadata;
    if (asFloat)
        bits = 32;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, metadata, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Runs an installed command-line encoder; false when it is missing or fails.
inline bool runTool (const juce::String& tool, const juce::StringArray& arguments)
{
    const juce::File executable ("/usr/bin/" + tool);
    if (! executable.existsAsFile())
        return false;

    juce::StringArray command { executable.getFullPathName() };
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdErr))
        return false;
    process.readAllProcessOutput();
    return process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
}

inline std::shared_ptr<PreparedMaterial> decodeFile (const juce::File& file)
{
    juce::String error;
    auto material = PreparedMaterial::decode (file, error, neverCancel);
    EXPECT_TRUE (material != nullptr) << file.getFileName() << ": " << error;
    return material;
}

inline int frameOf (const PreparedMaterial& material, const PreparedMaterial::Transient& transient)
{
    const int length = material.asset->buffer.getNumSamples();
    return (int) std::lround (transient.position * std::max (length - 1, 1));
}

// The overview bucket a frame falls in, for audio at least as long as the
// overview: bucket k starts at frame floor(k * length / 65,536).
inline int bucketOf (int frame, int length)
{
    return (int) (((juce::int64) frame * PreparedMaterial::overviewSize + PreparedMaterial::overviewSize - 1) / length);
}
} // namespace zorel::test
