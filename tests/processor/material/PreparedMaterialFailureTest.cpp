#include <sys/resource.h>

#include <gtest/gtest.h>

#include "processor/material/PreparedMaterialFixtures.h"
#include "processor/presets/ContentLibrary.h"

namespace zorel
{
namespace
{
// Caps the process's address space a little above what it maps now, so that an
// allocation sized from a lying header fails at once instead of being granted
// lazily. Sanitizers reserve address space of their own and are left alone.
class ScopedAddressSpaceLimit
{
public:
    explicit ScopedAddressSpaceLimit (rlim_t headroomBytes)
    {
       #if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
        juce::StringArray fields;
        fields.addTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", {});
        const auto mapped = (rlim_t) fields[0].getLargeIntValue() * (rlim_t) ::sysconf (_SC_PAGESIZE);
        if (mapped > 0 && ::getrlimit (RLIMIT_AS, &previous) == 0)
        {
            rlimit limited = previous;
            limited.rlim_cur = std::min (previous.rlim_max, mapped + headroomBytes);
            active = ::setrlimit (RLIMIT_AS, &limited) == 0;
        }
       #else
        juce::ignoreUnused (headroomBytes);
       #endif
    }

    ~ScopedAddressSpaceLimit()
    {
        if (active)
            ::setrlimit (RLIMIT_AS, &previous);
    }

private:
    rlimit previous {};
    bool active = false;
};

void put32le (juce::MemoryOutputStream& out, juce::uint32 v) { out.writeInt ((int) v); }
void put32be (juce::MemoryOutputStream& out, juce::uint32 v) { out.writeIntBigEndian ((int) v); }

// A 16-bit mono WAV whose data chunk claims two gigabytes and holds a kilobyte.
juce::MemoryBlock lyingWav()
{
    juce::MemoryOutputStream out;
    const juce::uint32 claimed = 0x7ffffff0u;
    out.write ("RIFF", 4);
    put32le (out, 36 + claimed);
    out.write ("WAVEfmt ", 8);
    put32le (out, 16);
    out.writeShort (1);
    out.writeShort (1);
    put32le (out, 48000);
    put32le (out, 96000);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    put32le (out, claimed);
    out.writeRepeatedByte (0x11, 1024);
    return out.getMemoryBlock();
}

// The same lie in AIFF: the frame count and the sound chunk both claim far
// more than the file holds.
juce::MemoryBlock lyingAiff()
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    put32be (out, 0x7ffffff0u);
    out.write ("AIFFCOMM", 8);
    put32be (out, 18);
    out.writeShortBigEndian (1);
    put32be (out, 0x7fffffffu);
    out.writeShortBigEndian (16);
    const unsigned char rate48k[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
    out.write (rate48k, sizeof (rate48k));
    out.write ("SSND", 4);
    put32be (out, 0x7ffffff0u);
    put32be (out, 0);
    put32be (out, 0);
    out.writeRepeatedByte (0x11, 1024);
    return out.getMemoryBlock();
}

// A real FLAC file of noise whose stream header then claims another length.
bool writeLyingFlac (const juce::File& file, int frames, juce::uint32 claimed)
{
    juce::AudioBuffer<float> noise (1, frames);
    juce::Random random (7);
    for (int frame = 0; frame < frames; ++frame)
        noise.setSample (0, frame, random.nextFloat() - 0.5f);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        writer->writeFromAudioSampleBuffer (noise, 0, frames);
    }
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 26 || std::memcmp (bytes.getData(), "fLaC", 4) != 0)
        return false;
    auto* header = static_cast<unsigned char*> (bytes.getData());
    header[21] &= 0xf0; // the 36-bit total starts in the low half of this byte
    for (int i = 0; i < 4; ++i)
        header[22 + i] = (unsigned char) (claimed >> (24 - 8 * i));
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

// A short 16-bit mono WAV: "fmt ", then the given chunk, then the data. The
// data chunk claims dataClaimed bytes and holds dataHeld.
juce::MemoryBlock wavWithChunk (const char* id, juce::uint32 declared, int held, juce::uint32 dataClaimed, int dataHeld)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    put32le (out, 0);
    out.write ("WAVEfmt ", 8);
    put32le (out, 16);
    out.writeShort (1);
    out.writeShort (1);
    put32le (out, 48000);
    put32le (out, 96000);
    out.writeShort (2);
    out.writeShort (16);
    out.write (id, 4);
    put32le (out, declared);
    out.writeRepeatedByte (0, (size_t) held);
    out.write ("data", 4);
    put32le (out, dataClaimed);
    for (int i = 0; i < dataHeld / 2; ++i)
        out.writeShort ((short) (i * 37));
    return out.getMemoryBlock();
}

// Encodes a second of noise with one of the framework's writers.
juce::MemoryBlock encodedNoise (juce::AudioFormat& format, int frames = 48000)
{
    juce::AudioBuffer<float> noise (1, frames);
    juce::Random random (11);
    for (int frame = 0; frame < frames; ++frame)
        noise.setSample (0, frame, random.nextFloat() - 0.5f);
    juce::MemoryBlock block;
    {
        auto* stream = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 48000.0, 1, 16, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return {};
        }
        writer->writeFromAudioSampleBuffer (noise, 0, frames);
    }
    return block;
}

juce::MemoryBlock firstHalfOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    bytes.setSize (bytes.getSize() / 2);
    return bytes;
}

TEST (PreparedMaterialFailure, EachBadFileFailsWithItsSentenceAndWithoutALargeAllocation)
{
    test::TempFolder temp;
    const auto valid = temp / "valid.wav";
    ASSERT_TRUE (test::writeWav (valid, test::ThreeClicks::audio(), test::ThreeClicks::rate));

    juce::Random random (3);
    juce::MemoryBlock garbage (4096);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());
    (temp / "garbage.wav").replaceWithData (garbage.getData(), garbage.getSize());
    (temp / "empty.wav").create();
    valid.copyFileTo (temp / "track.txt");
    valid.copyFileTo (temp / "take.bwf");
    ASSERT_TRUE (test::writeWav (temp / "noframes.wav", test::silence (1, 0), 48000.0));
    const auto half = firstHalfOf (valid);
    (temp / "cut.wav").replaceWithData (half.getData(), half.getSize());
    const auto wavLie = lyingWav();
    (temp / "lying.wav").replaceWithData (wavLie.getData(), wavLie.getSize());
    const auto aiffLie = lyingAiff();
    (temp / "lying.aiff").replaceWithData (aiffLie.getData(), aiffLie.getSize());
    ASSERT_TRUE (writeLyingFlac (temp / "lying.flac", 4800, 0x7fffffffu));
    // Big enough to hold 2^27 + 1 frames of the densest FLAC, so only the cap
    // on decoded length refuses it.
    ASSERT_TRUE (writeLyingFlac (temp / "overlong.flac", 96000, (1u << 27) + 1));
    (temp / "kick.wav").createDirectory();
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (temp / "zero.wav", false));

    // Short data hidden behind a large chunk, and chunks that claim 4 GiB, which
    // the framework's reader would set aside before anything else is checked.
    const auto write = [&] (const juce::String& name, const juce::MemoryBlock& bytes)
    { ASSERT_TRUE ((temp / name).replaceWithData (bytes.getData(), bytes.getSize())); };
    write ("junk.wav", wavWithChunk ("JUNK", 65536, 65536, 96000, 1000));
    write ("smpl.wav", wavWithChunk ("smpl", 0xfffffff0u, 64, 1000, 1000));
    write ("cue.wav", wavWithChunk ("cue ", 0xfffffff0u, 64, 1000, 1000));

    juce::FlacAudioFormat flacFormat;
    const auto flac = encodedNoise (flacFormat);
    write ("start.flac", juce::MemoryBlock (flac.getData(), 1024));
    // A real stream of 17 KB claiming 2^27 frames: every byte would stand for
    // thousands of frames.
    ASSERT_TRUE (writeLyingFlac (temp / "claims.flac", 8000, 1u << 27));
    juce::OggVorbisAudioFormat oggFormat;
    const auto ogg = encodedNoise (oggFormat);
    write ("cut.ogg", juce::MemoryBlock (ogg.getData(), ogg.getSize() / 2));
    write ("noise.mp3", garbage);

    const juce::String missing = "Sample file does not exist: ";
    const juce::String unsupported = "Unsupported audio file format: ";
    const juce::String invalid = "Invalid or oversized sample: ";
    const juce::String failed = "Failed to decode sample: ";
    const struct
    {
        juce::File file;
        juce::String sentence;
    } cases[] = {
        { juce::File(), "Sample file could not be found." },
        { temp / "gone.wav", missing },
        { temp / "kick.wav", missing },
        { temp / "zero.wav", "Sample is not a regular file: " },
        { temp / "garbage.wav", unsupported },
        { temp / "empty.wav", unsupported },
        { temp / "track.txt", unsupported },
        { temp / "take.bwf", unsupported },
        { temp / "noframes.wav", invalid },
        { temp / "cut.wav", invalid },
        { temp / "lying.wav", invalid },
        { temp / "lying.aiff", invalid },
        { temp / "lying.flac", invalid },
        { temp / "overlong.flac", invalid },
        { temp / "junk.wav", invalid },
        { temp / "smpl.wav", invalid },
        { temp / "cue.wav", invalid },
        { temp / "start.flac", failed },
        { temp / "claims.flac", invalid },
        { temp / "cut.ogg", failed },
        { temp / "noise.mp3", unsupported },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        juce::String error = "an earlier message";
        std::shared_ptr<PreparedMaterial> material;
        {
            const ScopedAddressSpaceLimit limit (256u << 20);
            EXPECT_NO_THROW (material = PreparedMaterial::decode (c.file, error, test::neverCancel));
        }
        EXPECT_FALSE (material);
        EXPECT_EQ (error, c.sentence + c.file.getFileName());
    }
}

TEST (PreparedMaterialFailure, MpegStreamEndingBeforeItsDeclaredLengthFailsToDecode)
{
    test::TempFolder temp;
    const auto wav = temp / "clicks.wav";
    const auto mp3 = temp / "clicks.mp3";
    ASSERT_TRUE (test::writeWav (wav, test::ThreeClicks::audio(), test::ThreeClicks::rate));
    if (! test::runTool ("lame", { "--quiet", wav.getFullPathName(), mp3.getFullPathName() }))
        GTEST_SKIP() << "lame is not installed";

    const auto half = firstHalfOf (mp3);
    (temp / "cut.mp3").replaceWithData (half.getData(), half.getSize());
    juce::String error;
    EXPECT_EQ (PreparedMaterial::decode (temp / "cut.mp3", error, test::neverCancel), nullptr);
    EXPECT_EQ (error, "Failed to decode sample: cut.mp3");
}

// The pages of an Ogg stream, each a copy of its bytes.
std::vector<juce::MemoryBlock> oggPages (const juce::MemoryBlock& stream)
{
    std::vector<juce::MemoryBlock> pages;
    const auto* bytes = static_cast<const unsigned char*> (stream.getData());
    size_t position = 0;
    while (position + 27 <= stream.getSize() && std::memcmp (bytes + position, "OggS", 4) == 0)
    {
        const int segments = bytes[position + 26];
        size_t size = 27 + (size_t) segments;
        for (int i = 0; i < segments; ++i)
            size += bytes[position + 27 + (size_t) i];
        pages.emplace_back (bytes + position, std::min (size, stream.getSize() - position));
        position += size;
    }
    return pages;
}

// Writes a page's checksum: CRC-32 of polynomial 0x04c11db7, unreflected,
// over the page with its checksum field zero.
void sealOggPage (juce::MemoryBlock& page)
{
    auto* bytes = static_cast<unsigned char*> (page.getData());
    std::memset (bytes + 22, 0, 4);
    juce::uint32 crc = 0;
    for (size_t i = 0; i < page.getSize(); ++i)
    {
        crc ^= (juce::uint32) bytes[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = (unsigned char) (crc >> (8 * i));
}

juce::MemoryBlock joined (const std::vector<juce::MemoryBlock>& parts)
{
    juce::MemoryBlock whole;
    for (const auto& part : parts)
        whole.append (part.getData(), part.getSize());
    return whole;
}

juce::MemoryBlock randomBytes (size_t size, int seed)
{
    juce::MemoryBlock bytes (size);
    juce::Random (seed).fillBitsRandomly (bytes.getData(), size);
    return bytes;
}

// Two MPEG-1 layer III headers at 128 kbit/s and 44.1 kHz, each with a frame of
// zeros: a start the decoder accepts, then what a stranger put after it.
juce::MemoryBlock twoMpegFramesThen (const juce::MemoryBlock& rest)
{
    juce::MemoryOutputStream out;
    for (int frame = 0; frame < 2; ++frame)
    {
        const unsigned char header[4] = { 0xff, 0xfb, 0x90, 0x64 };
        out.write (header, 4);
        out.writeRepeatedByte (0, 417 - 4);
    }
    out.write (rest.getData(), rest.getSize());
    return out.getMemoryBlock();
}

// What a stream holds past its valid start, what it lacks of its declared
// length, a hole or a damaged page in its middle: the file is refused, never
// loaded padded with silence or with whatever the decoder made of the bytes.
TEST (PreparedMaterialFailure, DamagedMpegAndVorbisStreamsFailToDecode)
{
    test::TempFolder temp;
    const auto wav = temp / "clicks.wav";
    ASSERT_TRUE (test::writeWav (wav, test::ThreeClicks::audio(), test::ThreeClicks::rate));
    const auto tagged = temp / "tagged.mp3";
    const auto untagged = temp / "untagged.mp3";
    // Noise, so that the Vorbis stream spans many pages.
    const auto noise = temp / "noise.wav";
    juce::AudioBuffer<float> hiss (1, 96000);
    juce::Random random (4);
    for (int frame = 0; frame < hiss.getNumSamples(); ++frame)
        hiss.setSample (0, frame, 0.5f * (random.nextFloat() - 0.5f));
    ASSERT_TRUE (test::writeWav (noise, hiss, 48000.0));
    const auto ogg = temp / "noise.ogg";
    if (! test::runTool ("lame", { "--quiet", "-b", "192", wav.getFullPathName(), tagged.getFullPathName() })
        || ! test::runTool ("lame", { "--quiet", "-b", "192", "-t", wav.getFullPathName(), untagged.getFullPathName() })
        || ! test::runTool ("sox", { noise.getFullPathName(), ogg.getFullPathName() }))
        GTEST_SKIP() << "lame or sox is not installed";

    juce::MemoryBlock mp3, plainMp3, vorbis;
    ASSERT_TRUE (tagged.loadFileAsData (mp3));
    ASSERT_TRUE (untagged.loadFileAsData (plainMp3));
    ASSERT_TRUE (ogg.loadFileAsData (vorbis));
    // 192 kbit/s at 48 kHz: every frame is 576 bytes, the first the information frame.
    const size_t frameBytes = 576;
    ASSERT_EQ (mp3.getSize() % frameBytes, 0u);

    std::vector<std::pair<juce::String, juce::MemoryBlock>> files;
    const auto add = [&] (const juce::String& name, juce::MemoryBlock bytes) { files.emplace_back (name, std::move (bytes)); };

    add ("valid-then-garbage.mp3", twoMpegFramesThen (randomBytes (8192, 5)));
    auto scrambled = mp3;
    scrambled.copyFrom (randomBytes (mp3.getSize() - 3 * frameBytes, 6).getData(), 3 * frameBytes, mp3.getSize() - 3 * frameBytes);
    add ("garbage-after-three-frames.mp3", scrambled);
    auto holed = mp3;
    holed.copyFrom (randomBytes (700, 7).getData(), mp3.getSize() / 2, 700);
    add ("hole.mp3", holed);
    auto trailing = mp3;
    trailing.append (randomBytes (3000, 8).getData(), 3000);
    add ("trailing.mp3", trailing);
    // Cut at a frame's end: whole frames, but fewer than the information frame declares.
    add ("cut-at-a-frame.mp3", juce::MemoryBlock (mp3.getData(), (mp3.getSize() / frameBytes / 2) * frameBytes));
    add ("cut-in-a-frame.mp3", juce::MemoryBlock (plainMp3.getData(), plainMp3.getSize() - 100));

    const auto pages = oggPages (vorbis);
    ASSERT_GT (pages.size(), 6u);
    ASSERT_EQ (joined (pages).getSize(), vorbis.getSize());
    auto withoutOne = pages;
    withoutOne.erase (withoutOne.begin() + (long) pages.size() / 2);
    add ("missing-page.ogg", joined (withoutOne));
    auto damaged = pages;
    auto& middle = damaged[pages.size() / 2];
    static_cast<unsigned char*> (middle.getData())[middle.getSize() - 10] ^= 0x5a;
    add ("damaged-page.ogg", joined (damaged));
    // The last page claims a second more than the stream holds.
    auto longer = pages;
    auto& last = longer.back();
    auto* granule = static_cast<unsigned char*> (last.getData()) + 6;
    juce::uint64 claimed = 0;
    for (int i = 7; i >= 0; --i)
        claimed = (claimed << 8) | granule[i];
    claimed += 48000;
    for (int i = 0; i < 8; ++i)
        granule[i] = (unsigned char) (claimed >> (8 * i));
    sealOggPage (last);
    add ("longer-than-it-holds.ogg", joined (longer));
    auto oggTrailing = vorbis;
    oggTrailing.append (randomBytes (3000, 9).getData(), 3000);
    add ("trailing.ogg", oggTrailing);
    add ("unclosed.ogg", joined ({ pages.begin(), pages.end() - 1 }));

    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE (name);
        const auto file = temp / name;
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        juce::String error;
        EXPECT_EQ (PreparedMaterial::decode (file, error, test::neverCancel), nullptr);
        EXPECT_EQ (error, "Failed to decode sample: " + name);
    }

    // The streams they were made from load, and a stream without an information
    // frame cut at a frame's end is a shorter stream, loaded as far as it goes.
    for (const auto& file : { tagged, untagged, ogg })
        EXPECT_NE (test::decodeFile (file), nullptr);
    const auto shorter = temp / "shorter.mp3";
    ASSERT_TRUE (shorter.replaceWithData (plainMp3.getData(), (plainMp3.getSize() / frameBytes / 2) * frameBytes));
    const auto half = test::decodeFile (shorter);
    ASSERT_NE (half, nullptr);
    EXPECT_EQ (half->asset->buffer.getNumSamples(), (int) (plainMp3.getSize() / frameBytes / 2) * 1152);
}

// What the decoder reads and what the library stores go by one list: a file
// the library would refuse to import never loads into a slot.
TEST (PreparedMaterialFailure, DecoderAndLibraryImportAcceptTheSameExtensions)
{
    test::TempFolder temp;
    const test::ScopedEnv root ("ZOREL_LIBRARY_ROOT", (temp / "library").getFullPathName().toRawUTF8());
    const auto valid = temp / "valid.wav";
    ASSERT_TRUE (test::writeWav (valid, test::ThreeClicks::audio(), test::ThreeClicks::rate));

    const struct
    {
        const char* name;
        bool accepted;
    } cases[] = {
        { "take.wav", true },  { "TAKE.WAV", true },   { "take.bwf", false },
        { "take.BWF", false }, { "take.m4a", false }, { "take.wav.txt", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp / c.name;
        ASSERT_TRUE (valid.copyFileTo (file));

        juce::String decodeError;
        const bool decoded = PreparedMaterial::decode (file, decodeError, test::neverCancel) != nullptr;
        juce::String importError;
        const bool imported = ContentLibrary::storeMaterial (file, importError) != juce::File();

        EXPECT_EQ (decoded, c.accepted) << decodeError;
        EXPECT_EQ (imported, c.accepted) << importError;
        EXPECT_EQ (decodeError, c.accepted ? juce::String() : "Unsupported audio file format: " + juce::String (c.name));
    }
}
} // namespace
} // namespace zorel
