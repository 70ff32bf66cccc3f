/*
 * Checks the random modulator against an independent jrand48-style reference generator. Most tests
 * seed the reference with a slot's constant, let the modulator draw on notes, grains or the
 * running clock, and step the reference in parallel; values then have to match exactly, which also
 * pins how many steps each kind of draw takes. Targets below 72 follow the generator, while the
 * later ones are hashed from seed and draw index. The cyclic tests share a small fixture that runs
 * the clock and hands over each resulting frame.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ModulationTestSupport.h"
#include "domain/TargetRandomLanes.h"
#include "engine/ModulationRuntime.h"

namespace
{
using namespace zorel::domain;
using zorel::engine::ModulationRuntime;
using zorel::engine::RandomModulatorRuntime;
using zorel::engine::targetRandomLanes;
using namespace zorel::test;

// Turns sample counts into seconds for the cyclic runs; control ticks are picked on the sample
// count.
constexpr double sampleRate = 48000.0;

// Transcribed separately from the runtime's own table.
constexpr std::uint64_t slotConstants[kNumModulators] = {
    0x8ff347cc21d10efc, 0x2e2ac177a0a78a93, 0xcc623ab1207c06a6, 0x6a99b4f8af3282bd, 0x8d12e222e871f50,
    0xa708a86dae5d9b67, 0x9e3779f027052e54, 0x3c6ef33ba6dbaa6b, 0xdaa66d652590267e, 0x78dde6aca566a215,
    0x171560d6243b3e28, 0xb54cda11a3f1ba3f, 0x5384545b234636d2, 0xf1bbcd82a21cb2e9,
};

using TargetValues = std::array<float, kNumModulationTargets>;

// An independent draw as the reference generator sees it: 72 lane steps, then the hashed effect targets.
TargetValues independentReference (Drand48Reference& generator, std::uint64_t seed, std::uint64_t drawIndex)
{
    TargetValues values {};
    for (int t = 0; t < 72; ++t)
        values[(size_t) t] = generator.nextUnit();
    // These don't step the generator, so a draw moves the reference by exactly 72 steps and the
    // next call can continue from there. The caller must supply the right draw index.
    for (int t = 72; t < kNumModulationTargets; ++t)
        values[(size_t) t] = hashedTargetValue (targetRandomLanes[(size_t) t].idHash, seed, drawIndex);
    return values;
}

void expectValues (const ModulationSourceFrame& frame, const TargetValues& expected, const char* what)
{
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_FALSE (frame.uniform) << what;
    for (int t = 0; t < kNumModulationTargets; ++t)
        ASSERT_EQ (frame.values[(size_t) t], expected[(size_t) t]) << what << ", target " << t;
}

// Builds a table from a cumulative curve. cdfAt should rise from 0 to 1 without falling; the
// curves used here reach 1 by k = 512.
RandomDistribution distributionFrom (float (*cdfAt) (int))
{
    RandomDistribution d;
    d.uniform = false;
    for (int k = 0; k < kRandomDistributionSize; ++k)
        d.cdf[(size_t) k] = cdfAt (k);
    return d;
}

TEST (RandomModulator, EachSlotStartsFromItsOwnConstantAndStepsLikeJrand48)
{
    ModulationRuntime runtime;
    for (int c = 0; c < kNumModulators; ++c)
    {
        auto& random = runtime.modulators[(size_t) c].random;
        EXPECT_EQ (random.state, slotConstants[c]) << "slot " << c;
        EXPECT_EQ (random.seed, slotConstants[c]) << "slot " << c;
        EXPECT_EQ (random.draws, 0u);

        // Two references with the same start, because each call steps its own generator. The
        // signed 31-bit result has to be the 32-bit one shifted right by one.
        Drand48Reference bits (slotConstants[c]);
        Drand48Reference nonNegative (slotConstants[c]);
        for (int i = 0; i < 200; ++i)
        {
            const std::uint32_t expected = bits.nextBits();
            ASSERT_EQ (static_cast<long> (expected >> 1), nonNegative.nextNonNegative()) << "the two references agree";
            const float u = random.nextUnit();
            // The state has 48 significant bits; dropping the lower 16 leaves the 32 bits the
            // value is made from.
            ASSERT_EQ (random.state >> 16, expected) << "slot " << c << ", step " << i;
            // Near the top, 32 bits divided by 2^32 round up to 1.0 as a float, so the value is
            // capped at 0.99999988, the largest float below 1.
            ASSERT_EQ (u, std::min (static_cast<float> (expected / 4294967296.0), 0.99999988f));
        }
    }
}

TEST (RandomModulator, ReseedingStartsTheGeneratorOverFromTheGivenConstant)
{
    RandomModulatorRuntime random;
    random.reseed (0x0123456789abcdefull);
    // Use the generator and its counter first, so that the second reseed has something to clear.
    random.nextUnit();
    random.draws = 7;

    random.reseed (0xfeedfacecafebeefull);
    EXPECT_EQ (random.seed, 0xfeedfacecafebeefull);
    EXPECT_EQ (random.draws, 0u);
    Drand48Reference reference (0xfeedfacecafebeefull);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ (random.nextUnit(), reference.nextUnit());
}

TEST (RandomModulator, UniformLinkedDrawNeverReachesOne)
{
    // The state one step before the generator's upper 32 bits are all ones.
    constexpr std::uint64_t mask = (std::uint64_t { 1 } << 48) - 1;
    // Newton's iteration for the inverse modulo 2^64. An odd number is its own inverse in the
    // lowest 3 bits, and each round doubles the correct bits: 3, 6, 12, 24, 48, 96, so six rounds
    // are more than enough.
    std::uint64_t inverse = RandomModulatorRuntime::multiplier;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - RandomModulatorRuntime::multiplier * inverse;
    // Undoes one generator step: solving before x multiplier + increment = mask, modulo 2^48.
    // Unsigned wrap-around does no harm, since the mask keeps the lower 48 bits.
    const std::uint64_t before = ((mask - RandomModulatorRuntime::increment) * inverse) & mask;

    Drand48Reference reference (before);
    ASSERT_EQ (reference.nextBits(), 0xffffffffu);

    ModulationSnapshot snapshot;
    auto& config = activeSlot (snapshot, 9, ModulatorType::random);
    config.random.trigger = 1;
    config.random.linked = true;

    ModulationRuntime runtime;
    // Replaces the slot's own constant, so the one draw of this test lands on the all-ones value.
    runtime.modulators[9].random.reseed (before);
    VoiceModulationState voice {};
    runtime.processEvent (snapshot, noteOnAt (0.0), voice);
    // 4294967295 / 2^32 would become 1.0 as a float; the cap has to step in.
    EXPECT_EQ (voice[9].frame.value, 0.99999988f);
    EXPECT_LT (voice[9].frame.value, 1.0f);
}

TEST (RandomModulator, NoteTriggeredLinkedDrawsFollowTheGeneratorOncePerNoteOn)
{
    ModulationSnapshot snapshot;
    snapshot.revision = 2;
    auto& config = activeSlot (snapshot, 9, ModulatorType::random, 4);
    config.random.trigger = 1;
    config.random.linked = true;

    ModulationRuntime runtime;
    runtime.rebuildWorkMasks (snapshot);
    Drand48Reference reference (slotConstants[9]);

    VoiceModulationState voice {};
    for (int note = 0; note < 5; ++note)
    {
        runtime.processEvent (snapshot, noteOnAt (note * 0.5, 60 + note), voice);
        // One reference step per note, taken after the note-on. An extra draw anywhere in the loop
        // would shift every later comparison.
        const float expected = reference.nextUnit();
        ASSERT_TRUE (voice[9].frame.isCurrentFor (4));
        ASSERT_TRUE (voice[9].frame.uniform);
        ASSERT_EQ (voice[9].frame.value, expected) << "note " << note;
        ASSERT_EQ (voice[9].frame.phase, -1.0f);
        ASSERT_EQ (runtime.lastFrames[9].value, expected);

        // Neither the note-off nor a grain of the voice draws.
        runtime.processEvent (snapshot, noteOffAt (note * 0.5 + 0.25, 60 + note), voice);
        // A grain works on a copy of its voice's state. process reports no new draw but still
        // fills the frame with the value the voice holds.
        auto grain = voice[9];
        ModulationSourceFrame frame;
        EXPECT_FALSE (runtime.modulators[9].process (config, grainAt (note * 0.5 + 0.3), grain, frame));
        EXPECT_EQ (frame.value, expected);
    }
    EXPECT_EQ (runtime.modulators[9].random.draws, 5u);
}

TEST (RandomModulator, GrainTriggeredIndependentDrawsLanesThenHashesEffectTargets)
{
    ModulatorConfig config;
    config.active = true;
    config.type = ModulatorType::random;
    config.generation = 6;
    config.random.trigger = 0;
    config.random.linked = false;

    ModulationRuntime runtime;
    auto& slot = runtime.modulators[11];
    Drand48Reference reference (slotConstants[11]);

    const ModulatorEventState voiceState;
    for (std::uint64_t grain = 0; grain < 3; ++grain)
    {
        // A fresh copy for each grain, so nothing but the slot's own generator carries over from
        // one grain to the next.
        auto copy = voiceState;
        ModulationSourceFrame frame;
        ASSERT_TRUE (slot.process (config, grainAt (0.01 * (double) grain), copy, frame));
        // An independent grain draw therefore takes 1 + 72 = 73 steps, and the third one starts
        // 146 steps in.
        reference.skip (1); // the draw's own step comes before the lanes
        expectValues (frame, independentReference (reference, slotConstants[11], grain), "grain draw");
        ASSERT_TRUE (frame.isCurrentFor (6));
    }
    EXPECT_EQ (slot.random.draws, 3u);

    // A note-on is not this slot's trigger.
    ModulatorEventState state;
    ModulationSourceFrame frame;
    // Trigger 0 answers to grains, so this must neither draw nor count.
    EXPECT_FALSE (slot.process (config, noteOnAt (1.0), state, frame));
    EXPECT_EQ (slot.random.draws, 3u);
}

TEST (RandomModulator, EffectTargetsDependOnlyOnSeedAndDrawIndex)
{
    const auto drawOnce = [] (std::uint64_t state, int earlierDraws) {
        RandomModulatorRuntime random;
        random.reseed (0x5eed5eed5eed5eedull);
        // Set after reseed, which would overwrite it. This parts the two: the seed stays the same
        // for the hash while the lanes start from another place.
        random.state = state;
        TargetValues values {};
        // Runs earlierDraws + 1 times and keeps the last result, so an argument of 1 returns the
        // draw with index 1.
        for (int i = 0; i <= earlierDraws; ++i)
            random.draw (values, false, RandomDistribution {});
        return values;
    };

    const auto a = drawOnce (1, 0);
    const auto b = drawOnce (0xabcdef, 0);
    const auto later = drawOnce (1, 1);

    int laneDifferences = 0;
    for (int t = 0; t < 72; ++t)
        laneDifferences += a[(size_t) t] != b[(size_t) t] ? 1 : 0;
    // Not all 72 are demanded, which leaves room for values that happen to coincide.
    EXPECT_GT (laneDifferences, 60) << "the lanes follow the generator";

    int laterDifferences = 0;
    for (int t = 72; t < kNumModulationTargets; ++t)
    {
        EXPECT_EQ (a[(size_t) t], b[(size_t) t]) << "target " << t;
        EXPECT_EQ (a[(size_t) t], hashedTargetValue (targetRandomLanes[(size_t) t].idHash, 0x5eed5eed5eed5eedull, 0));
        // The hash takes the count before the draw, so the first draw has index 0.
        laterDifferences += a[(size_t) t] != later[(size_t) t] ? 1 : 0;
    }
    EXPECT_GT (laterDifferences, 35) << "the next draw index gives new values";
}

TEST (RandomModulator, InverseDistributionFollowsTheCumulativeCurve)
{
    struct Case
    {
        const char* what;
        float (*cdfAt) (int);
        float (*expected) (float);
    };
    // Each pair gives a cumulative curve and its inverse worked out by hand. For the upper half, u
    // = 0.5 is reached at k = 384, and 384 / 512 = 0.75, the same as 0.5 + 0.5 / 2. The last bin
    // squeezes everything into 511 / 512 to 1.
    const Case cases[] = {
        { "flat density keeps u", [] (int k) { return k / 512.0f; }, [] (float u) { return u; } },
        { "all in the lower half halves u", [] (int k) { return std::min (1.0f, k / 256.0f); }, [] (float u) { return u / 2; } },
        { "all in the upper half", [] (int k) { return std::max (0.0f, k / 256.0f - 1.0f); }, [] (float u) { return 0.5f + u / 2; } },
        { "all in the last bin", [] (int k) { return k == 512 ? 1.0f : 0.0f; }, [] (float u) { return (511 + u) / 512; } },
        { "all in the first bin", [] (int k) { return k == 0 ? 0.0f : 1.0f; }, [] (float u) { return u / 512; } },
    };
    for (const auto& c : cases)
    {
        const auto distribution = distributionFrom (c.cdfAt);
        for (float u : { 0.0f, 0.1f, 0.25f, 0.5f, 0.73f, 0.999f, 0.99999988f })
            EXPECT_NEAR (RandomModulatorRuntime::inverseDistribution (u, distribution), c.expected (u), 2.0e-6f)
                << c.what << ", u " << u;
    }
    const auto flat = distributionFrom ([] (int k) { return k / 512.0f; });
    // Input outside the range is clamped first: 1.5 counts as 0.99999988 and -1 as 0.
    EXPECT_EQ (RandomModulatorRuntime::inverseDistribution (1.5f, flat), RandomModulatorRuntime::inverseDistribution (0.99999988f, flat));
    EXPECT_EQ (RandomModulatorRuntime::inverseDistribution (-1.0f, flat), 0.0f);
}

TEST (RandomModulator, DrawsPassEveryValueThroughTheDistribution)
{
    const auto lowerHalf = distributionFrom ([] (int k) { return std::min (1.0f, k / 256.0f); });

    RandomModulatorRuntime random;
    random.reseed (42);
    Drand48Reference reference (42);

    TargetValues linked {};
    random.draw (linked, true, lowerHalf);
    // A linked draw takes one step for all targets; the lower-half curve then halves it.
    const float shared = reference.nextUnit() / 2;
    for (float v : linked)
        ASSERT_NEAR (v, shared, 2.0e-6f);

    TargetValues independent {};
    random.draw (independent, false, lowerHalf);
    // Index 1, because the linked draw before it was counted as 0. Calling draw directly takes no
    // step ahead of the lanes; that extra step belongs to the slot's process.
    const auto expected = independentReference (reference, 42, 1);
    for (int t = 0; t < kNumModulationTargets; ++t)
        ASSERT_NEAR (independent[(size_t) t], expected[(size_t) t] / 2, 2.0e-6f) << "target " << t;
    EXPECT_EQ (random.draws, 2u);
}

TEST (RandomModulator, FourLaneDrawsForEvolutionAreNotCounted)
{
    RandomModulatorRuntime random;
    random.reseed (99);
    Drand48Reference reference (99);

    std::array<float, 4> lanes {};
    // With four lanes a linked draw still takes one step and an independent one takes four, so the
    // reference stays in line through both, yet the counter remains at 0.
    random.draw (lanes, true, RandomDistribution {});
    const float shared = reference.nextUnit();
    for (float v : lanes)
        EXPECT_EQ (v, shared);

    random.draw (lanes, false, RandomDistribution {});
    for (float v : lanes)
        EXPECT_EQ (v, reference.nextUnit());
    EXPECT_EQ (random.draws, 0u);
}

// Holds a snapshot and a runtime with one random slot on the cyclic trigger, the one that follows
// the clock instead of notes or grains. Tests either step through time with run or call
// processClock themselves.
struct CyclicRun
{
    ModulationSnapshot snapshot;
    ModulationRuntime runtime;
    static constexpr int slot = 8;

    explicit CyclicRun (float hz, float smooth, bool linked)
    {
        snapshot.revision = 1;
        auto& config = activeSlot (snapshot, slot, ModulatorType::random, 3);
        config.random.trigger = 2;
        config.random.hz = hz;
        config.random.smooth = smooth;
        config.random.linked = linked;
        runtime.rebuildWorkMasks (snapshot);
    }

    // Changes made through this reference go into the snapshot and act from the next processClock
    // on.
    ModulatorConfig& config() { return slotConfig (snapshot, slot); }

    // Every control tick from `from` to `to` seconds; `check` gets the time and the slot's frame.
    template <typename Check>
    void run (double from, double to, Check&& check)
    {
        // Covers from up to but not including to, counted in samples; samples that are no control
        // tick are passed over, so check isn't called for them.
        for (auto t = static_cast<std::int64_t> (from * sampleRate); t < static_cast<std::int64_t> (to * sampleRate); ++t)
        {
            if (! ModulationRuntime::isControlTick (t))
                continue;
            const double time = static_cast<double> (t) / sampleRate;
            runtime.processClock (snapshot, clockAt (time));
            check (time, runtime.lastFrames[slot]);
        }
    }
};

TEST (RandomModulator, CyclicSampleAndHoldJumpsToTheNextDrawEachCycle)
{
    CyclicRun run (7.0f, 0.0f, true);
    Drand48Reference reference (slotConstants[CyclicRun::slot]);
    std::vector<float> draws;
    // Extends the list in order, since the reference can only go forward, while the caller also
    // asks for the draw before the current one.
    const auto drawNumber = [&] (int n) {
        while ((int) draws.size() <= n)
            draws.push_back (reference.nextUnit());
        return draws[(size_t) n];
    };

    // Starting at 1 s shows that cycles are counted from the first evaluation, not from time zero.
    const double start = 1.0;
    int checked = 0;
    run.run (start, start + 3.0, [&] (double time, const ModulationSourceFrame& frame) {
        ASSERT_TRUE (frame.isCurrentFor (3));
        ASSERT_TRUE (frame.uniform);
        ASSERT_EQ (frame.phase, -1.0f);
        const double cycles = (time - start) * 7.0;
        if (fractionOf (cycles) < 0.001 || fractionOf (cycles) > 0.999)
            return; // exactly which tick of a cycle edge switches is rounding
        // With no smoothing the glide weight is 1: previous + (next - previous) x 1.
        const int n = (int) std::floor (cycles);
        // The first cycle has no earlier draw, so it glides from draw 0 to itself and holds it.
        // From then on, cycle 3 goes from draw 2 to draw 3.
        const float previous = drawNumber (std::max (0, n - 1));
        // Written out in full because previous + (next - previous) can differ from next in the
        // last float bit, and the comparison is exact.
        ASSERT_EQ (frame.value, previous + (drawNumber (n) - previous) * 1.0f) << "at " << time;
        ++checked;
    });
    EXPECT_GT (checked, 8900);
    // 3 s at 7 Hz are 21 cycles with one draw each, numbered 0 to 20.
    EXPECT_EQ (run.runtime.modulators[CyclicRun::slot].random.draws, 21u);
}

TEST (RandomModulator, CyclicGlideIsASmoothstepOverTheSmoothedPartOfEachCycle)
{
    for (float smooth : { 1.0f, 0.5f, 0.25f })
    {
        CyclicRun run (5.0f, smooth, true);
        Drand48Reference reference (slotConstants[CyclicRun::slot]);
        std::vector<float> draws { reference.nextUnit() };

        run.run (0.0, 2.0, [&] (double time, const ModulationSourceFrame& frame) {
            const double cycles = time * 5.0;
            const double within = fractionOf (cycles);
            if (within < 0.001 || within > 0.999)
                return;
            const auto n = (size_t) std::floor (cycles);
            while (draws.size() <= n)
                draws.push_back (reference.nextUnit());
            const float previous = n == 0 ? draws[0] : draws[n - 1];
            // With smooth 0.5, a quarter of the way through the cycle gives 0.25 / 0.5 = 0.5,
            // where the smoothstep is 0.5 too; from the middle of the cycle on, the weight stays
            // at 1 and the new draw is held.
            const float expected = previous + (draws[n] - previous) * smoothstepReference (std::min (1.0, within / smooth));
            ASSERT_NEAR (frame.value, expected, 2.0e-5) << "smooth " << smooth << " at " << time;
        });
    }
}

TEST (RandomModulator, CyclicIndependentDrawsUseLanesWithoutAnExtraStep)
{
    CyclicRun run (4.0f, 0.0f, false);
    const std::uint64_t seed = slotConstants[CyclicRun::slot];
    Drand48Reference reference (seed);
    std::vector<TargetValues> draws;

    run.run (0.0, 1.0, [&] (double time, const ModulationSourceFrame& frame) {
        const double cycles = time * 4.0;
        if (fractionOf (cycles) < 0.001 || fractionOf (cycles) > 0.999)
            return;
        const auto n = (size_t) std::floor (cycles);
        // Cyclic draws take 72 steps, without the leading one of a grain draw, so the reference is
        // used with no skip. The list's size before the push is the draw index.
        while (draws.size() <= n)
            draws.push_back (independentReference (reference, seed, draws.size()));
        const auto& previous = draws[n == 0 ? 0 : n - 1];
        TargetValues expected {};
        for (size_t t = 0; t < expected.size(); ++t)
            expected[t] = previous[t] + (draws[n][t] - previous[t]) * 1.0f;
        expectValues (frame, expected, "cyclic draw");
    });
    // One second at 4 Hz.
    EXPECT_EQ (draws.size(), 4u);
}

TEST (RandomModulator, CyclicSwitchedToLinkedContinuesFromTargetZero)
{
    CyclicRun run (2.0f, 1.0f, false);
    TargetValues before {};
    run.run (0.0, 0.6, [&] (double, const ModulationSourceFrame& frame) { before = frame.values; });
    // If the targets were equal already, the switch to linked would prove nothing.
    ASSERT_NE (before[0], before[1]);

    run.config().random.linked = true;
    // A live reference into the runtime: the two values are copied out before the next evaluation
    // overwrites the arrays.
    const auto& state = run.runtime.states[CyclicRun::slot];
    const float previous = state.previous[0];
    const float next = state.next[0];

    run.runtime.processClock (run.snapshot, clockAt (0.6));
    const auto& frame = run.runtime.lastFrames[CyclicRun::slot];
    EXPECT_TRUE (frame.uniform);
    // At 2 Hz, 0.6 s is 1.2 cycles, so the phase is about 0.2 and the weight about 0.104.
    // Switching changes neither the phase nor the pair of draws being glided between; it spreads
    // target 0's pair over all targets.
    EXPECT_NEAR (frame.value, previous + (next - previous) * smoothstepReference (state.cyclePhase), 1.0e-6);
    for (int t = 0; t < kNumModulationTargets; ++t)
    {
        ASSERT_EQ (state.previous[(size_t) t], previous);
        ASSERT_EQ (state.next[(size_t) t], next);
    }
}

TEST (RandomModulator, CyclicLongGapDrawsOnlyOneNewValue)
{
    CyclicRun run (10.0f, 0.0f, true);
    Drand48Reference reference (slotConstants[CyclicRun::slot]);
    run.runtime.processClock (run.snapshot, clockAt (0.0));
    EXPECT_EQ (run.runtime.lastFrames[CyclicRun::slot].value, reference.nextUnit());

    // Five and a quarter cycles pass between two evaluations.
    run.runtime.processClock (run.snapshot, clockAt (0.525));
    EXPECT_EQ (run.runtime.lastFrames[CyclicRun::slot].value, reference.nextUnit());
    EXPECT_NEAR (run.runtime.states[CyclicRun::slot].cyclePhase, 0.25, 1.0e-9);
    EXPECT_EQ (run.runtime.modulators[CyclicRun::slot].random.draws, 2u);
}

TEST (RandomModulator, CyclicBypassFreezesTheCycleAndNewGenerationRestartsIt)
{
    CyclicRun run (1.0f, 1.0f, true);
    run.runtime.processClock (run.snapshot, clockAt (0.0));
    run.runtime.processClock (run.snapshot, clockAt (0.4));
    const float held = run.runtime.lastFrames[CyclicRun::slot].value;

    run.config().bypassed = true;
    run.runtime.processClock (run.snapshot, clockAt (3.0));
    EXPECT_EQ (run.runtime.lastFrames[CyclicRun::slot].value, held);
    // The stored time keeps up with the clock during bypass. If it stayed at 0.4, the next
    // evaluation would add the whole gap.
    EXPECT_EQ (run.runtime.states[CyclicRun::slot].cycleTime, 3.0);

    run.config().bypassed = false;
    run.runtime.processClock (run.snapshot, clockAt (3.1));
    // 0.4 from before the bypass plus 0.1 since 3.0, at 1 Hz.
    EXPECT_NEAR (run.runtime.states[CyclicRun::slot].cyclePhase, 0.5, 1.0e-9) << "the bypassed time does not count";

    run.config().generation = 4;
    // A changed generation starts over as on the first evaluation: phase 0 and one new draw used
    // as both ends of the glide, so nothing of the old value remains.
    run.runtime.processClock (run.snapshot, clockAt (3.2));
    const auto& state = run.runtime.states[CyclicRun::slot];
    EXPECT_EQ (state.cycleGeneration, 4u);
    EXPECT_EQ (state.cyclePhase, 0.0);
    EXPECT_EQ (state.previous[0], state.next[0]);
    EXPECT_EQ (run.runtime.lastFrames[CyclicRun::slot].value, state.next[0]);
    // One draw at the first start and one at the restart; the phase got no further than 0.5, so no
    // cycle ended in between.
    EXPECT_EQ (run.runtime.modulators[CyclicRun::slot].random.draws, 2u);
}

TEST (RandomModulator, CyclicTriggerGivesNothingOnAVoice)
{
    ModulatorConfig config;
    config.active = true;
    config.type = ModulatorType::random;
    config.random.trigger = 2;

    ModulationRuntime runtime;
    ModulatorEventState voice;
    // Marks the voice's held frame as valid, so the check below would catch process passing it on,
    // as it does for a note-triggered slot.
    voice.frame.valid = true;
    ModulationSourceFrame frame;
    EXPECT_FALSE (runtime.modulators[6].process (config, noteOnAt (0.0), voice, frame));
    EXPECT_FALSE (frame.valid);
    EXPECT_EQ (runtime.modulators[6].random.draws, 0u);
}
} // namespace
