/*
 * Checks the history records that reportHistory() queues and drainHistory() hands out. A report
 * turns a slot's routed targets into scaled values, taken from the grain frame or the global
 * frame, and leaves out targets whose layer or frame does not fit. The tests also cover the limit
 * on how often one slot may report, and the numbering that lets a reader notice records lost to a
 * full ring.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EngineDriver.h"
#include "engine/ModulationRuntime.h"

// The ring of source history records the Mod Engine panel draws from.
namespace
{
using namespace zorel::test;
using zorel::domain::ModulationSourceFrame;
using zorel::domain::ModulatorHistoryEntry;
using zorel::domain::ModulatorSnapshot;
using zorel::domain::ModulatorType;
using zorel::engine::ModulationRuntime;

constexpr int layer0Tune = 16;
constexpr int layer1Tune = 24;
constexpr int zoruveziPan = 70; // global

// One random slot routed to a target of layer 0, one of layer 1 and a global one. The two frames
// carry the slot's generation, 3, so both start out current.
struct Fixture
{
    Fixture()
    {
        slot.config.active = true;
        slot.config.type = ModulatorType::random;
        slot.config.generation = 3;
        // The lower end is the larger in size here, so values are divided by 12 and not by 6.
        EngineDriver::route (slot, layer0Tune, -12.0f, 6.0f);
        EngineDriver::route (slot, layer1Tune, 0.0f, 0.0f);
        EngineDriver::route (slot, zoruveziPan, 0.0f, 0.5f, true);
        for (auto* f : { &frame, &globalFrame })
        {
            f->valid = true;
            f->generation = 3;
        }
        // Each value is put in one frame only, so a record that read the wrong frame would show a
        // different number.
        frame.values[layer0Tune] = 0.5f;
        globalFrame.values[zoruveziPan] = 0.2f;
    }

    std::vector<ModulatorHistoryEntry> drain (int limit = ModulationRuntime::historyDrainLimit)
    {
        std::vector<ModulatorHistoryEntry> out;
        // The callback gets one entry at a time, oldest first. What lies beyond the limit stays
        // queued for the next drain.
        runtime->drainHistory ([&out] (const ModulatorHistoryEntry& e) { out.push_back (e); }, limit);
        return out;
    }

    std::unique_ptr<ModulationRuntime> runtime = std::make_unique<ModulationRuntime>();
    ModulatorSnapshot slot;
    ModulationSourceFrame frame, globalFrame;
};

TEST (ModulatorHistory, ARecordScalesEachRoutedTargetByTheLargerEndOfItsRange)
{
    Fixture f;
    // Layer -1 names no particular layer, so no target is left out on that account.
    f.runtime->reportHistory (4, f.slot, f.frame, f.globalFrame, -1, 2.0);
    const auto records = f.drain();
    ASSERT_EQ (records.size(), 1u);
    const auto& r = records[0].record;
    EXPECT_EQ (records[0].number, 1u);
    EXPECT_EQ (r.time, 2.0);
    EXPECT_EQ (r.slot, 4);
    EXPECT_EQ (r.layer, -1);
    EXPECT_EQ (r.generation, 3u);
    EXPECT_TRUE (r.hasTarget (layer0Tune));
    EXPECT_FLOAT_EQ (r.values[layer0Tune], -3.0f / 12.0f) << "-12 + 18 x 0.5, over 12";
    EXPECT_FALSE (r.hasTarget (layer1Tune)) << "a range of {0, 0} has no entry";
    EXPECT_TRUE (r.hasTarget (zoruveziPan));
    EXPECT_FLOAT_EQ (r.values[zoruveziPan], 0.8f) << "the global frame, inverted: 0.5 x 0.8, over 0.5";
    EXPECT_EQ (r.values[layer1Tune], 0.0f);
}

TEST (ModulatorHistory, WhatARecordHolds)
{
    // The expected result for one change. If tune and pan are both false, no record at all should
    // be queued.
    struct Case
    {
        const char* what;
        void (*change) (Fixture&);
        int layer;
        bool tune, pan;
    };
    const Case cases[] = {
        { "another layer drops the layer's targets", [] (Fixture&) {}, 1, false, true },
        { "the own layer keeps them", [] (Fixture&) {}, 0, true, true },
        { "a stale frame drops the grain targets", [] (Fixture& f) { f.frame.generation = 2; }, -1, false, true },
        { "a stale global frame drops the global ones", [] (Fixture& f) { f.globalFrame.valid = false; }, -1, true, false },
        { "a bypassed slot records nothing", [] (Fixture& f) { f.slot.config.bypassed = true; }, -1, false, false },
    };
    for (const auto& c : cases)
    {
        Fixture f;
        c.change (f);
        f.runtime->reportHistory (0, f.slot, f.frame, f.globalFrame, c.layer, 1.0);
        const auto records = f.drain();
        if (! c.tune && ! c.pan)
        {
            EXPECT_TRUE (records.empty()) << c.what;
            // Nothing was queued, so the slot may report again at once.
            f.slot.config.bypassed = false;
            // The time is again 1.0. Had the bypassed attempt counted as a report, the rate limit
            // would refuse this one.
            f.runtime->reportHistory (0, f.slot, f.frame, f.globalFrame, c.layer, 1.0);
            EXPECT_EQ (f.drain().size(), 1u) << c.what;
            continue;
        }
        ASSERT_EQ (records.size(), 1u) << c.what;
        EXPECT_EQ (records[0].record.hasTarget (layer0Tune), c.tune) << c.what;
        EXPECT_EQ (records[0].record.hasTarget (zoruveziPan), c.pan) << c.what;
    }
}

TEST (ModulatorHistory, ASlotReportsAtMostEvery240thOfASecond)
{
    Fixture f;
    f.runtime->reportHistory (2, f.slot, f.frame, f.globalFrame, -1, 1.0);
    // Half an interval after slot 2's first report, so it is refused. Slot 5 reports at the same
    // moment and is accepted, because the limit is kept per slot.
    f.runtime->reportHistory (2, f.slot, f.frame, f.globalFrame, -1, 1.0 + 1.0 / 480.0);
    f.runtime->reportHistory (5, f.slot, f.frame, f.globalFrame, -1, 1.0 + 1.0 / 480.0);
    // A full interval after the last accepted report is enough. The refused one in between did not
    // restart the wait.
    f.runtime->reportHistory (2, f.slot, f.frame, f.globalFrame, -1, 1.0 + 1.0 / 240.0);
    const auto records = f.drain();
    ASSERT_EQ (records.size(), 3u);
    EXPECT_EQ (records[0].record.slot, 2);
    EXPECT_EQ (records[1].record.slot, 5);
    EXPECT_EQ (records[2].record.slot, 2);
    // Three records, numbered up to 3: a report refused by the rate limit uses up no number.
    EXPECT_EQ (records[2].number, 3u);
}

TEST (ModulatorHistory, AFullRingDropsRecordsAndTheirNumbersShowTheGap)
{
    Fixture f;
    double time = 0.0;
    // time is captured by reference, so it goes on rising from one call to the next. Steps of 0.01
    // s are longer than 1/240 s (about 0.0042 s), so the rate limit drops nothing here.
    const auto report = [&f, &time] (int count) {
        for (int i = 0; i < count; ++i, time += 0.01)
            f.runtime->reportHistory (0, f.slot, f.frame, f.globalFrame, -1, time);
    };

    // Six more than the ring holds, with no drain in between.
    report (1030);
    auto records = f.drain (10);
    ASSERT_EQ (records.size(), 10u) << "one refresh takes what it may";
    records = f.drain();
    ASSERT_EQ (records.size(), 1014u) << "1,024 were kept";
    // The last record kept is 1024, so a full ring turns new records away and keeps the old ones.
    EXPECT_EQ (records.back().number, 1024u);

    // Draining made room again. These two get 1031 and 1032, because the six dropped records did
    // use up their numbers.
    report (2);
    records = f.drain();
    ASSERT_EQ (records.size(), 2u);
    EXPECT_EQ (records[0].number, 1031u) << "1025 to 1030 were dropped";
    EXPECT_TRUE (f.drain().empty());
}
} // namespace
