#include "engine/GrainScheduler.h"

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
constexpr double phaseTolerance = 1e-12;
} // namespace

void GrainScheduler::schedule (ZorelEngine& engine, std::int64_t t)
{
    auto& noteVoices = engine.voices;
    const int count = (int) noteVoices.size();
    if (launched)
    {
        roundRobinStart = count > 0 ? (roundRobinStart + 1) % count : 0;
        launched = false;
    }
    if (roundRobinStart >= count)
        roundRobinStart = 0;

    for (int k = 0; k < count; ++k)
    {
        auto& note = noteVoices[(size_t) ((roundRobinStart + k) % count)];
        if (! note.active)
            continue;
        if (t % controlPeriod == 0 && engine.schedulerModulated)
            engine.updateSchedulerControls (note);

        auto* found = findVoice (note.schedulerHandle);
        if (found == nullptr || ! found->active)
            continue;
        auto& v = *found;
        const double now = (double) t;

        if (settings.single)
        {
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
            if (settings.mode == weave)
                v.referenceTime = v.nextLaunch < now - 1.0 ? now : std::min (now, v.nextLaunch);
            launched = true;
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
            v.phase -= std::max (1.0, std::floor (v.phase));
            if (gatePasses (v.controls.character) && anythingPlayable && std::isinf (v.nextClockLaunch))
            {
                const double j = jitter (v.controls);
                v.nextClockLaunch = now + (j > 0.0 ? j * draw() * v.period * 0.49 : 0.0);
            }
        }
        if (now >= v.nextClockLaunch)
        {
            launched = true;
            v.nextClockLaunch = infinity;
            launch (v, t, engine, note);
        }
        v.phase += v.inversePeriod;
    }
}
} // namespace zorel::engine
