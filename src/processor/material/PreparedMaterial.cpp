/*
 * Turns an audio file into a complete material: the file is checked and opened, its samples are
 * read into a stereo buffer and scaled to a peak of 1, and the analyses run on the result. The
 * steps depend on that order, because the analyses use fixed levels. Each helper reports a
 * cancellation by its return value, and a separate flag tells a decoding failure apart from it.
 */
#include "processor/material/PreparedMaterial.h"

#include <cmath>
#include <optional>

#include "dsp/ZeroCrossings.h"
#include "processor/material/PreparedMaterialAnalysis.h"
#include "processor/material/PreparedMaterialReader.h"
#include "processor/RegularFile.h"

namespace zorel
{
namespace
{
// The most frames handled between two looks at shouldCancel in the sample loops, about 1.4 s of
// audio at 48 kHz.
constexpr int blockFrames = 65536;

// Reads a stream that may hold less than its declared length block by block,
// until the decoder has no more, and keeps what it gave.
bool readBlocksUntilTheEnd (const PreparedMaterialReader& opened, juce::AudioBuffer<float>& audio, bool& failed,
                            const std::function<bool()>& shouldCancel)
{
    auto& reader = *opened.get();
    const int step = opened.framesPerBlock();
    const int capacity = audio.getNumSamples();
    int decoded = 0;
    while (decoded + step <= capacity)
    {
        // Polls roughly every blockFrames frames: with a step of 1,152 the divisor is 56, so
        // blocks 0, 56, 112 and so on ask. The step must not exceed blockFrames, or the divisor
        // would be zero.
        if ((decoded / step) % (blockFrames / step) == 0 && shouldCancel())
            return false;
        // A refused block is not yet an error; the number of frames gathered decides that after
        // the loop.
        if (! reader.read (&audio, decoded, step, decoded, true, true))
            break;
        decoded += step;
    }
    // The total may fall short only by an information frame. With 100 frames of 1,152 samples, the
    // first of them such a frame, both 115,200 and 114,048 decoded samples pass.
    if (! opened.isWholeStream (decoded))
    {
        failed = true;
        return false;
    }
    // Cuts the unused tail; the third argument keeps the samples already decoded.
    audio.setSize (2, decoded, true);
    return true;
}

// Fills both channels of audio. False with failed set means the file could not be decoded, false
// with it untouched means cancelled.
bool readAll (const PreparedMaterialReader& opened, juce::AudioBuffer<float>& audio, bool& failed,
              const std::function<bool()>& shouldCancel)
{
    auto& reader = *opened.get();
    if (opened.framesPerBlock() > 0)
    {
        if (! readBlocksUntilTheEnd (opened, audio, failed, shouldCancel))
            return false;
    }
    else
    {
        const int length = audio.getNumSamples();
        // The last block shrinks to what is left: 150,000 frames are read as 65,536, 65,536 and
        // 18,928.
        for (int start = 0; start < length; start += std::min (blockFrames, length - start))
        {
            if (shouldCancel())
                return false;
            // The end of the data is tested after the read, because it is the read that makes the
            // watched stream note it.
            if (! reader.read (&audio, start, std::min (blockFrames, length - start), start, true, true)
                || opened.ranOutOfData())
            {
                failed = true;
                return false;
            }
        }
    }
    // The later passes look at two channels without asking how many the file had.
    if (reader.numChannels == 1)
        audio.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());
    return true;
}

// The largest absolute sample, or nothing when cancelled or when a sample is
// not finite (such audio cannot be normalised or played).
std::optional<float> findPeak (const juce::AudioBuffer<float>& audio, const std::function<bool()>& shouldCancel)
{
    float peak = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
    {
        const float* samples = audio.getReadPointer (channel);
        for (int frame = 0; frame < audio.getNumSamples(); ++frame)
        {
            if ((frame % blockFrames) == 0 && shouldCancel())
                return std::nullopt;
            // A NaN needs this test of its own: std::max below would pass over it and return the
            // old peak.
            if (! std::isfinite (samples[frame]))
                return std::nullopt;
            peak = std::max (peak, std::abs (samples[frame]));
        }
    }
    return peak;
}

bool normalise (juce::AudioBuffer<float>& audio, float peak, const std::function<bool()>& shouldCancel)
{
    // Silence stays as it is; its reciprocal would be a division by zero.
    if (! (peak > 0.0f))
        return true;

    const float gain = 1.0f / peak;
    // A float ends near 3.4e38, so a peak of 1e-39 would give an infinite gain and takes the path
    // in double below.
    if (std::isfinite (gain))
    {
        audio.applyGain (gain);
        return true;
    }

    // A peak so small that its reciprocal overflows a float: scale in double.
    const double wideGain = 1.0 / (double) peak;
    for (int channel = 0; channel < 2; ++channel)
    {
        float* samples = audio.getWritePointer (channel);
        for (int frame = 0; frame < audio.getNumSamples(); ++frame)
        {
            if ((frame % blockFrames) == 0 && shouldCancel())
                return false;
            samples[frame] = (float) ((double) samples[frame] * wideGain);
        }
    }
    return true;
}
} // namespace

// Each early return drops the half-built material with its pointer, so a caller gets a complete
// one or none.
std::shared_ptr<PreparedMaterial> PreparedMaterial::decode (const juce::File& file,
                                                            juce::String& error,
                                                            const std::function<bool()>& shouldCancel)
{
    if (shouldCancel())
        return {};

    const auto name = file.getFileName();
    if (file.getFullPathName().isEmpty())
    {
        error = "Sample file could not be found.";
        return {};
    }
    // A folder is not there as a sample; a pipe or a device is there, but is
    // no file to read.
    if (! isRegularFile (file))
    {
        error = (file.exists() && ! file.isDirectory() ? "Sample is not a regular file: " : "Sample file does not exist: ")
                + name;
        return {};
    }

    const PreparedMaterialReader opened (file);
    auto* reader = opened.get();
    // An implausible file has no reader either, but goes on to the layout check, which refuses it
    // with the other message.
    if (reader == nullptr && ! opened.isImplausible())
    {
        error = (opened.isDamaged() ? "Failed to decode sample: " : "Unsupported audio file format: ") + name;
        return {};
    }
    // Past this point the reader exists and its length lies between 1 and maxFrames, which the
    // dereferences and the buffer size below rely on.
    if (! opened.hasPlausibleLayout())
    {
        error = (opened.isDamaged() ? "Failed to decode sample: " : "Invalid or oversized sample: ") + name;
        return {};
    }

    auto material = std::make_shared<PreparedMaterial>();
    material->asset = new domain::MaterialAsset();
    auto& asset = *material->asset;
    asset.sampleRate = reader->sampleRate;
    asset.buffer.setSize (2, (int) reader->lengthInSamples);

    bool readFailed = false;
    if (! readAll (opened, asset.buffer, readFailed, shouldCancel))
    {
        if (readFailed)
            error = "Failed to decode sample: " + name;
        return {};
    }

    if (shouldCancel())
        return {};

    const auto peak = findPeak (asset.buffer, shouldCancel);
    // Must come before the analyses: the attack thresholds are absolute levels, and the minima and
    // maxima are clamped to ±1.
    if (! peak || ! normalise (asset.buffer, *peak, shouldCancel))
        return {};

    if (shouldCancel())
        return {};
    asset.zeroCrossings = dsp::buildZeroCrossingIndex (asset.buffer, shouldCancel);
    // The index is stored without a test of its own, so shouldCancel is asked again before it
    // counts as complete.
    if (shouldCancel())
        return {};

    auto transients = findTransients (asset.buffer, asset.sampleRate, shouldCancel);
    if (! transients)
        return {};
    material->transients = std::move (*transients);

    if (! buildOverview (asset.buffer, material->overviewMin, material->overviewMax, shouldCancel))
        return {};

    return material;
}
} // namespace zorel
