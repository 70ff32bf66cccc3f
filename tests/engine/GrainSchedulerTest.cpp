/*
 * The scheduler is driven directly, without audio: the tests begin voices, set controls, commit
 * launches and report grain ends by hand, and then read its state. A voice is reached through a
 * handle, while a grain is known by its pool slot together with its id. Launch times follow from
 * the mode, the controls and the grains a voice has sounding, so settings and controls are applied
 * before a launch is committed. The cases cover periods, voice and pool bookkeeping, and how
 * launch times move when settings change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/GrainScheduler.h"

namespace
{
using zorel::engine::GrainScheduler;
using Controls = zorel::domain::SchedulerControls;

// The sample rate is set before any voice begins, because a new voice's initial grain length is
// 0.112 s counted in samples.
GrainScheduler prepared (double rate = 44100.0)
{
    GrainScheduler s;
    s.setSampleRate (rate);
    s.reset();
    return s;
}

// The slot to pass to the next commitLaunch. At least one slot must be free: with a count of 0 the
// index would wrap round to a huge value.
int topFreeSlot (const GrainScheduler& s)
{
    return s.getFreeStack()[(size_t) s.getFreeCount() - 1];
}

// Takes live handles only; findVoice returns null for a stale one, and that is dereferenced here
// unchecked.
GrainScheduler::Voice& slotOf (GrainScheduler& s, std::uint64_t handle)
{
    return *s.findVoice (handle);
}

// Periods are asked for directly, without a voice, so the formula is tested apart from any launch.
TEST (GrainSchedulerPeriod, MatchesTheModeTables)
{
    struct Case
    {
        int mode;
        bool sync;
        double tempo;
        int quantise;
        float density;
        double grainLength;
        double expected;
        const char* what;
    };
    // Free Clock times run straight between their table points: density 1/8 lies midway between
    // 2000 and 500 ms, hence 1250. Synced times count beats: two bars at 120 are 8 * 22050 =
    // 176400. A 10-sample grain at overlap 64 would give 0.16 samples, so the floor of one sample
    // applies.
    const Case cases[] = {
        { GrainScheduler::clock, false, 120, 0, 0.0f, 0, 88200.0, "Clock, density 0: 2000 ms" },
        { GrainScheduler::clock, false, 120, 0, 0.125f, 0, 55125.0, "Clock, density 1/8: 1250 ms" },
        { GrainScheduler::clock, false, 120, 0, 0.25f, 0, 22050.0, "Clock, density 1/4: 500 ms" },
        { GrainScheduler::clock, false, 120, 0, 0.5f, 0, 5512.5, "Clock, density 1/2: 125 ms" },
        { GrainScheduler::clock, false, 120, 0, 0.875f, 0, 1543.5, "Clock, density 7/8: 35 ms" },
        { GrainScheduler::clock, false, 120, 0, 1.0f, 0, 882.0, "Clock, density 1: 20 ms" },
        { GrainScheduler::clock, false, 120, 0, 2.0f, 0, 882.0, "density above 1 clamps" },
        { GrainScheduler::clock, true, 120, 0, 0.5f, 0, 22050.0, "synced 1/4 at 120" },
        { GrainScheduler::clock, true, 120, 1, 0.5f, 0, 33075.0, "synced dotted 1/4" },
        { GrainScheduler::clock, true, 120, 2, 0.5f, 0, 14700.0, "synced triplet 1/4" },
        { GrainScheduler::clock, true, 90, 0, 0.5f, 0, 29400.0, "synced 1/4 at 90" },
        { GrainScheduler::clock, true, 120, 0, 0.0f, 0, 176400.0, "synced density 0: 2 bars" },
        { GrainScheduler::clock, true, 120, 0, 1.0f / 6.0f, 0, 88200.0, "synced density 1/6: 1/1" },
        { GrainScheduler::clock, true, 120, 0, 1.0f, 0, 2756.25, "synced density 1: 1/32" },
        { GrainScheduler::cloud, false, 120, 0, 0.0f, 4410, 17640.0, "Cloud overlap 1/4" },
        { GrainScheduler::cloud, false, 120, 0, 0.5f, 4410, 4410.0, "Cloud overlap 1" },
        { GrainScheduler::cloud, true, 120, 0, 0.75f, 4410, 1102.5, "Cloud overlap 4, sync ignored" },
        { GrainScheduler::cloud, false, 120, 0, 1.0f, 4410, 4410.0 / 64.0, "Cloud overlap 64" },
        { GrainScheduler::weave, false, 120, 0, 0.625f, 4000, 1600.0, "Weave overlap 2.5" },
        { GrainScheduler::weave, false, 120, 0, 1.0f, 10, 1.0, "at least one sample" },
        { GrainScheduler::chain, false, 120, 0, 0.5f, 4410, 5512.5, "Chain uses the Clock times" },
    };
    for (const auto& c : cases)
    {
        auto s = prepared();
        s.applySettings ({ c.mode, c.sync, c.tempo, c.quantise, false }, 0.0);
        // The tolerance is relative, so long and short periods are held to the same precision.
        EXPECT_NEAR (s.period ({ c.density, 0.5f }, c.grainLength), c.expected, 1e-9 * c.expected) << c.what;
    }
}

TEST (GrainSchedulerVoices, ThirtyThirdNoteGetsNoSlotAndALaterOneTakesTheFirstFreed)
{
    auto s = prepared();
    std::vector<std::uint64_t> handles;
    for (int i = 0; i < GrainScheduler::numVoices; ++i)
        handles.push_back (s.beginVoice (i));

    for (int i = 0; i < GrainScheduler::numVoices; ++i)
    {
        // The low five bits of a handle are the slot and the bits above count voices from 1. The
        // first handle is therefore 32, and 0 stays free to mean "no voice".
        EXPECT_EQ (handles[(size_t) i] & 31u, (std::uint64_t) i);
        EXPECT_EQ (handles[(size_t) i] >> 5, (std::uint64_t) i + 1);
    }
    EXPECT_EQ (s.getActiveVoiceCount(), 32);
    EXPECT_EQ (s.beginVoice (100), 0u);

    // Slot 7 is ended before slot 3, yet the next note gets slot 3, so slots are not reused in the
    // order they were ended.
    s.endVoice (handles[7]);
    s.endVoice (handles[3]);
    EXPECT_EQ (s.getActiveVoiceCount(), 30);
    const auto next = s.beginVoice (200);
    EXPECT_EQ (next & 31u, 3u);
    EXPECT_NE (next, handles[3]) << "handles never repeat";
    // The old handle names the same slot but carries an older count, so it must not reach the new
    // voice.
    EXPECT_EQ (s.findVoice (handles[3]), nullptr);

    const auto& v = slotOf (s, next);
    EXPECT_TRUE (v.active);
    EXPECT_EQ (v.nextLaunch, 200.0);
    EXPECT_EQ (v.phase, 1.0);
    EXPECT_EQ (v.grainLength, 0.112 * 44100.0);
    // setControls clamps density to 0..1, so -1 marks a voice whose controls have not been set
    // yet.
    EXPECT_EQ (v.controls.density, -1.0f);
    EXPECT_TRUE (std::isinf (v.nextClockLaunch));

    s.endVoice (next);
    s.endVoice (next);
    EXPECT_EQ (s.getActiveVoiceCount(), 30) << "ending twice counts once";
}

// Handle 0 addresses the defaults. Finite values are clamped to 0..1, while NaN and infinity fall
// back to 0.5, so infinity does not become 1.
TEST (GrainSchedulerControls, SanitisesAndStoresDefaults)
{
    auto s = prepared();
    s.setControls (0, { NAN, 2.0f });
    EXPECT_EQ (s.getDefaultControls().density, 0.5f);
    EXPECT_EQ (s.getDefaultControls().character, 1.0f);

    const auto h = s.beginVoice (0);
    s.setControls (h, { -3.0f, INFINITY });
    EXPECT_EQ (slotOf (s, h).controls.density, 0.0f);
    EXPECT_EQ (slotOf (s, h).controls.character, 0.5f);
    // The period follows at once, without waiting for a launch: density 0 is 2000 ms.
    EXPECT_EQ (slotOf (s, h).period, 88200.0);

    // Adding 32 raises the count by one and leaves the slot bits alone.
    s.setControls (h + 32, { 1.0f, 1.0f }); // stale handle of the same slot
    EXPECT_EQ (slotOf (s, h).controls.density, 0.0f);
}

// The free stack, the live list, the list positions and the ledger describe the same 128 slots and
// must change together at each launch and each end.
TEST (GrainSchedulerPool, SlotsAreTakenInOrderAndAFreedSlotIsTakenNext)
{
    auto s = prepared();
    const auto h = s.beginVoice (0);
    auto& v = slotOf (s, h);
    s.setControls (h, { 0.5f, 0.5f });

    for (std::uint64_t id = 1; id <= 3; ++id)
    {
        const int slot = topFreeSlot (s);
        EXPECT_EQ (slot, (int) id - 1);
        s.commitLaunch (v, slot, id, (std::int64_t) id * 10, 1000.0);
    }
    EXPECT_EQ (s.getFreeCount(), 125);
    EXPECT_EQ (s.getLiveCount(), 3);
    EXPECT_EQ (v.liveGrains, 3);
    // The entry holds the grain id, the handle of its voice, its start and its expected length.
    EXPECT_EQ (s.getLedger()[1], (GrainScheduler::LedgerEntry { 2, h, 20, 1000.0 }));

    // Both slot and id have to match, so a late report about an earlier grain cannot free the
    // slot's present one.
    s.onGrainEnded (1, 99, 500); // not the grain in that slot
    EXPECT_EQ (s.getLiveCount(), 3);

    s.onGrainEnded (1, 2, 1020);
    EXPECT_EQ (s.getLiveCount(), 2);
    EXPECT_EQ (s.getLedger()[1], GrainScheduler::LedgerEntry {});
    EXPECT_EQ (topFreeSlot (s), 1);
    EXPECT_EQ (s.getLiveList()[0], 0);
    EXPECT_EQ (s.getLiveList()[1], 2);
    // The live list closes up from 0, 1, 2 to 0, 2, and the stored position of slot 2 has to
    // follow from 2 to 1, or its own removal later would hit the wrong entry.
    EXPECT_EQ (s.getLivePositions()[2], 1);
    EXPECT_EQ (v.liveGrains, 2);
}

// Cloud at density 0.5 has overlap 1, so the period equals the grain length and shows directly
// which length is in use.
TEST (GrainSchedulerPool, AGrainEndingEarlyShortensTheVoicesGrainLengthAndPeriod)
{
    auto s = prepared();
    s.applySettings ({ GrainScheduler::cloud, false, 120, 0, false }, 0.0);
    const auto h = s.beginVoice (0);
    auto& v = slotOf (s, h);
    s.setControls (h, { 0.5f, 0.5f });
    s.commitLaunch (v, topFreeSlot (s), 1, 100, 4410.0);
    EXPECT_EQ (v.period, 4410.0);

    // Started at 100 and ended at 1100, the grain lasted 1000 samples instead of the expected
    // 4410; the measured length replaces the expected one.
    s.onGrainEnded (0, 1, 100 + 1000);
    EXPECT_EQ (v.grainLength, 1000.0);
    EXPECT_EQ (v.period, 1000.0);
    // The reciprocal is stored beside the period and must be renewed with it.
    EXPECT_EQ (v.inversePeriod, 1.0 / 1000.0);
}

// Up to density 0.5 the next launch is unknown until the grain reports its end, so it stays
// infinite. Above that it is planned inside the grain: 0.8 gives 100 + 550 = 650.
TEST (GrainSchedulerChain, FollowsTheGrainItLaunchedAndStartsAfterItsEnd)
{
    struct Case
    {
        float density;
        double expectedAfterLaunch; // offset from the launch; infinity: waits for the end
        double expectedAfterEnd;    // offset from the end
    };
    const double inf = GrainScheduler::infinity;
    const Case cases[] = {
        { 0.0f, inf, 2.0 * 1000 },
        { 0.25f, inf, 1.0 * 1000 },
        { 0.5f, inf, 0.0 },
        { 0.8f, 0.55 * 1000, 0.0 },
        { 1.0f, 0.25 * 1000, 0.0 },
    };
    for (const auto& c : cases)
    {
        auto s = prepared();
        s.applySettings ({ GrainScheduler::chain, false, 120, 0, false }, 0.0);
        const auto h = s.beginVoice (0);
        auto& v = slotOf (s, h);
        s.setControls (h, { c.density, 0.5f });
        s.commitLaunch (v, topFreeSlot (s), 7, 100, 1000.0);
        EXPECT_EQ (v.lastGrainId, 7u);
        EXPECT_EQ (v.lastGrainIndex, 0);
        // Densities are floats: 0.8f is not quite 0.8.
        if (std::isinf (c.expectedAfterLaunch))
            EXPECT_TRUE (std::isinf (v.nextLaunch)) << c.density;
        else
            EXPECT_NEAR (v.nextLaunch, 100 + c.expectedAfterLaunch, 1e-3) << c.density;

        // The end arrives without a launch in between, so even the dense cases start at the end
        // itself. Density 0 adds a gap of two grains and gives 3100.
        s.onGrainEnded (0, 7, 1100);
        EXPECT_TRUE (v.inGap) << c.density;
        EXPECT_EQ (v.lastGrainIndex, -1);
        EXPECT_EQ (v.referenceTime, 1100.0);
        EXPECT_EQ (v.nextLaunch, 1100 + c.expectedAfterEnd) << c.density;
    }
}

// Two grains overlap, 100 to 1100 and 400 to 2400, and both still sound when the mode changes at
// 500.
TEST (GrainSchedulerSettings, SwitchingModesReanchorsOnTheNewestSoundingGrain)
{
    auto s = prepared();
    const auto h = s.beginVoice (0);
    auto& v = slotOf (s, h);
    s.setControls (h, { 0.8f, 0.5f });
    s.commitLaunch (v, topFreeSlot (s), 1, 100, 1000.0);
    s.commitLaunch (v, topFreeSlot (s), 2, 400, 2000.0);

    s.applySettings ({ GrainScheduler::chain, false, 120, 0, false }, 500.0);
    EXPECT_EQ (v.lastGrainId, 2u);
    EXPECT_EQ (v.lastGrainIndex, 1);
    // Counted from the second grain's start and not from the time of the switch: 400 + 1100 =
    // 1500.
    EXPECT_NEAR (v.nextLaunch, 400 + 0.55 * 2000, 1e-3);

    s.setControls (h, { 0.4f, 0.5f });
    EXPECT_TRUE (std::isinf (v.nextLaunch)) << "density 0.5 or less waits for the end";

    const double before = v.storedRandom;
    s.applySettings ({ GrainScheduler::weave, false, 120, 0, false }, 600.0);
    EXPECT_NE (v.storedRandom, before) << "Weave draws even when nothing will use it";
    // The reference is the start of the newest grain, not the time of the change at 600.
    EXPECT_EQ (v.referenceTime, 400.0);
    EXPECT_TRUE (std::isinf (v.nextLaunch));

    // Only the tempo: periods move, launch times stay.
    s.applySettings ({ GrainScheduler::weave, false, 90, 0, false }, 700.0);
    EXPECT_TRUE (std::isinf (v.nextLaunch));
    EXPECT_EQ (v.lastGrainIndex, 1);

    s.applySettings ({ GrainScheduler::weave, false, 90, 0, true }, 800.0);
    // Turning single mode on is more than a tempo change: the launch is set to the present time
    // and the followed grain is dropped.
    EXPECT_EQ (v.nextLaunch, 800.0);
    EXPECT_EQ (v.lastGrainIndex, -1) << "single mode follows nothing";
    EXPECT_FALSE (v.pendingSingle);
}

TEST (GrainSchedulerSettings, ATempoChangeRetimesThePeriodOnly)
{
    auto s = prepared();
    s.applySettings ({ GrainScheduler::clock, true, 120, 0, false }, 0.0);
    const auto h = s.beginVoice (0);
    auto& v = slotOf (s, h);
    s.setControls (h, { 0.5f, 0.5f });
    // A planted value that no calculation here would produce, so a launch time recomputed by the
    // tempo change would show.
    v.nextClockLaunch = 1234.0;
    s.applySettings ({ GrainScheduler::clock, true, 60, 0, false }, 100.0);
    EXPECT_EQ (v.period, 44100.0);
    EXPECT_EQ (v.nextClockLaunch, 1234.0);
    // A new mode, in contrast, discards the Clock launch time and starts again from the present,
    // 100.
    s.applySettings ({ GrainScheduler::cloud, true, 60, 0, false }, 100.0);
    EXPECT_TRUE (std::isinf (v.nextClockLaunch));
    EXPECT_EQ (v.nextLaunch, 100.0);
}

TEST (GrainSchedulerRest, ChainWaitsOneGapAndWeaveOnePeriod)
{
    auto s = prepared();
    s.applySettings ({ GrainScheduler::chain, false, 120, 0, false }, 0.0);
    const auto h = s.beginVoice (0);
    auto& v = slotOf (s, h);
    s.setControls (h, { 0.25f, 0.5f });
    // Set by hand, so that resting can be tested without launching a grain.
    v.grainLength = 1000.0;
    s.rest (v, 50);
    // The wait is one grain length plus the gap of one grain at density 0.25, as if a grain had
    // played from 50.
    EXPECT_EQ (v.nextLaunch, 50 + 2000.0);

    s.applySettings ({ GrainScheduler::weave, false, 120, 0, false }, 0.0);
    // Weave counts its rest from the reference at 300 and not from the call at 400, so a late call
    // does not shift its launches.
    v.referenceTime = 300.0;
    s.rest (v, 400);
    EXPECT_EQ (v.nextLaunch, 300.0 + s.period (v.controls, 1000.0));
}
} // namespace
