/*
 * Checks how the notification hub gathers marks and delivers them in batches. Marks only record
 * what changed; a tick, run here through the probe, merges them into one record per target or slot
 * and clears them. The tests follow that path through merging, order, resets and the timer, and
 * then through callbacks that change the subscriptions or tick again while a delivery is running.
 * A subscription is a handle that ends with its owner, so the tests keep each one in a variable.
 */
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationNotificationsProbe.h"

namespace
{
using namespace zorel;
using domain::ModulatorId;
using Hub = ModulationNotifications;
using Change = Hub::Change;

// The callback captures this, so a Recorder has to stay in place and outlive the subscription that
// uses it.
struct Recorder
{
    std::vector<Change> changes;
    Hub::Callback callback()
    {
        return [this] (const Change& c) { changes.push_back (c); };
    }
};

constexpr ModulationTarget target (int t) { return ModulationTarget { t }; }

TEST (ModulationNotifications, MarksBetweenTwoTicksCoalesceIntoOneRecordPerTargetAndSlot)
{
    Hub hub;
    ModulationNotificationsProbe probe (hub);
    Recorder onTarget, onOtherTarget, onSlot6, onSlot7, onGlobal;
    auto s1 = hub.subscribeTarget (target (40), onTarget.callback());
    auto s2 = hub.subscribeTarget (target (41), onOtherTarget.callback());
    auto s3 = hub.subscribeSource (ModulatorId::module1, onSlot6.callback());
    auto s4 = hub.subscribeSource (ModulatorId::module2, onSlot7.callback());
    auto s5 = hub.subscribe (onGlobal.callback());

    // module2 is marked first and again third: its flags merge, and it is listed once, in the
    // place of its first mark.
    hub.markAssignment (target (40), ModulatorId::module2, false, Hub::rangeChanged);
    // The only mark here that passes true, and the only one whose slot hears of the assignment.
    hub.markAssignment (target (40), ModulatorId::module1, true, Hub::membershipChanged);
    hub.markAssignment (target (40), ModulatorId::module2, false, Hub::invertedChanged);
    hub.markSource (ModulatorId::module2);
    hub.markSource (ModulatorId::module2);
    for (int i = 0; i < 1000; ++i)
        hub.markBaseValue (target (41));
    probe.tick();

    ASSERT_EQ (onTarget.changes.size(), 1u);
    // assignmentChanged comes from markAssignment itself; the calls above pass just the detail
    // flags.
    EXPECT_EQ (onTarget.changes[0].flags, Hub::assignmentChanged | Hub::membershipChanged | Hub::rangeChanged | Hub::invertedChanged);
    EXPECT_EQ (onTarget.changes[0].sources, (std::vector { ModulatorId::module2, ModulatorId::module1 }));

    ASSERT_EQ (onOtherTarget.changes.size(), 1u);
    EXPECT_EQ (onOtherTarget.changes[0].flags, Hub::baseValueChanged);
    // A base value belongs to the target alone, so the record names no source.
    EXPECT_TRUE (onOtherTarget.changes[0].sources.empty());

    // The membership change reaches the slot; plain edits of an assignment do not.
    ASSERT_EQ (onSlot6.changes.size(), 1u);
    EXPECT_EQ (onSlot6.changes[0].flags, Hub::membershipChanged);
    ASSERT_EQ (onSlot7.changes.size(), 1u);
    EXPECT_EQ (onSlot7.changes[0].flags, Hub::sourceChanged);
    EXPECT_TRUE (onGlobal.changes.empty());

    // Nothing is delivered twice.
    probe.tick();
    // Sizes are cumulative, so an unchanged 1 means the second tick delivered nothing.
    EXPECT_EQ (onTarget.changes.size(), 1u);
    EXPECT_EQ (onOtherTarget.changes.size(), 1u);
    EXPECT_EQ (onSlot7.changes.size(), 1u);
}

TEST (ModulationNotifications, SlotRecordsComeBeforeTargetRecordsInAscendingOrder)
{
    Hub hub;
    ModulationNotificationsProbe probe (hub);
    std::vector<std::string> order;
    // what is captured by value because the callback outlives the call that made it.
    const auto note = [&order] (std::string what) { return [&order, what] (const Change&) { order.push_back (what); }; };
    // Subscriptions and marks are both made out of order, so the sorted result can only come from
    // the hub.
    auto a = hub.subscribeTarget (target (90), note ("target 90"));
    auto b = hub.subscribeTarget (target (3), note ("target 3"));
    auto c = hub.subscribeSource (ModulatorId::module5, note ("slot 10"));
    auto d = hub.subscribeSource (ModulatorId::macroY, note ("slot 1"));
    auto e = hub.subscribe (note ("global"));

    // Even without detail flags the target gets a record.
    hub.markAssignment (target (90), ModulatorId::module5, false, 0);
    hub.markAssignment (target (3), ModulatorId::macroY, false, 0);
    hub.markSource (ModulatorId::module5);
    hub.markSource (ModulatorId::macroY);
    hub.markGlobal();
    probe.tick();

    EXPECT_EQ (order, (std::vector<std::string> { "global", "slot 1", "slot 10", "target 3", "target 90" }));
}

TEST (ModulationNotifications, AResetReachesEverySubscriberOnceAndSwallowsTheMarksOfItsTick)
{
    Hub hub;
    ModulationNotificationsProbe probe (hub);
    Recorder onTarget, onSlot, onGlobal, onSecondGlobal;
    auto s1 = hub.subscribeTarget (target (0), onTarget.callback());
    auto s2 = hub.subscribeSource (ModulatorId::module1, onSlot.callback());
    auto s3 = hub.subscribe (onGlobal.callback());
    auto s4 = hub.subscribe (onSecondGlobal.callback());

    // Marks of four kinds come before the reset, and none gets a record of its own.
    hub.markAssignment (target (0), ModulatorId::module1, true, Hub::membershipChanged);
    hub.markSource (ModulatorId::module1);
    hub.markBaseValue (target (0));
    hub.markGlobal();
    hub.markReset();
    probe.tick();

    for (const auto* r : { &onGlobal, &onSecondGlobal })
    {
        ASSERT_EQ (r->changes.size(), 1u);
        // Global subscribers see both flags in one record, while targets and slots below get the
        // bare reset without sources.
        EXPECT_EQ (r->changes[0].flags, Hub::reset | Hub::global);
    }
    for (const auto* r : { &onTarget, &onSlot })
    {
        ASSERT_EQ (r->changes.size(), 1u);
        EXPECT_EQ (r->changes[0].flags, Hub::reset);
        EXPECT_TRUE (r->changes[0].sources.empty());
    }

    // The swallowed marks must be gone, not merely postponed to this tick.
    probe.tick();
    EXPECT_EQ (onTarget.changes.size(), 1u);
    EXPECT_EQ (onGlobal.changes.size(), 1u);
}

TEST (ModulationNotifications, MarksWaitWhileNobodyListensAndTheTimerRunsOnlyForLiveSubscriptions)
{
    Hub hub;
    ModulationNotificationsProbe probe (hub);
    EXPECT_FALSE (probe.timerRunning());

    // Marks from another thread, as a host automating a parameter would make.
    std::thread automation ([&hub] {
        for (int i = 0; i < 500; ++i)
            hub.markBaseValue (target (113));
    });
    // Joining first makes sure that all 500 marks are in before anything is checked.
    automation.join();
    hub.markAssignment (target (113), ModulatorId::key, false, Hub::polarityChanged);
    // Marks alone do not start the timer; the first subscription does.
    EXPECT_FALSE (probe.timerRunning());

    Recorder r;
    auto subscription = hub.subscribeTarget (target (113), r.callback());
    EXPECT_TRUE (probe.timerRunning());
    probe.tick();
    ASSERT_EQ (r.changes.size(), 1u);
    // A late subscriber still gets what was marked before it arrived, merged into one record.
    EXPECT_EQ (r.changes[0].flags, Hub::baseValueChanged | Hub::assignmentChanged | Hub::polarityChanged);
    EXPECT_EQ (r.changes[0].sources, std::vector { ModulatorId::key });

    // Clearing the last subscription leaves the timer to the next tick, which stops it.
    subscription.clear();
    EXPECT_TRUE (probe.timerRunning());
    hub.markBaseValue (target (113));
    probe.tick();
    EXPECT_FALSE (probe.timerRunning());
    EXPECT_EQ (r.changes.size(), 1u);

    // A cleared or moved-from subscription clears again without effect.
    subscription.clear();
    auto a = hub.subscribe ([] (const Change&) {});
    auto b = std::move (a);
    // Clearing the moved-from handle must not end the subscription that b now holds, so the timer
    // keeps running.
    a.clear();
    EXPECT_TRUE (probe.timerRunning());
    // Assigning an empty handle ends the subscription b held.
    b = Hub::Subscription {};
    probe.tick();
    EXPECT_FALSE (probe.timerRunning());
}

TEST (ModulationNotifications, SubscriptionsEndedDuringADeliveryAreSafe)
{
    Hub hub;
    ModulationNotificationsProbe probe (hub);

    // The first callback ends its own subscription and the third one's; the
    // second adds a subscription to the same list, which waits for the next record.
    int firstCalls = 0, secondCalls = 0, thirdCalls = 0, lateCalls = 0;
    // Held by pointer so that the callback can destroy the handle itself while it is running.
    auto first = std::make_unique<Hub::Subscription>();
    Hub::Subscription third, late;
    const std::string captured = "still here";
    std::string seenAfterOwnEnd;

    *first = hub.subscribeTarget (target (5), [&, captured] (const Change&) {
        ++firstCalls;
        first.reset();
        third.clear();
        seenAfterOwnEnd = captured; // the callback's own state outlives its subscription
    });
    auto second = hub.subscribeTarget (target (5), [&] (const Change&) {
        ++secondCalls;
        // Only the first call subscribes; a second would replace late and end its subscription.
        if (secondCalls == 1)
            late = hub.subscribeTarget (target (5), [&] (const Change&) { ++lateCalls; });
    });
    third = hub.subscribeTarget (target (5), [&] (const Change&) { ++thirdCalls; });

    hub.markAssignment (target (5), ModulatorId::macroX, false, 0);
    probe.tick();
    EXPECT_EQ (firstCalls, 1);
    EXPECT_EQ (secondCalls, 1);
    // third was cleared before its turn in the same delivery, so it is skipped.
    EXPECT_EQ (thirdCalls, 0);
    EXPECT_EQ (lateCalls, 0);
    EXPECT_EQ (seenAfterOwnEnd, captured);

    hub.markAssignment (target (5), ModulatorId::macroX, false, 0);
    probe.tick();
    EXPECT_EQ (firstCalls, 1);
    EXPECT_EQ (secondCalls, 2);
    EXPECT_EQ (thirdCalls, 0);
    EXPECT_EQ (lateCalls, 1);

    second.clear();
    late.clear();
    // With all handles ended, this tick finds no subscriber and stops the timer.
    probe.tick();
    EXPECT_FALSE (probe.timerRunning());
}

TEST (ModulationNotifications, ANestedTickDeliversNothingAndSubscriptionsMayOutliveTheHub)
{
    // Declared outside the block so that it is still there after the hub is destroyed.
    Hub::Subscription survivor;
    {
        Hub hub;
        ModulationNotificationsProbe probe (hub);
        int calls = 0;
        survivor = hub.subscribeSource (ModulatorId::module8, [&] (const Change&) {
            ++calls;
            // Each call leaves a new mark behind, so if the nested tick delivered, it would call
            // this again without end.
            hub.markSource (ModulatorId::module8);
            probe.tick(); // as a modal loop run from a callback would
        });

        hub.markSource (ModulatorId::module8);
        probe.tick();
        EXPECT_EQ (calls, 1);

        // The mark made inside the callback waited for the next real tick.
        probe.tick();
        EXPECT_EQ (calls, 2);
    }
    // The hub no longer exists here, so clearing the handle must not need it.
    survivor.clear();
}
} // namespace
