/*
 * Tests how materials pass from the thread that stages them to the thread that renders, and when a
 * replaced one may die. Assets that log their own destruction stand in for real ones: staging and
 * publishing puts them in the bank, rendering takes up the newest bank, and
 * releaseRetiredMaterials lets go of those no longer held. One test runs this with two live
 * threads, two follow the hand-over step by step on one thread, and the last checks which layers
 * let a voice launch.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "EngineTestSupport.h"

namespace
{
using namespace zorel::test;

// An asset that records when and where it dies. Its memory is kept until the
// test ends, so a dangling reference can be recognised instead of crashing.
struct TrackedAsset : MaterialAsset
{
    // Serials index the array of death flags, so one scope must not create more assets than this;
    // the largest test makes 4000.
    static constexpr int capacity = 8192;

    TrackedAsset (float level, int samples) : serial (created++)
    {
        buffer.setSize (2, samples);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, samples);
    }

    ~TrackedAsset() override
    {
        // Flagged by serial in static storage. The thread check compares with the thread that
        // opened the Scope, so a last reference dropped on the audio thread shows up in
        // destroyedElsewhere.
        dead[(size_t) serial] = true;
        ++destroyed;
        if (std::this_thread::get_id() != owner)
            ++destroyedElsewhere;
    }

    static void* operator new (size_t size) { return ::operator new (size); }
    static void operator delete (void* memory)
    {
        // The memory goes on a list instead of back to the heap, so no later asset can take the
        // same address and make a dangling pointer look alive. The lock is needed because an asset
        // might die on either thread.
        const std::lock_guard lock (graveyardLock);
        graveyard.push_back (memory);
    }

    // Deliberately reads a destroyed asset's kept memory, which the type check of
    // the undefined-behaviour sanitizer would reject.
    __attribute__ ((no_sanitize ("vptr"))) static bool isDead (const MaterialAsset* asset)
    {
        // The cast is unchecked: every asset passed in must be a TrackedAsset whose Scope is still
        // open, or the serial read here is garbage.
        return dead[(size_t) static_cast<const TrackedAsset*> (asset)->serial];
    }

    // Each test starts counting afresh and ends by freeing the kept memory.
    struct Scope
    {
        // Declare the Scope before the engine. Locals die in reverse order, so the engine then
        // drops its last assets while the flags and the kept memory still exist.
        Scope()
        {
            created = destroyed = destroyedElsewhere = 0;
            for (auto& d : dead)
                d = false;
            owner = std::this_thread::get_id();
        }
        ~Scope()
        {
            const std::lock_guard lock (graveyardLock);
            for (auto* memory : graveyard)
                ::operator delete (memory);
            graveyard.clear();
        }
    };

    const int serial;

    // Shared by all tests in the file and possibly touched from two threads, hence atomic, and
    // reset by each Scope.
    static inline std::atomic<int> created { 0 }, destroyed { 0 }, destroyedElsewhere { 0 };
    static inline std::array<std::atomic<bool>, capacity> dead {};
    static inline std::thread::id owner;
    static inline std::mutex graveyardLock;
    static inline std::vector<void*> graveyard;
};

// Holds the bank lock across both calls, so staging and publishing form one step for whoever else
// takes that lock.
void stage (ZorelEngine& engine, int layer, MaterialAsset::Ptr asset, bool playable = true)
{
    const juce::ScopedLock lock (engine.getBankLock());
    engine.stageMaterial (layer, std::move (asset), playable, {});
    engine.publishMaterialBank();
}

TEST (MaterialBankHandOver, TheAudioThreadNeverFreesOrReadsAReleasedAsset)
{
    TrackedAsset::Scope tracking;
    {
        auto engine = std::make_unique<ZorelEngine>();
        engine->parameters = zorel::domain::ParameterValues::whenMissing();
        engine->parameters.droneMode = true; // sounds without MIDI
        engine->prepare (44100.0);
        engine->scheduler.applySettings ({ GrainScheduler::cloud, false, 120.0, 0, false }, 0.0);
        engine->scheduler.setControls (0, { 1.0f, 0.5f });
        engine->parameters.density = 1.0f; // a launch every few samples

        std::atomic<int> violations { 0 }, launches { 0 };
        // Runs inside renderBlock on the audio thread. The layer tried first moves on with the
        // launch count, which spreads grains over the layers; if none has a playable asset it
        // returns false. Lengths run from 100 to 499 samples, long enough to outlive the 64-sample
        // block.
        auto describeLaunch = [&] (Grain& g, const zorel::domain::Voice&, std::int64_t) {
            const int first = launches.load();
            for (int k = 0; k < zorel::domain::numLayers; ++k)
            {
                const int layer = (first + k) % zorel::domain::numLayers;
                const auto& asset = engine->getLiveAsset (layer);
                if (asset == nullptr || ! engine->isLivePlayable (layer))
                    continue;
                if (TrackedAsset::isDead (asset.get()))
                    ++violations;
                describe (g, { .layer = layer, .boundsLength = (double) asset->buffer.getNumSamples(), .length = 100.0 + first % 400 }, asset);
                ++launches;
                return true;
            }
            return false;
        };
        setLaunchHook (*engine, describeLaunch);

        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 64);
            while (! stop.load())
            {
                engine->renderBlock (buffer, 0, 64, nullptr, nullptr);
                for (int layer = 0; layer < zorel::domain::numLayers; ++layer)
                    if (const auto* asset = engine->getLiveAsset (layer).get(); asset != nullptr && TrackedAsset::isDead (asset))
                        ++violations;
                // Active grains hold their own references, so their assets must be alive even
                // after the bank has moved on to others.
                for (const auto& g : engine->grains)
                    if (g.active && TrackedAsset::isDead (g.asset.get()))
                        ++violations;
                ++blocks;
            }
        });

        int released = 0;
        for (int i = 0; i < 4000; ++i)
        {
            {
                // The inner block ends the lock before releaseRetiredMaterials is called below.
                const juce::ScopedLock lock (engine->getBankLock());
                engine->stageMaterial (i % 6, new TrackedAsset (0.01f, 64 + (i % 7) * 100), i % 5 != 0, {});
                // Every third round also empties the layer two further on: round 3 fills layer 3
                // and clears layer 5. Null assets thus pass through the hand-over as well.
                if (i % 3 == 0)
                    engine->stageMaterial ((i + 2) % 6, nullptr, false, {});
                engine->publishMaterialBank();
            }
            if (i % 4 == 0)
                released += engine->releaseRetiredMaterials();
            if (i % 16 == 0)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        // Makes sure the audio thread has gone through its checks at least 200 times, even if it
        // was scheduled late.
        while (blocks.load() < 200)
            std::this_thread::yield();
        stop = true;
        // The thread uses the engine and the local counters by reference, so it must be finished
        // before they are read for good or destroyed.
        audio.join();

        EXPECT_EQ (violations.load(), 0);
        EXPECT_EQ (TrackedAsset::destroyedElsewhere.load(), 0);
        EXPECT_GT (released, 1000) << "assets were let go while the audio thread ran";
        EXPECT_GT (launches.load(), 200) << "grains held assets while they were replaced";
        EXPECT_EQ (TrackedAsset::created.load(), 4000);
        EXPECT_LT (TrackedAsset::destroyed.load(), 4000) << "the engine still holds some";
    }
    // The engine is gone by now, so nothing may be left holding an asset.
    EXPECT_EQ (TrackedAsset::destroyed.load(), TrackedAsset::created.load());
    EXPECT_EQ (TrackedAsset::destroyedElsewhere.load(), 0);
}

TEST (MaterialBankHandOver, ABlockSeesOnlyTheNewestPublication)
{
    TrackedAsset::Scope tracking;
    EngineHarness h;
    auto* first = new TrackedAsset (0.5f, 100);
    auto* second = new TrackedAsset (0.25f, 100);
    // Both publications come before any render, so the first is replaced without a block having
    // seen it.
    stage (*h.engine, 0, first);
    stage (*h.engine, 0, second);
    h.render (16);
    EXPECT_EQ (h.engine->getLiveAsset (0).get(), second);
    ASSERT_EQ (h.engine->getRetiredMaterials().size(), 1u);
    EXPECT_EQ (h.engine->getRetiredMaterials()[0].get(), first);

    EXPECT_EQ (h.engine->releaseRetiredMaterials(), 1) << "the stale bank slot let it go on republishing";
    EXPECT_TRUE (TrackedAsset::isDead (first));
    EXPECT_TRUE (h.engine->getRetiredMaterials().empty());

    // Without a publication nothing moves, not even a reference count.
    const int count = second->getReferenceCount();
    h.render (512);
    EXPECT_EQ (second->getReferenceCount(), count);
    EXPECT_EQ (h.engine->releaseRetiredMaterials(), 0);
}

TEST (MaterialBankHandOver, AReplacedMaterialPlaysOutInItsGrainsAndIsReleasedAfterThem)
{
    TrackedAsset::Scope tracking;
    EngineHarness h;
    auto* old = new TrackedAsset (0.5f, 8192);
    stage (*h.engine, 0, old);
    h.settings (GrainScheduler::clock, true);
    h.spec = { .length = 3000.0 };
    h.noteOn (60);
    h.render (100);

    stage (*h.engine, 0, new TrackedAsset (-0.25f, 8192));
    h.noteOn (61);
    auto out = h.render (1000);
    // About 0.7071, the gain of a grain in the centre. Together the grains give 0.25 x 0.7071,
    // about 0.177; the new one alone gives about -0.177.
    const float amp = (float) std::cos (M_PI / 4.0);
    EXPECT_NEAR (out.getSample (0, 500), (0.5f - 0.25f) * amp, 1e-6) << "both grains sound, each from its own material";

    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ (h.engine->releaseRetiredMaterials(), 0) << "its grain still holds it";
    EXPECT_FALSE (TrackedAsset::isDead (old));

    out = h.render (2000);
    // The old grain starts at sample 0 and lasts 3000. With 100 + 1000 samples already rendered,
    // index 1899 is sample 2999, its last, and index 1900 is sample 3000, the first without it.
    EXPECT_NEAR (out.getSample (0, 1899), (0.5f - 0.25f) * amp, 1e-6);
    EXPECT_NEAR (out.getSample (0, 1900), -0.25f * amp, 1e-6) << "the old grain ended at its length";
    EXPECT_EQ (h.engine->releaseRetiredMaterials(), 1);
    EXPECT_TRUE (TrackedAsset::isDead (old));
}

TEST (MaterialBankHandOver, OnlyPlayableLayersWithEnoughSamplesLetVoicesLaunch)
{
    struct Case
    {
        const char* what;
        int samples;
        bool playable;
        bool launches;
    };
    // 4 and 3 samples sit on either side of the limit; the silenced layer has plenty of samples,
    // so its flag alone must stop it.
    const Case cases[] = {
        { "a playable layer", 4, true, true },
        { "bypassed or silenced by a solo", 4096, false, false },
        { "fewer than 4 samples", 3, true, false },
    };
    for (const auto& c : cases)
    {
        EngineHarness h;
        h.publish (3, constantAsset (1.0f, c.samples), c.playable);
        h.spec.layer = 3;
        h.noteOn (60);
        h.render (64);
        EXPECT_EQ (h.engine->scheduler.anythingPlayable, c.launches) << c.what;
        EXPECT_EQ (h.launches.size(), c.launches ? 1u : 0u) << c.what;
    }
}
} // namespace
