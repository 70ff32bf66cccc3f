#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <juce_events/juce_events.h>

#include "processor/modulation/ModulationIds.h"
#include "processor/modulation/ModulationMutex.h"

namespace zorel
{
// The change hub of the modulation model. Marks arrive from any thread at any
// rate; every 16 ms on the message thread they are coalesced into one record per
// concerned target, per concerned slot and for the whole model, and handed to the
// editor objects that subscribed. The timer runs only while a subscription lives.
class ModulationNotifications : private juce::Timer
{
public:
    enum Flags : std::uint32_t
    {
        baseValueChanged = 1,
        assignmentChanged = 2,
        membershipChanged = 4, // an assignment appeared or disappeared
        sourceChanged = 8,
        reset = 16,            // the whole document was replaced
        global = 32,           // the set of slots changed, or a reset
        rangeChanged = 64,
        polarityChanged = 128,
        invertedChanged = 256,
        bypassChanged = 512
    };

    struct Change
    {
        std::uint32_t flags = 0;
        // On a target record, each slot whose assignment to it changed, once, in
        // the order they were marked; empty on every other record.
        std::vector<domain::ModulatorId> sources;
    };

    using Callback = std::function<void (const Change&)>;

private:
    struct Slot
    {
        Callback callback;
        bool alive = true;
    };

    using SlotList = std::vector<std::shared_ptr<Slot>>;

    struct Subscribers
    {
        std::array<SlotList, domain::kNumModulationTargets> targets;
        std::map<int, SlotList> sources;
        SlotList global;
        int liveCount = 0;
    };

public:
    // Ends its subscription when cleared or destroyed; outliving the hub is harmless.
    class Subscription
    {
    public:
        Subscription() = default;
        ~Subscription() { clear(); }

        Subscription (Subscription&& other) noexcept = default;
        Subscription& operator= (Subscription&& other) noexcept;
        Subscription (const Subscription&) = delete;
        Subscription& operator= (const Subscription&) = delete;

        void clear();

    private:
        friend class ModulationNotifications;
        Subscription (std::weak_ptr<Subscribers> r, std::shared_ptr<Slot> s) : registry (std::move (r)), slot (std::move (s)) {}

        std::weak_ptr<Subscribers> registry;
        std::shared_ptr<Slot> slot;
    };

    ModulationNotifications();
    ~ModulationNotifications() override;

    // Subscriptions, the timer and delivery belong to the message thread. Every
    // form also receives reset records.
    [[nodiscard]] Subscription subscribe (Callback callback);
    [[nodiscard]] Subscription subscribeTarget (ModulationTarget target, Callback callback);
    [[nodiscard]] Subscription subscribeSource (domain::ModulatorId source, Callback callback);

    // Marks from the model, on whatever thread edits it, with the model's lock held.
    void markAssignment (ModulationTarget target, domain::ModulatorId source, bool membership, std::uint32_t flags);
    void markSource (domain::ModulatorId source);
    void markGlobal();
    void markReset();

    // From parameter observers on any thread, the audio thread included: two
    // atomic ors, no lock, no allocation.
    void markBaseValue (ModulationTarget target) noexcept;

private:
    friend class ModulationNotificationsProbe; // drives the timer without a message loop

    static constexpr int timerIntervalMs = 16;
    static constexpr int targetCount = domain::kNumModulationTargets;
    static constexpr int wordCount = (targetCount + 63) / 64;

    void timerCallback() override;
    Subscription subscribe (SlotList& list, Callback callback);
    void collectBaseValueMarks();
    static void deliver (const SlotList& list, const Change& change);

    std::array<std::atomic<std::uint64_t>, wordCount> dirtyTargetWords {};
    std::array<std::atomic<std::uint32_t>, targetCount> targetFlags {};
    std::shared_ptr<Subscribers> subscribers = std::make_shared<Subscribers>();
    ModulationMutex mutex;
    std::map<int, Change> pendingTargets;
    std::map<int, Change> pendingSources;
    bool resetPending = false;
    bool globalPending = false;
    bool delivering = false;
};
} // namespace zorel
