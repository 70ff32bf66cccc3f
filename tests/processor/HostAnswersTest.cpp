/*
 * Asks a bare processor the questions a host puts before and during playback: which bus layouts it
 * takes, what kind of plug-in it is, and what it does with a block when it has nothing to play.
 * Each test builds its own processor, so no state passes between them. Only the rendering test
 * prepares the processor; the other answers must hold without that.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

namespace
{
using Set = juce::AudioChannelSet;

// An empty list gives a side with no bus at all, which is how the cases below express an
// instrument without an input.
juce::AudioProcessor::BusesLayout layout (std::initializer_list<Set> inputs, std::initializer_list<Set> outputs)
{
    juce::AudioProcessor::BusesLayout l;
    for (const auto& s : inputs) l.inputBuses.add (s);
    for (const auto& s : outputs) l.outputBuses.add (s);
    return l;
}

TEST (HostAnswers, OnlyAStereoMainOutputIsAccepted)
{
    zorel::ZorelAudioProcessor p;
    struct Case { juce::AudioProcessor::BusesLayout layout; bool accepted; const char* what; };
    const Case cases[] = {
        { layout ({}, { Set::stereo() }), true, "stereo out" },
        { layout ({ Set::mono() }, { Set::stereo() }), true, "mono in, stereo out" },
        { layout ({ Set::stereo() }, { Set::stereo() }), true, "stereo in, stereo out" },
        { layout ({}, { Set::mono() }), false, "mono out" },
        { layout ({}, {}), false, "no output" },
        { layout ({}, { Set::create5point1() }), false, "surround out" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST (HostAnswers, InstrumentWithOneNamedProgram)
{
    zorel::ZorelAudioProcessor p;
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_FALSE (p.getProgramName (0).isEmpty());
    // With one program, index 3 is out of range; the call must leave the current program at 0.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

// No tone is loaded, so the note has nothing to sound. The block starts at 0.25 in every sample,
// so a processor that left its buffer alone would fail, and the exact zero leaves no room for
// residue.
TEST (HostAnswers, RendersSilenceAtAnyBlockSize)
{
    zorel::ZorelAudioProcessor p;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // JUCE's prepareToPlay does not itself store the rate and block size, so they are set
        // first, as a host wrapper would. 4096 is the largest block rendered below.
        p.setRateAndBufferSizeDetails (rate, 4096);
        p.prepareToPlay (rate, 4096);
        for (int block : { 1, 64, 512, 4096 })
        {
            juce::AudioBuffer<float> buffer (2, block);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, block);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
            p.processBlock (buffer, midi);
            EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f) << rate << " / " << block;
        }
        p.releaseResources();
    }
}
} // namespace
