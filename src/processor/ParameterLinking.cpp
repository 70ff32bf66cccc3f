/*
 * Keeps the two delay sides equal while linked and the three EQ frequencies in ascending order. A
 * parameter change first lands in atomic caches, which may happen on any thread; the parameters
 * themselves are written back only on the message thread. The synchronise methods do that, called
 * either straight from the change or separately for changes that arrived elsewhere. Writing a
 * parameter calls parameterChanged again, so each group has a flag, used only on the message
 * thread, that stops the echo.
 */
#include "processor/PluginProcessor.h"

#include <cmath>

#include "params/ParameterIds.h"

namespace zorel
{
namespace
{
using P = ParameterPointerCache;

constexpr float lowestFrequency = 20.0f;
constexpr float highestFrequency = 20000.0f;

// Band 2 anywhere in the audible range, band 1 below it, band 3 above it. Written
// so that a value that is not a number lands on a bound.
std::array<float, 3> orderBands (float b1, float b2, float b3) noexcept
{
    // The bound goes first in std::min, which returns its first argument when the comparison with
    // a NaN fails. Band 2 is settled before the others and they yield to it: 5000, 1000, 500
    // becomes 1000, 1000, 1000.
    const float mid = b2 < lowestFrequency ? lowestFrequency : std::min (highestFrequency, b2);
    const float low = b1 < lowestFrequency ? lowestFrequency : std::min (mid, b1);
    const float high = b3 < mid ? mid : std::min (highestFrequency, b3);
    return { low, mid, high };
}

// Built at load time, so a change arriving on the audio thread is only compared.
const std::array<juce::String, 3> bandFrequencyIds { params::fxEqFrequency (0), params::fxEqFrequency (1),
                                                     params::fxEqFrequency (2) };

int bandOf (const juce::String& id) noexcept
{
    for (size_t band = 0; band < bandFrequencyIds.size(); ++band)
        if (id == bandFrequencyIds[band])
            return (int) band;
    return -1;
}

float plainValueOf (const juce::RangedAudioParameter& p) noexcept
{
    return p.convertFrom0to1 (p.getValue());
}

void writeNotifyingHost (juce::RangedAudioParameter& p, float plainValue)
{
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}
} // namespace

juce::Thread::ThreadID ZorelAudioProcessor::findMessageThread() noexcept
{
    // Hosts build processors on the message thread; asking once here keeps the
    // per-change test on the audio thread free of the framework's locks.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        return mm->getCurrentMessageThread();
    return juce::Thread::getCurrentThreadId();
}

bool ZorelAudioProcessor::isMessageThread() const noexcept
{
    const auto id = messageThreadId.load (std::memory_order_relaxed);
    // A null id matches no thread, so nothing is written back until one is stored.
    return id != nullptr && juce::Thread::getCurrentThreadId() == id;
}

std::array<float, 3> ZorelAudioProcessor::orderedEqFrequencies() const noexcept
{
    // The three loads are separate and another thread may store between them, so the order is
    // restored on every read.
    return orderBands (eqFrequencyCache[0].load (std::memory_order_relaxed),
                       eqFrequencyCache[1].load (std::memory_order_relaxed),
                       eqFrequencyCache[2].load (std::memory_order_relaxed));
}

void ZorelAudioProcessor::seedEqFrequencyCache()
{
    const auto& p = parameterPointers;
    const auto bands = orderBands (P::read (p.eqFrequency[0], 80.0f), P::read (p.eqFrequency[1], 1000.0f),
                                   P::read (p.eqFrequency[2], 8000.0f));
    for (size_t b = 0; b < 3; ++b)
        eqFrequencyCache[b].store (bands[b], std::memory_order_relaxed);
}

// While linking is suspended, parameterChanged returns before it touches the caches, so they go
// stale; this reloads them from the parameters.
void ZorelAudioProcessor::reseedLinkingState()
{
    const auto& p = parameterPointers;
    linkedDelayIndex.store ((int) std::lround (P::read (p.delayTimeLeft, 3.0f)), std::memory_order_relaxed);
    linkedDelayMs.store (P::read (p.delayTimeLeftMs, 500.0f), std::memory_order_relaxed);
    seedEqFrequencyCache();
}

void ZorelAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Counted before any early return, so suspended changes and echoes of our own writes count
    // too.
    parameterChangeCounter.fetch_add (1);
    const auto& p = parameterPointers;
    if (p.delayLink == nullptr || linkingSuspended.load())
        return;

    const bool onMessageThread = isMessageThread();
    // During undo or redo only the caches follow; a write here would change parameters in the
    // middle of the restore.
    const auto mayWriteBack = [&] { return onMessageThread && ! undoManager.isPerformingUndoRedo(); };

    if (const int band = bandOf (parameterID); band >= 0)
    {
        // The thread test comes first: the flag is a plain bool, and automation from another
        // thread must still reach the cache during a sync.
        if (onMessageThread && eqSyncInProgress)
            return;
        const float lower = band == 0 ? lowestFrequency : eqFrequencyCache[(size_t) band - 1].load (std::memory_order_relaxed);
        const float upper = band == 2 ? highestFrequency : eqFrequencyCache[(size_t) band + 1].load (std::memory_order_relaxed);
        // The moved band stops at its neighbours: with 80 and 8000 around it, 9000 is stored as
        // 8000. The bounds are sorted because the neighbours may briefly be out of order, and
        // jlimit needs lower <= upper.
        eqFrequencyCache[(size_t) band].store (juce::jlimit (std::min (lower, upper), std::max (lower, upper), newValue),
                                               std::memory_order_relaxed);
        if (mayWriteBack())
            synchroniseEqFrequencies();
        return;
    }

    if (onMessageThread && delaySyncInProgress)
        return;

    const bool linked = P::read (p.delayLink, 0.0f) > 0.5f;
    if (parameterID == "fx_delay_link")
    {
        // Unlinking leaves both sides at the times they have.
        if (newValue <= 0.5f)
            return;
        // On linking, the left side wins and the right takes over its times.
        linkedDelayIndex.store ((int) std::lround (P::read (p.delayTimeLeft, 3.0f)), std::memory_order_relaxed);
        linkedDelayMs.store (P::read (p.delayTimeLeftMs, 500.0f), std::memory_order_relaxed);
    }
    else if (linked && (parameterID == "fx_delay_time_left" || parameterID == "fx_delay_time_right"))
    {
        // While linked, the side moved last sets the time for both.
        linkedDelayIndex.store ((int) std::lround (newValue), std::memory_order_relaxed);
    }
    else if (linked && (parameterID == "fx_delay_time_left_ms" || parameterID == "fx_delay_time_right_ms"))
    {
        linkedDelayMs.store (newValue, std::memory_order_relaxed);
    }
    else
    {
        return;
    }

    if (mayWriteBack())
        synchroniseLinkedDelayTimes();
}

// Does not test for undo itself, unlike the EQ counterpart; parameterChanged does so before
// calling.
void ZorelAudioProcessor::synchroniseLinkedDelayTimes()
{
    jassert (isMessageThread());
    const auto& p = parameterPointers;
    if (delaySyncInProgress || linkingSuspended.load() || p.delayLink == nullptr || P::read (p.delayLink, 0.0f) <= 0.5f)
        return;

    const juce::ScopedValueSetter<bool> inProgress (delaySyncInProgress, true);
    const auto bringInLine = [this] (const char* id, float value)
    {
        // Parameters already equal are skipped, so the host gets no needless notifications.
        if (auto* parameter = parameters.getParameter (id))
            if (plainValueOf (*parameter) != value)
                writeNotifyingHost (*parameter, value);
    };
    const auto index = (float) linkedDelayIndex.load (std::memory_order_relaxed);
    bringInLine ("fx_delay_time_left", index);
    bringInLine ("fx_delay_time_right", index);
    const auto ms = linkedDelayMs.load (std::memory_order_relaxed);
    bringInLine ("fx_delay_time_left_ms", ms);
    bringInLine ("fx_delay_time_right_ms", ms);
}

// Orders a snapshot of the cache, then stores and publishes each band separately.
void ZorelAudioProcessor::synchroniseEqFrequencies()
{
    jassert (isMessageThread());
    if (eqSyncInProgress || linkingSuspended.load() || undoManager.isPerformingUndoRedo())
        return;

    const juce::ScopedValueSetter<bool> inProgress (eqSyncInProgress, true);
    std::array<float, 3> seen;
    for (size_t b = 0; b < 3; ++b)
        seen[b] = eqFrequencyCache[b].load (std::memory_order_relaxed);
    const auto bands = orderBands (seen[0], seen[1], seen[2]);
    for (int band = 0; band < 3; ++band)
    {
        // A band automated since it was read keeps its newer value; the next tick
        // orders it, instead of this one putting the older value back.
        const float value = bands[(size_t) band];
        // Succeeds only if the cache still holds the value read above. If 900 was read and
        // automation has since stored 1200, the exchange fails and 1200 stays.
        if (! eqFrequencyCache[(size_t) band].compare_exchange_strong (seen[(size_t) band], value, std::memory_order_relaxed))
            continue;
        // Converting to the 0 to 1 range and back can shift a frequency slightly, and an exact
        // test could then write on every call. The tolerance is 0.001 up to 1000 Hz and grows
        // above it, to 0.008 at 8000.
        if (auto* parameter = parameters.getParameter (bandFrequencyIds[(size_t) band]))
            if (std::abs (plainValueOf (*parameter) - value) > std::max (value * 0.000001f, 0.001f))
                writeNotifyingHost (*parameter, value);
    }
}
} // namespace zorel
