/*
 * Plays scripted MIDI through a whole processor and checks the sound that comes out, together with
 * the voices, grains and tempo its engine holds afterwards. A scene builds a ProcessorRig, usually
 * loads a 440 Hz sine, then renders a number of samples with events stamped at sample positions.
 * State lives on in the rig between renders, so a later call continues the earlier one, and
 * independent cases need a rig of their own.
 */
#include <gtest/gtest.h>

#include <limits>

#include "processor/ProcessorRig.h"
#include "processor/modulation/ModulationTargetList.h"
#include "support/TestSupport.h"

namespace
{
using namespace zorel::test;
using juce::MidiMessage;

constexpr double rate = 48000.0;

// One long grain per note plays one steady tone, whose pitch is unambiguous: a
// stream of short grains adds lines at its launch rate instead.
juce::AudioBuffer<float> oneLongGrain (ProcessorRig& rig, int note, int samples)
{
    rig.set ("scheduler_single", 1.0f);
    rig.set ("material_1_fragment", 500.0f);
    return rig.render (samples, { { 0, MidiMessage::noteOn (1, note, (juce::uint8) 100) } });
}

TEST (AudioCallback, HeldNotesPlayTheMaterialAtTheirPitch)
{
    // Note 60 plays the 440 Hz sine unchanged; a semitone multiplies by 2^(1/12), so twelve up or
    // down double or halve it.
    const std::pair<int, double> cases[] = { { 60, 440.0 }, { 72, 880.0 }, { 48, 220.0 }, { 61, 440.0 * std::pow (2.0, 1.0 / 12.0) } };
    for (const auto& [note, hz] : cases)
    {
        ProcessorRig rig (rate);
        rig.loadSine (0, 440.0);
        const auto out = oneLongGrain (rig, note, 24000);
        // The window covers samples 6000 to 18000, leaving out the start and end of the grain. The
        // level check exposes a pitch read from near silence, and 2 cents is about 0.5 Hz at 440.
        EXPECT_GT (peakOf (out, 6000, 12000), 0.1f) << note;
        EXPECT_NEAR (centsBetween (finePeakFrequency (out, 0, 6000, 12000, rate), hz), 0.0, 2.0) << note;
    }
}

TEST (AudioCallback, NoteOffLetsTheGrainsFinishThenSilence)
{
    ProcessorRig rig (rate);
    rig.loadSine (0, 440.0);
    const int off = (int) (0.5 * rate);
    const auto out = rig.render ((int) (1.5 * rate), { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                                        { off, MidiMessage::noteOff (1, 60) } });
    EXPECT_GT (peakOf (out, off, 480), 0.0f) << "grains sounding at note off play on";
    // From 1.2 s on, 0.7 s after the note off, exact zero is required, so even a faint decaying
    // remnant would fail.
    EXPECT_EQ (peakOf (out, (int) (1.2 * rate), (int) (0.3 * rate)), 0.0f);
    EXPECT_TRUE (rig->getEngine().voices.empty());
}

TEST (AudioCallback, AllSoundOffSilencesOnlyItsChannelAndAllNotesOffReleasesOnlyItsVoices)
{
    ProcessorRig rig (rate);
    rig.loadSine (0, 440.0);
    rig.render (24000, { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                         { 0, MidiMessage::noteOn (2, 67, (juce::uint8) 100) },
                         { 0, MidiMessage::noteOn (3, 64, (juce::uint8) 100) } });
    auto& engine = rig->getEngine();
    ASSERT_EQ (engine.voices.size(), 3u);

    // Reads the live engine, so calling it again after another render gives the new count. The
    // list can hold inactive slots, which must be skipped.
    const auto channelGrains = [&engine] (int channel)
    {
        int n = 0;
        for (const auto& g : engine.grains)
            n += (g.active && g.channel == channel) ? 1 : 0;
        return n;
    };
    // Without sounding grains here, the zero expected after all sound off would prove nothing.
    ASSERT_GT (channelGrains (2), 0);

    const auto after = rig.render (512, { { 0, MidiMessage::allSoundOff (2) }, { 0, MidiMessage::allNotesOff (3) } });
    EXPECT_EQ (channelGrains (2), 0);
    EXPECT_GT (peakOf (after, 0, 512), 0.0f);
    ASSERT_EQ (engine.voices.size(), 1u);
    EXPECT_EQ (engine.voices[0].channel, 1);
}

struct MidiCase
{
    const char* what;
    std::vector<TimedMessage> events;
    size_t voices;
    bool drone = false;
};

TEST (AudioCallback, MidiEdgeCases)
{
    std::vector<TimedMessage> many;
    for (int n = 0; n < 33; ++n)
        many.push_back ({ 10, MidiMessage::noteOn (1, 30 + n, (juce::uint8) 90) });

    // The drone accounts for its one voice, so a note that added another would give 2. A note off
    // ends a single voice even when two share its note, so doubled note-ons need two of them.
    const MidiCase cases[] = {
        { "two events at one sample", { { 5, MidiMessage::noteOn (1, 60, (juce::uint8) 90) }, { 5, MidiMessage::noteOn (1, 62, (juce::uint8) 90) } }, 2 },
        { "velocity 0 is a note off", { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 90) }, { 9, MidiMessage (0x90, 60, 0) } }, 0 },
        { "drone mode adds no voice for a note", { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 90) } }, 1, true },
        { "33rd note is dropped", many, 32 },
        { "two note-ons, one note-off", { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 90) }, { 1, MidiMessage::noteOn (1, 60, (juce::uint8) 90) }, { 2, MidiMessage::noteOff (1, 60) } }, 1 },
        { "two note-ons, two note-offs", { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 90) }, { 1, MidiMessage::noteOn (1, 60, (juce::uint8) 90) }, { 2, MidiMessage::noteOff (1, 60) }, { 3, MidiMessage::noteOff (1, 60) } }, 0 },
    };
    for (const auto& c : cases)
    {
        ProcessorRig rig (rate);
        rig.loadSine (0, 440.0);
        if (c.drone)
            rig.set ("drone_mode", 1.0f);
        rig.render (512, c.events);
        EXPECT_EQ (rig->getEngine().voices.size(), c.voices) << c.what;
    }
}

TEST (AudioCallback, VelocityReachesTheVoice)
{
    ProcessorRig rig (rate);
    rig.loadSine (0, 440.0);
    rig.render (64, { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 127) } });
    ASSERT_EQ (rig->getEngine().voices.size(), 1u);
    EXPECT_FLOAT_EQ (rig->getEngine().voices[0].velocity, 1.0f);
}

TEST (AudioCallback, OneTempoReadingServesTheEngineAndTheEffects)
{
    // A synced delay makes the effects' tempo show in the reported tail.
    const auto tailAt = [] (std::optional<double> bpm) {
        ProcessorRig rig (rate);
        rig.set ("fx_delay_enabled", 1.0f);
        rig.playHead.bpm = bpm;
        rig->setPlayHead (&rig.playHead);
        rig.render (64);
        return std::pair { rig->getEngine().parameters.tempo, rig->getTailLengthSeconds() };
    };

    constexpr double inf = std::numeric_limits<double>::infinity();
    // Finite tempos are clamped to 20 to 300; a missing, NaN or infinite one becomes 120, so
    // infinity does not turn into 300.
    const std::pair<std::optional<double>, double> tempos[] = {
        { 500.0, 300.0 }, { 5.0, 20.0 }, { 90.0, 90.0 }, { std::nullopt, 120.0 },
        { std::numeric_limits<double>::quiet_NaN(), 120.0 }, { inf, 120.0 }, { -inf, 120.0 },
    };
    for (const auto& [host, expected] : tempos)
    {
        const auto [engineTempo, tail] = tailAt (host);
        EXPECT_DOUBLE_EQ (engineTempo, expected) << host.value_or (-1.0);
        // The tail must equal the one produced by a host already at the expected tempo, 500
        // matching 300, which shows that the effects use the same corrected value as the engine.
        EXPECT_DOUBLE_EQ (tail, tailAt (expected).second) << host.value_or (-1.0);
    }

    ProcessorRig rig (rate);
    rig.playHead.bpm = 90.0;
    rig->setPlayHead (&rig.playHead);
    rig.render (64);
    // With no play head the tempo returns to 120 instead of holding the last 90.
    rig->setPlayHead (nullptr);
    rig.render (64);
    EXPECT_DOUBLE_EQ (rig->getEngine().parameters.tempo, 120.0);
}

TEST (AudioCallback, EngineBypassGivesSilenceAndAnEmptyMidiBuffer)
{
    ScopedEnv bypass ("ZOREL_BYPASS_ENGINE", "1");
    ProcessorRig rig (rate);
    rig.loadSine (0, 440.0);
    rig.set ("drone_mode", 1.0f);
    juce::AudioBuffer<float> block (2, 512);
    // Filled with 0.5 so that silence has to be written; a zeroed buffer would pass even if the
    // block were left untouched.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5f, 512);
    juce::MidiBuffer midi;
    midi.addEvent (MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    rig->processBlock (block, midi);
    EXPECT_EQ (peakOf (block, 0, 512), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (rig->getTailLengthSeconds(), 0.0);
}

TEST (AudioCallback, TheHostsBlockSizeDoesNotChangeTheSound)
{
    const std::vector<TimedMessage> events = { { 100, MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                               { 7000, MidiMessage::noteOn (2, 67, (juce::uint8) 80) },
                                               { 20000, MidiMessage::noteOff (1, 60) } };
    const int total = 36000;
    ProcessorRig reference (rate, 512);
    reference.loadSine (0, 440.0);
    const auto expected = reference.render (total, events);

    // The fixed seed repeats the same block sizes on each run.
    juce::Random sizes (3);
    const std::pair<const char*, std::function<int (int)>> variants[] = {
        { "1", [] (int) { return 1; } },
        { "32", [] (int) { return 32; } },
        { "varying", [&sizes] (int) { return 1 + sizes.nextInt (512); } },
    };
    for (const auto& [what, size] : variants)
    {
        ProcessorRig rig (rate, 512);
        rig.loadSine (0, 440.0);
        const auto out = rig.render (total, events, size);
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                worst = std::max (worst, std::abs (out.getSample (ch, i) - expected.getSample (ch, i)));
        // 1.0e-5 is -100 dB against full scale, room for rounding but not for events moved to a
        // block edge: the one at 7000 falls 344 samples into a 512-sample block.
        EXPECT_LT (worst, 1.0e-5f) << what;
    }
}
} // namespace

namespace
{
TEST (AudioCallback, AMacroRoutedToALayersPitchMovesThePlayedPitch)
{
    ProcessorRig rig (rate);
    rig.loadSine (0, 440.0);
    auto& model = rig->getModulationModel();
    const auto target = zorel::findModulationTarget ("material_1_tune");
    ASSERT_TRUE (target.has_value());
    const zorel::ModulationAssignment route { zorel::domain::ModulatorId::macroX, *target };

    const auto before = model.publicationCount();
    model.add (route);
    // With this range, macro 0 adds nothing and macro 1 adds 12 semitones, one octave, hence 440
    // and 880 below.
    model.setRange (route, { 0.0f, 12.0f });
    EXPECT_EQ (model.publicationCount(), before + 2);

    const auto pitchWithMacro = [&rig] (float macro)
    {
        // Order matters: the old sound is cut and 12000 samples pass with the new macro value
        // before the note starts. The closing render ends the voice, so the next call does not
        // play over a held note.
        rig.set ("grain_cloud_x", macro);
        rig.render (12000, { { 0, MidiMessage::allSoundOff (1) } });
        const auto out = oneLongGrain (rig, 60, 24000);
        rig.render (256, { { 0, MidiMessage::allSoundOff (1) }, { 0, MidiMessage::allNotesOff (1) } });
        return finePeakFrequency (out, 0, 6000, 12000, rate);
    };
    EXPECT_NEAR (centsBetween (pitchWithMacro (0.0f), 440.0), 0.0, 2.0);
    EXPECT_NEAR (centsBetween (pitchWithMacro (1.0f), 880.0), 0.0, 2.0);

    // Undo runs newest first, and with both edits taken back a macro at 1 leaves the pitch at 440.
    rig->getUndoManager().undo(); // the range
    rig->getUndoManager().undo(); // the route
    EXPECT_NEAR (centsBetween (pitchWithMacro (1.0f), 440.0), 0.0, 2.0);
}
} // namespace
