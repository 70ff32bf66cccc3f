/*
 * Keeps the slot lists, the ledger entry of a grain and the timing of its voice in step as grains
 * start, change length and end. commitLaunch stores the grain's id and voice handle; the two later
 * calls compare that id first, so a call with an outdated id changes nothing. When the scheduler
 * follows grains, the same calls also decide when the voice launches next.
 */
#include "engine/GrainScheduler.h"

#include <algorithm>

#include <juce_core/juce_core.h>

// The books of the grain pool: a launch takes the top free slot into the live
// list, an ending frees it again, and the voice that owns a grain follows both.
namespace zorel::engine
{
void GrainScheduler::commitLaunch (Voice& v, int index, std::uint64_t grainId, std::int64_t now, double length) noexcept
{
    // The slot must be the one on top, since taking it only lowers the count.
    jassert (freeCount > 0 && freeStack[(size_t) freeCount - 1] == index);
    --freeCount;
    livePosition[(size_t) index] = liveCount;
    liveList[(size_t) liveCount++] = index;
    v.liveGrains += 1;

    const double kept = std::max (1.0, length);
    ledger[(size_t) index] = { grainId, v.handle, now, kept };
    v.grainLength = kept;
    v.lastLaunchedId = grainId;
    retime (v);
    if (displayFlag)
    {
        displayVoice = v.handle;
        displayGrainLength = kept;
    }

    if (! followsGrains())
        return;

    v.lastGrainId = grainId;
    v.lastGrainIndex = index;
    v.inGap = false;
    if (settings.mode == weave)
    {
        v.storedRandom = draw();
        v.nextLaunch = v.controls.density > 0.5f
                           ? v.referenceTime + std::max (1.0, v.period * (1.0 + jitter (v.controls) * v.storedRandom * 0.49))
                           : infinity;
    }
    else
    {
        // A negative gap overlaps the grains: with length 1000 and gap -0.25 the next launch comes
        // 750 samples from now. Otherwise the time stays infinite until onGrainEnded sets it.
        const double g = gap (v.controls);
        v.nextLaunch = g < 0.0 ? (double) now + length * (1.0 + g) : infinity;
    }
}

// xorshift64*: the scheduler's own stream, independent of every other generator.
void GrainScheduler::onGrainEnded (int index, std::uint64_t grainId, std::int64_t now) noexcept
{
    if (index < 0 || index >= numGrainSlots)
        return;
    auto& entry = ledger[(size_t) index];
    if (grainId == 0 || entry.grainId != grainId)
        return;

    // The voice may be gone by now; its grain's slot is still freed below.
    if (auto* owner = findVoice (entry.voiceHandle))
    {
        auto& v = *owner;
        v.liveGrains -= 1;
        const double actual = std::max (1.0, (double) (now - entry.startSample));
        if (entry.expectedLength > actual)
        {
            v.grainLength = actual;
            retime (v);
            if (displayFlag && displayVoice == v.handle)
                displayGrainLength = actual;
        }

        // An older grain that ends under a newer one must not move the next launch, so the id has
        // to be that of the grain being followed.
        if (v.active && followsGrains() && v.lastGrainId == grainId)
        {
            v.lastGrainId = 0;
            v.lastGrainIndex = -1;
            v.inGap = true;
            v.referenceTime = (double) now;
            v.lastGrainLength = actual;
            const double j = jitter (v.controls);
            if (settings.mode == chain)
            {
                v.storedRandom = draw();
                // Jitter stretches or shrinks the gap around its middle: for a grain of 1000
                // samples, gap 0.5, j 1 and a draw of 0.75, the wait is 1000 * 0.5 * 1.25 = 625
                // samples.
                v.nextLaunch = (double) now + actual * std::max (0.0, gap (v.controls)) * (1.0 + j * (2.0 * v.storedRandom - 1.0) * 0.5);
            }
            else
            {
                // The period counts from the grain's start, so the time already sounded comes off:
                // period 1500 without jitter after 1000 samples waits 500, and a period shorter
                // than the grain waits none.
                v.nextLaunch = (double) now + std::max (0.0, std::max (1.0, period (v.controls, actual) * (1.0 + j * v.storedRandom * 0.49)) - actual);
            }
        }
    }

    entry = LedgerEntry {};
    freeStack[(size_t) freeCount++] = index;
    // The last live slot fills the hole, which keeps the list dense without shifting it: removing
    // 4 from 4, 7, 2 leaves 2, 7. Removing the last one just writes it onto itself.
    const int position = livePosition[(size_t) index];
    const int last = liveList[(size_t) --liveCount];
    liveList[(size_t) position] = last;
    livePosition[(size_t) last] = position;
}

void GrainScheduler::onGrainLengthChanged (int index, std::uint64_t grainId, double length) noexcept
{
    auto& entry = ledger[(size_t) index];
    if (grainId == 0 || entry.grainId != grainId)
        return;
    entry.expectedLength = std::max (length, 1.0);

    auto* owner = findVoice (entry.voiceHandle);
    if (owner == nullptr)
        return;
    auto& v = *owner;
    if (v.lastLaunchedId == grainId)
    {
        v.grainLength = entry.expectedLength;
        retime (v);
        if (displayVoice == v.handle)
            displayGrainLength = v.grainLength;
    }
    if (followsGrains() && v.lastGrainId == grainId)
    {
        v.lastGrainIndex = index;
        v.inGap = false;
        followSoundingGrain (v);
    }
}

} // namespace zorel::engine
