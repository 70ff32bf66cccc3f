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
    // The delay first, then a resonant filter that shifts the sine's phase; the new
    // order puts the filter and the EQ before the delay, so its input changes.
    const std::vector<std::pair<const char*, float>> delayThenFilter {
        { "fx_ladder_enabled", 1.0f }, { "fx_filter_model", 0.0f }, { "fx_ladder_cutoff", 1500.0f },
        { "fx_ladder_resonance", 0.7f }, { "fx_delay_enabled", 1.0f },
        { "fx_delay_sync", 0.0f }, { "fx_delay_time_left_ms", 300.0f }, { "fx_delay_time_right_ms", 300.0f },
        { "fx_delay_mix", 0.4f }, { "fx_chain_order", 48.0f },
    };
    const Case cases[] = {
        { "delay on", delay, { { 0.0, "fx_delay_enabled", 1.0f } }, { time * 0.001 } },
        { "delay off while its first repeat is due", delay,
          { { 0.0, "fx_delay_enabled", 1.0f }, { repeatDue, "fx_delay_enabled", 0.0f } }, { time * 0.001 } },
        { "space on", { { "fx_space_mix", 0.5f } }, { { 0.0, "fx_space_enabled", 1.0f } }, { 0.1, 0.3, 0.5, 0.6, 0.7, 0.9 } },
        { "filter on, its first sound since preparation",
          { { "fx_ladder_cutoff", 400.0f }, { "fx_ladder_resonance", 0.9f }, { "fx_ladder_drive", 4.0f } },
          { { 0.0, "fx_ladder_enabled", 1.0f } }, {} },
        { "order changed in front of the delay", delayThenFilter, { { 0.0, "fx_chain_order", 0.0f } }, { 0.3 } },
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

// A loud note, then switches and settings moved while the delay or the space
// holds it, lets go of it or rests, each sequence in its own host block: what
// follows the last move sounds as from a twin whose delay and space never took
// the loud note in.
TEST (EffectsChainCleanStart, SwitchedOnAgainLongAfterNothingOldComesBack)
{
    struct Change
    {
        double at; // seconds; taken at the host block that starts nearest to it
        const char* id;
        float value;
    };
    struct Sequence
    {
        const char* what;
        int block;
        std::vector<std::pair<const char*, float>> settings;
        double loudFor; // the loud note from the start, then all sound off
        std::vector<Change> changes;
        double quietAt = -1.0; // a quiet note, after all sound off
        int restsAtFirstChange = -1; // the slot that must be resting by then
    };
    const std::vector<std::pair<const char*, float>> longest {
        { "fx_delay_enabled", 1.0f }, { "fx_delay_sync", 0.0f }, { "fx_delay_time_left_ms", 5000.0f },
        { "fx_delay_time_right_ms", 5000.0f }, { "fx_delay_feedback", 0.8f }, { "fx_delay_mix", 0.5f },
        { "fx_space_enabled", 1.0f }, { "fx_space_size", 1.0f }, { "fx_space_mix", 0.5f },
    };
    // Delay and space switched together, off and on again.
    const auto offAndOn = [] (double off, double on)
    {
        return std::vector<Change> { { off, "fx_delay_enabled", 0.0f }, { off, "fx_space_enabled", 0.0f },
                                     { on, "fx_delay_enabled", 1.0f }, { on, "fx_space_enabled", 1.0f } };
    };
    const auto delayTime = [] (double at, float ms)
    { return std::vector<Change> { { at, "fx_delay_time_left_ms", ms }, { at, "fx_delay_time_right_ms", ms } }; };
    const std::vector<std::pair<const char*, float>> shortDelay {
        { "fx_delay_enabled", 1.0f }, { "fx_delay_sync", 0.0f }, { "fx_delay_time_left_ms", 300.0f },
        { "fx_delay_time_right_ms", 300.0f }, { "fx_delay_feedback", 0.0f }, { "fx_delay_mix", 0.5f },
    };
    const std::vector<std::pair<const char*, float>> smallSpace {
        { "fx_space_enabled", 1.0f }, { "fx_space_size", 0.0f }, { "fx_space_mix", 0.5f },
    };
    auto offOnLonger = std::vector<Change> { { 2.5, "fx_delay_enabled", 0.0f }, { 3.0, "fx_delay_enabled", 1.0f } };
    for (const auto& c : delayTime (3.2, 2000.0f))
        offOnLonger.push_back (c);
    auto ringing = longest;
    ringing.insert (ringing.end(), { { "fx_delay_time_left_ms", 300.0f }, { "fx_delay_time_right_ms", 300.0f } });
    const Sequence sequences[] = {
        { "switched off, on again ten seconds later over a quiet note", 256, longest, 6.01, offAndOn (6.0, 16.0), 6.01 },
        { "switched off, on again ten seconds later over silence", 256, longest, 6.01, offAndOn (6.0, 16.0) },
        // Off at 1.28 s, on again 85 ms later.
        { "off for one host block of 4096", 4096, ringing, 1.0, offAndOn (15 * 4096 / rate, 16 * 4096 / rate) },
        { "delay time lengthened while rested, then a note", 512, shortDelay, 1.0, delayTime (3.2, 2000.0f), 4.0, 2 },
        { "delay switched off while rested, on again, time lengthened, then a note", 128, shortDelay, 1.0, offOnLonger, 4.0, 2 },
        // Mixed out, they keep what they hold; they must not rest with it either,
        // or it would come back with the next note once the mix has risen.
        { "delay mixed out while the note sounds, mix raised long after, then a note", 1024, shortDelay, 1.0,
          { { 0.5, "fx_delay_mix", 0.0f }, { 3.2, "fx_delay_mix", 0.5f } }, 4.0 },
        { "space mixed out while the note sounds, mix raised long after, then a note", 2048, smallSpace, 1.0,
          { { 0.5, "fx_space_mix", 0.0f }, { 17.0, "fx_space_mix", 1.0f } }, 20.0 },
    };
    const std::pair<const char*, float> plain[] = { { "fx_limiter_enabled", 0.0f }, { "output_limiter_enabled", 0.0f } };

    const auto isMix = [] (const char* id) { return std::string_view (id) == "fx_delay_mix" || std::string_view (id) == "fx_space_mix"; };

    for (const auto& s : sequences)
    {
        SCOPED_TRACE (s.what);
        const double heardFrom = std::max (s.changes.back().at, s.quietAt);
        const int end = samples (heardFrom + 2.0);
        const auto blockNearest = [&s] (double at) { return (int) std::lround (at * rate / s.block) * s.block; };

        // Renders the sequence up to `end`. The twin plays the loud note too, with
        // the delay and the space mixed out so that they take none of it in; their
        // mixes come back as it ends.
        const auto play = [&] (bool twin)
        {
            ProcessorRig rig (rate, s.block);
            rig.loadSine (0, 440.0, 0.5f, 4.0);
            std::vector<std::pair<const char*, float>> heldBack;
            const auto set = [&] (const char* id, float value, double at)
            {
                if (twin && at < s.loudFor && isMix (id))
                {
                    heldBack.push_back ({ id, value });
                    value = 0.0f;
                }
                rig.set (id, value);
            };
            for (const auto& [id, value] : plain)
                set (id, value, 0.0);
            for (const auto& [id, value] : s.settings)
                set (id, value, 0.0);
            std::vector<TimedMessage> events { { 0, noteOn (60, 127) },
                                               { samples (s.loudFor), juce::MidiMessage::allSoundOff (1) } };
            if (s.quietAt >= 0.0)
                events.push_back ({ samples (s.quietAt) + 1, noteOn (48, 30) });

            juce::AudioBuffer<float> out (2, end);
            int done = 0;
            const auto renderTo = [&] (int sample)
            {
                std::vector<TimedMessage> due;
                for (const auto& e : events)
                    if (e.sample >= done && e.sample < sample)
                        due.push_back ({ e.sample - done, e.message });
                const auto part = rig.render (sample - done, due);
                for (int ch = 0; ch < 2; ++ch)
                    out.copyFrom (ch, done, part, ch, 0, sample - done);
                done = sample;
            };
            bool restored = false;
            for (size_t i = 0; i < s.changes.size(); ++i)
            {
                const auto& c = s.changes[i];
                if (! restored && c.at >= s.loudFor)
                {
                    renderTo ((samples (s.loudFor) / s.block + 1) * s.block);
                    for (const auto& [id, value] : heldBack)
                        rig.set (id, value);
                    restored = true;
                }
                renderTo (blockNearest (c.at));
                if (i == 0 && s.restsAtFirstChange >= 0)
                {
                    EXPECT_TRUE (rig->getEffectsChain().isResting (s.restsAtFirstChange)) << (twin ? "twin" : "played");
                }
                set (c.id, c.value, c.at);
            }
            renderTo (end);
            return out;
        };

        const auto played = play (false);
        ASSERT_GT (peakOf (played, samples (0.2), samples (0.2)), 0.1f);
        const auto twin = play (true);
        const int from = samples (heardFrom), length = end - from;
        const double level = rmsOf (twin, from, length);
        if (s.quietAt < 0.0)
        {
            ASSERT_EQ (level, 0.0);
            EXPECT_EQ (peakOf (played, from, length), 0.0f);
            continue;
        }
        ASSERT_GT (level, 1.0e-3);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rmsOf (played, from, length) / level), 0.0, 0.5);
    }
}
} // namespace
