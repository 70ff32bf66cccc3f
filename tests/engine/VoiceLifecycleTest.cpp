/*
 * Drives one engine through 2000 random blocks and checks after each render that its separate
 * records of grains and voices still describe the same state. Each pass picks at most one
 * operation, renders a short stretch and calls the checker, which reads the scheduler, the grain
 * array and the voice list. The first disagreement ends the run and names the block and operation.
 * Two closing counts show that the run launched many grains and met the voice limit.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "EngineTestSupport.h"

namespace
{
using namespace zorel::test;

// Everything the pool, the ledger, the live list, the scheduler slots and the
// voice list must agree on between two renders.
testing::AssertionResult consistent (const ZorelEngine& e)
{
    const auto& s = e.scheduler;
    const auto& ledger = s.getLedger();
    if (s.getFreeCount() + s.getLiveCount() != GrainScheduler::numGrainSlots)
        return testing::AssertionFailure() << "free " << s.getFreeCount() << " + live " << s.getLiveCount();

    // Counts how often each slot is listed across the free stack and the live list. The sum above
    // would still match if one slot were listed twice and another not at all, so a later loop
    // demands exactly one listing per slot.
    std::array<int, GrainScheduler::numGrainSlots> seen {};
    for (int i = 0; i < s.getFreeCount(); ++i)
    {
        const int slot = s.getFreeStack()[(size_t) i];
        ++seen[(size_t) slot];
        if (e.grains[(size_t) slot].active)
            return testing::AssertionFailure() << "free slot " << slot << " holds an active grain";
        // A freed slot must be back at the default entry, because a leftover id and handle would
        // be counted as a grain of some voice further down.
        if (! (ledger[(size_t) slot] == GrainScheduler::LedgerEntry {}))
            return testing::AssertionFailure() << "free slot " << slot << " has a ledger entry";
    }

    std::set<std::uint64_t> ids;
    for (int i = 0; i < s.getLiveCount(); ++i)
    {
        const int slot = s.getLiveGrain (i);
        ++seen[(size_t) slot];
        const auto& g = e.grains[(size_t) slot];
        const auto& entry = ledger[(size_t) slot];
        // The positions array is the inverse of the live list: if index 2 of the list holds slot
        // 7, the position stored for slot 7 must be 2.
        if (s.getLivePositions()[(size_t) slot] != i)
            return testing::AssertionFailure() << "live position of " << slot;
        if (! g.active || g.asset == nullptr)
            return testing::AssertionFailure() << "live slot " << slot << " is not a sounding grain";
        if (entry.grainId == 0 || entry.grainId != g.id || entry.voiceHandle != g.voiceHandle)
            return testing::AssertionFailure() << "ledger of " << slot << " names another grain";
        if (! (g.age < g.length))
            return testing::AssertionFailure() << "grain " << slot << " outlived its length";
        if (! ids.insert (g.id).second)
            return testing::AssertionFailure() << "grain id " << g.id << " twice";
    }
    for (int slot = 0; slot < GrainScheduler::numGrainSlots; ++slot)
        if (seen[(size_t) slot] != 1)
            return testing::AssertionFailure() << "slot " << slot << " listed " << seen[(size_t) slot] << " times";

    int activeSlots = 0;
    for (const auto& v : s.getVoices())
    {
        activeSlots += v.active ? 1 : 0;
        // Handle 0 names no voice, so there are no grains to compare. The active flag is counted
        // before this skip, so an active slot without a handle still shows up in the total.
        if (v.handle == 0)
            continue;
        // Slots of ended voices are checked too, since their grains may ring on and must stay
        // counted until they finish.
        const auto owned = std::count_if (ledger.begin(), ledger.end(), [&v] (const auto& entry) { return entry.grainId != 0 && entry.voiceHandle == v.handle; });
        if (v.liveGrains != owned)
            return testing::AssertionFailure() << "slot " << (v.handle & 31u) << " counts " << v.liveGrains << " grains, owns " << owned;
    }
    if (activeSlots != s.getActiveVoiceCount())
        return testing::AssertionFailure() << "active voice count";

    // A distinct, active slot for each engine voice, together with the equal counts below, makes
    // the match one to one in both directions.
    std::set<std::uint64_t> handles;
    int drones = 0;
    for (const auto& v : e.voices)
    {
        drones += v.drone ? 1 : 0;
        const auto* slot = const_cast<GrainScheduler&> (s).findVoice (v.schedulerHandle);
        if (! v.active || slot == nullptr || ! slot->active || ! handles.insert (v.schedulerHandle).second)
            return testing::AssertionFailure() << "voice on note " << v.note << " has no slot of its own";
    }
    if ((int) e.voices.size() != s.getActiveVoiceCount() || e.voices.size() > 32 || drones > 1)
        return testing::AssertionFailure() << e.voices.size() << " voices for " << s.getActiveVoiceCount() << " slots";
    // Negated rather than written as a less-than, so that a NaN tail fails as well.
    if (! (e.getTailSeconds() >= 0.0))
        return testing::AssertionFailure() << "tail";
    return testing::AssertionSuccess();
}

TEST (VoiceLifecycle, RandomNotesModesAndResetsKeepTheBooksConsistent)
{
    EngineHarness h;
    auto& e = *h.engine;
    // The fixed seed repeats the same sequence on each run with a given standard library, so a
    // reported block number can be reached again.
    std::mt19937 rng (20240617u);
    auto uniform = [&rng] (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (rng); };
    auto pick = [&rng] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };

    for (int layer = 0; layer < 3; ++layer)
        h.publish (layer, rampAsset (4000 + 1000 * layer));
    h.vary = [&] (GrainSpec& spec, const zorel::domain::Voice&, std::int64_t) {
        spec.layer = pick (0, 2);
        spec.boundsStart = uniform (0, 3000);
        spec.boundsLength = uniform (1, 1000);
        // The position lies inside the bounds, whose end stays below 3000 + 1000 = 4000, the
        // smallest number passed to rampAsset above.
        spec.position = spec.boundsStart + uniform (0, spec.boundsLength);
        spec.speed = uniform (0.1, 4.0);
        spec.direction = pick (0, 1) == 0 ? 1 : -1;
        spec.playStyle = pick (0, 2);
        spec.length = uniform (1, 3000);
        // Fades are drawn independently of the length, so they may overlap or exceed it, as with a
        // length of 50 and two fades of 150.
        spec.fadeIn = uniform (0, 200);
        spec.fadeOut = uniform (0, 200);
        spec.windowShape = pick (0, 5);
        spec.sectionTime = pick (0, 3) == 0 ? uniform (10, 2000) : 0.0;
    };

    int dropped = 0;
    for (int block = 0; block < 2000; ++block)
    {
        // Out of 1000, 400 values start a note and 150 release one, while 5 reset the engine,
        // about ten times in the whole run. Values from 775 up only render.
        const int op = pick (0, 999);
        const int channel = pick (1, 3);
        if (op < 400)
        {
            dropped += h.noteOn (pick (36, 84), channel, (float) uniform (0, 1)) == 0 ? 1 : 0;
        }
        else if (op < 550)
        {
            if (! e.voices.empty())
            {
                const auto& v = e.voices[(size_t) pick (0, (int) e.voices.size() - 1)];
                h.noteOff (v.note, v.channel);
            }
        }
        else if (op < 570)
        {
            // All Notes Off, and for the second half All Sound Off, on one channel.
            for (auto& v : e.voices)
                if (! v.drone && v.channel == channel)
                {
                    // The scheduler's slot and the engine's voice must go together, or the
                    // one-to-one check fails. Erasing waits until the loop is over, so the
                    // iteration stays valid.
                    e.scheduler.endVoice (v.schedulerHandle);
                    v.active = false;
                }
            e.voices.eraseIf ([] (const auto& v) { return ! v.active; });
            if (op >= 560)
                for (int i = 0; i < ZorelEngine::numGrains; ++i)
                    if (e.grains[(size_t) i].active && e.grains[(size_t) i].channel == channel)
                        e.endGrain (i);
        }
        else if (op < 640)
        {
            h.settings (pick (0, 3), pick (0, 4) == 0, pick (0, 1) == 1, uniform (20, 300), pick (0, 2));
        }
        else if (op < 720)
        {
            h.controls ((float) uniform (0, 1), (float) uniform (0, 1));
        }
        else if (op < 740)
        {
            e.parameters.droneMode = ! e.parameters.droneMode;
        }
        else if (op < 770)
        {
            e.parameters.fragmentUnified = ! e.parameters.fragmentUnified;
            e.parameters.layers[(size_t) pick (0, 2)].fragment = (float) uniform (5, 200);
        }
        else if (op < 775)
        {
            e.reset();
        }
        // About one block in ten refuses its launches, which must not leave a slot half taken.
        h.launchSucceeds = pick (0, 9) != 0;

        h.render (pick (1, 200), pick (1, 128), pick (0, 1) == 1);
        ASSERT_TRUE (consistent (e)) << "after block " << block << ", operation " << op;
    }
    EXPECT_GT (h.launches.size(), 2000u) << "the run exercised the pool";
    // Without a refused note the run would never have shown what happens at the limit of 32
    // voices.
    EXPECT_GT (dropped, 0) << "the run filled all 32 voices at times";
}
} // namespace
