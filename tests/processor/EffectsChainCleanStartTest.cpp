#include <gtest/gtest.h>

#include <cmath>

#include "processor/ProcessorRig.h"

// Effects switched on or off while a note sounds, and switched on again long
// after: what their lines take in and what they still hold must not be heard as
// a click or as an old sound.
namespace
{
using namespace zorel::test;

constexpr double rate = 48000.0;
constexpr int hostBlock = 256;

juce::MidiMessage noteOn (int note, int velocity)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}

// Plays a 440 Hz sine as one held note, in the host's blocks of 256.
struct HeldNote
{
    ProcessorRig rig { rate, hostBlock };
    juce::AudioBuffer<float> out { 2, 0 };

    explicit HeldNote (const std::vector<std::pair<const char*, float>>& settings)
    {
        rig.loadSine (0, 440.0, 0.5f, 4.0);
        for (const auto& [id, value] : settings)
            rig.set (id, value);
    }

    // Renders up to `sample` of the whole render, then sets the parameter.
    void setAt (int sample, const char* id, float value)
    {
        append (sample - out.getNumSamples());
        rig.set (id, value);
    }

    void append (int samples, std::vector<TimedMessage> events = {})
    {
        if (out.getNumSamples() == 0)
            events.push_back ({ 0, noteOn (60, 100) });
        const auto more = rig.render (samples, events);
        const int start = out.getNumSamples();
        out.setSize (2, start + samples, true);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, more, ch, 0, samples);
    }
};

int samples (double seconds) { return (int) std::lround (seconds * rate); }

// Switching near the top of the sine (an edge as large as it gets) at a block's start.
const int firstSwitch = 48000 + 27;

TEST (EffectsChainCleanStart, NoSwitchAndNoFirstRepeatStepsMoreThanTheMusic)
{
    struct Switch
    {
        double at; // seconds after the first switch, taken at the host block that starts there
        const char* id;
        float value;
    };
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        std::vector<Switch> switches;
        std::vector<double> watched; // seconds after the first switch: the first repeats
    };
    // 501.4 ms: the first repeat lands 4 samples into a host block, the one that
    // switches the delay off again.
    const float time = 24068.0f / 48.0f;
    const std::vector<std::pair<const char*, float>> delay { { "fx_delay_mix", 0.5f }, { "fx_delay_sync", 0.0f },
                                                             { "fx_delay_time_left_ms", time }, { "fx_delay_time_right_ms", time } };
    const double repeatDue = 24064.0 / rate;
    const Case cases[] = {
        { "delay on", delay, { { 0.0, "fx_delay_enabled", 1.0f } }, { time * 0.001 } },
        { "delay off while its first repeat is due", delay,
          { { 0.0, "fx_delay_enabled", 1.0f }, { repeatDue, "fx_delay_enabled", 0.0f } }, { time * 0.001 } },
        { "space on", { { "fx_space_mix", 0.5f } }, { { 0.0, "fx_space_enabled", 1.0f } }, { 0.1, 0.3, 0.5, 0.6, 0.7, 0.9 } },
        { "filter on, its first sound since preparation",
          { { "fx_ladder_cutoff", 400.0f }, { "fx_ladder_resonance", 0.9f }, { "fx_ladder_drive", 4.0f } },
          { { 0.0, "fx_ladder_enabled", 1.0f } }, {} },
    };
    const int around = samples (0.03);
    for (const auto& c : cases)
    {
        HeldNote note (c.settings);
        for (const auto& s : c.switches)
            note.setAt (firstSwitch + samples (s.at), s.id, s.value);
        note.append (samples (1.5));

        const float own = largestStepOf (note.out, firstSwitch - samples (0.5), samples (0.5));
        ASSERT_GT (own, 0.005f) << c.what;
        const auto check = [&] (double at, const char* what)
        {
            const float step = largestStepOf (note.out, firstSwitch + samples (at) - around, 2 * around);
            EXPECT_LE (step, 2.0f * own) << c.what << ", " << what << " at " << at << " s (the music steps " << own << ")";
        };
        for (const auto& s : c.switches)
            check (s.at, "switch");
        for (double at : c.watched)
            check (at, "repeat");
    }
}

double rmsOf (const juce::AudioBuffer<float>& b, int start, int length)
{
    return std::sqrt ((std::pow (b.getRMSLevel (0, start, length), 2.0) + std::pow (b.getRMSLevel (1, start, length), 2.0)) / 2.0);
}

// The longest free delay with much feedback and the largest space hold a loud note
// when they are switched off. Switched on again after ten seconds, over a quiet
// note or over nothing, they sound as if they had never heard it.
TEST (EffectsChainCleanStart, SwitchedOnAgainLongAfterNothingOldComesBack)
{
    const std::pair<const char*, float> settings[] = {
        { "fx_delay_sync", 0.0f }, { "fx_delay_time_left_ms", 5000.0f }, { "fx_delay_time_right_ms", 5000.0f },
        { "fx_delay_feedback", 0.8f }, { "fx_delay_mix", 0.5f }, { "fx_space_size", 1.0f }, { "fx_space_mix", 0.5f },
        { "fx_limiter_enabled", 0.0f }, { "output_limiter_enabled", 0.0f },
    };
    const auto prepared = [&settings] (bool on)
    {
        auto rig = std::make_unique<ProcessorRig> (rate, hostBlock);
        rig->loadSine (0, 440.0, 0.5f, 4.0);
        for (const auto& [id, value] : settings)
            rig->set (id, value);
        for (const char* id : { "fx_delay_enabled", "fx_space_enabled" })
            rig->set (id, on ? 1.0f : 0.0f);
        return rig;
    };
    const auto switchOn = [] (ProcessorRig& rig)
    {
        rig.set ("fx_delay_enabled", 1.0f);
        rig.set ("fx_space_enabled", 1.0f);
        return rig.render (samples (2.0));
    };
    const std::vector<TimedMessage> quietNote { { 0, noteOn (48, 30) } };

    for (const bool quiet : { true, false })
    {
        SCOPED_TRACE (quiet ? "over a quiet note" : "over silence");
        auto rig = prepared (true);
        const auto loud = rig->render (samples (6.0), { { 0, noteOn (60, 127) } });
        ASSERT_GT (peakOf (loud, samples (5.5), samples (0.5)), 0.3f);
        rig->set ("fx_delay_enabled", 0.0f);
        rig->set ("fx_space_enabled", 0.0f);
        rig->render (hostBlock);
        rig->render (samples (10.0), quiet ? std::vector<TimedMessage> { { 0, juce::MidiMessage::allSoundOff (1) }, { 1, noteOn (48, 30) } }
                                           : std::vector<TimedMessage> { { 0, juce::MidiMessage::allSoundOff (1) } });
        const auto after = switchOn (*rig);
        if (! quiet)
        {
            EXPECT_EQ (peakOf (after, 0, after.getNumSamples()), 0.0f);
            continue;
        }

        auto fresh = prepared (false);
        fresh->render (samples (10.0), quietNote);
        const auto expected = switchOn (*fresh);
        const double level = rmsOf (expected, 0, expected.getNumSamples());
        ASSERT_GT (level, 1.0e-3);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rmsOf (after, 0, after.getNumSamples()) / level), 0.0, 0.5);
    }
}
} // namespace
