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

    // Tries the framework's WAV, AIFF and FLAC readers, then the platform's,
    // each that claims the file's extension, and keeps the first that opens it;
    // Ogg Vorbis goes to a reader that fails where the stream does. Files outside
    // the material extensions are not tried, nor RIFF and IFF files whose chunks
    // claim more than the file holds, nor Ogg files that are not whole pages to
    // their end, nor MP3 files that are not whole frames to theirs.
    explicit PreparedMaterialReader (const juce::File& file);

    // Null when no format could read the file.
    juce::AudioFormatReader* get() const noexcept { return reader.get(); }

    // Without a reader: the file begins like its format but could not be opened
    // as one, so it is damaged rather than of another kind. With one: a
    // compressed stream whose length could not be found.
    bool isDamaged() const noexcept { return damaged; }

    // Without a reader: a RIFF or IFF chunk claims more than the file holds.
    bool isImplausible() const noexcept { return implausible; }

    // For an opened reader: true when the declared length, channel count and
    // sample rate are usable and the length is one the file could really hold,
    // so that a header cannot make the decoder set aside memory for audio that
    // is not there. False too when a chunk claims more than the file holds.
    bool hasPlausibleLayout() const;

    // True once a decoder that pads a stream ending early with silence has met
    // the end of the file while audio was still wanted: what it hands out from
    // then on did not come from the file.
    bool ranOutOfData() const noexcept;

    // Zero when the stream holds exactly its declared length. Otherwise the
    // declared length is only the most the stream can hold, and it decodes in
    // blocks of this many frames that are read one by one until the decoder has
    // no more: MPEG audio, whose header estimates its length, is counted frame
    // by frame instead, and the decoder passes over an information frame.
    int framesPerBlock() const noexcept { return blockFrames; }

    // For a stream read block by block: true when decodedFrames is all it holds.
    bool isWholeStream (juce::int64 decodedFrames) const noexcept;

private:
    class WatchedStream;

    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    WatchedStream* watched = nullptr; // owned by the reader
    juce::int64 fileBytes = 0;
    int blockFrames = 0;
    juce::int64 fewestFrames = 0;
    bool uncompressed = false;
    bool implausible = false;
    bool damaged = false;
};
} // namespace zorel
