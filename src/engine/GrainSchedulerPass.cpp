/*
 * Decides at each sample which voices launch a grain, and lets a caller skip stretches where none
 * is due. In chain and weave a voice waits for an absolute time; in the other modes a phase grows
 * by the inverse period, and a tick may be delayed by jitter. quietSamples predicts how long no
 * launch event comes, and passQuietly then applies what schedule would have changed over those
 * samples. The three must treat phase, rotation and tolerances alike, or skipping would shift
 * launches.
 */
#include "engine/GrainScheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/ZorelEngine.h"

// The per-sample pass: every sounding voice, from a start that rotates after each
// launch event so no voice always goes first, gets its grain launched when due.
namespace zorel::engine
{
namespace
{
constexpr int controlPeriod = 16;
constexpr double weaveTolerance = 1e-9;
// Summed steps can fall just short of one: ten additions of 0.1 give slightly less than 1.0, which
// would delay the tick by a sample.
constexpr double phaseTolerance = 1e-12;

// Whole samples from `t` on that stay before `due`, at most `limit`.
int samplesBefore (double due, std::int64_t t, int limit) noexcept
{
    const double now = (double) t;
    if (! (now < due))
        return 0;
    // At sample 100 with a due time of 103.2 this gives 4, for samples 100 to 103. The limit is
    // compared as a double, so an infinite due time is never cast to int.
    const double left = std::ceil (due) - now;
    return left >= (double) limit ? limit : std::max (0, (int) left);
}
} // namespace

void GrainScheduler::schedule (ZorelEngine& engine, std::int64_t t)
{
    auto& noteVoices = engine.voices;
    const int count = (int) noteVoices.size();
    // The rotation waits for the next pass, so the starting voice does not change while the voices
    // are being walked.
    if (launched)
    {
        roundRobinStart = count > 0 ? (roundRobinStart + 1) % count : 0;
        launched = false;
    }
    if (roundRobinStart >= count)
        roundRobinStart = 0;

    const bool controlsDue = (t & (controlPeriod - 1)) == 0 && engine.schedulerModulated;
    int position = roundRobinStart;
    for (int k = 0; k < count; ++k, position = position + 1 < count ? position + 1 : 0)
    {
        auto& note = noteVoices[(size_t) position];
        if (! note.active)
            continue;
        if (controlsDue)
            engine.updateSchedulerControls (note);

        auto* found = findVoice (note.schedulerHandle);
        if (found == nullptr || ! found->active)
            continue;
        auto& v = *found;
        const double now = (double) t;

        if (settings.single)
        {
            // The request is used up even when nothing is playable, so it cannot fire later by
            // surprise.
            if (v.pendingSingle)
            {
                v.pendingSingle = false;
                launched = true;
                if (anythingPlayable)
                    launch (v, t, engine, note);
            }
            continue;
        }
        v.pendingSingle = false;

        if (settings.mode == chain || settings.mode == weave)
        {
            if (settings.mode == weave ? now < v.nextLaunch - weaveTolerance : now < v.nextLaunch)
                continue;
            // Keeping the fractional due time as reference stops rounding to whole samples from
            // adding up over many launches. A voice more than one sample late starts afresh from
            // now instead of catching up.
            if (settings.mode == weave)
                v.referenceTime = v.nextLaunch < now - 1.0 ? now : std::min (now, v.nextLaunch);
            launched = true;
            // Infinity goes in before the launch, so that a time booked by commitLaunch is not
            // overwritten.
            v.nextLaunch = infinity;
            if (gatePasses (v.controls.character) && anythingPlayable)
                launch (v, t, engine, note);
            else
                rest (v, t);
            continue;
        }

        if (v.phase + phaseTolerance >= 1.0)
        {
            launched = true;
            // Whole periods are dropped together, so a phase of 2.3 becomes 0.3 and gives one
            // tick, not two.
            v.phase -= std::max (1.0, std::floor (v.phase));
            // A tick that arrives while a delayed launch is still waiting is dropped; it neither
            // replaces nor queues behind it.
            if (gatePasses (v.controls.character) && anythingPlayable && std::isinf (v.nextClockLaunch))
            {
                const double j = jitter (v.controls);
                // With j 1, a draw of 0.5 and a period of 1000 the launch comes 245 samples later.
                // Without jitter it is due at once and the test below launches it in this same
                // sample.
                v.nextClockLaunch = now + (j > 0.0 ? j * draw() * v.period * 0.49 : 0.0);
            }
        }
        if (now >= v.nextClockLaunch)
        {
            launched = true;
            v.nextClockLaunch = infinity;
            launch (v, t, engine, note);
        }
        // The step comes after the tests, so the phase tested at a sample excludes that sample's
        // own step; quietSamples counts in the same order.
        v.phase += v.inversePeriod;
    }
}

int GrainScheduler::quietSamples (const ZorelEngine& engine, std::int64_t t, int limit) const noexcept
{
    int quiet = limit;
    const bool grainsFollowed = settings.mode == chain || settings.mode == weave;
    for (const auto& note : engine.voices)
    {
        if (quiet <= 0)
            break;
        if (! note.active)
            continue;
        // The low five bits pick the slot, and comparing the whole handle rejects one that belongs
        // to an earlier use of it.
        const auto& slot = voices[(size_t) (note.schedulerHandle & 31u)];
        if (note.schedulerHandle == 0 || slot.handle != note.schedulerHandle || ! slot.active)
            continue;
        // Even outside single mode the next pass has work here, since it clears the request.
        if (slot.pendingSingle)
            return 0;
        if (settings.single)
            continue;

        if (grainsFollowed)
        {
            quiet = std::min (quiet, samplesBefore (settings.mode == weave ? slot.nextLaunch - weaveTolerance : slot.nextLaunch, t, quiet));
            continue;
        }

        // The phase is summed sample by sample, exactly as the pass sums it.
        int k = 0;
        const int clockQuiet = std::isinf (slot.nextClockLaunch) ? quiet : samplesBefore (slot.nextClockLaunch, t, quiet);
        for (double phase = slot.phase; k < clockQuiet && phase + phaseTolerance < 1.0; ++k)
            phase += slot.inversePeriod;
        // The result shrinks from voice to voice, so later voices are searched no further than the
        // earliest event found so far.
        quiet = k;
    }
    return quiet;
}

// Expects a count no larger than quietSamples gave, because no due time or tick is tested here. A
// count of zero returns before the rotation and leaves it to the next pass.
void GrainScheduler::passQuietly (const ZorelEngine& engine, int samples) noexcept
{
    if (samples <= 0)
        return;
    const int count = (int) engine.voices.size();
    if (launched)
    {
        roundRobinStart = count > 0 ? (roundRobinStart + 1) % count : 0;
        launched = false;
    }
    if (roundRobinStart >= count)
        roundRobinStart = 0;
    if (settings.single || settings.mode == chain || settings.mode == weave)
        return;

    for (const auto& note : engine.voices)
    {
        if (! note.active)
            continue;
        auto* found = findVoice (note.schedulerHandle);
        if (found == nullptr || ! found->active)
            continue;
        // Repeated addition rounds exactly as single passes do; one multiplication could end on a
        // different phase and move a tick.
        for (int k = 0; k < samples; ++k)
            found->phase += found->inversePeriod;
    }
}
} // namespace zorel::engine
