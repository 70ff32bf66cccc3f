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
