/*
 * Checks how linked delay times and ordered EQ bands stay consistent when parameters change on
 * different threads. The sound follows a change at once, while the partner parameter is written
 * only on the message thread: immediately for a change made there, on the next timer tick for one
 * from the audio thread. The tests therefore compare two things, the onset of a delayed tone in
 * each channel and the parameter values before and after messages are pumped. The test's own
 * thread acts as the message thread, so no tick happens until a test pumps.
 */
#include <gtest/gtest.h>

#include <thread>

#include "processor/ProcessorRig.h"
#include "support/MessageLoop.h"

namespace
{
using namespace zorel::test;
using juce::MidiMessage;

// The expected sample counts rest on this rate: 250 ms is 12000 samples and 750 ms is 36000.
constexpr double rate = 48000.0;

void pumpMessages (int ms) { pumpMessageLoop (ms); }

// Past the next tick of the processor's 500 ms timer.
void pumpPastTimerTick() { pumpMessages (650); }

// A host's automation arrives on its audio thread, not on the message thread.
template <typename Fn>
void onAudioThread (Fn&& fn)
{
    // Joining before the return keeps the caller's captured references valid, and since the
    // message thread is blocked meanwhile, no timer tick can slip in.
    std::thread audio (std::forward<Fn> (fn));
    audio.join();
}

float plainValue (ProcessorRig& rig, const char* id)
{
    // The host-facing value is normalised to 0..1; converting it back lets the tests compare
    // milliseconds, hertz and choice indices.
    auto* p = rig->getParameterTree().getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

// The threshold skips the first, nearly silent samples of a tone. Onsets found with it can be
// subtracted from each other only because dry and delayed signals have the same level. Returns -1
// when nothing sounds.
int firstSoundAt (const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (channel, i)) > 1.0e-3f)
            return i;
    return -1;
}

// The delay alone, fully wet and without feedback, so the first sound of the
// output sits exactly one delay time after the first sound of the engine. The
// switch's fade, which also ramps what the line takes in, ends before the note.
void isolateDelay (ProcessorRig& rig, bool sync)
{
    rig.set ("fx_delay_enabled", 1.0f);
    rig.set ("fx_delay_mix", 1.0f);
    rig.set ("fx_delay_feedback", 0.0f);
    rig.set ("fx_delay_sync", sync ? 1.0f : 0.0f);
    rig.render (512);
}

const std::vector<TimedMessage> heldNote { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) } };

// Measures how long after the note the tone crosses the threshold with no delay in the path. The
// delay tests add this to the delay time; the check stops a -1 from passing as an onset.
int dryOnset()
{
    ProcessorRig rig (rate);
    rig.loadSine (0, 440.0);
    const int onset = firstSoundAt (rig.render (4096, heldNote), 0);
    EXPECT_GE (onset, 0);
    return onset;
}

struct DelayAutomationCase
{
    const char* automated;
    const char* partner;
    bool sync;
    float before, after;
    // Where the delayed tone must start, counted from the dry onset. At 120 BPM an eighth lasts
    // 0.25 s, the same 12000 samples as 250 ms.
    int afterSamples; // 120 BPM without a play head
};

TEST (ParameterLinking, AutomatedDelayTimeDrivesBothSidesAtOnceAndReachesThePartnerOnTheTimer)
{
    const DelayAutomationCase cases[] = {
        { "fx_delay_time_left_ms", "fx_delay_time_right_ms", false, 1000.0f, 250.0f, 12000 },
        { "fx_delay_time_right_ms", "fx_delay_time_left_ms", false, 1000.0f, 250.0f, 12000 },
        { "fx_delay_time_left", "fx_delay_time_right", true, 2.0f, 4.0f, 12000 },  // half note -> eighth
        { "fx_delay_time_right", "fx_delay_time_left", true, 2.0f, 4.0f, 12000 },
    };
    const int dry = dryOnset();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.automated);
        ProcessorRig rig (rate);
        rig.loadSine (0, 440.0);
        isolateDelay (rig, c.sync);
        // Both old settings last one second, longer than the 24000 samples rendered below, so a
        // channel still on the old time would give no onset at all instead of a slightly late one.
        rig.set (c.automated, c.before);
        rig.set (c.partner, c.before);
        rig.set ("fx_delay_link", 1.0f);

        juce::AudioBuffer<float> out;
        onAudioThread ([&]
                       {
                           rig.set (c.automated, c.after);
                           out = rig.render (24000, heldNote);
                       });

        EXPECT_FLOAT_EQ (plainValue (rig, c.partner), c.before) << "parameters are written back on the message thread only";
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (firstSoundAt (out, ch), dry + c.afterSamples, 2) << "channel " << ch;

        // Saved while the write-back is still pending, the state holds what plays.
        juce::MemoryBlock saved;
        // The partner parameter still holds its old value here, so a plain dump of the parameters
        // would not be enough; the restored rig has to sound with the new time on both sides.
        rig->getStateInformation (saved);
        ProcessorRig restored (rate);
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        restored.loadSine (0, 440.0);
        restored.render (512); // the restored delay's switch fade
        const auto again = restored.render (24000, heldNote);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (firstSoundAt (again, ch), dry + c.afterSamples, 2) << "restored, channel " << ch;

        pumpPastTimerTick();
        EXPECT_FLOAT_EQ (plainValue (rig, c.partner), c.after);
        EXPECT_FLOAT_EQ (plainValue (rig, c.automated), c.after);

        const auto settled = rig->parameterChangeCounter.load();
        // 600 ms covers at least one further tick of the 500 ms timer, so a write-back that
        // repeated itself would move the counter.
        pumpMessages (600);
        EXPECT_EQ (rig->parameterChangeCounter.load(), settled) << "nothing is written once both sides agree";
    }
}

TEST (ParameterLinking, EditorChangesAreWrittenBackAtOnceAndCountedOncePerNotification)
{
    ProcessorRig rig (rate);
    // Both pairs start apart, so that linking has a value to write in each of them.
    rig.set ("fx_delay_time_left", 5.0f);
    rig.set ("fx_delay_time_right", 2.0f);
    rig.set ("fx_delay_time_left_ms", 300.0f);
    rig.set ("fx_delay_time_right_ms", 700.0f);

    auto before = rig->parameterChangeCounter.load();
    rig.set ("fx_delay_time_left", 6.0f);
    EXPECT_FLOAT_EQ (plainValue (rig, "fx_delay_time_right"), 2.0f) << "unlinked sides stay apart";
    EXPECT_EQ (rig->parameterChangeCounter.load(), before + 1);
    rig.set ("fx_delay_time_left", 5.0f);

    before = rig->parameterChangeCounter.load();
    rig.set ("fx_delay_link", 1.0f);
    EXPECT_FLOAT_EQ (plainValue (rig, "fx_delay_time_right"), 5.0f);
    EXPECT_FLOAT_EQ (plainValue (rig, "fx_delay_time_right_ms"), plainValue (rig, "fx_delay_time_left_ms"));
    // Left leads when the link is switched on: right goes from 2 to 5 and from 700 to 300 ms,
    // which with the switch makes three notifications.
    EXPECT_EQ (rig->parameterChangeCounter.load(), before + 3) << "the switch and its two write-backs";

    before = rig->parameterChangeCounter.load();
    // Once linked, the side that was moved leads, even the right one: one notification for it and
    // one for the left.
    rig.set ("fx_delay_time_right_ms", 250.0f);
    EXPECT_FLOAT_EQ (plainValue (rig, "fx_delay_time_left_ms"), 250.0f);
    EXPECT_EQ (rig->parameterChangeCounter.load(), before + 2);
}

struct BandCase
{
    const char* band;
    float value;
    // Expected frequencies of bands 1 to 3 after the move.
    std::array<float, 3> ordered;
};

// The bands start at 80, 1000 and 8000 Hz. The band that moved gives way and its neighbours stay
// put: band 1 sent to 5000 stops at 1000, and band 2 sent to 19000 stops at 8000. The last case
// lies between its neighbours and passes unchanged.
TEST (ParameterLinking, EqBandsStopAtTheirNeighboursFromEitherThread)
{
    const char* ids[] = { "fx_eq_1_frequency", "fx_eq_2_frequency", "fx_eq_3_frequency" };
    const BandCase cases[] = {
        { "fx_eq_1_frequency", 5000.0f, { 1000.0f, 1000.0f, 8000.0f } },
        { "fx_eq_3_frequency", 30.0f, { 80.0f, 1000.0f, 1000.0f } },
        { "fx_eq_2_frequency", 30.0f, { 80.0f, 80.0f, 8000.0f } },
        { "fx_eq_2_frequency", 19000.0f, { 80.0f, 8000.0f, 8000.0f } },
        { "fx_eq_2_frequency", 3000.0f, { 80.0f, 3000.0f, 8000.0f } },
    };
    const auto expectBands = [&] (ProcessorRig& rig, const std::array<float, 3>& expected)
    {
        for (size_t b = 0; b < 3; ++b)
            EXPECT_NEAR (plainValue (rig, ids[b]), expected[b], expected[b] * 1.0e-5f) << ids[b];
    };

    for (const bool fromEditor : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.band) + " to " + juce::String (c.value) + (fromEditor ? " in the editor" : " automated"));
            ProcessorRig rig (rate);
            if (fromEditor)
            {
                rig.set (c.band, c.value);
                expectBands (rig, c.ordered);
                // A change on the message thread is already corrected when set returns, so this
                // path needs no timer.
                continue;
            }

            onAudioThread ([&] { rig.set (c.band, c.value); });
            EXPECT_NEAR (plainValue (rig, c.band), c.value, c.value * 1.0e-5f) << "not written back off the message thread";
            pumpPastTimerTick();
            expectBands (rig, c.ordered);

            const auto settled = rig->parameterChangeCounter.load();
            pumpMessages (600);
            EXPECT_EQ (rig->parameterChangeCounter.load(), settled) << "bands within tolerance are not written again";
        }
}

// A host state naming only the given parameters; the others return to their defaults.
juce::MemoryBlock hostState (std::initializer_list<std::pair<const char*, double>> values)
{
    juce::ValueTree state ("PARAMETERS");
    state.setProperty ("version", 19, nullptr);
    state.setProperty ("kind", "host-state", nullptr);
    for (const auto& [id, value] : values)
        state.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);
    juce::MemoryBlock block;
    // Wraps the XML in JUCE's binary form, the layout a host would hand back to
    // setStateInformation.
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
    return block;
}

// Restoring has to finish before linking starts. The delay sides keep their differing stored
// values although the link is on, while the bands stored as 5000, 1000 and 200 come back as 1000
// each, because the outer two stop at the middle one.
TEST (ParameterLinking, RestoredStateIsWrittenAsStoredThenLinkedFromItsOwnValues)
{
    ProcessorRig rig (rate);
    isolateDelay (rig, false);
    // Values from before the restore that must not leak in: against the old band 2 at 3000, for
    // instance, the stored band 1 of 5000 would stop at 3000 instead of 1000.
    rig.set ("fx_delay_link", 1.0f);
    rig.set ("fx_delay_time_left_ms", 1000.0f);
    rig.set ("fx_eq_2_frequency", 3000.0f);

    const auto state = hostState ({ { "fx_delay_enabled", 1.0 }, { "fx_delay_mix", 1.0 }, { "fx_delay_feedback", 0.0 },
                                    { "fx_delay_sync", 0.0 }, { "fx_delay_link", 1.0 },
                                    { "fx_delay_time_left", 5.0 }, { "fx_delay_time_right", 2.0 },
                                    { "fx_delay_time_left_ms", 750.0 }, { "fx_delay_time_right_ms", 300.0 },
                                    { "fx_eq_1_frequency", 5000.0 }, { "fx_eq_2_frequency", 1000.0 },
                                    { "fx_eq_3_frequency", 200.0 } });
    rig->setStateInformation (state.getData(), (int) state.getSize());
    // The restored state holds no materials; the tone goes in afterwards.
    rig.loadSine (0, 440.0);

    // A restored state arrives with its bands already in order; the delay sides as stored.
    const std::pair<const char*, float> asStored[] = {
        { "fx_delay_time_left", 5.0f },         { "fx_delay_time_right", 2.0f },  { "fx_delay_time_left_ms", 750.0f },
        { "fx_delay_time_right_ms", 300.0f },   { "fx_eq_1_frequency", 1000.0f }, { "fx_eq_2_frequency", 1000.0f },
        { "fx_eq_3_frequency", 1000.0f },
    };
    for (const auto& [id, value] : asStored)
        EXPECT_NEAR (plainValue (rig, id), value, value * 1.0e-5f) << id << ": nothing is linked while the state is written";

    const int dry = dryOnset();
    // No messages have been pumped since the restore, so the right parameter still reads 300 ms,
    // which would sound after 14400 samples. Both channels must already use the left side's 750
    // ms.
    const auto out = rig.render (48000, heldNote);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (firstSoundAt (out, ch), dry + 36000, 2) << "both sides follow the restored left time, channel " << ch;

    pumpPastTimerTick();
    const std::pair<const char*, float> linked[] = {
        { "fx_delay_time_left", 5.0f },       { "fx_delay_time_right", 5.0f },  { "fx_delay_time_left_ms", 750.0f },
        { "fx_delay_time_right_ms", 750.0f }, { "fx_eq_1_frequency", 1000.0f }, { "fx_eq_2_frequency", 1000.0f },
        { "fx_eq_3_frequency", 1000.0f },
    };
    for (const auto& [id, value] : linked)
        EXPECT_NEAR (plainValue (rig, id), value, value * 1.0e-5f) << id;
}

// Alternates the side being automated on every block while the timer writes partners back from the
// other thread. A write-back based on an outdated value could overwrite a newer one, so the final
// state must show the last value set on both sides.
TEST (ParameterLinking, AutomationWhileTheTimerWritesBackEndsWithBothSidesOnTheLastValue)
{
    ProcessorRig rig (rate);
    rig.loadSine (0, 440.0);
    isolateDelay (rig, false);
    rig.set ("fx_delay_link", 1.0f);

    std::atomic<bool> finished { false };
    // A plain float is enough, since the test reads it only after the join.
    float last = 0.0f;
    std::thread audio ([&]
                       {
                           for (int block = 0; block < 240; ++block)
                           {
                               // Climbs from 20 to 20 + 10 * 239 = 2410 ms, so no two blocks share
                               // a value and a stale one can be told apart.
                               last = 20.0f + 10.0f * (float) block;
                               rig.set (block % 2 == 0 ? "fx_delay_time_left_ms" : "fx_delay_time_right_ms", last);
                               rig.render (512, block == 0 ? heldNote : std::vector<TimedMessage> {});
                               // 240 pauses of 5 ms stretch the run past 1.2 s, so ticks of the
                               // 500 ms timer fall among the writes.
                               std::this_thread::sleep_for (std::chrono::milliseconds (5));
                           }
                           finished = true;
                       });
    // Pumping here instead of going straight to the join is what lets the timer run during the
    // automation.
    while (! finished)
        pumpMessages (20);
    audio.join();

    pumpPastTimerTick();
    const float expected = plainValue (rig, "fx_delay_time_right_ms"); // the last block set the right side
    EXPECT_NEAR (expected, last, last * 1.0e-5f);
    EXPECT_FLOAT_EQ (plainValue (rig, "fx_delay_time_left_ms"), expected);
}
} // namespace
