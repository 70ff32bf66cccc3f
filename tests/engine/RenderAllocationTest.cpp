/*
 * Proves that rendering and note handling leave the heap alone. The global new and delete
 * operators are replaced by versions that count calls on a thread while its watching flag is set,
 * and a Watch object sets that flag for one scope. Each test builds its engine, assets and buffers
 * first, then runs many rounds under a new Watch and expects both counters to stay at zero.
 * Closing checks on launched grains make sure the rounds had real work to do.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "EngineDriver.h"
#include "EngineTestSupport.h"

// Counts the allocations and frees a thread makes while it has asked to be
// watched; every other thread and every other moment goes straight through.
namespace
{
// Thread-local, so threads need no lock to count, and another thread's allocations cannot fail a
// test.
thread_local bool watching = false;
thread_local int allocations = 0;
thread_local int frees = 0;
} // namespace

void* operator new (std::size_t size)
{
    if (watching)
        ++allocations;
    // malloc (0) may return null, which would look like a failure. Asking for one byte gives a
    // real pointer, as operator new must.
    if (void* memory = std::malloc (size > 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete (void* memory) noexcept
{
    // Deleting a null pointer releases nothing, so it is not counted.
    if (watching && memory != nullptr)
        ++frees;
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    // The size is not needed, as free() finds it by itself. Passing the call on also means it is
    // counted once.
    operator delete (memory);
}

// Every plain form goes through the same pair, so memory from one form is never
// released by another's allocator (the sanitizer builds check exactly that).
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete[] (void* memory) noexcept { operator delete (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { operator delete (memory); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The exception must not leave a noexcept function, or the program would terminate. A failed
    // allocation becomes the null result this form promises.
    try { return operator new (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return operator new (size); } catch (...) { return nullptr; }
}

void operator delete (void* memory, const std::nothrow_t&) noexcept { operator delete (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { operator delete (memory); }

namespace
{
using namespace zorel::test;

// Clears the counters and watches the current thread until the end of the scope. Watches must not
// be nested: an inner one would wipe the outer one's counts and switch watching off when it ends.
struct Watch
{
    Watch()
    {
        allocations = frees = 0;
        watching = true;
    }
    ~Watch() { watching = false; }
};

TEST (RenderAllocation, TheAudioPathNeitherAllocatesNorFrees)
{
    EngineHarness h;
    auto& e = *h.engine;
    for (int layer = 0; layer < 3; ++layer)
        h.publish (layer, rampAsset());

    // Numbers the launches and drives their variety. Each grain's layer, direction, play style,
    // speed, length and window shape come from it, so for example launch 4 is on layer 1,
    // forwards, with a length of 504.
    int launches = 0;
    auto describeLaunch = [&launches, &e] (Grain& g, const zorel::domain::Voice&, std::int64_t) {
        const int layer = launches % 3;
        describe (g, { .layer = layer, .boundsLength = 2000.0, .position = 10.0 * launches, .speed = 0.5 + (launches % 5) * 0.4,
                       .direction = launches % 2 == 0 ? 1 : -1, .playStyle = launches % 3, .length = 500.0 + launches % 900,
                       .fadeIn = 50.0, .fadeOut = 80.0, .windowShape = launches % 6 },
                  e.getLiveAsset (layer));
        ++launches;
        return true;
    };
    setLaunchHook (e, describeLaunch);

    // Sized before the first Watch, for the largest render below, so their own memory is not
    // counted.
    juce::AudioBuffer<float> buffer (2, 512);
    std::vector<ZorelEngine::EffectModulationFrame> frames (512);
    std::vector<zorel::dsp::OutputStereo> stereo (512);
    h.controls (1.0f, 0.7f);
    e.parameters.fragmentUnified = true;
    e.parameters.layers[1].fragment = 8.0f;

    int ran = 0;
    for (int round = 0; round < 40; ++round)
    {
        // A new Watch per round starts from zero, so a failure names the round that caused it.
        const Watch watch;
        // The processor's own calls between renders take part too.
        if (round < 32)
            h.noteOn (40 + round, 1 + round % 4);
        // Releases the note started three rounds before: round 6 ends note 43 on channel 4, which
        // round 3 began. The last time this happens is round 34, for the note of round 31.
        if (round % 7 == 6)
            h.noteOff (40 + round - 3, 1 + (round - 3) % 4);
        if (round % 5 == 4)
            h.settings (round % 4, false, round % 2 == 0, 90.0 + round, round % 3);
        if (round == 20)
            e.parameters.droneMode = true;
        if (round == 30)
            e.parameters.fragmentUnified = false;
        // Grains are also ended from outside the render, every third one in a single round.
        if (round == 35)
            for (int i = 0; i < ZorelEngine::numGrains; i += 3)
                e.endGrain (i);

        // The stereo output is given in even rounds and left out in odd ones, so both paths are
        // rendered.
        e.renderBlock (buffer, 0, 512, frames.data(), round % 2 == 0 ? stereo.data() : nullptr);
        // A short piece at an offset with neither optional output, to cover partial blocks.
        e.renderBlock (buffer, 100, 37, nullptr, nullptr);
        ran += allocations + frees;
        ASSERT_EQ (allocations, 0) << "round " << round;
        ASSERT_EQ (frees, 0) << "round " << round;
    }
    EXPECT_EQ (ran, 0);
    // Without grains the zero counts would mean little, so enough of them must have been launched
    // and still be alive.
    EXPECT_GT (launches, 500);
    EXPECT_GT (e.scheduler.getLiveCount(), 30);

    // The watch itself works.
    {
        // A known new and delete must give one of each. If the replaced operators were not in use,
        // the zeros above would prove nothing.
        const Watch watch;
        auto* probe = new int (1);
        delete probe;
        EXPECT_EQ (allocations, 1);
        EXPECT_EQ (frees, 1);
    }
}
// Uses the engine's own launch code instead of a hook, with layers 0, 1 and 3 staged and modulator
// slots of several types and triggers. beginBlock(), the renders and the note calls all run under
// the Watch.
TEST (RenderAllocation, TheRealLaunchTheBlockUpdateAndNoteEventsNeitherAllocateNorFree)
{
    EngineDriver d;
    auto& e = *d.engine;
    zorel::domain::MaterialMarkerMap markers;
    markers.positions[0] = 0.2;
    markers.positions[1] = 0.6;
    markers.count = 2;
    markers.fragmentLock = true;
    d.stage (0, sineAsset());
    d.stage (1, sineAsset (330.0), true, markers);
    d.stage (3, sineAsset (550.0, 20000));
    d.parameters.materialRandomness = 0.6f;
    d.parameters.zoruveziDrift = 0.4f;
    d.parameters.density = 1.0f;
    d.parameters.character = 0.9f;
    d.parameters.magnify = { 0.0f, 0.9f, 1.0f, 0.5f, 0.0f, 0.0f };
    d.parameters.layers[0].fadeIn = 0.05f;
    d.parameters.layers[3].fragment = 2000.0f;
    d.parameters.fragmentUnified = true;

    using zorel::domain::ModulatorType;
    EngineDriver::route (d.slot (0, ModulatorType::macroX), 67, 0.0f, 1.0f);
    EngineDriver::route (d.slot (4, ModulatorType::key), 16, -3.0f, 3.0f);
    EngineDriver::route (d.slot (5, ModulatorType::velocity), 68, -0.2f, 0.0f);
    EngineDriver::route (d.slot (6, ModulatorType::random), 17, -1.0f, 1.0f);
    auto& cyclic = d.slot (7, ModulatorType::random);
    cyclic.config.random.trigger = 2;
    cyclic.config.random.hz = 7.0f;
    EngineDriver::route (cyclic, 72, 0.0f, 1.0f);
    EngineDriver::route (cyclic, 22, -0.2f, 0.2f);
    auto& noteShape = d.slot (8, ModulatorType::shape);
    noteShape.config.shape.trigger = 1;
    EngineDriver::route (noteShape, 2, 0.0f, 0.5f);
    auto& grainShape = d.slot (9, ModulatorType::shape);
    grainShape.config.shape.trigger = 2;
    EngineDriver::route (grainShape, 69, 0.0f, 0.3f);
    // Slots 10 and 11 evolve, one random and one shape, to bring that path into the watched rounds
    // as well.
    auto& evolving = d.slot (10, ModulatorType::random);
    evolving.config.evolution.enabled = true;
    EngineDriver::route (evolving, 23, 0.0f, 0.2f);
    auto& evolvingShape = d.slot (11, ModulatorType::shape);
    evolvingShape.config.evolution.enabled = true;
    evolvingShape.config.evolution.advance = 1;
    EngineDriver::route (evolvingShape, 16, -7.0f, 7.0f);
    EngineDriver::route (evolvingShape, 25, 0.0f, 1.0f);
    // Switched on before the first Watch, so only the work it causes later is counted.
    e.setEditorListening (true);

    juce::AudioBuffer<float> buffer (2, 256);
    for (int round = 0; round < 60; ++round)
    {
        const Watch watch;
        // Every tenth round the snapshot gets a new revision with the same contents.
        if (round % 10 == 9)
            ++d.snapshot.revision;
        d.parameters.grainCloudX = (float) (round % 7) / 7.0f;
        // Round 30 alone runs at 90, so the tempo changes twice, on entering that round and on
        // leaving it.
        d.parameters.tempo = round == 30 ? 90.0 : 120.0;
        // The scheduler mode switches at round 40, the same round in which new notes stop.
        d.parameters.schedulerMode = round < 40 ? 0 : 3;
        e.beginBlock (d.snapshot, d.parameters);
        // The 256 samples are rendered as 100 and 156, so the note calls in between fall inside a
        // block.
        e.renderBlock (buffer, 0, 100, nullptr, nullptr);
        if (round < 40)
            e.noteOn (1 + round % 3, 40 + round, 0.5f + (float) (round % 5) / 10.0f);
        // Ends the note from two rounds before: round 3 releases note 41 on channel 2, begun in
        // round 1. From round 43 on it names notes that were not started, so an unmatched release
        // is covered too.
        if (round % 4 == 3)
            e.noteOff (1 + (round - 2) % 3, 40 + round - 2);
        if (round == 25)
            e.setGrainDisplayRate (30);
        if (round == 45)
            e.allNotesOff (2, false);
        if (round == 50)
            e.allNotesOff (1, true);
        e.renderBlock (buffer, 100, 156, nullptr, nullptr);
        ASSERT_EQ (allocations, 0) << "round " << round;
        ASSERT_EQ (frees, 0) << "round " << round;
    }
    const auto& telemetry = e.getLaunchTelemetry();
    // Sums the three staged layers. More than 100 launches show that the rounds really started
    // grains.
    EXPECT_GT (telemetry.launchCount[0].load() + telemetry.launchCount[1].load() + telemetry.launchCount[3].load(), 100u);
}
} // namespace
