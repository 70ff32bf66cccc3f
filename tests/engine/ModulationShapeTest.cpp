/*
 * Checks shape modulation from the bare phase folding up to slots, voices and display words.
 * shapePlaybackPhase turns an accumulated count of cycles into a position from 0 to 1;
 * ModulatorRuntime::process advances that count by elapsed time times rate and gives the curve's
 * value there; ModulationRuntime does so per slot, with one state for the block and one per voice.
 * Expected values come from closed formulas of time, so drift in the stepwise count would show.
 * The states carry the last time from call to call, and the tests feed them in time order.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ModulationTestSupport.h"
#include "domain/ShapePlaybackPhase.h"
#include "engine/ModulationRuntime.h"

namespace
{
using namespace zorel::domain;
using zorel::engine::ModulationRuntime;
using zorel::engine::ModulatorRuntime;
using namespace zorel::test;

constexpr double sampleRate = 48000.0;

double circularDistance (double a, double b)
{
    const double d = std::abs (a - b);
    return std::min (d, 1.0 - d);
}

// Calls the runtime the way the engine's render loop does: at every control tick
// of the absolute sample clock between two sample times.
template <typename AtTick>
void runTicks (std::int64_t fromSample, std::int64_t toSample, AtTick&& atTick)
{
    // Ticks depend on the absolute sample number, so the first call may come later than
    // fromSample; toSample itself is excluded. Time is divided out anew for each tick and not
    // summed, which keeps rounding errors from piling up.
    for (std::int64_t t = fromSample; t < toSample; ++t)
        if (ModulationRuntime::isControlTick (t))
            atTick (static_cast<double> (t) / sampleRate);
}

TEST (ShapePlaybackPhase, FoldsTheAccumulatedPhaseByLoopModeAndOffset)
{
    struct Case
    {
        int loop;
        float degrees;
        double cycles;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Limiting and wrapping differ by mode: with offset 90, 0.9 cycles become 1.15, which a one
    // shot holds at 1, while a loop takes 0.8 to 1.05 and on to 0.05. Ping-pong folds over two
    // cycles: 3.75 leaves 1.75, and 2 - 1.75 = 0.25.
    const Case cases[] = {
        { 0, 0.0f, 0.5, 0.5f },       // one shot plays through once
        { 0, 0.0f, 1.7, 1.0f },       // and holds its end
        { 0, 90.0f, 0.5, 0.75f },     // the offset shifts the start
        { 0, 90.0f, 0.9, 1.0f },
        { 1, 0.0f, 0.25, 0.25f },
        { 1, 0.0f, 2.25, 0.25f },     // loop wraps
        { 1, 90.0f, 0.8, 0.05f },
        { 1, 360.0f, 0.25, 0.25f },   // a full turn is no offset
        { 1, 450.0f, 0.25, 0.25f },   // degrees are limited to 0..360 first
        { 1, -90.0f, 0.25, 0.25f },
        { 1, nan, 0.25, 0.25f },
        { 1, 0.0f, 1.0, 0.0f },
        { 1, 0.0f, 0.99999999999, 0.0f }, // rounds to 1 in single precision: back to the start
        { 2, 0.0f, 0.25, 0.25f },     // ping-pong forward
        { 2, 0.0f, 1.0, 1.0f },
        { 2, 0.0f, 1.5, 0.5f },       // and back
        { 2, 0.0f, 2.0, 0.0f },
        { 2, 90.0f, 1.25, 0.25f },    // the offset is a quarter of the two-cycle period: 1.25 + 0.5 folds to 0.25
        { 2, 0.0f, 3.75, 0.25f },
    };
    for (const auto& c : cases)
    {
        ShapeConfig shape;
        shape.loop = c.loop;
        shape.phase = c.degrees;
        EXPECT_NEAR (shapePlaybackPhase (c.cycles, shape), c.expected, 1.0e-6)
            << "loop " << c.loop << ", offset " << c.degrees << ", cycles " << c.cycles;
    }
}

TEST (ShapePlaybackPhase, EveryOffsetFoldsLikeNoneOrAQuarterTurn)
{
    // Offsets below 0, not finite, 360 and above all count as none; 90 degrees is a
    // quarter of the period (half a cycle in ping-pong).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float degrees;
        bool quarter;
    } offsets[] = { { -10.0f, false }, { 0.0f, false }, { 90.0f, true }, { 360.0f, false }, { 400.0f, false },
                    { nan, false } };
    // Positions just below, on and past the end of a cycle, where the modes part. With a quarter
    // turn, 2.5 in ping-pong becomes 2.5 + 0.5 = 3, leaves 1 after the two-cycle period and so
    // gives 1.
    const double positions[] = { 0.0, 0.99, 1.0, 1.25, 2.5 };
    // [quarter][loop][position]
    const float expected[2][3][5] = {
        { { 0.0f, 0.99f, 1.0f, 1.0f, 1.0f }, { 0.0f, 0.99f, 0.0f, 0.25f, 0.5f }, { 0.0f, 0.99f, 1.0f, 0.75f, 0.5f } },
        { { 0.25f, 1.0f, 1.0f, 1.0f, 1.0f }, { 0.25f, 0.24f, 0.25f, 0.5f, 0.75f }, { 0.5f, 0.51f, 0.5f, 0.25f, 1.0f } },
    };
    for (const auto& offset : offsets)
        for (int loop = 0; loop < 3; ++loop)
            for (int k = 0; k < 5; ++k)
            {
                ShapeConfig shape;
                shape.loop = loop;
                shape.phase = offset.degrees;
                EXPECT_NEAR (shapePlaybackPhase (positions[k], shape), expected[offset.quarter ? 1 : 0][loop][k], 1.0e-6)
                    << "offset " << offset.degrees << ", loop " << loop << ", position " << positions[k];
            }
}

TEST (ShapeModulator, RateAndFoldingMatchTimeTimesRate)
{
    struct Case
    {
        const char* what;
        int loop;
        bool sync;
        float hz;
        int division;
        double tempo;
        double time;
        float expected;
    };
    // The limit cases are timed so that the limited rate gives a quarter cycle. Tempo 500 is taken
    // as 300, so 1/4 runs at 5 Hz and 0.05 s gives 0.25; unlimited it would be about 0.417. 1/64T
    // at 120 BPM is 48 Hz, so the 40 Hz ceiling of the free rate does not apply to synced ones.
    const Case cases[] = {
        { "one shot at 1 Hz, half way", 0, false, 1.0f, 6, 120.0, 0.5, 0.5f },
        { "one shot reaches the end after one second", 0, false, 1.0f, 6, 120.0, 1.0, 1.0f },
        { "one shot holds its end", 0, false, 1.0f, 6, 120.0, 3.0, 1.0f },
        { "ping-pong on the way back", 2, false, 1.0f, 6, 120.0, 1.5, 0.5f },
        { "ping-pong back at the start", 2, false, 1.0f, 6, 120.0, 2.0, 0.0f },
        { "ping-pong second pass", 2, false, 1.0f, 6, 120.0, 1.25, 0.75f },
        { "1/4 at 120 BPM is 2 Hz", 1, true, 1.0f, 6, 120.0, 0.125, 0.25f },
        { "tempo 500 counts as 300", 1, true, 1.0f, 6, 500.0, 0.05, 0.25f },
        { "tempo 5 counts as 20", 1, true, 1.0f, 6, 5.0, 0.75, 0.25f },
        { "division 99 counts as 1/64T", 1, true, 1.0f, 99, 120.0, 0.25 / 48.0, 0.25f },
        { "division -3 counts as 4 BARS", 1, true, 1.0f, -3, 120.0, 2.0, 0.25f },
        { "the free rate is at most 40 Hz", 1, false, 100.0f, 6, 120.0, 0.00625, 0.25f },
        { "the free rate is at least 0.01 Hz", 1, false, 0.001f, 6, 120.0, 25.0, 0.25f },
    };
    for (const auto& c : cases)
    {
        ModulatorConfig config;
        config.active = true;
        config.type = ModulatorType::shape;
        config.generation = 3;
        config.shape.loop = c.loop;
        config.shape.sync = c.sync;
        config.shape.hz = c.hz;
        config.shape.division = c.division;

        ModulatorRuntime runtime;
        ModulatorEventState state;
        ModulationSourceFrame frame;
        // The first call starts the shape at phase 0 whatever the time is, here 10 s. The phase
        // grows from there by elapsed time, so both calls have to share one state.
        ASSERT_TRUE (runtime.process (config, clockAt (10.0, c.tempo), state, frame)) << c.what;
        EXPECT_EQ (frame.phase, 0.0f) << c.what;
        ASSERT_TRUE (runtime.process (config, clockAt (10.0 + c.time, c.tempo), state, frame)) << c.what;

        EXPECT_NEAR (frame.phase, c.expected, 1.0e-6) << c.what;
        EXPECT_NEAR (frame.value, c.expected, 1.0e-6) << c.what << " (the default rise gives its phase)";
        EXPECT_TRUE (frame.uniform);
        EXPECT_TRUE (frame.isCurrentFor (3));
        EXPECT_EQ (state.frame.phase, frame.phase) << "the frame is kept as the state's last one";
    }
}

TEST (ShapeModulator, FreeRunningLfoAtControlTicksFollowsTimeTimesRate)
{
    ModulationSnapshot snapshot;
    snapshot.revision = 1;
    auto& lfo = activeSlot (snapshot, 6, ModulatorType::shape, 5);
    lfo.shape.hz = 3.0f;
    lfo.shape.phase = 90.0f;
    lfo.shape.curve = polyline<3> ({ { { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.0f } } });

    ModulationRuntime runtime;
    runtime.rebuildWorkMasks (snapshot);
    runtime.editorListening = 1;

    // The engine's clock is well past zero when the shape is first evaluated.
    const std::int64_t first = 50000;
    // Sample 50000 = 3125 * 16 is a control tick itself, so the first evaluation falls exactly on
    // start. Otherwise the formula below would run ahead of the runtime.
    const double start = static_cast<double> (first) / sampleRate;
    int ticks = 0;
    runTicks (first, first + 2 * 48000, [&] (double time) {
        runtime.processClock (snapshot, clockAt (time));
        const auto& frame = runtime.lastFrames[6];

        // Three cycles per second plus the offset of 90 degrees, a quarter of a cycle. A third of
        // a second after start the sum is 1.25, so position is 0.25 and the triangle 0.5.
        const double position = fractionOf ((time - start) * 3.0 + 0.25);
        const double triangle = position < 0.5 ? 2.0 * position : 2.0 - 2.0 * position;
        ASSERT_TRUE (frame.isCurrentFor (5));
        ASSERT_LT (circularDistance (frame.phase, position), 1.0e-5) << "at " << time;
        ASSERT_NEAR (frame.value, triangle, 1.0e-5) << "at " << time;
        ASSERT_EQ (ModulationRuntime::displayPhase (runtime.displayStates[6]), frame.phase);
        ASSERT_EQ (ModulationRuntime::displayGeneration (runtime.displayStates[6]), 5u);
        ++ticks;
    });
    // Two seconds hold 96000 / 16 = 6000 ticks. A failed ASSERT leaves just the lambda, not the
    // test, and skips the increment, so the count shows that each tick was checked to its end.
    EXPECT_EQ (ticks, 6000);
}

float envelopeReference (double cycles)
{
    // Attack to 1 over the first tenth, then decay to 0.4 and hold.
    const double x = std::min (cycles, 1.0);
    // At 0.55 cycles, for example, this gives 1 - 0.6 * 0.45 / 0.9 = 0.7. The limit to one cycle
    // above is what makes the reference hold 0.4.
    return static_cast<float> (x < 0.1 ? x / 0.1 : 1.0 - 0.6 * (x - 0.1) / 0.9);
}

TEST (ShapeModulator, NoteTriggeredEnvelopeRestartsPerNoteAndHoldsItsEnd)
{
    ModulationSnapshot snapshot;
    snapshot.revision = 4;
    auto& envelope = activeSlot (snapshot, 7, ModulatorType::shape, 2);
    envelope.shape.trigger = 1;
    envelope.shape.loop = 0;
    // One pass takes two seconds, so the first note's envelope runs from 0.5 to 2.5 s and is still
    // going when the second note starts at 2.25 s. The overlap shows whether the voices keep
    // separate states.
    envelope.shape.hz = 0.5f;
    envelope.shape.curve = polyline<3> ({ { { 0.0f, 0.0f }, { 0.1f, 1.0f }, { 1.0f, 0.4f } } });

    ModulationRuntime runtime;
    runtime.rebuildWorkMasks (snapshot);
    ASSERT_EQ (runtime.workMasks[(size_t) ModulationRuntime::Work::noteShapes], 1u << 7);

    VoiceModulationState first {};
    VoiceModulationState second {};

    const double firstOn = 0.5;
    runtime.processEvent (snapshot, noteOnAt (firstOn), first);
    EXPECT_TRUE (first[7].running);
    EXPECT_EQ (first[7].frame.value, 0.0f);
    EXPECT_TRUE (runtime.lastFrames[7].isCurrentFor (2));
    EXPECT_EQ (runtime.states[7].event.lastTime, firstOn) << "the block-level view follows the voice";

    const double firstOff = 1.5;
    const double secondOn = 2.25;
    bool secondStarted = false;
    runTicks (24000, 6 * 48000, [&] (double time) {
        if (time >= secondOn && ! secondStarted)
        {
            // The note-on goes in before this tick's clocks, so the new voice is at its start when
            // they run.
            runtime.processEvent (snapshot, noteOnAt (secondOn, 64), second);
            EXPECT_EQ (second[7].frame.value, 0.0f);
            secondStarted = true;
        }
        // Ticks are 16 samples apart, so a window of half a sample either way hits one tick,
        // sample 72000, without comparing doubles for equality.
        if (std::abs (time - firstOff) < 0.5 / sampleRate)
        {
            // Has to be a copy; a reference would compare the frame with itself.
            const auto before = runtime.lastFrames[7];
            runtime.processEvent (snapshot, noteOffAt (firstOff), first);
            EXPECT_TRUE (sameFrame (before, runtime.lastFrames[7])) << "a note-off stores no frame";
        }

        runtime.processClock (snapshot, clockAt (time));
        // processClock moves the block-level state and processVoiceClock the voice handed to it,
        // so each sounding voice needs its own call per tick.
        runtime.processVoiceClock (snapshot, clockAt (time), first);
        if (secondStarted)
            runtime.processVoiceClock (snapshot, clockAt (time), second);

        const float expectedFirst = envelopeReference ((time - firstOn) * 0.5);
        ASSERT_NEAR (first[7].frame.value, expectedFirst, 1.0e-5) << "at " << time;
        if (secondStarted)
        {
            const float expectedSecond = envelopeReference ((time - secondOn) * 0.5);
            ASSERT_NEAR (second[7].frame.value, expectedSecond, 1.0e-5) << "at " << time;
            ASSERT_NEAR (runtime.lastFrames[7].value, expectedSecond, 1.0e-5) << "block level follows the newest note";
        }
        else
        {
            ASSERT_NEAR (runtime.lastFrames[7].value, expectedFirst, 1.0e-5) << "at " << time;
        }
    });
    EXPECT_NEAR (first[7].frame.value, 0.4f, 1.0e-6) << "the envelope holds its last level";
}

TEST (ShapeModulator, GrainTriggeredShapeStartsWithEachGrainOnItsOwnCopy)
{
    ModulatorConfig config;
    config.active = true;
    config.type = ModulatorType::shape;
    config.generation = 1;
    config.shape.trigger = 2;
    config.shape.loop = 0;

    ModulatorRuntime runtime;
    ModulatorEventState voice;
    ModulationSourceFrame frame;
    EXPECT_FALSE (runtime.process (config, noteOnAt (1.0), voice, frame)) << "a note does not start it";
    EXPECT_FALSE (frame.valid);
    EXPECT_EQ (frame.phase, -1.0f);

    // The grain runs on a copy of the voice's state, so it can start and move on without affecting
    // the voice.
    auto grain = voice;
    ASSERT_TRUE (runtime.process (config, grainAt (2.0), grain, frame));
    EXPECT_EQ (frame.value, 0.0f);
    ASSERT_TRUE (runtime.process (config, clockAt (2.3), grain, frame));
    EXPECT_NEAR (frame.value, 0.3f, 1.0e-6);
    EXPECT_FALSE (voice.running) << "the voice's own state was not touched";

    // Without a restart the shape would be at 0.5 here, half a second after the first grain at 1
    // Hz.
    ASSERT_TRUE (runtime.process (config, grainAt (2.5), grain, frame));
    EXPECT_EQ (frame.value, 0.0f) << "the next grain starts over";
}

TEST (ShapeModulator, BypassedShapeHoldsAndContinuesWithoutAJump)
{
    ModulationSnapshot snapshot;
    snapshot.revision = 1;
    activeSlot (snapshot, 9, ModulatorType::shape, 1).shape.hz = 1.0f;

    ModulationRuntime runtime;
    runtime.editorListening = 1;
    runtime.rebuildWorkMasks (snapshot);

    double played = 0.0; // seconds the shape has been running
    double last = 0.0;
    bool bypassed = false;
    runTicks (0, 3 * 48000, [&] (double time) {
        const bool wantBypass = time >= 0.3 && time < 1.1;
        if (wantBypass != bypassed)
        {
            bypassed = wantBypass;
            slotConfig (snapshot, 9).bypassed = bypassed;
            // The masks depend on bypass, so the change needs a new revision and a rebuild before
            // the next processClock.
            ++snapshot.revision;
            runtime.rebuildWorkMasks (snapshot);
        }
        // bypassed already has this tick's setting here, so the step into the bypass is not
        // counted and the step out of it is. The count stays near 0.3 from 0.3 to 1.1 s and goes
        // on from there; if the gap were counted as well, the shape would jump ahead by 0.8.
        if (! bypassed && time > 0.0)
            played += time - last;
        last = time;

        runtime.processClock (snapshot, clockAt (time));
        const auto& frame = runtime.lastFrames[9];
        ASSERT_LT (circularDistance (frame.value, fractionOf (played)), 1.0e-5) << "at " << time;
        const float shown = ModulationRuntime::displayPhase (runtime.displayStates[9]);
        if (bypassed)
            ASSERT_EQ (shown, -1.0f) << "a bypassed source shows no playhead";
        else
            ASSERT_EQ (shown, frame.phase);
    });
}

TEST (ShapeModulator, NewGenerationStartsTheShapeOver)
{
    ModulatorConfig config;
    config.active = true;
    config.type = ModulatorType::shape;
    config.generation = 1;

    ModulatorRuntime runtime;
    ModulatorEventState state;
    ModulationSourceFrame frame;
    runtime.process (config, clockAt (0.0), state, frame);
    runtime.process (config, clockAt (0.4), state, frame);
    EXPECT_NEAR (frame.value, 0.4f, 1.0e-6);

    config.generation = 2;
    // The state still has generation 1. The mismatch makes process start over at 0.5 s and take on
    // the new number, so the call at 0.75 s gives 0.25 and not 0.75.
    ASSERT_TRUE (runtime.process (config, clockAt (0.5), state, frame));
    EXPECT_EQ (frame.value, 0.0f);
    EXPECT_EQ (state.generation, 2u);
    runtime.process (config, clockAt (0.75), state, frame);
    EXPECT_NEAR (frame.value, 0.25f, 1.0e-6);
}

TEST (ShapeModulator, EvolutionSourceNeverProducesAVoiceOrBlockFrame)
{
    ModulationSnapshot snapshot;
    snapshot.revision = 1;
    auto& config = activeSlot (snapshot, 6, ModulatorType::shape);
    config.evolution.enabled = true;
    // With this trigger an ordinary shape would be in the events, clock and noteShapes work, so
    // the empty masks below come from evolution.
    config.shape.trigger = 1;

    ModulationRuntime runtime;
    runtime.rebuildWorkMasks (snapshot);
    for (int w = 0; w < ModulationRuntime::numWork; ++w)
        EXPECT_EQ (runtime.workMasks[(size_t) w], 0u) << "work " << w;

    VoiceModulationState voice {};
    runtime.processEvent (snapshot, noteOnAt (0.0), voice);
    runtime.processClock (snapshot, clockAt (0.1));
    EXPECT_FALSE (runtime.lastFrames[6].valid);
    EXPECT_FALSE (voice[6].running);

    // Even when handed one directly, the state stays as it was.
    ModulatorExecutionState state;
    // Values unlike those of a new state, so that a reset or restart would show up in the
    // comparison.
    state.event.phase = 0.7;
    state.event.running = true;
    state.event.frame.valid = true;
    const auto before = state;
    ModulationSourceFrame frame;
    // Set beforehand to show that a refusal clears the output frame, so a caller does not take an
    // old value for a new one.
    frame.valid = true;
    EXPECT_FALSE (runtime.modulators[6].process (config, grainAt (1.0), state, frame));
    EXPECT_FALSE (frame.valid);
    EXPECT_EQ (frame.phase, -1.0f);
    EXPECT_TRUE (sameEventState (before.event, state.event));
    EXPECT_EQ (before.cyclePhase, state.cyclePhase);
}
} // namespace
