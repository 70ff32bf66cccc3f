#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

namespace zorel
{
// Reads an Ogg Vorbis stream from its start, as the framework's reader does,
// but fails where that one would hand out silence: at a hole where pages are
// missing or damaged, at a change of channel count between chained streams, and
// where the stream ends before the length its last page declares.
class VorbisStreamReader final : public juce::AudioFormatReader
{
public:
    // Null when the stream does not open as Ogg Vorbis. Takes the stream either way.
    static std::unique_ptr<VorbisStreamReader> open (std::unique_ptr<juce::InputStream> stream);

    ~VorbisStreamReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Decoder;

    explicit VorbisStreamReader (juce::InputStream* stream);

    std::unique_ptr<Decoder> decoder;
    juce::int64 position = 0;
    bool failed = false;
};
} // namespace zorel
