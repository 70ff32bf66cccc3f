/*
 * Starts one grain for a voice from the top free slot, or gives up when no slot is free or the
 * engine describes no grain; the slot is read here but not yet taken.
 */
#include "engine/GrainScheduler.h"

#include "engine/ZorelEngine.h"

namespace zorel::engine
{
void GrainScheduler::failLaunch (Voice& v, std::int64_t now) noexcept
{
    if (followsGrains())
        rest (v, now);
}

void GrainScheduler::launch (Voice& voice, std::int64_t now, ZorelEngine& engine, domain::Voice& note)
{
    if (freeCount == 0)
    {
        failLaunch (voice, now);
        return;
    }
    // The count stays as it is, because commitLaunch lowers it and asserts that this slot is still
    // on top.
    const int index = freeStack[(size_t) freeCount - 1];

    domain::Grain grain;
    grain.voiceHandle = voice.handle;
    grain.channel = note.drone ? 0 : note.channel;
    grain.velocity = note.velocity;

    if (! engine.describeLaunchedGrain (grain, note, now))
    {
        failLaunch (voice, now);
        return;
    }

    engine.createGrain (index, grain, voice, note, now);
}
} // namespace zorel::engine
