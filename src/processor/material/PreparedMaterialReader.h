#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

namespace zorel
{
// The reader that decodes one material file, with the formats that made it.
// The formats are built afresh for each file and live as long as the reader.
class PreparedMaterialReader
{
public:
    // Decoded lengths above this are refused whatever the file declares: 2^27
    // frames, 1 GiB of stereo float audio, over 46 minutes at 48 kHz.
    static constexpr juce::int64 maxFrames = juce::int64 { 1 } << 27;

    // Tries the framework's WAV, AIFF, FLAC and Ogg Vorbis readers, then the
    // platform's, each that claims the file's extension, and keeps the first
    // that opens it. Files outside the material extensions are not tried.
    explicit PreparedMaterialReader (const juce::File& file);

    // Null when no format could read the file.
    juce::AudioFormatReader* get() const noexcept { return reader.get(); }

    // For an opened reader: true when the declared length, channel count and
    // sample rate are usable and the length is one the file could really hold,
    // so that a header cannot make the decoder set aside memory for audio that
    // is not there.
    bool hasPlausibleLayout() const;

private:
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 fileBytes = 0;
    bool uncompressed = false;
};
} // namespace zorel
