/*
 * Each slot has a generation counter. Reserving moves it on and gives the request the new number,
 * and the request stays current only while each slot it affects still shows that number. Prepared
 * work comes back through queuePreparedChange, which judges it by the same rule. The functions
 * call one another while holding materialLock, so that lock has to stay re-entrant.
 */
#include "processor/PluginProcessor.h"

// Per-slot generations decide whether reserved work is still wanted: a newer
// reservation or a cancellation moves them on, and work found stale anywhere
// lets go of its audio on the thread that found it.
namespace zorel
{
namespace
{
void dropAudio (PreparedChange& change)
{
    change.request.edit.slots = {};
}
} // namespace

ZorelAudioProcessor::MaterialRequest ZorelAudioProcessor::reserveMaterialRequest (const SlotFlags& slotsToReserve)
{
    const juce::ScopedLock lock (materialLock);
    MaterialRequest request;
    request.edit.affected = slotsToReserve;
    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        if (! slotsToReserve[i])
            continue;
        request.generations[i] = ++slotGenerations[i];
        pendingMaterialEdits[i] = true;
        request.edit.slots[i] = materialSlots[i];
    }

    // Has to follow the increments: once slot 2 goes from 7 to 8, a queued change holding 7 is
    // stale and loses its slots here, though it keeps its place in the queue.
    for (auto& change : readyChanges)
        if (! isMaterialRequestCurrent (change.request))
            dropAudio (change);

    materialRevision.fetch_add (1);
    return request;
}

bool ZorelAudioProcessor::isMaterialRequestCurrent (const MaterialRequest& request) const
{
    const juce::ScopedLock lock (materialLock);
    if (shuttingDown.load())
        return false;
    for (size_t i = 0; i < (size_t) numSlots; ++i)
        if (request.edit.affected[i] && request.generations[i] != slotGenerations[i])
            return false;
    return true;
}

void ZorelAudioProcessor::abandonMaterialRequest (const MaterialRequest& request)
{
    const juce::ScopedLock lock (materialLock);
    // A slot that a newer reservation has taken keeps its number and its pending flag: a request
    // holding 7 changes nothing where the counter reads 8.
    for (size_t i = 0; i < (size_t) numSlots; ++i)
        if (request.edit.affected[i] && request.generations[i] == slotGenerations[i])
        {
            ++slotGenerations[i];
            pendingMaterialEdits[i] = false;
        }
    materialRevision.fetch_add (1);
}

void ZorelAudioProcessor::cancelPendingMaterialEdits()
{
    const juce::ScopedLock lock (materialLock);
    for (auto& generation : slotGenerations)
        ++generation;
    pendingMaterialEdits.fill (false);
    for (auto& change : readyChanges)
        dropAudio (change);
    materialRevision.fetch_add (1);
}

bool ZorelAudioProcessor::queuePreparedChange (PreparedChange change)
{
    const juce::ScopedLock lock (materialLock);
    if (shuttingDown.load())
        return false;
    // A stale change is still queued, emptied of its slots but with its completion intact, and the
    // result is true.
    if (! isMaterialRequestCurrent (change.request))
        dropAudio (change);
    readyChanges.push_back (std::move (change));
    triggerAsyncUpdate();
    return true;
}
} // namespace zorel
