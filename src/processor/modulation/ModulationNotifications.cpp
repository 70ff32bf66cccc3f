#include "processor/modulation/ModulationNotifications.h"

#include <algorithm>
#include <bit>
#include <mutex>

namespace zorel
{
namespace
{
void addSource (std::vector<domain::ModulatorId>& sources, domain::ModulatorId source)
{
    if (std::find (sources.begin(), sources.end(), source) == sources.end())
        sources.push_back (source);
}
} // namespace

ModulationNotifications::Subscription& ModulationNotifications::Subscription::operator= (Subscription&& other) noexcept
{
    if (this != &other)
    {
        clear();
        registry = std::move (other.registry);
        slot = std::move (other.slot);
    }
    return *this;
}

void ModulationNotifications::Subscription::clear()
{
    if (slot == nullptr)
        return;

    // The timer is left running: its next tick sees the count at 0 and stops itself.
    if (auto shared = registry.lock(); shared != nullptr && slot->alive)
        --shared->liveCount;

    slot->alive = false;
    slot.reset();
    registry.reset();
}

ModulationNotifications::ModulationNotifications() = default;

ModulationNotifications::~ModulationNotifications() { stopTimer(); }

ModulationNotifications::Subscription ModulationNotifications::subscribe (Callback callback)
{
    return subscribe (subscribers->global, std::move (callback));
}

ModulationNotifications::Subscription ModulationNotifications::subscribeTarget (ModulationTarget target, Callback callback)
{
    return subscribe (subscribers->targets[(size_t) targetIndex (target)], std::move (callback));
}

ModulationNotifications::Subscription ModulationNotifications::subscribeSource (domain::ModulatorId source, Callback callback)
{
    return subscribe (subscribers->sources[domain::slotIndex (source)], std::move (callback));
}

ModulationNotifications::Subscription ModulationNotifications::subscribe (SlotList& list, Callback callback)
{
    // Cleared slots stay listed until the next subscription to the same list, so a
    // delivery in progress never sees its list shrink.
    std::erase_if (list, [] (const auto& s) { return ! s->alive; });

    auto slot = std::make_shared<Slot>();
    slot->callback = std::move (callback);
    list.push_back (slot);

    if (subscribers->liveCount++ == 0)
        startTimer (timerIntervalMs);

    return { subscribers, std::move (slot) };
}

void ModulationNotifications::markAssignment (ModulationTarget target, domain::ModulatorId source, bool membership,
                                              std::uint32_t flags)
{
    const std::scoped_lock lock (mutex);
    auto& record = pendingTargets[targetIndex (target)];
    record.flags |= flags | assignmentChanged | (membership ? membershipChanged : 0u);
    addSource (record.sources, source);

    if (membership)
        pendingSources[domain::slotIndex (source)].flags |= membershipChanged;
}

void ModulationNotifications::markSource (domain::ModulatorId source)
{
    const std::scoped_lock lock (mutex);
    pendingSources[domain::slotIndex (source)].flags |= sourceChanged;
}

void ModulationNotifications::markGlobal()
{
    const std::scoped_lock lock (mutex);
    globalPending = true;
}

void ModulationNotifications::markReset()
{
    const std::scoped_lock lock (mutex);
    resetPending = true;
}

void ModulationNotifications::markBaseValue (ModulationTarget target) noexcept
{
    const auto t = targetIndex (target);
    targetFlags[(size_t) t].fetch_or (baseValueChanged, std::memory_order_relaxed);
    dirtyTargetWords[(size_t) (t / 64)].fetch_or (std::uint64_t { 1 } << (t % 64), std::memory_order_release);
}

// Called with `mutex` held.
void ModulationNotifications::collectBaseValueMarks()
{
    for (int w = 0; w < wordCount; ++w)
    {
        auto bits = dirtyTargetWords[(size_t) w].exchange (0, std::memory_order_acquire);
        while (bits != 0)
        {
            const int t = 64 * w + std::countr_zero (bits);
            bits &= bits - 1;
            if ((targetFlags[(size_t) t].exchange (0, std::memory_order_relaxed) & baseValueChanged) != 0)
                pendingTargets[t].flags |= baseValueChanged;
        }
    }
}

void ModulationNotifications::timerCallback()
{
    // A callback that runs a modal loop can bring the timer back in here.
    if (delivering)
        return;
    const juce::ScopedValueSetter<bool> guard (delivering, true);

    std::map<int, Change> targets, sources;
    bool resetDue = false, globalDue = false;
    {
        const std::scoped_lock lock (mutex);
        collectBaseValueMarks();
        std::swap (targets, pendingTargets);
        std::swap (sources, pendingSources);
        std::swap (resetDue, resetPending);
        std::swap (globalDue, globalPending);
    }

    // Callbacks run with no lock held, so they may read or edit the model.
    const auto registry = subscribers;
    if (resetDue || globalDue)
        deliver (registry->global, { global | (resetDue ? reset : 0u), {} });

    if (resetDue)
    {
        // A reset replaces everything, so the records taken with it say nothing more.
        const Change change { reset, {} };
        const auto sourceLists = registry->sources;
        for (const auto& entry : sourceLists)
            deliver (entry.second, change);
        for (const auto& list : registry->targets)
            deliver (list, change);
    }
    else
    {
        for (const auto& [slot, change] : sources)
            if (const auto list = registry->sources.find (slot); list != registry->sources.end())
                deliver (list->second, change);
        for (const auto& [target, change] : targets)
            deliver (registry->targets[(size_t) target], change);
    }

    if (registry->liveCount == 0)
        stopTimer();
}

void ModulationNotifications::deliver (const SlotList& list, const Change& change)
{
    // A copy, so callbacks may subscribe and clear freely: a slot cleared by an
    // earlier callback is skipped, one added meanwhile waits for the next delivery.
    const auto slots = list;
    for (const auto& slot : slots)
        if (slot->alive)
            slot->callback (change);
}
} // namespace zorel
