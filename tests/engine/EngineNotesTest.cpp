/*
 * The tests play note events through an EngineDriver, so that they reach the engine in callback
 * order, and then check the output together with the engine's voices, scheduler counts, grains and
 * key state. withSine has to stage the material before the first note, since the real launch reads
 * from it. Two rules run through the tests: releasing a voice ends its launches but not its
 * sounding grains, and held keys are tracked apart from voices. Where one channel has to leave
 * another alone, two drivers with the same random seed are compared.
 */
#include <gtest/gtest.h>

#include "EngineDriver.h"
#include "domain/TargetDescriptors.h"
#include "support/PeakFrequency.h"

// Notes as the audio callback applies them, heard through the real launch.
namespace
{
using namespace zorel::test;
using zorel::domain::ModulatorType;
using On = MidiEvent;

// The time of 0 is a placeholder for playAfter, which overwrites it with the driver's clock.
MidiEvent noteOn (int note, int channel = 1, float velocity = 1.0f)
{
    return { 0, MidiEvent::on, channel, note, velocity };
}

// Velocity keeps its default, since the driver passes no velocity on for a note-off.
MidiEvent noteOff (int note, int channel = 1)
{
    return { 0, MidiEvent::off, channel, note };
}

// One second of the 440 Hz sine (root 60) on layer 1.
EngineDriver& withSine (EngineDriver& d)
{
    d.stage (0, sineAsset());
    return d;
}

TEST (EngineNotes, ThePitchFollowsTheNoteAgainstTheRoot)
{
    struct Case
    {
        int note;
        int root;
        double hz;
    };
    // Twelve semitones double the frequency: note 67 is 12 above root 55 and gives 880 Hz, while
    // note 61 against root 60 gives 440 times 2^(1/12), about 466.2 Hz.
    for (const auto& c : { Case { 60, 60, 440.0 }, Case { 72, 60, 880.0 }, Case { 48, 60, 220.0 }, Case { 67, 55, 880.0 },
                           Case { 61, 60, 440.0 * std::pow (2.0, 1.0 / 12.0) } })
    {
        // One long grain: a steady tone, where a stream of grains would give a
        // comb of lines at its launch rate.
        EngineDriver d;
        withSine (d);
        d.parameters.root.fill (c.root);
        d.parameters.schedulerSingle = true;
        // 500 ms are 22050 samples, the whole of the rendered stretch.
        d.parameters.layers[0].fragment = 500.0f;
        const auto out = d.playAfter ({ noteOn (c.note) }, 22050);
        // The measured stretch runs from sample 5512 to 16537, so the start and end of the grain
        // stay out of the estimate. The level is checked first, because a frequency found in
        // silence would mean nothing.
        ASSERT_GT (peak (out, 5512, 11025), 0.1f) << c.note;
        EXPECT_NEAR (centsBetween (finePeakFrequency (out, 0, 5512, 11025, 44100.0), c.hz), 0.0, 2.0)
            << "note " << c.note << " root " << c.root;
    }
}

// The voice goes with the note-off itself, but a grain launched just before it still needs its
// full length. Silence is therefore demanded only from one grain length later.
TEST (EngineNotes, ANoteOffLetsTheGrainsFinishThenAllIsSilent)
{
    EngineDriver d;
    withSine (d);
    d.playAfter ({ noteOn (60) }, 20000);
    const auto after = d.playAfter ({ noteOff (60) }, 22050);

    EXPECT_TRUE (d.engine->voices.empty());
    EXPECT_EQ (d.engine->scheduler.getActiveVoiceCount(), 0);
    EXPECT_GT (peak (after, 0, 500), 0.05f) << "the sounding grain plays on";
    // 0.158113876 s at 44100 Hz are about 6972.8 samples, so 6973. Rounding down would test a
    // sample that the last grain may still fill.
    const int grainLength = (int) std::ceil (0.158113876 * 44100.0);
    EXPECT_EQ (peak (after, grainLength, 22050 - grainLength), 0.0f);
    EXPECT_EQ (d.engine->scheduler.getLiveCount(), 0);
    EXPECT_EQ (d.engine->getTailSeconds(), 0.0);
}

// Channel 1 has to launch the same grains in both runs, whatever else plays, or a comparison
// sample by sample could not hold. Sample 11025 lies 273 samples into a block of 512 (21 * 512 =
// 10752), so the cut has to take effect inside a block.
TEST (EngineNotes, AllSoundOffSilencesOnlyThatChannelsGrainsAtOnce)
{
    // The same channel-1 note, once alone and once with channel 2 playing until
    // its All Sound Off.
    EngineDriver alone, both;
    withSine (alone);
    withSine (both);
    const auto reference = alone.play (44100, { { 0, On::on, 1, 60 } });
    const auto mixed = both.play (44100, { { 0, On::on, 1, 60 }, { 0, On::on, 2, 72 }, { 0, On::on, 2, 76 },
                                          { 11025, On::allSoundOff, 2 } });

    EXPECT_GT (largestDifference (mixed, reference, 0, 11025), 0.01f) << "channel 2 sounded until then";
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 11025; k < 44100; ++k)
            ASSERT_NEAR (mixed.getSample (ch, k), reference.getSample (ch, k), 1e-5) << "sample " << k;
    EXPECT_EQ (both.engine->voices.size(), 1u);
    // Looking into the pool also catches a channel 2 grain that is silent but still active.
    for (const auto& g : both.engine->grains)
        EXPECT_FALSE (g.active && g.channel == 2);
}

// Grains that channel 2 launched just before sample 11025 may sound for up to 6973 samples more,
// so the two runs have to agree again from sample 17998.
TEST (EngineNotes, AllNotesOffReleasesOnlyThatChannelsVoicesAndTheirGrainsPlayOut)
{
    EngineDriver alone, both;
    withSine (alone);
    withSine (both);
    const auto reference = alone.play (44100, { { 0, On::on, 1, 60 } });
    const auto mixed = both.play (20000, { { 0, On::on, 1, 60 }, { 0, On::on, 2, 72 }, { 0, On::on, 2, 67 },
                                          { 11025, On::allNotesOff, 2 } });

    // This has to stop the test on failure, because the next check reads voices[0].
    ASSERT_EQ (both.engine->voices.size(), 1u);
    EXPECT_EQ (both.engine->voices[0].channel, 1);
    EXPECT_EQ (both.engine->scheduler.getActiveVoiceCount(), 1);
    const auto keys = both.engine->readKeyState();
    EXPECT_TRUE (keys.held[60]);
    EXPECT_FALSE (keys.held[72]);
    EXPECT_FALSE (keys.held[67]);

    EXPECT_GT (largestDifference (mixed, reference, 11025, 11525), 0.01f) << "channel 2's grains are not cut";
    const int grainLength = (int) std::ceil (0.158113876 * 44100.0);
    for (int k = 11025 + grainLength; k < 20000; ++k)
        ASSERT_NEAR (mixed.getSample (0, k), reference.getSample (0, k), 1e-5) << "sample " << k;
}

// heldNoteCounts is indexed by channel minus one, so channel 3 is row 2. The key state joins the
// channels: key 60 counts as held while at least one of them holds it.
TEST (EngineNotes, HeldKeysCountEveryNoteOnAndEachNoteOffReleasesOneVoice)
{
    EngineDriver d;
    withSine (d);
    auto& e = *d.engine;
    d.playAfter ({ noteOn (60, 3, 0.5f), noteOn (60, 3, 0.7f), noteOn (60, 4) }, 64);
    ASSERT_EQ (e.voices.size(), 3u);
    EXPECT_EQ (e.heldNoteCounts[2][60], 2);
    // The handle identifies the 0.7 voice after the removal below has shifted the indices.
    const auto second = e.voices[1].schedulerHandle;

    d.playAfter ({ noteOff (60, 3) }, 64);
    ASSERT_EQ (e.voices.size(), 2u);
    EXPECT_EQ (e.voices[0].schedulerHandle, second) << "the first matching voice goes";
    EXPECT_EQ (e.voices[0].velocity, 0.7f);
    EXPECT_EQ (e.heldNoteCounts[2][60], 1);
    EXPECT_TRUE (e.readKeyState().held[60]);

    d.playAfter ({ noteOff (60, 3), noteOff (60, 4) }, 64);
    EXPECT_TRUE (e.voices.empty());
    EXPECT_FALSE (e.readKeyState().held[60]);

    d.playAfter ({ noteOff (60, 3) }, 64);
    EXPECT_EQ (e.heldNoteCounts[2][60], 0) << "a stray note-off never wraps the count";
    const auto keys = e.readKeyState();
    // Both values come from the note-on on channel 4, which used the default velocity of 1; the
    // note-offs after it leave them alone.
    EXPECT_EQ (keys.lastNote, 60);
    EXPECT_EQ (keys.lastVelocity, 1.0f);
}

// Notes 30 to 62 make 33 keys for 32 voices, so the voices end at note 61 while key 62 is still
// tracked as held and last played.
TEST (EngineNotes, TheThirtyThirdNoteStartsNoVoiceButIsAHeldKey)
{
    EngineDriver d;
    withSine (d);
    std::vector<MidiEvent> notes;
    for (int n = 0; n < 33; ++n)
        notes.push_back (noteOn (30 + n));
    d.playAfter (notes, 256);
    auto& e = *d.engine;
    ASSERT_EQ (e.voices.size(), 32u);
    EXPECT_EQ (e.voices.back().note, 61);
    EXPECT_TRUE (e.readKeyState().held[62]);
    EXPECT_EQ (e.readKeyState().lastNote, 62);

    // Releasing a key that has no voice has to clear the key without taking a voice from another
    // note.
    d.playAfter ({ noteOff (62) }, 64);
    EXPECT_EQ (e.voices.size(), 32u);
    EXPECT_FALSE (e.readKeyState().held[62]);

    // A freed slot takes the next note.
    d.playAfter ({ noteOff (30), noteOn (62) }, 64);
    // Both events share one time and the driver's sort is stable, so the note-off frees the slot
    // before the note-on asks for it.
    ASSERT_EQ (e.voices.size(), 32u);
    EXPECT_EQ (e.voices.back().note, 62);
}

TEST (EngineNotes, InDroneModeANoteOnlyMovesTheKeysAndTheSourcesTheDroneFollows)
{
    EngineDriver d;
    withSine (d);
    d.parameters.droneMode = true;
    d.slot (4, ModulatorType::key);
    auto& velocity = d.slot (5, ModulatorType::velocity);
    constexpr int layerGain = 23;
    // A velocity v lands at -0.75 + 0.75 * v: full velocity gives an offset of 0, and 0.2 gives
    // -0.6.
    EngineDriver::route (velocity, layerGain, -0.75f, 0.0f);
    // A stretch without events lets drone mode start its own voice first.
    d.play (2048);
    auto& e = *d.engine;
    ASSERT_EQ (e.voices.size(), 1u);
    ASSERT_TRUE (e.voices[0].drone);

    d.playAfter ({ noteOn (64, 2, 0.2f) }, 64);
    EXPECT_EQ (e.voices.size(), 1u) << "no voice of its own";
    EXPECT_TRUE (e.readKeyState().held[64]);
    const auto& frames = e.getGlobalSourceFrames();
    EXPECT_FLOAT_EQ (frames[4].value, 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (frames[5].value, 0.2f);

    // The drone's next grain takes the velocity just played.
    d.play (6000);
    // Ids grow with each launch, so the highest active one belongs to the latest grain. If none is
    // active, gain stays at -1 and the last check fails.
    std::uint64_t newest = 0;
    float gain = -1.0f;
    for (const auto& g : e.grains)
        if (g.active && g.id > newest)
        {
            newest = g.id;
            gain = g.gain;
        }
    const auto& mapping = zorel::domain::targetDescriptors[layerGain].mapping;
    EXPECT_NEAR (gain, 0.85f * mapping.evaluateModulation (1.0f, -0.75f + 0.75f * 0.2f), 1e-6);
}
} // namespace
