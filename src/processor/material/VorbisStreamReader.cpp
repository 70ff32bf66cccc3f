/*
 * Feeds libvorbisfile from a JUCE input stream through callbacks and hands out the decoded floats
 * as an audio format reader. Opening sets the channel count, rate and length from what the library
 * reports. Reading then continues from a remembered position and seeks only when the caller asks
 * for another one. A decoding or seeking failure is remembered, and later reads are refused.
 */
#include "processor/material/VorbisStreamReader.h"

#include <cstring>
#include <limits>
#include <vorbis/vorbisfile.h>

namespace zorel
{
namespace
{
size_t readCallback (void* destination, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    const auto wanted = (int) std::min (size * count, (size_t) std::numeric_limits<int>::max());
    const int got = static_cast<juce::InputStream*> (source)->read (destination, wanted);
    // The library expects whole items, as fread returns: 10 bytes with a size of 4 count as 2. A
    // read error becomes 0.
    return got > 0 ? (size_t) got / size : 0;
}

int seekCallback (void* source, ogg_int64_t offset, int whence)
{
    // SEEK_SET needs no branch, as its offset is already absolute.
    auto* stream = static_cast<juce::InputStream*> (source);
    if (whence == SEEK_CUR)
        offset += stream->getPosition();
    else if (whence == SEEK_END)
        offset += stream->getTotalLength();
    return stream->setPosition (offset) ? 0 : -1;
}

long tellCallback (void* source)
{
    return (long) static_cast<juce::InputStream*> (source)->getPosition();
}

// The base class deletes the stream, so ov_clear must find nothing to close here.
int closeCallback (void*) { return 0; }
} // namespace

struct VorbisStreamReader::Decoder
{
    OggVorbis_File file {};
    // Set only after ov_open_callbacks succeeds, so the destructor does not clear a file that
    // failed to open.
    bool opened = false;

    ~Decoder()
    {
        if (opened)
            ov_clear (&file);
    }
};

VorbisStreamReader::VorbisStreamReader (juce::InputStream* stream)
    : juce::AudioFormatReader (stream, "Ogg-Vorbis file"), decoder (std::make_unique<Decoder>())
{
    // readSamples writes floats through the int pointers; this flag tells callers to read them as
    // such.
    usesFloatingPointData = true;
    bitsPerSample = 32;
}

// The decoder, a member, goes before the base class deletes the stream it reads.
VorbisStreamReader::~VorbisStreamReader() = default;

std::unique_ptr<VorbisStreamReader> VorbisStreamReader::open (std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr)
        return {};
    // From here the reader owns the stream, so the early returns below delete both.
    std::unique_ptr<VorbisStreamReader> reader (new VorbisStreamReader (stream.release()));
    auto& decoder = *reader->decoder;

    const ov_callbacks callbacks { readCallback, seekCallback, closeCallback, tellCallback };
    if (ov_open_callbacks (reader->input, &decoder.file, nullptr, 0, callbacks) != 0)
        return {};
    decoder.opened = true;

    const auto* info = ov_info (&decoder.file, -1);
    // With -1 the total covers all chained links; an unseekable stream gives a negative value and
    // is refused.
    const auto total = ov_pcm_total (&decoder.file, -1);
    if (info == nullptr || info->channels < 1 || info->rate < 1 || total < 0)
        return {};

    reader->numChannels = (unsigned int) info->channels;
    reader->sampleRate = (double) info->rate;
    reader->lengthInSamples = total;
    return reader;
}

bool VorbisStreamReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                      juce::int64 startSampleInFile, int numSamples)
{
    if (failed || startSampleInFile + numSamples > lengthInSamples)
        return false;
    if (startSampleInFile != position)
    {
        // The comma expression stores true in failed and returns false.
        if (ov_pcm_seek (&decoder->file, startSampleInFile) != 0)
            return failed = true, false;
        position = startSampleInFile;
    }

    int done = 0;
    while (done < numSamples)
    {
        float** decoded = nullptr;
        int stream = 0;
        // May give fewer frames than asked, hence the loop. The library owns the decoded buffers
        // and reuses them, so they are copied before the next call.
        const auto got = ov_read_float (&decoder->file, &decoded, numSamples - done, &stream);
        // Nothing more before the declared end, a hole or a link of another
        // channel count: what would follow is not the file's audio.
        const auto* info = ov_info (&decoder->file, -1);
        if (got <= 0 || info == nullptr || info->channels != (int) numChannels)
            return failed = true, false;

        // Destinations beyond the file's channels repeat its last one: for a mono file, channel 1
        // copies channel 0. Null destinations are skipped.
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destChannels[channel] != nullptr)
                std::memcpy (reinterpret_cast<float*> (destChannels[channel]) + startOffsetInDestBuffer + done,
                             decoded[std::min (channel, (int) numChannels - 1)], sizeof (float) * (size_t) got);
        done += (int) got;
    }
    position += done;
    return true;
}
} // namespace zorel
