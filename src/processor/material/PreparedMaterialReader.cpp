#include "processor/material/PreparedMaterialReader.h"

#include <cmath>
#include <optional>

#include "processor/material/AudioContainerCheck.h"
#include "processor/material/MaterialFileStream.h"
#include "processor/material/PlatformAudioFormats.h"
#include "processor/material/PreparedMaterialFileTypes.h"
#include "processor/material/VorbisStreamReader.h"

namespace zorel
{
namespace
{
// No codec read here packs audio more densely in a real file: a FLAC frame of
// 4,096 constant samples still takes a dozen bytes, a Vorbis page of silent
// packets about two bytes per 1,024 frames, an MP3 frame of 576 or 1,152
// samples at least 24 bytes. A header claiming more describes audio that is
// not there.
constexpr juce::int64 densestFramesPerCompressedByte = 1024;

// The smallest header before the first sample: RIFF, "fmt " and "data" for WAV;
// FORM, COMM and SSND with its offset fields for AIFF.
constexpr juce::int64 smallestWavHeader = 44;
constexpr juce::int64 smallestAiffHeader = 54;
} // namespace

// Notes when the decoder asks whether the stream is exhausted and it is, or reads
// at its end; the FLAC decoder asks exactly when it wants more bytes.
class PreparedMaterialReader::WatchedStream final : public juce::InputStream
{
public:
    explicit WatchedStream (std::unique_ptr<juce::InputStream> source) : inner (std::move (source)) {}

    juce::int64 getTotalLength() override { return inner->getTotalLength(); }
    bool isExhausted() override { return noteEnd (inner->isExhausted()); }
    int read (void* destination, int bytes) override
    {
        const int got = inner->read (destination, bytes);
        noteEnd (bytes > 0 && got <= 0);
        return got;
    }
    juce::int64 getPosition() override { return inner->getPosition(); }
    bool setPosition (juce::int64 position) override { return inner->setPosition (position); }

    bool endMet = false;
    bool watching = false;

private:
    bool noteEnd (bool atEnd)
    {
        if (atEnd && watching)
            endMet = true;
        return atEnd;
    }

    std::unique_ptr<juce::InputStream> inner;
};

PreparedMaterialReader::PreparedMaterialReader (const juce::File& file)
    : fileBytes (file.getSize())
{
    if (! hasMaterialFileExtension (file))
        return;

    const auto extension = file.getFileExtension().substring (1);
    const bool mpeg = extension.equalsIgnoreCase ("mp3");
    const bool ogg = extension.equalsIgnoreCase ("ogg");
    bool looksLikeItsFormat = false;
    std::optional<audiocontainer::MpegFrames> mpegFrames;
    if (auto stream = openMaterialFileStream (file))
    {
        if (audiocontainer::checkChunks (*stream) == audiocontainer::Layout::damaged)
        {
            implausible = true;
            return;
        }
        looksLikeItsFormat = audiocontainer::beginsLike (*stream, extension);
        if (looksLikeItsFormat && mpeg)
            mpegFrames = audiocontainer::walkMpegFrames (*stream);
        if (looksLikeItsFormat && ogg && ! audiocontainer::oggPagesReachTheEnd (*stream))
        {
            damaged = true;
            return;
        }
    }
    // The framework's MP3 decoder is not safe on arbitrary bytes, and decodes
    // whatever it finds after a valid header as audio.
    if (mpeg && ! mpegFrames)
    {
        damaged = looksLikeItsFormat;
        return;
    }
    if (ogg)
    {
        if (looksLikeItsFormat)
            reader = VorbisStreamReader::open (openMaterialFileStream (file));
        damaged = looksLikeItsFormat && (reader == nullptr || reader->lengthInSamples <= 0);
        return;
    }

    formats.registerFormat (new juce::WavAudioFormat(), false);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    registerPlatformAudioFormats (formats);

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        auto stream = openMaterialFileStream (file);
        if (stream == nullptr)
            continue;

        auto* wrapped = new WatchedStream (std::move (stream));
        // Takes the stream on success and deletes it on failure.
        reader.reset (format->createReaderFor (wrapped, true));
        if (reader != nullptr)
        {
            if (dynamic_cast<juce::WavAudioFormat*> (format) != nullptr)
            {
                uncompressed = true;
                fileBytes -= smallestWavHeader;
            }
            else if (dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr)
            {
                uncompressed = true;
                fileBytes -= smallestAiffHeader;
            }
            else if (dynamic_cast<juce::FlacAudioFormat*> (format) != nullptr)
            {
                watched = wrapped;
                watched->watching = true;
            }
           #if JUCE_USE_MP3AUDIOFORMAT
            else if (dynamic_cast<juce::MP3AudioFormat*> (format) != nullptr)
            {
                // Its length is estimated from the first frame; the walk counted them all.
                blockFrames = mpegFrames->samplesPerFrame;
                reader->lengthInSamples = mpegFrames->frames * blockFrames;
                fewestFrames = reader->lengthInSamples - (mpegFrames->startsWithInformationFrame ? blockFrames : 0);
            }
           #endif
            // A compressed stream cut short leaves its reader no length to give.
            damaged = ! uncompressed && reader->lengthInSamples <= 0;
            return;
        }
    }
    damaged = looksLikeItsFormat;
}

bool PreparedMaterialReader::hasPlausibleLayout() const
{
    if (implausible || reader == nullptr)
        return false;

    const auto length = reader->lengthInSamples;
    const auto channels = (juce::int64) reader->numChannels;
    const auto rate = reader->sampleRate;

    if (length < 1 || length > maxFrames || channels < 1 || ! (rate > 0.0) || ! std::isfinite (rate)
        || fileBytes <= 0)
        return false;

    if (uncompressed)
    {
        const auto bytesPerFrame = channels * juce::jmax (juce::int64 { 1 }, ((juce::int64) reader->bitsPerSample + 7) / 8);
        return length <= fileBytes / bytesPerFrame;
    }

    return length <= fileBytes * densestFramesPerCompressedByte;
}

bool PreparedMaterialReader::isWholeStream (juce::int64 decodedFrames) const noexcept
{
    return reader != nullptr && decodedFrames > 0 && decodedFrames >= fewestFrames && decodedFrames <= reader->lengthInSamples;
}

bool PreparedMaterialReader::ranOutOfData() const noexcept
{
    return watched != nullptr && watched->endMet;
}
} // namespace zorel
