/*
 * Plays an engine through EngineDriver and checks what the start of a block leaves in its state:
 * the copied modulation snapshot, macro values, synced periods, the scheduler's modulated flag,
 * work masks, evolution routes and voice controls. Each test fills the driver's snapshot and
 * parameters, plays some samples and reads the engine's fields directly. Two kinds of input behave
 * differently: parameter values act on the next block, while an edit to a snapshot with a nonzero
 * revision waits until that revision moves. The last test compares whole performances sample by
 * sample, to show that block boundaries do not affect the sound.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineDriver.h"

// The engine's work at the head of every block, seen through what it leaves behind.
namespace
{
using namespace zorel::test;
using zorel::domain::ModulatorType;
using zorel::engine::ModulationRuntime;

// The index of the width in a modulator's ranges and routes. Its result is read through
// getWidthTarget().
constexpr int widthTarget = 71;

// Revision zero marks a snapshot that has to be copied every block, while any other value is
// copied once and then again only when it changes. The same edit is played under both kinds.
TEST (EngineBlockUpdate, ASnapshotIsCopiedWhenItsRevisionMovesAndEveryBlockWhileItIsZero)
{
    struct Case
    {
        std::uint64_t revision;
        float widthAfterEdit;
    };
    // Width 1 sits at position 0.5 of 0..2; macro X at 1 adds the range's maximum.
    for (const auto& c : { Case { 0, 1.5f }, Case { 7, 2.0f } })
    {
        EngineDriver d;
        d.parameters.grainCloudX = 1.0f;
        auto& macro = d.slot (0, ModulatorType::macroX);
        EngineDriver::route (macro, widthTarget, 0.0f, 0.5f);
        d.snapshot.revision = c.revision;
        d.play (64);
        EXPECT_EQ (d.engine->getWidthTarget(), 2.0f) << c.revision;

        macro.ranges[widthTarget].max = 0.25f; // edited without a new revision
        d.play (64);
        EXPECT_EQ (d.engine->getWidthTarget(), c.widthAfterEdit) << c.revision;
        // Reads the engine's own copy, so the width above cannot have come from the driver's
        // snapshot.
        EXPECT_EQ (d.engine->modulationSnapshot.modulators[0].ranges[widthTarget].max, c.revision == 0 ? 0.25f : 0.5f);

        // The unchanged 0.25 edit now arrives in both cases, as 0 becomes 1 and 7 becomes 8.
        d.snapshot.revision = c.revision + 1;
        d.play (64);
        EXPECT_EQ (d.engine->getWidthTarget(), 1.5f) << "a new revision always arrives";
    }
}

TEST (EngineBlockUpdate, MacroSourcesTakeTheLiveValuesEveryBlock)
{
    // The order matches the live values set below: grainCloudX is 0.1, grainCloudY 0.2, macro1 0.3
    // and macro2 0.4, so entry k expects 0.1 * (k + 1).
    const ModulatorType types[] = { ModulatorType::macroX, ModulatorType::macroY, ModulatorType::macro1, ModulatorType::macro2 };
    for (const bool live : { true, false })
    {
        EngineDriver d;
        d.engine->setEditorListening (true);
        // Decides between the live parameters and the values stored in the snapshot. Both passes
        // must hold, because without live values the stored ones have to survive.
        d.parameters.hasMacroValues = live;
        d.parameters.grainCloudX = 0.1f;
        d.parameters.grainCloudY = 0.2f;
        d.parameters.macro1 = 0.3f;
        d.parameters.macro2 = 0.4f;
        // The macros take slots 2 to 5 with generations 10 to 13 and stored values 0.6 to 0.9.
        // None of these equals a live value, so a mix-up of source or slot shows.
        for (int k = 0; k < 4; ++k)
            d.slot (k + 2, types[k], 10 + (std::uint32_t) k).config.macroValue = 0.6f + 0.1f * (float) k;
        d.slot (1, ModulatorType::random).config.macroValue = 0.5f; // not a macro: left alone
        d.play (64);

        const auto& runtime = d.engine->getModulationRuntime();
        for (int k = 0; k < 4; ++k)
        {
            const auto slot = (size_t) k + 2;
            const float expected = live ? 0.1f * (float) (k + 1) : 0.6f + 0.1f * (float) k;
            EXPECT_FLOAT_EQ (d.engine->modulationSnapshot.modulators[slot].config.macroValue, expected) << live << k;
            EXPECT_FLOAT_EQ (runtime.lastFrames[slot].value, expected) << live << k;
            EXPECT_TRUE (runtime.lastFrames[slot].isCurrentFor (10 + (std::uint32_t) k));
            EXPECT_EQ (ModulationRuntime::displayGeneration (runtime.displayStates[slot]), 10u + (std::uint32_t) k);
            // A macro has no cycle to show, so its display phase is -1.
            EXPECT_EQ (ModulationRuntime::displayPhase (runtime.displayStates[slot]), -1.0f);
        }
        EXPECT_EQ (d.engine->modulationSnapshot.modulators[1].config.macroValue, 0.5f);

        // The next block moves the value without a new snapshot.
        d.parameters.grainCloudX = 0.9f;
        d.play (64);
        // Slot 2 holds macro X. It follows the parameter to 0.9 when live, and otherwise keeps its
        // stored 0.6.
        EXPECT_FLOAT_EQ (runtime.lastFrames[2].value, live ? 0.9f : 0.6f);
    }
}

// A synced period is 44100 * 60 / tempo samples. The new tempo must change the period and its
// inverse in a running voice, without moving its phase or the launches already planned.
TEST (EngineBlockUpdate, OnlyATempoChangeRetimesPeriodsAndLeavesLaunchTimesAlone)
{
    struct Case
    {
        double tempo;
        double period; // synced quarter notes at 44.1 kHz
    };
    // 60 BPM gives 44100 samples. 500 gives 8820, the period of 300 BPM, and 10 gives 132300, that
    // of 20 BPM, so the tempo is held to 20..300. NaN gives 22050, the same as 120 BPM.
    const Case cases[] = { { 60.0, 44100.0 }, { 500.0, 8820.0 }, { 10.0, 132300.0 }, { std::nan (""), 22050.0 }, { 120.0, 22050.0 } };
    for (const auto& c : cases)
    {
        EngineDriver d;
        d.stage (0, sineAsset());
        d.parameters.spawnSyncMode = true;
        d.play (3000, { { 0, MidiEvent::on, 1, 60 } });
        // A copy, not a reference, because the voice it came from is changed by the block below.
        const auto before = d.engine->scheduler.getVoices()[0];
        ASSERT_TRUE (before.active);
        ASSERT_EQ (before.period, 22050.0);

        d.parameters.tempo = c.tempo;
        // Only the head of the block runs, with no samples rendered. Any change in phase or launch
        // times would therefore come from the retiming itself.
        d.engine->beginBlock (d.snapshot, d.parameters);
        const auto& after = d.engine->scheduler.getVoices()[0];
        EXPECT_EQ (after.period, c.period) << c.tempo;
        EXPECT_EQ (after.inversePeriod, 1.0 / c.period) << c.tempo;
        EXPECT_EQ (after.phase, before.phase) << c.tempo;
        EXPECT_EQ (after.nextClockLaunch, before.nextClockLaunch) << c.tempo;
        EXPECT_EQ (after.nextLaunch, before.nextLaunch) << c.tempo;
        EXPECT_EQ (after.lastGrainId, before.lastGrainId) << c.tempo;
    }
}

// The flag needs an active source routed to density (68) or character (69). Evolution sources do
// not count, nor do bypassed ones, except for a shape whose trigger is 2.
TEST (EngineBlockUpdate, TheSchedulerCountsAsModulatedOnlyWhileALiveSourceRoutesDensityOrCharacter)
{
    struct Case
    {
        const char* what;
        bool active, bypassed, evolving;
        ModulatorType type;
        int shapeTrigger;
        int target;
        bool modulated;
    };
    const Case cases[] = {
        { "a random on density", true, false, false, ModulatorType::random, 0, 68, true },
        { "a macro on character", true, false, false, ModulatorType::macro1, 0, 69, true },
        { "a random on the width", true, false, false, ModulatorType::random, 0, 71, false },
        { "an empty slot", false, false, false, ModulatorType::random, 0, 68, false },
        { "an evolution source", true, false, true, ModulatorType::random, 0, 68, false },
        { "a bypassed random", true, true, false, ModulatorType::random, 0, 68, false },
        { "a bypassed free shape", true, true, false, ModulatorType::shape, 0, 68, false },
        { "a bypassed grain shape keeps its clock", true, true, false, ModulatorType::shape, 2, 69, true },
    };
    for (const auto& c : cases)
    {
        EngineDriver d;
        auto& m = d.slot (9, c.type);
        m.config.active = c.active;
        m.config.bypassed = c.bypassed;
        m.config.evolution.enabled = c.evolving;
        m.config.shape.trigger = c.shapeTrigger;
        EngineDriver::route (m, c.target, 0.0f, 0.5f);
        d.play (16);
        EXPECT_EQ (d.engine->schedulerModulated, c.modulated) << c.what;

        // The flag follows the next snapshot, not the blocks in between.
        d.engine->schedulerModulated = ! c.modulated;
        d.play (16);
        EXPECT_EQ (d.engine->schedulerModulated, ! c.modulated) << c.what;
        // The routes are unchanged, but the new revision is enough to have the flag worked out
        // again.
        ++d.snapshot.revision;
        d.play (16);
        EXPECT_EQ (d.engine->schedulerModulated, c.modulated) << c.what;
    }
}

// Covers the two things derived from a new snapshot. Work masks hold one bit per modulator slot,
// and an evolution route record per layer and slot holds one bit per target, with that target's
// minimum and span.
TEST (EngineBlockUpdate, ANewSnapshotRebuildsTheWorkMasksAndTheEvolutionRoutes)
{
    EngineDriver d;
    const auto& runtime = d.engine->getModulationRuntime();
    const auto& routes = runtime.evolutionRoutes;

    d.slot (0, ModulatorType::macroY);
    d.slot (3, ModulatorType::key);
    auto& random = d.slot (6, ModulatorType::random);
    random.config.evolution.enabled = true; // no smoothing: its lanes jump
    // Layer targets start at 16 and are 8 apart, so 16 + 8 * 2 is the tune of layer index 2. In
    // the records tune is bit 1, pan 2, the shared pitch target 4 and gain 8.
    EngineDriver::route (random, 16 + 8 * 2, -12.0f, 12.0f, true); // layer 3's tune
    EngineDriver::route (random, 15, 2.0f, 2.0f);                  // "zoruvezi_pitch", no span
    EngineDriver::route (random, 23, 0.0f, 0.5f);                  // layer 1's gain
    auto& steppedShape = d.slot (7, ModulatorType::shape);
    steppedShape.config.evolution.enabled = true;
    auto& curve = steppedShape.config.shape.curve;
    // Points 1 and 2 share the position 0.5 but go from 0 to 1, so the curve jumps there. That
    // jump is why slot 7 expects a stepped bit and slot 8, with an untouched curve, does not.
    curve.points[1] = { 0.5f, 0.0f, 0.0f, 0.5f };
    curve.points[2] = { 0.5f, 1.0f, 0.0f, 0.5f };
    curve.points[3] = { 1.0f, 1.0f, 0.0f, 0.5f };
    curve.count = 4;
    EngineDriver::route (steppedShape, 17 + 8, -0.5f, 0.5f); // layer 2's pan
    auto& smoothShape = d.slot (8, ModulatorType::shape);
    smoothShape.config.evolution.enabled = true;
    EngineDriver::route (smoothShape, 17 + 8, 0.0f, 1.0f);
    EngineDriver::route (d.slot (9, ModulatorType::random), 16, 0.0f, 1.0f); // not evolving: no record
    d.play (16);

    EXPECT_EQ (runtime.maskRevision, d.snapshot.revision);
    EXPECT_EQ (runtime.workMasks[ModulationRuntime::Work::macros], 1u << 0);
    // The evolving slots 6, 7 and 8 are missing here because their work lives in the route
    // records. The macro in slot 0 contributes but has no events.
    EXPECT_EQ (runtime.workMasks[ModulationRuntime::Work::contributing], (1u << 0) | (1u << 3) | (1u << 9));
    EXPECT_EQ (runtime.workMasks[ModulationRuntime::Work::events], (1u << 3) | (1u << 9));

    struct Row
    {
        int layer, slot;
        unsigned routed, inverted, stepped, active;
    };
    // Slot 6 has bit 4 in every layer listed, as target 15 belongs to no single layer. Its range
    // 2..2 has no span, so it is routed but neither active nor stepped. Layer 0 adds gain, 4 | 8,
    // and only that bit 8 is active.
    const Row rows[] = {
        { 2, 6, 1 | 4, 1, 1, 1 }, { 0, 6, 4 | 8, 0, 8, 8 }, { 1, 6, 4, 0, 0, 0 }, { 1, 7, 2, 0, 2, 2 },
        { 1, 8, 2, 0, 0, 2 },     { 0, 7, 0, 0, 0, 0 },     { 0, 9, 0, 0, 0, 0 },
    };
    for (const auto& r : rows)
    {
        const auto& route = routes[(size_t) r.layer][(size_t) r.slot];
        EXPECT_EQ (route.routedBits, r.routed) << r.layer << "/" << r.slot;
        EXPECT_EQ (route.invertedBits, r.inverted) << r.layer << "/" << r.slot;
        EXPECT_EQ (route.steppedBits, r.stepped) << r.layer << "/" << r.slot;
        EXPECT_EQ (route.activeBits, r.active) << r.layer << "/" << r.slot;
    }
    EXPECT_EQ (routes[2][6].minimum[0], -12.0f);
    // Span is maximum minus minimum: 12 - (-12) = 24.
    EXPECT_EQ (routes[2][6].span[0], 24.0f);
    // Layer 4 has no route of its own, but still gets the minimum of the shared pitch target at
    // index 2.
    EXPECT_EQ (routes[4][6].minimum[2], 2.0f);
    EXPECT_EQ (routes[0][6].span[3], 0.5f);

    // All routes removed: ranges stay, routed and inverted bits go, everywhere.
    // A bypassed evolution source keeps its records as they were.
    random.routed = {};
    random.inverted = {};
    steppedShape.config.bypassed = true;
    steppedShape.routed = {};
    // Without a new revision the cleared routes would not reach the records.
    ++d.snapshot.revision;
    d.play (16);
    for (int layer = 0; layer < 6; ++layer)
    {
        EXPECT_EQ (routes[(size_t) layer][6].routedBits, 0u) << layer;
        EXPECT_EQ (routes[(size_t) layer][6].invertedBits, 0u) << layer;
    }
    EXPECT_EQ (routes[2][6].minimum[0], -12.0f);
    EXPECT_EQ (routes[2][6].span[0], 24.0f);
    // The routes of slot 7 were cleared as well, but the slot is bypassed, so its record still
    // shows the old pan bit.
    EXPECT_EQ (routes[1][7].routedBits, 2u);
    EXPECT_EQ (runtime.maskRevision, d.snapshot.revision);
}

TEST (EngineBlockUpdate, DefaultAndVoiceControlsFollowTheParameters)
{
    struct Case
    {
        float density, character;
        float expectedDensity, expectedCharacter;
    };
    // Values outside 0..1 are clamped, so -1 becomes 0 and 2 becomes 1. NaN and infinity have no
    // nearest valid value and become 0.5.
    const Case cases[] = { { 0.3f, 0.9f, 0.3f, 0.9f }, { std::nan (""), INFINITY, 0.5f, 0.5f }, { -1.0f, 2.0f, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        EngineDriver d;
        // The note starts before the parameters change, so the voice has to take the new values
        // while it sounds and not just at its start.
        d.play (64, { { 0, MidiEvent::on, 1, 60 } });
        d.parameters.density = c.density;
        d.parameters.character = c.character;
        d.play (64);
        const auto defaults = d.engine->scheduler.getDefaultControls();
        EXPECT_EQ (defaults.density, c.expectedDensity);
        EXPECT_EQ (defaults.character, c.expectedCharacter);
        const auto& voice = d.engine->scheduler.getVoices()[0];
        EXPECT_EQ (voice.controls.density, c.expectedDensity);
        EXPECT_EQ (voice.controls.character, c.expectedCharacter);
    }
}

TEST (EngineBlockUpdate, TheSameNotesGiveTheSameOutputWhateverTheBlockSizes)
{
    // Jittered launches, random layer choice and drift, and per-note and
    // per-grain sources: everything that draws, drawn in the same order.
    const auto performance = [] (std::vector<int> blockSizes) {
        // Each performance gets a new engine with the same seed, so the random draws can only
        // differ if their order does.
        EngineDriver d (44100.0, 12345);
        d.stage (0, sineAsset (440.0));
        d.stage (2, sineAsset (660.0));
        d.stage (3, sineAsset (150.0, 3000));
        d.parameters.materialSelector = 0.4f;
        d.parameters.materialRandomness = 0.5f;
        d.parameters.zoruveziDrift = 0.3f;
        d.parameters.density = 0.8f;
        d.parameters.character = 0.8f;
        d.parameters.magnify.fill (0.6f);
        d.parameters.probe = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
        d.parameters.layers[0].fadeIn = 0.02f;
        auto& perGrain = d.slot (6, ModulatorType::random);
        EngineDriver::route (perGrain, 17, -1.0f, 1.0f);      // layer 1's pan
        EngineDriver::route (perGrain, 16 + 16, -5.0f, 5.0f); // layer 3's tune
        auto& perNote = d.slot (7, ModulatorType::random);
        // Trigger 1 draws once per note. The source above keeps the default trigger and draws for
        // each grain.
        perNote.config.random.trigger = 1;
        EngineDriver::route (perNote, 16, 0.0f, 7.0f);
        EngineDriver::route (d.slot (5, ModulatorType::velocity), 23, -0.3f, 0.0f);
        // Two notes share sample 2000, and a note follows one sample after the all-sound-off.
        // Events that fall together or side by side must keep their order wherever a block ends.
        return d.play (30000, { { 100, MidiEvent::on, 1, 60, 0.9f }, { 2000, MidiEvent::on, 2, 67, 0.5f },
                                { 2000, MidiEvent::on, 1, 64, 0.7f }, { 9000, MidiEvent::off, 1, 60 },
                                { 15000, MidiEvent::allSoundOff, 2 }, { 15001, MidiEvent::on, 1, 48, 1.0f },
                                { 21000, MidiEvent::allNotesOff, 1 }, { 21500, MidiEvent::on, 3, 72, 0.3f } },
                       std::move (blockSizes));
    };

    const auto reference = performance ({ 512 });
    // Silent outputs would match too, so the reference has to be audible.
    ASSERT_GT (peak (reference, 0, 30000), 0.1f);
    // Single samples, even blocks of 32, and a mix whose edges fall at irregular places.
    for (const auto& sizes : { std::vector<int> { 1 }, std::vector<int> { 32 }, std::vector<int> { 37, 5, 300, 1, 128, 4096 } })
    {
        const auto out = performance (sizes);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 30000; ++k)
                ASSERT_EQ (out.getSample (ch, k), reference.getSample (ch, k)) << "blocks of " << sizes[0] << ", sample " << k;
    }
}
} // namespace
