#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "EngineTestSupport.h"

// Counts the allocations and frees a thread makes while it has asked to be
// watched; every other thread and every other moment goes straight through.
namespace
{
thread_local bool watching = false;
thread_local int allocations = 0;
thread_local int frees = 0;
} // namespace

void* operator new (std::size_t size)
{
    if (watching)
        ++allocations;
    if (void* memory = std::malloc (size > 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete (void* memory) noexcept
{
    if (watching && memory != nullptr)
        ++frees;
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    operator delete (memory);
}

namespace
{
using namespace zorel::test;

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

    int launches = 0;
    e.setTestLaunchHook ([&launches, &e] (Grain& g, const zorel::domain::Voice&, std::int64_t) {
        const int layer = launches % 3;
        describe (g, { .layer = layer, .boundsLength = 2000.0, .position = 10.0 * launches, .speed = 0.5 + (launches % 5) * 0.4,
                       .direction = launches % 2 == 0 ? 1 : -1, .playStyle = launches % 3, .length = 500.0 + launches % 900,
                       .fadeIn = 50.0, .fadeOut = 80.0, .windowShape = launches % 6 },
                  e.getLiveAsset (layer));
        ++launches;
        return true;
    });

    juce::AudioBuffer<float> buffer (2, 512);
    std::vector<ZorelEngine::EffectModulationFrame> frames (512);
    std::vector<zorel::dsp::OutputStereo> stereo (512);
    h.controls (1.0f, 0.7f);
    e.parameters.fragmentUnified = true;
    e.parameters.layers[1].fragment = 8.0f;

    int ran = 0;
    for (int round = 0; round < 40; ++round)
    {
        const Watch watch;
        // The processor's own calls between renders take part too.
        if (round < 32)
            h.noteOn (40 + round, 1 + round % 4);
        if (round % 7 == 6)
            h.noteOff (40 + round - 3, 1 + (round - 3) % 4);
        if (round % 5 == 4)
            h.settings (round % 4, false, round % 2 == 0, 90.0 + round, round % 3);
        if (round == 20)
            e.parameters.droneMode = true;
        if (round == 30)
            e.parameters.fragmentUnified = false;
        if (round == 35)
            for (int i = 0; i < ZorelEngine::numGrains; i += 3)
                e.endGrain (i);

        e.renderBlock (buffer, 0, 512, frames.data(), round % 2 == 0 ? stereo.data() : nullptr);
        e.renderBlock (buffer, 100, 37, nullptr, nullptr);
        ran += allocations + frees;
        ASSERT_EQ (allocations, 0) << "round " << round;
        ASSERT_EQ (frees, 0) << "round " << round;
    }
    EXPECT_EQ (ran, 0);
    EXPECT_GT (launches, 500);
    EXPECT_GT (e.scheduler.getLiveCount(), 30);

    // The watch itself works.
    {
        const Watch watch;
        auto* probe = new int (1);
        delete probe;
        EXPECT_EQ (allocations, 1);
        EXPECT_EQ (frees, 1);
    }
}
} // namespace
