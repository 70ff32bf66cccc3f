/*
 * Checks the engine's rendered output and state through a harness that supplies assets and grain
 * specs and records launches, stereo values and effect values. Each test builds its own harness,
 * writes parameters or modulation frames straight into the engine, then renders or calls one
 * update step and compares the result with figures worked out by hand. Order matters in the setup:
 * parameters written before prepare are in force from the start, while those followed by a
 * modulation refresh are reached by a ramp.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineTestSupport.h"

namespace
{
using namespace zorel::test;
using zorel::domain::ModulatorType;

// A single grain of a stereo ramp (left and right differ), so width and pan have
// something to act on.
void playOneStereoGrain (EngineHarness& h)
{
    // The asset and the spec are in place before the first render, which is where the note's grain
    // is launched.
    h.publish (0, rampAsset());
    h.settings (GrainScheduler::clock, true);
    h.spec.boundsStart = 1000.0;
    h.spec.position = 1000.0;
    h.spec.length = 600.0;
    h.spec.pan = -0.3f;
    h.noteOn (60);
}

// Renders the same grain in two engines with equal settings. One returns the mix before width and
// pan along with the recorded values, the other the finished output, which must equal the formula
// applied to the first.
TEST (EngineStereo, WidthAndPanActOnMidAndSide)
{
    struct Case
    {
        float width, pan;
        const char* what;
    };
    const Case cases[] = {
        { 1.0f, 0.0f, "neutral" }, { 1.0f, 1.0f, "full right" }, { 1.0f, -1.0f, "full left" },
        { 0.0f, 0.0f, "mono" },    { 2.0f, 0.0f, "double width" }, { 1.5f, 0.5f, "half right" },
    };
    for (const auto& c : cases)
    {
        EngineHarness raw, applied;
        for (auto* h : { &raw, &applied })
        {
            // Set before prepare so that the smoothed values begin at their targets. A ramp would
            // take 882 frames at this rate, and frame 10 is already expected to hold the exact
            // value.
            h->engine->parameters.zoruveziWidth = c.width;
            h->engine->parameters.zoruveziPan = c.pan;
            h->engine->prepare (44100.0);
            playOneStereoGrain (*h);
        }
        const auto mix = raw.render (700);
        const auto out = applied.render (700, 256, false);
        EXPECT_EQ (raw.stereo[10].width, c.width) << c.what;
        EXPECT_EQ (raw.stereo[10].pan, c.pan) << c.what;

        // Pan turns the angle by up to 45 degrees either way. At pan 0 both gains are 1, at 0.5
        // they are about 0.54 and 1.31, and at 1 they are 0 and the square root of 2.
        const double theta = c.pan * M_PI / 4.0;
        for (int k = 0; k < 700; ++k)
        {
            const double l = mix.getSample (0, k), r = mix.getSample (1, k);
            const double mid = (l + r) / 2.0;
            // Panning also narrows the image: width 1.5 at pan 0.5 scales the side by 0.75, and at
            // full pan no side signal is left.
            const double side = (l - r) / 2.0 * c.width * (1.0 - std::abs (c.pan));
            // The lower limit keeps rounding at full pan from giving a tiny negative gain.
            const double gl = std::max (0.0, std::cos (theta) - std::sin (theta));
            const double gr = std::max (0.0, std::cos (theta) + std::sin (theta));
            ASSERT_NEAR (out.getSample (0, k), (mid + side) * gl, 1e-5) << c.what << " sample " << k;
            ASSERT_NEAR (out.getSample (1, k), (mid - side) * gr, 1e-5) << c.what << " sample " << k;
        }
        // Two silent buffers would pass the comparison above, so the mix must be shown to carry
        // sound.
        EXPECT_GT (mix.getMagnitude (0, 0, 700), 0.5f) << "the grain sounds";
    }

    // The two cases the formula hides: neutral is the mix itself, full right is sqrt 2 x mid.
    EngineHarness raw, right;
    right.engine->parameters.zoruveziPan = 1.0f;
    right.engine->prepare (44100.0);
    playOneStereoGrain (raw);
    playOneStereoGrain (right);
    const auto mix = raw.render (700);
    const auto out = right.render (700, 256, false);
    // Stops at 600 because that is the length of the grain.
    for (int k = 0; k < 600; k += 50)
    {
        EXPECT_EQ (out.getSample (0, k), 0.0f);
        EXPECT_NEAR (out.getSample (1, k), std::sqrt (2.0) * (mix.getSample (0, k) + mix.getSample (1, k)) / 2.0, 1e-5);
    }
}

// Splits one ramp over two renders with a second refresh between them, then checks the first step,
// the last step but one and the landing.
TEST (EngineStereo, WidthAndPanReachTheirTargetAfterExactlyTwentyMilliseconds)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 8000.0 })
    {
        EngineHarness h (rate);
        // This gives 882 steps at 44.1 kHz and 160 at 8 kHz.
        const int steps = (int) std::floor (0.02 * rate);
        h.engine->parameters.zoruveziWidth = 0.25f;
        h.engine->parameters.zoruveziPan = -0.5f;
        h.engine->refreshGlobalModulation();

        h.render (steps / 2, 100);
        h.engine->refreshGlobalModulation(); // the same target does not restart the ramp
        // Taken as a copy because the next render replaces the harness's record.
        const auto firstHalf = h.stereo;
        // Renders a full ramp length though only half remains, so the last frame shows that the
        // target is held.
        h.render (steps, 100);
        const auto& rest = h.stereo;
        const int second = steps - steps / 2;

        // The first frame has already moved by one step. Width goes from 1 to 0.25, so at 882
        // steps it reads 1 - 0.75 / 882.
        EXPECT_FLOAT_EQ (firstHalf[0].width, 1.0f - 0.75f / (float) steps) << rate;
        EXPECT_FLOAT_EQ (firstHalf[0].pan, -0.5f / (float) steps) << rate;
        // At 44.1 kHz the first render covers steps 1 to 441, so index 440 here is step 882 and
        // must be exact, while index 439 must still fall short.
        EXPECT_NE (rest[(size_t) second - 2].width, 0.25f) << rate;
        EXPECT_NE (rest[(size_t) second - 2].pan, -0.5f) << rate;
        EXPECT_EQ (rest[(size_t) second - 1].width, 0.25f) << rate;
        EXPECT_EQ (rest[(size_t) second - 1].pan, -0.5f) << rate;
        EXPECT_EQ (rest.back().width, 0.25f) << rate;
    }
}

// Gives several slots routes and checks which of them count. A slot adds its value scaled to the
// route's range, and slots that are bypassed, out of date or evolving add nothing.
TEST (EngineGlobalModulation, SumsCurrentGlobalSlotsIntoEffectAndOutputTargets)
{
    EngineHarness h;
    auto& engine = *h.engine;
    auto& frames = engine.getGlobalSourceFrames();
    // The frame and the configuration get the same generation, which makes the slot current. Cases
    // that must be ignored are spoiled afterwards, one property at a time.
    auto slot = [&] (int index, ModulatorType type, std::uint32_t generation, float value) -> auto& {
        auto& m = engine.modulationSnapshot.modulators[(size_t) index];
        m.config.active = true;
        m.config.type = type;
        m.config.generation = generation;
        auto& frame = frames[(size_t) index];
        frame.valid = true;
        frame.uniform = true;
        frame.value = value;
        frame.generation = generation;
        return m;
    };
    auto route = [] (zorel::domain::ModulatorSnapshot& m, int target, float min, float max, bool inverted = false) {
        m.setRouted (target, true);
        m.setInverted (target, inverted);
        m.ranges[(size_t) target] = { min, max };
    };

    auto& macro = slot (0, ModulatorType::macroX, 3, 0.8f);
    route (macro, 64, 0.0f, 0.5f);
    route (macro, 72, 0.0f, 1.0f, true);
    route (macro, 113, 0.0f, 2.0f);
    route (macro, 71, 0.0f, 0.5f);
    route (macro, 68, 0.0f, 1.0f); // per voice, not global
    route (macro, 67, 0.0f, 1.0f); // per grain, not global

    auto& perTarget = slot (4, ModulatorType::random, 1, 0.0f);
    // A frame that is not uniform carries a value per target, so 0.25 is used for target 65 and
    // the shared value is not.
    frames[4].uniform = false;
    frames[4].values[65] = 0.25f;
    route (perTarget, 65, 0.0f, 1.0f);

    route (slot (1, ModulatorType::macroY, 1, 1.0f), 64, 1.0f, 1.0f);
    engine.modulationSnapshot.modulators[1].config.bypassed = true;
    route (slot (2, ModulatorType::macro1, 5, 1.0f), 64, 1.0f, 1.0f);
    frames[2].generation = 4; // computed for an older configuration
    route (slot (3, ModulatorType::macro2, 1, 1.0f), 64, 1.0f, 1.0f);
    // The frame is valid and current, yet evolution alone keeps this slot out of the sums.
    engine.modulationSnapshot.modulators[3].config.evolution.enabled = true;

    engine.refreshGlobalModulation();
    const auto& values = engine.getEffectModulationValues();
    // Only the first slot counts: 0.8 x 0.5 = 0.4. Each of the three excluded slots would have
    // added 1.
    EXPECT_FLOAT_EQ (values[0], 0.4f);
    EXPECT_FLOAT_EQ (values[1], 0.25f);
    EXPECT_EQ (values[2], 0.0f);
    // Target 72 arrives at index 3, and being inverted it yields 1 - 0.8 = 0.2. Target 113 arrives
    // at index 44 with 0.8 x 2 = 1.6.
    EXPECT_FLOAT_EQ (values[3], 0.2f);
    EXPECT_FLOAT_EQ (values[44], 1.6f);
    for (int i = 4; i < 44; ++i)
        EXPECT_EQ (values[(size_t) i], 0.0f) << i;
    EXPECT_FLOAT_EQ (engine.getWidthTarget(), 1.8f); // position 0.5 + 0.4 on the 0..2 scale
    EXPECT_EQ (engine.getPanTarget(), 0.0f);

    // The recorded effect values must equal the sums outright, with no ramp like that of width and
    // pan.
    h.render (40, 16);
    for (const auto& frame : h.effectFrames)
        ASSERT_EQ (frame, values);
}

// Sets up seven slots that reach one voice's density (target 68) and character (target 69) by
// different paths, then calls the control update directly. Both controls start at 0.5.
TEST (EngineSchedulerControls, ModulationMovesEachVoicesDensityAndCharacter)
{
    EngineHarness h;
    auto& e = *h.engine;
    h.render (4410); // now = 0.1 s
    ASSERT_NE (h.noteOn (60), 0u);
    auto& voice = e.voices[0];
    auto& frames = e.getGlobalSourceFrames();
    auto slot = [&] (int index, ModulatorType type, std::uint32_t generation) -> auto& {
        auto& m = e.modulationSnapshot.modulators[(size_t) index];
        m.config.active = true;
        m.config.type = type;
        m.config.generation = generation;
        return m;
    };
    auto route = [] (zorel::domain::ModulatorSnapshot& m, int target, float min, float max, bool inverted = false) {
        m.setRouted (target, true);
        m.setInverted (target, inverted);
        m.ranges[(size_t) target] = { min, max };
    };
    auto frame = [] (zorel::domain::ModulationSourceFrame& f, std::uint32_t generation, float value) {
        f.valid = true;
        f.uniform = true;
        f.value = value;
        f.generation = generation;
    };
    // A clock keeps what a voice drew at its last grain, or the phase and time from which a shape
    // runs on. Its generation must match the slot's configuration to count.
    auto clock = [&voice] (int index, std::uint32_t generation, float value, float second, double phase, double time) -> auto& {
        auto& c = voice.triggerClocks[(size_t) index];
        c = { value, second, phase, time, generation, true };
        return c;
    };

    route (slot (0, ModulatorType::macroX, 1), 68, 0.0f, 0.25f); // a block-level value: +0.25
    frame (frames[0], 1, 1.0f);
    route (slot (1, ModulatorType::key, 2), 69, 0.0f, 0.5f, true); // the voice's own frame, inverted: +0.4
    frame (voice.modulationState[1].frame, 2, 0.2f);
    auto& perGrain = slot (2, ModulatorType::random, 3); // the values held since the voice's last grain
    route (perGrain, 68, 0.0f, -0.5f);
    route (perGrain, 69, 0.0f, 0.1f);
    // The two held values serve different targets: density takes 0.5 x -0.5 = -0.25, and character
    // takes the second one, 1.0 x 0.1 = +0.1.
    clock (2, 3, 0.5f, 1.0f, 0.0, 0.0);
    auto& shape = slot (3, ModulatorType::shape, 4); // a grain-triggered shape runs on: 0.1 + 0.05 s x 2 Hz
    shape.config.shape.trigger = 2;
    shape.config.shape.hz = 2.0f;
    route (shape, 68, 0.0f, 0.2f);
    // From time 0.05 to now is 0.05 s, which at 2 Hz moves the phase from 0.1 to 0.2. The shape
    // then reads 0.2 and adds 0.2 x 0.2 = 0.04 to density.
    auto& shapeClock = clock (3, 4, 0.0f, 0.0f, 0.1, 0.05);
    auto& paused = slot (4, ModulatorType::shape, 5); // bypassed: only its time moves
    paused.config.shape.trigger = 2;
    paused.config.bypassed = true;
    route (paused, 68, 0.0f, 1.0f);
    auto& pausedClock = clock (4, 5, 0.0f, 0.0f, 0.3, 0.0);
    route (slot (5, ModulatorType::random, 6), 68, 0.0f, 1.0f); // a clock from an older configuration
    // Generation 9 does not match the slot's 6. If it counted, density would rise by a full 1.
    clock (5, 9, 1.0f, 1.0f, 0.0, 0.0);
    route (slot (6, ModulatorType::random, 7), 68, 0.0f, 0.1f); // cyclic, per target: +0.05
    e.modulationSnapshot.modulators[6].config.random.trigger = 2;
    frames[6] = {};
    frames[6].valid = true;
    frames[6].generation = 7;
    frames[6].values[68] = 0.5f;

    // A reference into the scheduler's slot, so it shows the result of each later update.
    const auto& controls = e.scheduler.findVoice (voice.schedulerHandle)->controls;
    e.updateSchedulerControls (voice);
    EXPECT_EQ (controls.density, 0.5f) << "nothing moves while the scheduler is not modulated";

    e.schedulerModulated = true;
    e.updateSchedulerControls (voice);
    // The parts sum to 0.59. Character comes to 0.5 + 0.4 + 0.1 = 1.0.
    EXPECT_NEAR (controls.density, 0.5 + 0.25 - 0.25 + 0.04 + 0.05, 1e-5);
    EXPECT_NEAR (controls.character, 1.0, 1e-6);
    EXPECT_NEAR (shapeClock.phase, 0.2, 1e-9);
    EXPECT_NEAR (shapeClock.time, 0.1, 1e-12);
    // Time catches up while the phase stands still, so the bypassed stretch is not added to the
    // phase later.
    EXPECT_NEAR (pausedClock.time, 0.1, 1e-12);
    EXPECT_EQ (pausedClock.phase, 0.3);

    // Handle 0 sets the default controls; a voice of its own has no key and no grain clocks.
    zorel::domain::Voice none;
    e.updateSchedulerControls (none);
    // Only the block-level slots remain, giving 0.8. The inverted key route has no frame here and
    // must add nothing, rather than read as 0 and add 0.5.
    EXPECT_NEAR (e.scheduler.getDefaultControls().density, 0.5 + 0.25 + 0.05, 1e-5);
    EXPECT_EQ (e.scheduler.getDefaultControls().character, 0.5f);
}

TEST (EngineDrone, OneVoiceWithoutMidiThatStopsAtOnceWhenSwitchedOff)
{
    EngineHarness h;
    h.publish (0, constantAsset());
    h.spec.length = 3000.0;
    h.controls (0.0f); // one launch every two seconds
    h.engine->parameters.droneMode = true;

    // The second render must keep the existing voice instead of adding another.
    h.render (512);
    h.render (512);
    ASSERT_EQ (h.engine->voices.size(), 1u);
    const auto& v = h.engine->voices[0];
    EXPECT_EQ (v.note, 60);
    EXPECT_EQ (v.channel, 1);
    EXPECT_EQ (v.velocity, 0.85f);
    EXPECT_TRUE (v.active);
    EXPECT_TRUE (v.drone);
    EXPECT_EQ (h.engine->scheduler.getActiveVoiceCount(), 1);
    ASSERT_EQ (h.launches.size(), 1u);
    EXPECT_EQ (h.engine->grains[0].channel, 0) << "drone grains belong to no MIDI channel";
    EXPECT_EQ (h.engine->grains[0].velocity, 0.85f);

    h.engine->parameters.droneMode = false;
    // Even a render of no frames has to apply the switch.
    juce::AudioBuffer<float> empty (2, 16);
    h.engine->renderBlock (empty, 0, 0, nullptr, nullptr);
    EXPECT_TRUE (h.engine->voices.empty());
    EXPECT_EQ (h.engine->scheduler.getActiveVoiceCount(), 0);
    EXPECT_FALSE (h.engine->scheduler.getVoices()[0].active);

    const auto out = h.render (3000);
    // The grain started at frame 0 and 1024 frames have passed, so 1976 of its 3000 remain: index
    // 1900 still sounds and 1990 is silent.
    EXPECT_NE (out.getSample (0, 1900), 0.0f) << "its grain plays out";
    EXPECT_EQ (out.getSample (0, 1990), 0.0f);
    EXPECT_FALSE (h.engine->grains[0].active);
    EXPECT_EQ (h.launches.size(), 1u);
}

TEST (EngineReset, SilencesEveryGrainFreesEverySlotAndClearsTheKeys)
{
    EngineHarness h;
    h.publish (0, constantAsset());
    h.controls (1.0f);
    h.spec.length = 5000.0;
    h.noteOn (60);
    h.noteOn (64, 2);
    h.render (4000);
    ASSERT_GT (h.engine->scheduler.getLiveCount(), 4);
    // Key state is written by hand and then published, since readers get the published copy. The
    // assertion after it keeps the later checks from passing on state that was never set.
    h.engine->keyState.held[60] = true;
    h.engine->keyState.lastNote = 60;
    h.engine->heldNoteCounts[0][60] = 1;
    h.engine->publishKeyState();
    ASSERT_TRUE (h.engine->readKeyState().held[60]);

    h.engine->reset();
    const auto& s = h.engine->scheduler;
    EXPECT_EQ (s.getFreeCount(), 128);
    EXPECT_EQ (s.getLiveCount(), 0);
    EXPECT_EQ (s.getActiveVoiceCount(), 0);
    for (const auto& g : h.engine->grains)
    {
        EXPECT_FALSE (g.active);
        EXPECT_EQ (g.asset, nullptr);
    }
    EXPECT_TRUE (h.engine->voices.empty());
    EXPECT_EQ (h.engine->heldNoteCounts[0][60], 0);
    const auto keys = h.engine->readKeyState();
    EXPECT_EQ (std::count (keys.held.begin(), keys.held.end(), true), 0);
    // Note 0 is a valid MIDI note, so -1 stands for none.
    EXPECT_EQ (keys.lastNote, -1);
    EXPECT_EQ (keys.lastVelocity, 0.0f);
    EXPECT_EQ (h.engine->getTailSeconds(), 0.0);

    const auto silent = h.render (512);
    EXPECT_EQ (silent.getMagnitude (0, 512), 0.0f);

    h.noteOn (60);
    h.render (16);
    ASSERT_EQ (s.getLiveCount(), 1);
    // Reset must restore the order of the free stack as well as its size.
    EXPECT_EQ (s.getLiveGrain (0), 0) << "the next grain takes slot 0";
}

TEST (EngineRender, AnEmptySpanStillReadsTheBankAndKeepsTheDrone)
{
    EngineHarness h;
    juce::AudioBuffer<float> buffer (2, 64);
    // A nonzero fill reveals any write, including one of silence.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 7.0f, 64);
    h.publish (2, constantAsset());
    h.engine->parameters.droneMode = true;

    // An empty span, one that starts at the end of the 64-sample buffer, and one of negative
    // length.
    for (const auto& [start, count] : { std::pair { 0, 0 }, std::pair { 64, 10 }, std::pair { 10, -5 } })
        h.engine->renderBlock (buffer, start, count, nullptr, nullptr);

    EXPECT_TRUE (h.engine->getLiveAsset (2) != nullptr);
    EXPECT_TRUE (h.engine->scheduler.anythingPlayable);
    EXPECT_EQ (h.engine->voices.size(), 1u);
    EXPECT_EQ (h.engine->getSampleClock(), 0);
    EXPECT_TRUE (h.launches.empty());
    EXPECT_EQ (buffer.getSample (0, 0), 7.0f);
    EXPECT_EQ (buffer.getSample (1, 63), 7.0f);

    // A span that runs past the end is cut at the end.
    h.engine->renderBlock (buffer, 60, 100, nullptr, nullptr);
    // Of the 100 frames asked for, only 64 - 60 = 4 exist, and the clock advances by those alone.
    EXPECT_EQ (h.engine->getSampleClock(), 4);
    EXPECT_EQ (buffer.getSample (0, 59), 7.0f);
}

// Follows one grain to its end over exactly one second, then changes the rate to see that time in
// seconds carries over.
TEST (EngineClock, SurvivesRateChangesAndMeasuresTheTail)
{
    EngineHarness h;
    h.publish (0, constantAsset());
    h.settings (GrainScheduler::clock, true);
    h.spec.length = 4410.0;
    h.noteOn (60);
    h.render (256);
    EXPECT_NEAR (h.engine->getTailSeconds(), (4410.0 - 256.0) / 44100.0, 1e-12);
    h.render (44100 - 256);
    EXPECT_EQ (h.engine->getTailSeconds(), 0.0);
    EXPECT_EQ (h.engine->getSampleClock(), 44100);
    EXPECT_NEAR (h.engine->getClockSeconds(), 1.0, 1e-12);

    h.engine->prepare (48000.0);
    // The clock counts samples, so it is rescaled: 44100 at the old rate becomes 48000 at the new
    // one, still one second.
    EXPECT_EQ (h.engine->getSampleClock(), 48000);
    EXPECT_NEAR (h.engine->getClockSeconds(), 1.0, 1e-12);
    EXPECT_EQ (h.engine->scheduler.getSampleRate(), 48000.0);
    EXPECT_EQ (h.engine->scheduler.getDisplayGrainLength(), 0.112 * 48000.0);

    h.engine->prepare (0.0);
    // A rate of zero becomes 1, which keeps division by the rate defined.
    EXPECT_EQ (h.engine->getSampleRate(), 1.0);
}
} // namespace
