/*
 * Checks which modulator slots ModulationRuntime works on and where their results end up. A test
 * fills a ModulationSnapshot through the support helpers, sends events, clocks or macro passes
 * through a runtime and reads its public members: lastFrames for a slot's block-level result,
 * states for the running state behind it, displayStates for the packed word an editor reads.
 * Per-voice results go into a VoiceModulationState held by the caller. Two numbers decide what
 * still counts: the snapshot's revision for cached work masks and a slot's generation for its
 * frames.
 */
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "ModulationTestSupport.h"
#include "engine/ModulationRuntime.h"

namespace
{
using namespace zorel::domain;
using zorel::engine::ModulationRuntime;
using Work = ModulationRuntime::Work;
using namespace zorel::test;

// The order is that of the flags in Case::in below, since one index picks both the work and its
// expected flag.
constexpr std::array<Work, ModulationRuntime::numWork> allWork { Work::events, Work::clock, Work::noteShapes, Work::macros,
                                                                 Work::contributing };

TEST (ModulationRuntime, WorkSetsFollowTypeTriggerBypassAndEvolution)
{
    using T = ModulatorType;
    struct Case
    {
        const char* what;
        std::function<void (ModulatorConfig&)> setUp;
        std::array<bool, 5> in; // events, clock, noteShapes, macros, contributing
    };
    // Sets the common fields first and runs more last, so a case can override them. The captures
    // are by value because the returned function outlives this call.
    const auto make = [] (bool active, T type, std::function<void (ModulatorConfig&)> more = {}) {
        return [=] (ModulatorConfig& c) {
            c.active = active;
            c.type = type;
            if (more)
                more (c);
        };
    };
    const auto bypassed = [] (ModulatorConfig& c) { c.bypassed = true; };
    // A macro slot belongs to the macros work by its type alone, even when empty or bypassed. For
    // the other types bypass takes away events and contributing but leaves clock and noteShapes. A
    // grain shape needs events to start it and the clock to move it on, yet is not a note shape.
    const Case cases[] = {
        { "empty slot", make (false, T::random), { 0, 0, 0, 0, 0 } },
        { "empty macro slot", make (false, T::macroX), { 0, 0, 0, 1, 0 } },
        { "macro Y", make (true, T::macroY), { 0, 0, 0, 1, 1 } },
        { "bypassed macro 2", make (true, T::macro2, bypassed), { 0, 0, 0, 1, 0 } },
        { "key", make (true, T::key), { 1, 0, 0, 0, 1 } },
        { "bypassed velocity", make (true, T::velocity, bypassed), { 0, 0, 0, 0, 0 } },
        { "random per grain", make (true, T::random, [] (auto& c) { c.random.trigger = 0; }), { 1, 0, 0, 0, 1 } },
        { "random per note", make (true, T::random, [] (auto& c) { c.random.trigger = 1; }), { 1, 0, 0, 0, 1 } },
        { "cyclic random", make (true, T::random, [] (auto& c) { c.random.trigger = 2; }), { 0, 1, 0, 0, 1 } },
        { "bypassed cyclic random",
          make (true, T::random, [] (auto& c) { c.random.trigger = 2; c.bypassed = true; }), { 0, 1, 0, 0, 0 } },
        { "evolving cyclic random",
          make (true, T::random, [] (auto& c) { c.random.trigger = 2; c.evolution.enabled = true; }), { 0, 0, 0, 0, 0 } },
        { "free-running shape", make (true, T::shape, [] (auto& c) { c.shape.trigger = 0; }), { 0, 1, 0, 0, 1 } },
        { "note shape", make (true, T::shape, [] (auto& c) { c.shape.trigger = 1; }), { 1, 1, 1, 0, 1 } },
        { "bypassed note shape",
          make (true, T::shape, [] (auto& c) { c.shape.trigger = 1; c.bypassed = true; }), { 0, 1, 1, 0, 0 } },
        { "grain shape", make (true, T::shape, [] (auto& c) { c.shape.trigger = 2; }), { 1, 1, 0, 0, 1 } },
        { "evolving grain shape",
          make (true, T::shape, [] (auto& c) { c.shape.trigger = 2; c.evolution.enabled = true; }), { 0, 0, 0, 0, 0 } },
        { "unknown type", make (true, T::unknown), { 0, 0, 0, 0, 1 } },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        // The slot moves on with the case number, and the expected bit with it: "macro Y" is the
        // third case, lands in slot 2 and must give 1u << 2 = 4 for macros and contributing. The
        // modulo keeps the index valid if there are more cases than slots.
        const int slot = n++ % kNumModulators;
        ModulationSnapshot snapshot;
        c.setUp (slotConfig (snapshot, slot));
        for (size_t w = 0; w < allWork.size(); ++w)
            EXPECT_EQ (ModulationRuntime::buildWorkMask (snapshot, allWork[w]), c.in[w] ? 1u << slot : 0u)
                << c.what << ", work " << w;
    }
}

TEST (ModulationRuntime, CachedWorkMasksServeOnlyTheirOwnNonZeroRevision)
{
    ModulationSnapshot snapshot;
    snapshot.revision = 5;
    activeSlot (snapshot, 2, ModulatorType::macro1);
    activeSlot (snapshot, 7, ModulatorType::shape).shape.trigger = 1;

    ModulationRuntime runtime;
    runtime.rebuildWorkMasks (snapshot);
    EXPECT_EQ (runtime.maskRevision, 5u);
    for (auto w : allWork)
        EXPECT_EQ (runtime.workMasks[(size_t) w], ModulationRuntime::buildWorkMask (snapshot, w));

    // The same revision keeps its masks even when the record was changed behind them...
    activeSlot (snapshot, 4, ModulatorType::key);
    // The cached events mask still has the note shape in slot 7 alone, 128. Computed afresh it
    // would also have bit 4 for the new key slot, 144 in all.
    EXPECT_EQ (runtime.workMask (snapshot, Work::events), 1u << 7);
    VoiceModulationState voice {};
    runtime.processEvent (snapshot, noteOnAt (0.0, 127), voice);
    EXPECT_FALSE (voice[4].frame.valid);

    // ...a new revision does not.
    snapshot.revision = 6;
    // The masks belong to revision 5, so 6 does not match and the answer comes from the snapshot,
    // even without a call to rebuildWorkMasks.
    EXPECT_EQ (runtime.workMask (snapshot, Work::events), (1u << 7) | (1u << 4));
    runtime.processEvent (snapshot, noteOnAt (0.0, 127), voice);
    EXPECT_EQ (voice[4].frame.value, 1.0f);

    // Revision 0 is never trusted.
    ModulationRuntime fresh;
    // A new runtime has maskRevision 0 as well. If equal numbers were enough, this would count as
    // a match and serve masks that were never built; the macro in slot 2 must be found all the
    // same.
    snapshot.revision = 0;
    EXPECT_EQ (fresh.workMask (snapshot, Work::macros), 1u << 2);
}

TEST (ModulationRuntime, StartsWithEmptyFramesAndDisplaysNothing)
{
    ModulationRuntime runtime;
    EXPECT_EQ (runtime.maskRevision, 0u);
    for (int c = 0; c < kNumModulators; ++c)
    {
        const auto& frame = runtime.lastFrames[(size_t) c];
        EXPECT_FALSE (frame.valid);
        // A phase of -1 means that there is none to show, which can't be mistaken for a position
        // in 0..1. Macro frames and the display of bypassed shapes use the same mark.
        EXPECT_EQ (frame.phase, -1.0f);
        EXPECT_EQ (frame.generation, 0u);
        EXPECT_FALSE (runtime.states[(size_t) c].cycleStarted);
        EXPECT_FALSE (runtime.states[(size_t) c].event.running);
        EXPECT_EQ (ModulationRuntime::displayGeneration (runtime.displayStates[(size_t) c]), 0u);
        EXPECT_EQ (ModulationRuntime::displayPhase (runtime.displayStates[(size_t) c]), -1.0f);
    }
    EXPECT_FALSE (runtime.editorIsListening());
}

// A frame stays valid when its slot is active and has the generation the frame was made for. Slot
// 0 meets both conditions, slot 1 fails the first and slot 2 the second.
TEST (ModulationRuntime, SynchronizeInvalidatesEmptyAndOutdatedFrames)
{
    ModulationSnapshot snapshot;
    activeSlot (snapshot, 0, ModulatorType::macroX, 1);
    activeSlot (snapshot, 2, ModulatorType::macro1, 2);
    slotConfig (snapshot, 1).generation = 1; // an empty slot

    ModulationRuntime runtime;
    for (int c : { 0, 1, 2 })
    {
        runtime.lastFrames[(size_t) c].valid = true;
        runtime.lastFrames[(size_t) c].generation = 1;
    }
    runtime.synchronize (snapshot);
    EXPECT_TRUE (runtime.lastFrames[0].valid);
    EXPECT_FALSE (runtime.lastFrames[1].valid);
    EXPECT_FALSE (runtime.lastFrames[2].valid);
}

TEST (ModulationRuntime, MacrosGiveTheirValueLimitedToTheUnitRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity gives 0 and not 1, so values that are not finite have to be sorted out before the
    // limiting; a plain clamp would turn +inf into 1.
    const std::pair<float, float> cases[] = {
        { 0.3f, 0.3f }, { 1.0f, 1.0f }, { 1.7f, 1.0f }, { -0.2f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { inf, 0.0f }, { -inf, 0.0f },
    };
    for (auto [stored, expected] : cases)
    {
        ModulationSnapshot snapshot;
        snapshot.revision = 3;
        activeSlot (snapshot, 3, ModulatorType::macro2, 9).macroValue = stored;
        ModulationRuntime runtime;
        runtime.editorListening = 1;
        runtime.rebuildWorkMasks (snapshot);
        runtime.processMacros (snapshot);

        const auto& frame = runtime.lastFrames[3];
        EXPECT_EQ (frame.value, expected) << "stored " << stored;
        EXPECT_TRUE (frame.uniform && frame.isCurrentFor (9));
        EXPECT_EQ (frame.phase, -1.0f);
        EXPECT_EQ (runtime.displayStates[3], ModulationRuntime::packDisplayState (9, -1.0f));
    }
}

// A bypassed macro stays in the macros work, so holding the value has to happen in the processing
// and not by leaving the slot out of the mask.
TEST (ModulationRuntime, BypassedMacroHoldsItsLastValue)
{
    ModulationSnapshot snapshot;
    auto& macro = activeSlot (snapshot, 0, ModulatorType::macroX, 1);
    macro.macroValue = 0.3f;
    ModulationRuntime runtime;
    runtime.processMacros (snapshot);

    macro.bypassed = true;
    macro.macroValue = 0.9f;
    runtime.processMacros (snapshot);
    EXPECT_EQ (runtime.lastFrames[0].value, 0.3f);

    // The value stored during the bypass takes effect with the first pass after it, in one step
    // from 0.3 to 0.9.
    macro.bypassed = false;
    runtime.processMacros (snapshot);
    EXPECT_EQ (runtime.lastFrames[0].value, 0.9f);
}

TEST (ModulationRuntime, KeyAndVelocityComeFromTheNoteOn)
{
    struct Case
    {
        int note;
        float velocity;
        float key;
        float vel;
        bool valid;
    };
    // Note and velocity are limited separately: note 128 gives key 1 and velocity 1.3 gives 1. A
    // note outside 0..127 still gets limited values, but its frames are not valid, and that goes
    // for the velocity slot as well.
    const Case cases[] = {
        { 127, 1.0f, 1.0f, 1.0f, true }, { 0, 0.5f, 0.0f, 0.5f, true }, { 64, 1.3f, 64.0f / 127.0f, 1.0f, true },
        { 100, -0.1f, 100.0f / 127.0f, 0.0f, true }, { -1, 0.5f, 0.0f, 0.5f, false }, { 128, 0.5f, 1.0f, 0.5f, false },
    };
    for (const auto& c : cases)
    {
        ModulationSnapshot snapshot;
        activeSlot (snapshot, 4, ModulatorType::key, 2);
        activeSlot (snapshot, 5, ModulatorType::velocity, 3);

        ModulationRuntime runtime;
        runtime.processNoteOn (snapshot, noteOnAt (0.0, c.note, c.velocity));
        EXPECT_EQ (runtime.lastFrames[4].value, c.key) << "note " << c.note;
        EXPECT_EQ (runtime.lastFrames[5].value, c.vel) << "velocity " << c.velocity;
        EXPECT_EQ (runtime.lastFrames[4].isCurrentFor (2), c.valid) << "note " << c.note;
        EXPECT_EQ (runtime.lastFrames[5].isCurrentFor (3), c.valid) << "note " << c.note;

        VoiceModulationState voice {};
        runtime.processEvent (snapshot, noteOnAt (0.0, c.note, c.velocity), voice);
        EXPECT_EQ (voice[4].frame.value, c.key);
        EXPECT_EQ (voice[5].frame.value, c.vel);
    }
}

TEST (ModulationRuntime, KeyAndVelocityStayWithTheVoiceAfterItsNoteOn)
{
    ModulationSnapshot snapshot;
    activeSlot (snapshot, 4, ModulatorType::key, 2);
    activeSlot (snapshot, 5, ModulatorType::velocity, 2);
    ModulationRuntime runtime;

    VoiceModulationState voice {};
    runtime.processEvent (snapshot, noteOnAt (0.0, 100, 0.9f), voice);
    // The different note number makes a wrong update visible: recomputed from note 20, the key
    // would drop to about 0.157.
    runtime.processEvent (snapshot, noteOffAt (0.5, 20), voice);
    EXPECT_EQ (voice[4].frame.value, 100.0f / 127.0f) << "a note-off never recomputes";
    EXPECT_EQ (voice[5].frame.value, 0.9f);
    EXPECT_EQ (runtime.lastFrames[4].value, 100.0f / 127.0f);

    // A grain keeps the note's values...
    ModulationSourceFrame frame;
    // Calls the slot's modulator directly with the voice's state. That state already holds the key
    // of the note-on, so the grain's own note 30 is passed over.
    EXPECT_TRUE (runtime.modulators[4].process (slotConfig (snapshot, 4), grainAt (0.6, 30, 0.2f), voice[4], frame));
    EXPECT_EQ (frame.value, 100.0f / 127.0f);

    // ...but a voice that never saw a note-on (the drone) takes them from its first grain.
    VoiceModulationState drone {};
    EXPECT_TRUE (runtime.modulators[4].process (slotConfig (snapshot, 4), grainAt (0.7, 60, 0.85f), drone[4], frame));
    EXPECT_EQ (frame.value, 60.0f / 127.0f);
    EXPECT_TRUE (runtime.modulators[5].process (slotConfig (snapshot, 5), grainAt (0.7, 60, 0.85f), drone[5], frame));
    EXPECT_EQ (frame.value, 0.85f);

    // Without a note there is nothing to compute.
    VoiceModulationState none {};
    EXPECT_FALSE (runtime.modulators[4].process (slotConfig (snapshot, 4), grainAt (0.7, -1, 0.0f), none[4], frame));
}

TEST (ModulationRuntime, NoteOnMakesTheVoiceResultTheSlotsLatestFrame)
{
    ModulationSnapshot snapshot;
    snapshot.revision = 1;
    activeSlot (snapshot, 4, ModulatorType::key, 2);
    auto& random = activeSlot (snapshot, 6, ModulatorType::random, 3);
    random.random.trigger = 1;
    random.random.linked = true;

    ModulationRuntime runtime;
    runtime.rebuildWorkMasks (snapshot);

    VoiceModulationState quiet {};
    runtime.processEvent (snapshot, noteOnAt (0.0, 10), quiet);
    EXPECT_EQ (ModulationRuntime::displayGeneration (runtime.displayStates[6]), 0u) << "no editor, no display";

    runtime.editorListening = 1;
    VoiceModulationState voice {};
    runtime.processEvent (snapshot, noteOnAt (1.0, 90), voice);
    EXPECT_EQ (runtime.lastFrames[4].value, 90.0f / 127.0f);
    EXPECT_EQ (runtime.lastFrames[6].value, voice[6].frame.value);
    // The block-level state takes over the voice's event state as a whole and not just the value,
    // so later block clocks can carry on from the newest note.
    EXPECT_TRUE (sameEventState (runtime.states[6].event, voice[6]));
    EXPECT_EQ (runtime.displayStates[6], ModulationRuntime::packDisplayState (3, -1.0f));
    EXPECT_EQ (runtime.displayStates[4], ModulationRuntime::packDisplayState (2, -1.0f));
}

// Entry 0 of the result is the shared target 14, and the layers follow in steps of eight: target
// 22 is layer 0 in entry 1, 38 is layer 2 in entry 3, 62 is layer 5 in entry 6. A route from a to
// b adds a + value * (b - a); inverting first turns value into 1 - value.
TEST (ModulationRuntime, UnifiedFragmentOffsetsSumTheSharedFragmentTargets)
{
    ModulationSnapshot snapshot;
    ModulationRuntime runtime;
    ModulationRuntime::SlotFrames grain {};

    const auto frameOf = [] (std::uint32_t generation, float value) {
        ModulationSourceFrame f;
        f.valid = true;
        f.uniform = true;
        f.generation = generation;
        f.value = value;
        return f;
    };

    activeSlot (snapshot, 0, ModulatorType::macroX);
    // On the route from -1 to 1 this gives -1 + 0.25 * 2 = -0.5. Inverted it is 0.75, and 0.75 *
    // 0.4 gives the 0.3 of layer 1.
    runtime.lastFrames[0] = frameOf (1, 0.25f);
    route (snapshot, 0, 14, -1.0f, 1.0f);                // -0.5 shared
    route (snapshot, 0, 30, 0.0f, 0.4f, true);           // layer 1: 0.3 (inverted)
    route (snapshot, 0, 16, 0.0f, 1.0f);                 // not a fragment target

    activeSlot (snapshot, 6, ModulatorType::random).random.trigger = 0;
    runtime.lastFrames[6] = frameOf (1, 0.2f);
    grain[6] = frameOf (1, 0.9f);
    route (snapshot, 6, 22, 0.0f, 1.0f);                 // layer 0: the grain's draw when given

    activeSlot (snapshot, 7, ModulatorType::shape).shape.trigger = 0;
    runtime.lastFrames[7] = frameOf (1, 0.5f);
    // Would add 0.02 instead of 0.1 if it were read, so the unchanged entry 6 shows that the
    // grain's frame is ignored here.
    grain[7] = frameOf (1, 0.1f);
    route (snapshot, 7, 62, 0.0f, 0.2f);                 // layer 5: free-running, always its last frame

    activeSlot (snapshot, 12, ModulatorType::random).random.trigger = 2;
    runtime.lastFrames[12] = frameOf (1, 0.0f);
    // With uniform off, the entry for target 38 counts: -0.2 + 0.75 * 0.4 = 0.1. Reading value
    // instead would give -0.2.
    runtime.lastFrames[12].uniform = false;
    runtime.lastFrames[12].values[38] = 0.75f;
    route (snapshot, 12, 38, -0.2f, 0.2f);               // layer 2: per-target value

    // Slots that must not count.
    activeSlot (snapshot, 8, ModulatorType::macro1).bypassed = true;
    // These slots have full-scale frames routed to the shared target, so one that slipped through
    // would lift entry 0 from -0.5 to 0.5. They drop out by bypass, evolution, outdated generation
    // and being empty, in that order.
    runtime.lastFrames[8] = frameOf (1, 1.0f);
    route (snapshot, 8, 14, 0.0f, 1.0f);
    activeSlot (snapshot, 9, ModulatorType::shape).evolution.enabled = true;
    runtime.lastFrames[9] = frameOf (1, 1.0f);
    route (snapshot, 9, 14, 0.0f, 1.0f);
    activeSlot (snapshot, 10, ModulatorType::shape, 2);
    runtime.lastFrames[10] = frameOf (1, 1.0f);
    route (snapshot, 10, 14, 0.0f, 1.0f);
    slotConfig (snapshot, 11).type = ModulatorType::macro2; // empty slot
    runtime.lastFrames[11] = frameOf (0, 1.0f);
    route (snapshot, 11, 14, 0.0f, 1.0f);

    const auto expectOffsets = [] (const ModulationRuntime::UnifiedFragmentOffsets& got, std::array<float, 7> expected, const char* what) {
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (got[i], expected[i], 1.0e-6) << what << ", entry " << i;
    };
    expectOffsets (runtime.unifiedFragmentOffsets (snapshot, nullptr), { -0.5f, 0.2f, 0.3f, 0.1f, 0, 0, 0.1f }, "no grain");
    expectOffsets (runtime.unifiedFragmentOffsets (snapshot, &grain), { -0.5f, 0.9f, 0.3f, 0.1f, 0, 0, 0.1f }, "grain");

    // The slot's own generation is 1, so this frame no longer matches. The slot then adds nothing;
    // it does not go back to the 0.2 in lastFrames.
    grain[6].generation = 7;
    expectOffsets (runtime.unifiedFragmentOffsets (snapshot, &grain), { -0.5f, 0.0f, 0.3f, 0.1f, 0, 0, 0.1f },
                   "an outdated grain frame counts for nothing");
}

TEST (ModulationRuntime, ResetEmptiesStatesButLetsTheGeneratorsRunOn)
{
    ModulationSnapshot snapshot;
    snapshot.revision = 1;
    auto& cyclic = activeSlot (snapshot, 8, ModulatorType::random, 2);
    cyclic.random.trigger = 2;
    cyclic.random.linked = true;
    activeSlot (snapshot, 6, ModulatorType::shape, 2);

    ModulationRuntime runtime;
    runtime.editorListening = 1;
    runtime.rebuildWorkMasks (snapshot);
    runtime.processClock (snapshot, clockAt (0.0));
    // The first tick started a cycle and took the slot's first draw. This one falls into the same
    // cycle, so one draw has been used before the reset.
    runtime.processClock (snapshot, clockAt (0.25));
    const float firstDraw = runtime.lastFrames[8].value;
    // Makes sure there is a playhead to clear, or the display check after the reset would prove
    // nothing.
    ASSERT_NE (ModulationRuntime::displayPhase (runtime.displayStates[6]), -1.0f);

    runtime.reset();
    for (int c = 0; c < kNumModulators; ++c)
    {
        EXPECT_FALSE (runtime.lastFrames[(size_t) c].valid);
        EXPECT_FALSE (runtime.states[(size_t) c].cycleStarted);
        EXPECT_FALSE (runtime.states[(size_t) c].event.running);
        EXPECT_EQ (runtime.displayStates[(size_t) c], ModulationRuntime::packDisplayState (0, -1.0f));
    }

    Drand48Reference reference (runtime.modulators[8].random.seed);
    // Passes over the draw used before the reset. Had reset seeded the generator again, the
    // runtime would repeat firstDraw.
    reference.skip (1);
    runtime.processClock (snapshot, clockAt (0.5));
    EXPECT_NE (runtime.lastFrames[8].value, firstDraw);
    EXPECT_EQ (runtime.lastFrames[8].value, reference.nextUnit()) << "the second draw of the slot, not its first again";
}

TEST (ModulationRuntime, ControlTicksAreEverySixteenSamplesOfTheAbsoluteClock)
{
    for (std::int64_t t : { 0LL, 16LL, 32LL, 48000LL, 1LL << 40 })
        EXPECT_TRUE (ModulationRuntime::isControlTick (t)) << t;
    for (std::int64_t t : { 1LL, 8LL, 15LL, 17LL, (1LL << 40) + 3 })
        EXPECT_FALSE (ModulationRuntime::isControlTick (t)) << t;
}

TEST (ModulationRuntime, DisplayWordCarriesGenerationAndPhaseBits)
{
    for (auto [generation, phase] : { std::pair { 0u, -1.0f }, std::pair { 7u, 0.25f }, std::pair { 0xffffffffu, 0.0f } })
    {
        // The generation sits in the upper 32 bits and the phase, as its raw float bits, in the
        // lower 32. A single load therefore gives a phase together with its own generation.
        const auto word = ModulationRuntime::packDisplayState (generation, phase);
        EXPECT_EQ (word >> 32, generation);
        EXPECT_EQ (ModulationRuntime::displayGeneration (word), generation);
        EXPECT_EQ (ModulationRuntime::displayPhase (word), phase);
    }
    // Fixes the layout itself, which a round trip alone would not: 1 in the upper half, and
    // 0xbf800000 is -1.0f in IEEE single precision.
    EXPECT_EQ (ModulationRuntime::packDisplayState (1, -1.0f), 0x00000001bf800000ull);
}
} // namespace
