/*
 * Renders WAV files through the tool and reads them back to check format, length and content. The
 * parameterised test sends no notes and expects pure silence over a table of sample rates, block
 * sizes and bit depths. The other test mixes notes from the command line with a MIDI file written
 * on the spot, and checks only that the audio has the right length and is finite. Both read the
 * result through readWav, which fails the running test itself when the file cannot be opened.
 */
#include "ToolRunner.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace zorel_render_test;

namespace
{
struct WavContents
{
    double sampleRate = 0.0;
    int channels = 0;
    int bits = 0;
    // Kept apart from bits, since the bit depth alone does not tell integer from float samples.
    bool floatingPoint = false;
    juce::AudioBuffer<float> samples;
};

WavContents readWav (const juce::File& file)
{
    // The reader takes over the stream when it opens; the true argument has the stream deleted
    // when it does not.
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));

    WavContents wav;
    if (reader == nullptr)
    {
        // The failure is recorded but does not end the test. The caller gets a rate of 0 and an
        // empty buffer, over which the loops for silence and finite samples pass trivially, so
        // this message is what marks the cause.
        ADD_FAILURE() << file.getFullPathName() << " is not a readable WAV file";
        return wav;
    }

    wav.sampleRate = reader->sampleRate;
    wav.channels = (int) reader->numChannels;
    wav.bits = (int) reader->bitsPerSample;
    wav.floatingPoint = reader->usesFloatingPointData;
    // The buffer needs its full size before the read, which fills existing memory. Integer samples
    // arrive converted to float.
    wav.samples.setSize (wav.channels, (int) reader->lengthInSamples);
    reader->read (&wav.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return wav;
}

int countNonFinite (const juce::AudioBuffer<float>& buffer)
{
    int count = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            count += std::isfinite (buffer.getSample (c, i)) ? 0 : 1;
    return count;
}

struct SilenceCase
{
    int rate;
    int block;
    int varyingSeed; // negative: fixed blocks
    int bits;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SilenceCase.
void PrintTo (const SilenceCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << (c.varyingSeed >= 0 ? "varying blocks up to " : "blocks of ") << c.block << ", " << c.bits
        << " bits";
}

// Names must be unique and free of spaces and punctuation: { 48000, 4096, 2, 32 } becomes
// Rate48000VaryingUpTo4096Bits32. The seed is not part of the name, so two cases that differ only
// in their seed would clash.
std::string caseName (const testing::TestParamInfo<SilenceCase>& info)
{
    const auto& c = info.param;
    return "Rate" + std::to_string (c.rate) + (c.varyingSeed >= 0 ? "VaryingUpTo" : "Block") + std::to_string (c.block)
         + "Bits" + std::to_string (c.bits);
}

class HostRenderSilence : public testing::TestWithParam<SilenceCase>
{
};
} // namespace

TEST_P (HostRenderSilence, WritesAnAllZeroWavOfTheRequestedLength)
{
    const auto& c = GetParam();
    constexpr double seconds = 0.5;
    ScratchFolder scratch;

    juce::StringArray arguments { "--seconds", juce::String (seconds), "--rate", juce::String (c.rate),
                                  "--block", juce::String (c.block), "--bits", juce::String (c.bits),
                                  "--out", scratch.path ("out.wav") };
    // The block size is still passed with a seed and then serves as the upper limit. A negative
    // seed leaves the option out.
    if (c.varyingSeed >= 0)
        arguments.addArray ({ "--varying-blocks", juce::String (c.varyingSeed) });

    const auto run = runTool (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_FALSE (run.reportedProblems()) << run.err;
    // Integer files cannot hold a NaN or an infinity, so for 16 and 24 bits this count from the
    // log is the one that tells. The count over the file below matters for 32 bits.
    EXPECT_TRUE (run.err.contains ("non-finite 0")) << run.err;

    const auto wav = readWav (scratch.file ("out.wav"));
    EXPECT_EQ (wav.sampleRate, c.rate);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.bits, c.bits);
    EXPECT_EQ (wav.floatingPoint, c.bits == 32);
    // Half a second gives 22050, 24000 or 48000 samples at the three rates. It must hold even
    // where the block size does not divide the length, as with 512 at 44100 Hz.
    EXPECT_EQ (wav.samples.getNumSamples(), (int) std::llround (seconds * c.rate));
    EXPECT_EQ (countNonFinite (wav.samples), 0);
    // Compared with exactly zero, without a tolerance. The 32-bit cases are the strictest, as
    // float keeps tiny values that an integer format loses.
    for (int channel = 0; channel < wav.samples.getNumChannels(); ++channel)
        EXPECT_EQ (wav.samples.getMagnitude (channel, 0, wav.samples.getNumSamples()), 0.0f) << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, HostRenderSilence,
                          testing::Values (SilenceCase { 44100, 1, -1, 24 },
                                           SilenceCase { 44100, 64, -1, 24 },
                                           SilenceCase { 44100, 512, -1, 24 },
                                           SilenceCase { 44100, 4096, -1, 24 },
                                           SilenceCase { 44100, 512, 1, 24 },
                                           SilenceCase { 48000, 1, -1, 24 },
                                           SilenceCase { 48000, 64, -1, 32 },
                                           SilenceCase { 48000, 512, -1, 24 },
                                           SilenceCase { 48000, 4096, -1, 24 },
                                           SilenceCase { 48000, 4096, 2, 32 },
                                           SilenceCase { 96000, 1, -1, 24 },
                                           SilenceCase { 96000, 64, -1, 24 },
                                           SilenceCase { 96000, 512, -1, 16 },
                                           SilenceCase { 96000, 4096, -1, 24 },
                                           SilenceCase { 96000, 333, 3, 24 }),
                          caseName);

TEST (HostRenderEvents, NotesAndAMidiFileRenderFiniteAudioOfTheRequestedLength)
{
    ScratchFolder scratch;

    // Event times are in ticks: with 960 per quarter note the note lasts 480, half a beat, with a
    // controller change in its middle.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0.0);
    track.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 240.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 64), 480.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    {
        // The inner scope closes the stream, so the file is completely written before the tool
        // opens it.
        juce::FileOutputStream stream (scratch.file ("notes.mid"));
        ASSERT_TRUE (stream.openedOk() && midi.writeTo (stream));
    }

    // The notes cover the lowest and highest note-on velocities, 1 and 127, a second channel, and
    // a note of 0.0001 s, which is under five samples at 48000 Hz. No rate is passed, so the
    // length expected below relies on the tool's default of 48000.
    const auto run = runTool ({ "--note", "60:100:0:0.25", "--note", "67:1:0.1:0.3:2", "--note", "72:127:0.2:0.0001",
                                "--midi", scratch.path ("notes.mid"), "--seconds", "0.6", "--varying-blocks", "9",
                                "--bpm", "93", "--offline", "--out", scratch.path ("notes.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_FALSE (run.reportedProblems()) << run.err;

    const auto wav = readWav (scratch.file ("notes.wav"));
    EXPECT_EQ (wav.samples.getNumSamples(), (int) std::llround (0.6 * 48000));
    EXPECT_EQ (countNonFinite (wav.samples), 0);
}
