/*
 * Stresses the handover of snapshots from an editing thread to a reader that must not wait for the
 * model's mutex. The test thread runs 240 mixed edits, a second thread keeps taking the latest
 * snapshot and checks it, and a third moves a parameter. The threads share atomic counters and a
 * stop flag, and the reader counts violations instead of asserting. Final checks on the model wait
 * until both helper threads have been joined.
 */
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationModelFixture.h"

// The model is edited on one thread while another reads snapshots the way the
// audio callback does; run under ThreadSanitizer too.
namespace
{
using namespace zorel;
using namespace zorel::test;
using domain::ModulationSnapshot;
using domain::ModulatorId;
using domain::ModulatorType;

constexpr auto xTune = assignment (ModulatorId::macroX, 16);
constexpr auto moduleProbe = assignment (ModulatorId::module1, 0); // not evolution-capable
constexpr auto shapeGain = assignment (ModulatorId::module4, 23);

// What every published snapshot promises the engine.
bool keepsItsPromises (const ModulationSnapshot& s)
{
    for (int slot = 0; slot < domain::kNumModulators; ++slot)
    {
        const auto& m = s.modulators[(size_t) slot];
        // Fixed slots must be active and hold their own type. A module slot may be inactive, and
        // then its type does not matter.
        if (slot < domain::kNumFixedModulators)
        {
            if (! m.config.active || m.config.type != domain::fixedTypeOf (static_cast<ModulatorId> (slot)))
                return false;
        }
        else if (m.config.active && m.config.type != ModulatorType::random && m.config.type != ModulatorType::shape)
        {
            return false;
        }

        // Routed bits past the last target must be zero. With 114 targets the second word uses its
        // low 50 bits, and a higher bit would index beyond the ranges.
        if (m.routed[1] >> (domain::kNumModulationTargets - 64) != 0)
            return false;
        for (int t = 0; t < domain::kNumModulationTargets; ++t)
        {
            const auto& r = m.ranges[(size_t) t];
            // Written as a negated comparison so that NaN fails too; testing min > max would let
            // it through.
            if (! (r.min <= r.max))
                return false;
            // The range may stay filled for such a target; the routed bit is what must be clear
            // while evolution is on.
            if (m.isRouted (t) && m.config.evolution.enabled && ! domain::targetDescriptors[(size_t) t].evolutionCapable)
                return false;
        }
    }
    return true;
}

// Each call first makes a complete range edit on xTune and then one of six other edits, chosen by
// i % 6, so the kinds interleave in a repeatable order.
void editOnce (ModelHost& host, int i)
{
    auto& model = host.model;
    model.beginEdit (xTune, "Edit Modulation");
    model.setRange (xTune, { 0.0f, (float) (i % 24) });
    model.endEdit (xTune);

    switch (i % 6)
    {
        case 0: model.setBypassed (xTune, ! model.bypassed (xTune)); break;
        case 1:
        {
            domain::EvolutionConfig evolution;
            evolution.enabled = ! model.configuration (ModulatorId::module1).evolution.enabled;
            // Evolution is still on at this point, so the route is written while its source may
            // not drive it. The call below then ends evolution with the route in place, and the
            // next turn enables it over an existing route.
            if (! evolution.enabled)
                model.setRange (moduleProbe, { 0.0f, 0.5f });
            model.setEvolutionSettings (ModulatorId::module1, evolution);
            break;
        }
        case 2:
            // An empty handle means no module is loaded, so this case alternates between loading
            // and unloading the slot.
            if (model.handle (ModulatorId::module4))
                host.removeModule (ModulatorId::module4);
            else
                host.addModule (ModulatorId::module4, ModulatorType::shape);
            break;
        case 3: model.addWithDefaultRange (shapeGain); break;
        case 4:
            host.undoManager.undo();
            host.undoManager.undo();
            host.undoManager.redo();
            break;
        default:
            // Of the 40 calls that land here, those with i = 5, 65, 125 and 185 reset the model;
            // the rest flip the polarity.
            if (i % 60 == 5)
                model.reset();
            else
                model.setPolarity (xTune, model.polarity (xTune) == ModulationPolarity::unipolar
                                              ? ModulationPolarity::bipolar
                                              : ModulationPolarity::unipolar);
            break;
    }
}

TEST (ModulationModelConcurrency, TheAudioThreadReadsEveryPublicationWithoutTheModelsLock)
{
    ModelHost host;
    auto& model = host.model;
    std::atomic<bool> stop { false };
    std::atomic<std::uint64_t> reads { 0 };
    std::atomic<int> brokenPromises { 0 }, revisionsBack { 0 };

    std::thread audio ([&] {
        std::uint64_t previous = 0;
        // Relaxed order is enough, since the flag and the read counter carry no other data; the
        // joins order the final checks.
        while (! stop.load (std::memory_order_relaxed))
        {
            const auto& s = model.latestSnapshot();
            // An equal revision is fine, as the reader often sees the same snapshot twice; a
            // smaller one means an older snapshot came back.
            if (s.revision < previous)
                ++revisionsBack;
            if (! keepsItsPromises (s))
                ++brokenPromises;
            previous = s.revision;
            reads.fetch_add (1, std::memory_order_relaxed);
        }
    });

    // A host automating a target meanwhile; its observer marks the hub from here.
    std::thread automation ([&] {
        for (int i = 0; ! stop.load (std::memory_order_relaxed); ++i)
            host.parameter (16).setValueNotifyingHost ((float) (i % 100) / 100.0f);
    });

    for (int i = 0; i < 240; ++i)
    {
        editOnce (host, i);

        if (i % 40 == 0)
        {
            // The reader keeps going while the model is locked.
            const std::scoped_lock lock (model.mutex);
            // Asking for 50 more reads, not one, keeps a read already under way from passing for
            // progress.
            const auto before = reads.load();
            // The time limit turns a blocked reader into a failed expectation instead of a hang.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
            while (reads.load() < before + 50 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            // An ASSERT would leave the test with joinable threads, and their destructors would
            // end the process.
            EXPECT_GE (reads.load(), before + 50);
        }
    }

    // Must come before the joins, because both loops run until they see it.
    stop = true;
    automation.join();
    audio.join();

    EXPECT_EQ (brokenPromises.load(), 0);
    EXPECT_EQ (revisionsBack.load(), 0);
    EXPECT_GT (reads.load(), 0u);

    // The last publication is the one the reader takes next, and each publication
    // moved the revision by one.
    const auto& last = model.latestSnapshot();
    EXPECT_EQ (last.revision, model.publicationCount());
    // Slot 0 is macroX, so this ties the last snapshot to the model's own answers about xTune.
    EXPECT_EQ (last.modulators[0].isRouted (16), model.contains (xTune) && ! model.bypassed (xTune));
    host.probe.tick();
}
} // namespace
