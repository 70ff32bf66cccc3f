#include <gtest/gtest.h>

#include "processor/ProcessorRig.h"

namespace
{
using namespace zorel::test;

// A drone through a driven filter and a boosting EQ: the filter saturates what
// the EQ has raised, so the two orders of the pair sound clearly apart.
ProcessorRig& orderTestRig (ProcessorRig& rig, int orderCode)
{
    rig.loadSine (0, 440.0, 0.5f);
    rig.set ("drone_mode", 1.0f);
    rig.set ("fx_ladder_enabled", 1.0f);
    rig.set ("fx_filter_model", 1.0f);
    rig.set ("fx_ladder_drive", 8.0f);
    rig.set ("fx_eq_enabled", 1.0f);
    rig.set ("fx_eq_2_frequency", 440.0f);
    rig.set ("fx_eq_2_gain", 12.0f);
    rig.set ("fx_chain_order", (float) orderCode);
    return rig;
}

// The gain of `a` against `b` over 17 samples around i, by least squares: it holds
// through the zero crossings of the drone, where a sample-by-sample ratio does not.
float gainAround (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int i)
{
    double ab = 0.0, bb = 0.0;
    for (int k = i - 8; k <= i + 8; ++k)
        for (int ch = 0; ch < 2; ++ch)
        {
            ab += (double) a.getSample (ch, k) * b.getSample (ch, k);
            bb += (double) b.getSample (ch, k) * b.getSample (ch, k);
        }
    return (float) (ab / std::max (bb, 1.0e-30));
}

TEST (EffectsChain, AnOrderChangeFadesOutSwapsAndFadesBackIn)
{
    const int filterFirst = zorel::params::encodeEffectOrder ({ 0, 1, 2, 3, 4 });
    const int eqFirst = zorel::params::encodeEffectOrder ({ 1, 0, 2, 3, 4 });
    for (const auto& [sampleRate, length] : { std::pair { 44100.0, 220 }, std::pair { 48000.0, 240 } })
    {
        SCOPED_TRACE (sampleRate);
        ProcessorRig changed (sampleRate), oldOrder (sampleRate), newOrder (sampleRate);
        orderTestRig (changed, filterFirst);
        orderTestRig (oldOrder, filterFirst);
        orderTestRig (newOrder, eqFirst);
        for (auto* rig : { &changed, &oldOrder, &newOrder })
            rig->render ((int) (0.3 * sampleRate));

        changed.set ("fx_chain_order", (float) eqFirst);
        const auto out = changed.render (4096);
        const auto before = oldOrder.render (4096);
        const auto after = newOrder.render (4096);

        // The old order fades out exactly; the new one fades in from silence.
        EXPECT_NEAR (gainAround (out, before, length / 2), 0.5f, 0.02f);
        EXPECT_NEAR (gainAround (out, before, length - 10), 10.0f / length, 0.02f);
        EXPECT_NEAR (gainAround (out, after, length + 10), 10.0f / length, 0.03f);
        EXPECT_NEAR (gainAround (out, after, length + length / 2), 0.5f, 0.03f);

        // Once faded back in, the new order plays, and it sounds unlike the old one.
        float fromNew = 0.0f, fromOld = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 2 * length + 480; i < 4096; ++i)
            {
                fromNew = std::max (fromNew, std::abs (out.getSample (ch, i) - after.getSample (ch, i)));
                fromOld = std::max (fromOld, std::abs (out.getSample (ch, i) - before.getSample (ch, i)));
            }
        const float level = peakOf (after, 2 * length, 4096 - 2 * length);
        EXPECT_LT (fromNew, 0.01f * level);
        EXPECT_GT (fromOld, 0.2f * level);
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

// An effect left in silence rests, and passes silence by for nothing, only once
// what it holds is below hearing; a note wakes it and it sounds as before.
TEST (EffectsChain, AnEffectRestsOnlyBelowHearingAndWakesWithTheNextNote)
{
    struct Case
    {
        const char* name;
        int slot;
        std::vector<std::pair<const char*, float>> settings;
        float echo; // at least this loud 0.85 s after the note starts
    };
    const Case cases[] = {
        { "delay", 2, { { "fx_delay_enabled", 1.0f }, { "fx_delay_sync", 0.0f }, { "fx_delay_time_left_ms", 800.0f },
                        { "fx_delay_time_right_ms", 800.0f }, { "fx_delay_feedback", 0.2f }, { "fx_delay_mix", 0.5f } }, 1.0e-2f },
        { "space", 3, { { "fx_space_enabled", 1.0f }, { "fx_space_size", 0.05f }, { "fx_space_mix", 0.5f } }, 0.0f },
        { "filter", 0, { { "fx_ladder_enabled", 1.0f }, { "fx_ladder_cutoff", 300.0f }, { "fx_ladder_resonance", 0.9f } }, 0.0f },
    };
    constexpr double rate = 48000.0;
    constexpr int burst = 4800, block = 512, longest = 14 * 48000;
    for (const auto& c : cases)
    {
        ProcessorRig rig (rate, block);
        rig.loadSine (0, 440.0);
        for (const auto& [id, value] : c.settings)
            rig.set (id, value);
        const auto resting = [&rig, &c] { return rig->getEffectsChain().isResting (c.slot); };

        std::vector<float> peaks;
        // A note of 0.1 s, and what follows it for a second.
        const auto note = [&]
        {
            const auto sounding = rig.render (burst, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
            EXPECT_FALSE (resting()) << c.name << ": rests while a note sounds";
            const auto after = rig.render (48000 - burst, { { 0, juce::MidiMessage::allSoundOff (1) } });
            peaks.push_back (peakOf (sounding, 2400, 2400));
            peaks.push_back (peakOf (after, 40800 - burst, 2400));
        };
        note();

        // Silence, block by block, until it rests: what it gave out last was below hearing.
        float recent = 0.0f;
        int waited = 0;
        for (; waited < longest && ! resting(); waited += block)
        {
            const auto out = rig.render (block);
            recent = std::max (recent * 0.9f, peakOf (out, 0, block));
        }
        EXPECT_TRUE (resting()) << c.name << ": never came to rest";
        EXPECT_LE (recent, 1.0e-5f) << c.name << ": rested " << waited / rate << " s into the silence";

        note();
        EXPECT_GT (peaks[2] / peaks[0], 0.5f) << c.name;
        EXPECT_LT (peaks[2] / peaks[0], 2.0f) << c.name;
        EXPECT_GE (peaks[1], c.echo) << c.name;
        EXPECT_GE (peaks[3], c.echo) << c.name;
    }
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
    // A loud drone into a hard compressor, then 6 dB of gain into a limiter whose
    // ceiling is 24 dB down: both have reductions to show. The reference plays the
    // same without either, so its output is what the compressor is given.
    ProcessorRig rig (48000.0), reference (48000.0);
    for (auto* r : { &rig, &reference })
    {
        r->loadSine (0, 440.0);
        r->set ("drone_mode", 1.0f);
    }
    rig.set ("fx_limiter_enabled", 1.0f);
    rig.set ("fx_limiter_threshold", -24.0f);
    rig.set ("fx_limiter_ratio", 20.0f);
    rig.set ("fx_compressor_auto_gain", 0.0f);
    rig.set ("output_gain", 1.995262f);
    rig.set ("output_limiter_enabled", 1.0f);
    rig.set ("output_limiter_ceiling", -24.0f);

    auto& meters = rig->getOutputMeters();
    rig.render (12000);
    reference.render (12000);
    for (auto& m : meters)
        EXPECT_EQ (m.load(), 0.0f);

    rig->setMetersEnabled (true);
    const auto out = rig.render (4800);
    const auto given = reference.render (4800);
    ASSERT_GT (peakOf (given, 0, 4800), 0.25f);
    EXPECT_FLOAT_EQ (meters[0].exchange (0.0f), out.getMagnitude (0, 0, 4800)) << "output left";
    EXPECT_FLOAT_EQ (meters[1].exchange (0.0f), out.getMagnitude (1, 0, 4800)) << "output right";
    EXPECT_GT (meters[2].exchange (0.0f), 3.0f) << "limiter reduction, dB";
    EXPECT_GT (meters[3].exchange (0.0f), 6.0f) << "compressor reduction, dB";
    EXPECT_NEAR (meters[4].exchange (0.0f), given.getMagnitude (0, 0, 4800), 1.0e-4f) << "compressor input left";
    EXPECT_NEAR (meters[5].exchange (0.0f), given.getMagnitude (1, 0, 4800), 1.0e-4f) << "compressor input right";

    rig->setMetersEnabled (false);
    rig.render (4800);
    for (auto& m : meters)
        EXPECT_EQ (m.load(), 0.0f);
}

// With the effects that hold sound switched on: after a reset nothing of what
// played before comes out, not even once a new note wakes the effects. The twin
// played something else before its reset, and sounds the same after it.
TEST (Preparation, EveryRatePreparesAndResetSilences)
{
    const std::pair<const char*, float> effects[] = {
        { "fx_delay_enabled", 1.0f }, { "fx_delay_feedback", 0.8f }, { "fx_delay_mix", 0.5f },
        { "fx_space_enabled", 1.0f }, { "fx_space_mix", 0.5f },
        { "fx_ladder_enabled", 1.0f }, { "fx_ladder_cutoff", 800.0f }, { "fx_ladder_resonance", 0.9f },
    };
    for (double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        ProcessorRig rig (sampleRate, 1024), twin (sampleRate, 1024);
        for (auto* r : { &rig, &twin })
        {
            r->loadSine (0, 440.0);
            for (const auto& [id, value] : effects)
                r->set (id, value);
        }
        const int second = (int) sampleRate;
        const auto earlier = rig.render (second, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
        ASSERT_GT (peakOf (earlier, second / 2, second / 2), 0.05f);
        twin.render (second, { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 30) },
                               { second / 20, juce::MidiMessage::allSoundOff (1) } });

        for (auto* r : { &rig, &twin })
        {
            r->processor->reset();
            EXPECT_TRUE (r->processor->getEngine().voices.empty());
            r->processor->getEngine().setLayerRandomSeed (7);
        }
        const auto silence = rig.render (second / 2);
        EXPECT_EQ (peakOf (silence, 0, second / 2), 0.0f);

        twin.render (second / 2);
        const std::vector<TimedMessage> note { { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) } };
        const auto afterReset = rig.render (second, note);
        const auto inTwin = twin.render (second, note);
        float difference = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < second; ++i)
                difference = std::max (difference, std::abs (afterReset.getSample (ch, i) - inTwin.getSample (ch, i)));
        EXPECT_GT (peakOf (inTwin, 0, second), 0.05f);
        EXPECT_LT (difference, 1.0e-5f);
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
