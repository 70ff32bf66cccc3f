/*
 * One thread renders six seconds of audio in blocks of 64, while the test's own thread polls the
 * displays, the modulated values and the modulator history and checks them as they arrive. Once
 * the audio thread runs, the driver belongs to it; the threads meet in the engine's publishing
 * calls and in two atomics, rendered and finished. Polling starts late so that the history ring
 * overflows first. The totals are checked after the join and a last refresh.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "EngineDriver.h"

// The audio thread renders while an editor thread reads everything the engine
// publishes, as the real refresh will. Meant to run under ThreadSanitizer too.
namespace
{
using namespace zorel::test;
using zorel::domain::ModulationTargetValue;
using zorel::domain::ModulatorHistoryEntry;
using zorel::domain::ModulatorType;

// These are slots 0 to 11; the evolving shape takes slot 12 and the velocity source slot 13.
constexpr int numCyclic = 12;

TEST (EnginePublishingThreads, AnEditorReadsWhileTheAudioThreadRenders)
{
    EngineDriver d;
    d.stage (0, sineAsset());
    d.stage (1, sineAsset (330.0));
    d.parameters.density = 0.8f;
    d.parameters.materialRandomness = 0.5f;
    for (int slot = 0; slot < numCyclic; ++slot)
    {
        auto& cyclic = d.slot (slot, ModulatorType::random);
        cyclic.config.random.trigger = 2;
        // The rates run from 10 to 21 Hz, so no two of these slots share one.
        cyclic.config.random.hz = 10.0f + (float) slot;
        EngineDriver::route (cyclic, slot % 2 == 0 ? 0 : 2, 0.0f, 0.3f); // the layers' probes
        EngineDriver::route (cyclic, 70, -0.2f, 0.2f);
    }
    auto& evolving = d.slot (12, ModulatorType::shape);
    evolving.config.evolution.enabled = true;
    EngineDriver::route (evolving, 16, -5.0f, 5.0f);
    EngineDriver::route (evolving, 25, -5.0f, 5.0f);
    auto& velocity = d.slot (13, ModulatorType::velocity);
    EngineDriver::route (velocity, 68, 0.0f, 0.1f);

    auto& engine = *d.engine;
    // Setup ends here: what the audio thread reads without synchronisation has to be in place
    // before it starts.
    engine.setEditorListening (true);
    constexpr double seconds = 6.0;
    // This counts seconds of audio, not of wall time, since nothing paces the rendering.
    std::atomic<double> rendered { 0.0 };
    std::atomic<bool> finished { false };

    std::thread audio ([&] {
        std::vector<MidiEvent> events;
        // An event falls every half second, in groups of two note-ons and one note-off on the same
        // pitch: 60 starts at 0 and 0.5 s and is released at 1 s, then 61 starts at 1.5 s. One
        // voice of each pair stays, so there is something to render up to the end.
        for (int k = 0; k < 12; ++k)
            events.push_back ({ (std::int64_t) (k * 0.5 * 44100.0), k % 3 == 2 ? MidiEvent::off : MidiEvent::on, 1, 60 + k / 3, 0.8f });
        for (int block = 0; block * 64 < seconds * 44100.0; ++block)
        {
            // play applies leftover events after its last block, so each call gets just those that
            // fall inside its 64 samples.
            std::vector<MidiEvent> due;
            for (const auto& e : events)
                if (e.time >= d.clock && e.time < d.clock + 64)
                    due.push_back (e);
            d.play (64, due, { 64 });
            rendered.store (d.clock / 44100.0);
        }
        finished = true;
    });

    int schedulerDisplays = 0, grainDisplays = 0, values = 0, gaps = 0;
    // Starting at 0 makes a first entry numbered above 1 count as a gap, which is how losses
    // before the first drain show up.
    std::uint64_t lastNumber = 0;
    std::vector<ModulatorHistoryEntry> history;
    const auto refresh = [&] {
        if (engine.takeSchedulerDisplay())
        {
            ++schedulerDisplays;
            const auto& s = engine.getSchedulerDisplay();
            EXPECT_LE (s.liveGrains, ZorelEngine::numGrains);
            EXPECT_LE (s.activeVoices, GrainScheduler::numVoices);
        }
        if (engine.takeGrainDisplay())
        {
            ++grainDisplays;
            const auto& g = engine.getGrainDisplay();
            // A failure here leaves just the lambda, so the thread is still joined. The check also
            // keeps the loop below inside the grain array.
            ASSERT_LE (g.count, ZorelEngine::numGrains);
            std::set<std::uint64_t> ids;
            for (int i = 0; i < g.count; ++i)
            {
                const auto& entry = g.grains[(size_t) i];
                EXPECT_TRUE (ids.insert (entry.id).second) << "each grain once";
                EXPECT_TRUE (entry.layer == 0 || entry.layer == 1);
                EXPECT_GE (entry.position, 0.0f);
                EXPECT_LE (entry.position, 1.0f);
            }
        }
        engine.takeModulatorClockDisplay();
        for (int t = 0; t < zorel::domain::kNumModulationTargets; ++t)
        {
            ModulationTargetValue v;
            if (! engine.readModulatedValue (t, v))
                continue;
            ++values;
            EXPECT_TRUE (v.position == -1.0f || (v.position >= 0.0f && v.position <= 1.0f)) << t;
            for (int c = 0; c < zorel::domain::kNumModulators; ++c)
            {
                // Bit c stands for slot c. The slots were all set up with generation 1, so another
                // number would mean a torn or stale value.
                if ((v.sources >> c) & 1u)
                {
                    EXPECT_EQ (v.generations[(size_t) c], 1u);
                }
            }
        }
        engine.drainModulatorHistory ([&] (const ModulatorHistoryEntry& e) {
            // Numbers have to rise strictly: after 5, a 6 is no gap, an 8 is one gap however many
            // entries are missing, and another 5 fails.
            EXPECT_GT (e.number, lastNumber);
            gaps += e.number > lastNumber + 1 ? 1 : 0;
            lastNumber = e.number;
            history.push_back (e);
        });
    };

    // The editor is late at first: the ring overflows while nobody drains it.
    while (rendered.load() < 3.0 && ! finished.load())
        std::this_thread::yield();
    while (! finished.load())
        refresh();
    // The audio thread may still publish after the last polling pass, so one more refresh follows
    // the join.
    audio.join();
    refresh();

    EXPECT_GT (schedulerDisplays, 0);
    EXPECT_GT (grainDisplays, 0);
    EXPECT_GT (values, 0);
    EXPECT_GE (gaps, 1) << "the overflow shows as skipped numbers";
    EXPECT_GT (history.size(), 1024u);
    std::set<int> slots;
    for (const auto& e : history)
        slots.insert (e.record.slot);
    // Twelve random sources and the shape make 13; the velocity source is not expected in the
    // history.
    EXPECT_EQ (slots.size(), (size_t) numCyclic + 1) << "every clock source and the evolving one";
}
} // namespace
