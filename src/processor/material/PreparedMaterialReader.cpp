#include "processor/material/PreparedMaterialReader.h"

#include <cmath>

#include "processor/material/PlatformAudioFormats.h"
#include "processor/material/PreparedMaterialFileTypes.h"

namespace zorel
{
namespace
{
// No codec read here packs audio more densely: a FLAC frame of 65,535 constant
// samples still takes a dozen bytes, a Vorbis packet of 4,096 frames at least
// two with its page, an MP3 frame of 576 or 1,152 samples at least 24. Real
// files stay below this by a factor of ten or more, even when silent.
constexpr juce::int64 densestFramesPerCompressedByte = 8192;

// The smallest header before the first sample: RIFF, "fmt " and "data" for WAV;
// FORM, COMM and SSND with its offset fields for AIFF.
constexpr juce::int64 smallestWavHeader = 44;
constexpr juce::int64 smallestAiffHeader = 54;
} // namespace

PreparedMaterialReader::PreparedMaterialReader (const juce::File& file)
    : fileBytes (file.getSize())
{
    if (! hasMaterialFileExtension (file))
        return;

    formats.registerFormat (new juce::WavAudioFormat(), false);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
    registerPlatformAudioFormats (formats);

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        auto stream = file.createInputStream();
        if (stream == nullptr)
            continue;

        // Takes the stream on success and deletes it on failure.
        reader.reset (format->createReaderFor (stream.release(), true));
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
            return;
        }
    }
}

bool PreparedMaterialReader::hasPlausibleLayout() const
{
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
} // namespace zorel
