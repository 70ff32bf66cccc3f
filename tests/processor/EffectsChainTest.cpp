#include <gtest/gtest.h>

#include "processor/ProcessorRig.h"

namespace
{
using namespace zorel::test;

// The gain the order fade applied: the same drone rendered with and without an
// order change, sample by sample.
std::vector<float> orderFadeGain (double sampleRate, int orderCode)
{
    ProcessorRig changed (sampleRate), reference (sampleRate);
    for (auto* rig : { &changed, &reference })
    {
        rig->loadSine (0, 440.0);
        rig->set ("drone_mode", 1.0f);
        rig->render ((int) (0.3 * sampleRate));
    }
    changed.set ("fx_chain_order", (float) orderCode);
    const auto a = changed.render (2048);
    const auto b = reference.render (2048);
    std::vector<float> gain;
    for (int i = 0; i < 2048; ++i)
        gain.push_back (std::abs (b.getSample (0, i)) > 1.0e-3f ? a.getSample (0, i) / b.getSample (0, i) : -1.0f);
    return gain;
}

TEST (EffectsChain, AnOrderChangeFadesOutSwapsAndFadesBackIn)
{
    for (const auto& [sampleRate, length] : { std::pair { 44100.0, 220 }, std::pair { 48000.0, 240 } })
    {
        const auto gain = orderFadeGain (sampleRate, 1);
        const auto at = [&gain] (int i) { return gain[(size_t) i]; };
        for (int i : { 0, length / 2, length - 2, length, length + length / 2, 2 * length + 10, 1500 })
            if (at (i) < 0.0f)
                GTEST_SKIP() << "reference too quiet at " << i;

        EXPECT_NEAR (at (length / 2), 0.5f, 0.02f) << sampleRate;
        EXPECT_NEAR (at (length - 2), 1.0f / length, 0.02f) << sampleRate;
        EXPECT_NEAR (at (length + length / 2), 0.5f, 0.02f) << sampleRate;
        EXPECT_NEAR (at (2 * length + 10), 1.0f, 1.0e-4f) << sampleRate;
        EXPECT_NEAR (at (1500), 1.0f, 1.0e-4f) << sampleRate;
    }
}

TEST (EffectsChain, SwitchingTheFilterDelayOrSpaceCrossfadesInsteadOfStepping)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        const char* toggled;
        float to;
    };
    const Case cases[] = {
        { "filter on", { { "fx_ladder_cutoff", 400.0f }, { "fx_ladder_resonance", 0.9f } }, "fx_ladder_enabled", 1.0f },
        { "filter off", { { "fx_ladder_enabled", 1.0f }, { "fx_ladder_cutoff", 400.0f }, { "fx_ladder_resonance", 0.9f } }, "fx_ladder_enabled", 0.0f },
        { "delay on", { { "fx_delay_mix", 0.5f } }, "fx_delay_enabled", 1.0f },
        { "delay off while it echoes", { { "fx_delay_enabled", 1.0f }, { "fx_delay_mix", 0.5f } }, "fx_delay_enabled", 0.0f },
        { "space on", { { "fx_space_mix", 0.5f } }, "fx_space_enabled", 1.0f },
        { "space off while it rings", { { "fx_space_enabled", 1.0f }, { "fx_space_mix", 0.5f } }, "fx_space_enabled", 0.0f },
    };
    constexpr double sampleRate = 48000.0;
    for (const auto& c : cases)
    {
        ProcessorRig rig (sampleRate, 256);
        rig.loadSine (0, 220.0, 0.5f);
        rig.set ("drone_mode", 1.0f);
        for (const auto& [id, value] : c.settings)
            rig.set (id, value);
        const auto before = rig.render (48000);
        rig.set (c.toggled, c.to);
        const auto after = rig.render (9600);

        // The signal's own largest step, on either side of the switch.
        const float own = std::max (largestStepOf (before, 38400, 9600), largestStepOf (after, 4800, 4800));
        ASSERT_GT (own, 0.005f) << c.what;
        float across = largestStepOf (after, 0, 960);
        for (int ch = 0; ch < 2; ++ch)
            across = std::max (across, std::abs (after.getSample (ch, 0) - before.getSample (ch, 47999)));
        EXPECT_LT (across, 1.25f * own) << c.what;
    }
}

TEST (EffectsChain, NothingRenderedBeforePreparationLeavesNoStaleAudio)
{
    zorel::ZorelAudioProcessor processor;
    juce::AudioBuffer<float> block (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.7f, 256);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    EXPECT_EQ (peakOf (block, 0, 256), 0.0f);
}

TEST (OutputStage, TheLimiterHoldsItsCeilingFromTheFirstLoudSample)
{
    ProcessorRig rig (48000.0);
    rig.loadSine (0, 440.0);
    rig.set ("output_gain", 1.995262f);
    rig.set ("output_limiter_enabled", 1.0f);
    rig.set ("output_limiter_ceiling", -6.0f);
    const auto out = rig.render (24000, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) } });
    EXPECT_GT (peakOf (out, 0, 24000), 0.2f);
    EXPECT_LE (peakOf (out, 0, 24000), std::pow (10.0f, -6.0f / 20.0f));
}

TEST (OutputStage, MetersMoveOnlyWhileAnEditorListens)
{
    ProcessorRig rig (48000.0);
    rig.loadSine (0, 440.0);
    auto& meters = rig->getOutputMeters();
    rig.render (12000, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) } });
    for (auto& m : meters)
        EXPECT_EQ (m.load(), 0.0f);

    rig->setMetersEnabled (true);
    const auto out = rig.render (4800);
    EXPECT_FLOAT_EQ (meters[0].exchange (0.0f), out.getMagnitude (0, 0, 4800));
    EXPECT_FLOAT_EQ (meters[1].exchange (0.0f), out.getMagnitude (1, 0, 4800));
    rig->setMetersEnabled (false);
    rig.render (4800);
    EXPECT_EQ (meters[0].load(), 0.0f);
}

TEST (Preparation, EveryRatePreparesAndResetSilences)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        ProcessorRig rig (sampleRate, 1024);
        rig.loadSine (0, 440.0);
        rig.render ((int) (0.2 * sampleRate), { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
        rig->reset();
        EXPECT_TRUE (rig->getEngine().voices.empty()) << sampleRate;
        const auto after = rig.render (1024);
        EXPECT_EQ (peakOf (after, 0, 1024), 0.0f) << sampleRate;
    }
}

TEST (Preparation, TailFollowsTheSettings)
{
    ProcessorRig rig (48000.0);
    rig.render (512);
    EXPECT_NEAR (rig->getTailLengthSeconds(), 5.0, 1.0e-9) << "defaults";

    rig.set ("fx_ladder_enabled", 1.0f);
    EXPECT_NEAR (rig->getTailLengthSeconds(), 6.0, 1.0e-9) << "filter adds a second";

    // A 1/4 delay at 120 BPM with feedback 0.5: D = 0.6 s, 15 repeats.
    rig.set ("fx_delay_enabled", 1.0f);
    rig.set ("fx_delay_feedback", 0.5f);
    rig.render (512);
    EXPECT_NEAR (rig->configuredTailSeconds (120.0), 6.0 + 0.6 * 15.0, 1.0e-4);

    // Long delay and high feedback: the host still gets a count it can hold.
    rig.set ("fx_delay_sync", 0.0f);
    rig.set ("fx_delay_time_left_ms", 5000.0f);
    rig.set ("fx_delay_feedback", 1.0f);
    rig.render (512);
    EXPECT_GT (rig->configuredTailSeconds (120.0), 120.0);
    EXPECT_EQ (rig->getTailLengthSeconds(), 120.0);

    rig.set ("drone_mode", 1.0f);
    EXPECT_EQ (rig->getTailLengthSeconds(), std::numeric_limits<double>::infinity());
}
} // namespace
