/*
 * Turns each voice's controls and the block settings into the time of its next launch. Voices live
 * in fixed slots addressed by handle. A change of controls or settings refreshes the voice's
 * period; in Chain and Weave, unless single is set, it also recomputes nextLaunch from the voice's
 * last grain, whose start and expected length come from the ledger. All voices draw from one
 * random state.
 */
#include "engine/GrainScheduler.h"

#include <algorithm>
#include <cmath>

#include "domain/ModulationDivisions.h"

namespace zorel::engine
{
namespace
{
// A voice's grain length before its first grain tells it otherwise.
constexpr double initialGrainSeconds = 0.112;

// `i` must be at most 3, as the next point is read too; density 1 therefore arrives as i = 3, f =
// 1.
double lerpPoints (const std::array<double, 5>& points, int i, double f) noexcept
{
    return points[(size_t) i] + (points[(size_t) i + 1] - points[(size_t) i]) * f;
}

// Infinities also become 0.5 rather than the nearest limit.
float sanitiseControl (float v) noexcept
{
    if (! std::isfinite (v))
        return 0.5f;
    return std::clamp (v, 0.0f, 1.0f);
}
} // namespace

// Zero up to character 0.5, then rising to 1; 0.75 gives 0.5.
double GrainScheduler::jitter (const domain::SchedulerControls& c) noexcept
{
    return std::max (0.0, 2.0 * (double) c.character - 1.0);
}

// 2 at density 0, 0 at one half, -0.75 at 1: below 0 the next grain overlaps.
double GrainScheduler::gap (const domain::SchedulerControls& c) noexcept
{
    const double d = c.density;
    return d <= 0.5 ? (0.5 - d) * 4.0 : (0.5 - d) * 1.5;
}

GrainScheduler::GrainScheduler()
{
    voices.fill (initialVoice());
}

// Reads the current sample rate, so a changed rate reaches the starting grain length only when a
// slot is set up again.
GrainScheduler::Voice GrainScheduler::initialVoice() const noexcept
{
    Voice v;
    v.grainLength = initialGrainSeconds * sampleRate;
    return v;
}

// The voice counter and random state run on, so a handle issued before the reset cannot match a
// voice begun after it.
void GrainScheduler::reset() noexcept
{
    voices.fill (initialVoice());
    ledger.fill (LedgerEntry {});
    // Filled in descending order so that the top of the stack holds slot 0.
    for (int i = 0; i < numGrainSlots; ++i)
        freeStack[(size_t) i] = numGrainSlots - 1 - i;
    liveList.fill (0);
    livePosition.fill (0);
    freeCount = numGrainSlots;
    liveCount = 0;
    activeVoices = 0;
    roundRobinStart = 0;
    launched = false;
    displayVoice = 0;
    displayGrainLength = initialGrainSeconds * sampleRate;
    defaultControls = {};
}

std::uint64_t GrainScheduler::beginVoice (std::int64_t now) noexcept
{
    for (int slot = 0; slot < numVoices; ++slot)
    {
        auto& v = voices[(size_t) slot];
        if (v.active)
            continue;

        v = initialVoice();
        v.nextLaunch = (double) now;
        v.pendingSingle = settings.single;
        v.active = true;
        ++voiceCounter;
        // The low five bits hold the slot, enough for 32. The third voice, placed in slot 2, gets
        // (3 << 5) | 2 = 98. Counting up first keeps a handle from being 0, which means failure.
        v.handle = (voiceCounter << 5) | (std::uint64_t) slot;
        ++activeVoices;
        return v.handle;
    }
    return 0;
}

void GrainScheduler::endVoice (std::uint64_t handle) noexcept
{
    // An ended slot keeps its handle until it is reused, so the active test stops a second call
    // from lowering the count twice.
    if (auto* v = findVoice (handle); v != nullptr && v->active)
    {
        v->active = false;
        v->nextClockLaunch = infinity;
        --activeVoices;
    }
}

GrainScheduler::Voice* GrainScheduler::findVoice (std::uint64_t handle) noexcept
{
    // Unused slots carry handle 0, so without this test a 0 would match slot 0.
    if (handle == 0)
        return nullptr;
    auto& v = voices[(size_t) (handle & 31u)];
    return v.handle == handle ? &v : nullptr;
}

// Density 0.625 gives i = 2, f = 0.5: 2.5 overlaps in Cloud and Weave, or 87.5 ms in unsynced
// Clock and in Chain. Synced Clock picks row 4 instead. The clamp also turns a new voice's density
// of -1 into 0.
double GrainScheduler::period (domain::SchedulerControls controls, double grainLength) const noexcept
{
    const double d = std::clamp ((double) controls.density, 0.0, 1.0);
    const double x = 4.0 * d;
    const int i = std::min (3, (int) x);
    const double f = x - i;

    double result = 0.0;
    if (settings.mode == clock && settings.sync)
    {
        static constexpr std::array<int, 7> rows { 1, 2, 3, 6, 9, 12, 15 };
        const double samplesPerBeat = sampleRate * 60.0 / settings.tempo;
        const int k = (int) (6.0 * d + 0.5);
        const double beats = domain::modulationDivisions[(size_t) rows[(size_t) k]].beats;
        const double factor = settings.quantise == 1 ? 1.5 : (settings.quantise == 2 ? 2.0 / 3.0 : 1.0);
        result = samplesPerBeat * factor * beats;
    }
    else if (settings.mode == cloud || settings.mode == weave)
    {
        static constexpr std::array<double, 5> overlaps { 0.25, 0.5, 1.0, 4.0, 64.0 };
        result = grainLength / lerpPoints (overlaps, i, f);
    }
    else
    {
        static constexpr std::array<double, 5> milliseconds { 2000.0, 500.0, 125.0, 50.0, 20.0 };
        result = lerpPoints (milliseconds, i, f) * sampleRate / 1000.0;
    }
    // Also catches a NaN from a broken grain length.
    return result > 1.0 ? result : 1.0;
}

// The phase is left alone, so a running voice carries on from where it is at the new rate.
void GrainScheduler::retime (Voice& v) noexcept
{
    v.period = period (v.controls, v.grainLength);
    v.inversePeriod = 1.0 / v.period;
}

// Requires lastGrainIndex to be valid. Infinity means no launch is planned while the grain sounds.
// In Chain, density 0.75 gives a gap of -0.375, so a 10000-sample grain is followed 6250 samples
// after its start.
void GrainScheduler::followSoundingGrain (Voice& v) noexcept
{
    const auto& entry = ledger[(size_t) v.lastGrainIndex];
    if (settings.mode == weave)
        v.nextLaunch = v.controls.density > 0.5f
                           ? v.referenceTime + std::max (1.0, period (v.controls, entry.expectedLength) * (1.0 + jitter (v.controls) * v.storedRandom * 0.49))
                           : infinity;
    else
    {
        const double g = gap (v.controls);
        v.nextLaunch = g < 0.0 ? (double) entry.startSample + (1.0 + g) * entry.expectedLength : infinity;
    }
}

void GrainScheduler::setControls (std::uint64_t handle, domain::SchedulerControls controls) noexcept
{
    controls = { sanitiseControl (controls.density), sanitiseControl (controls.character) };
    if (handle == 0)
    {
        defaultControls = controls;
        return;
    }

    auto* found = findVoice (handle);
    if (found == nullptr || ! found->active)
        return;
    auto& v = *found;
    if (v.controls.density == controls.density && v.controls.character == controls.character)
        return;

    // The stored random value is reused below, so moving a control shifts the planned launch
    // smoothly instead of rolling a new spread each time.
    v.controls = controls;
    retime (v);
    if (! followsGrains())
        return;

    if (v.lastGrainIndex >= 0)
    {
        v.lastGrainId = ledger[(size_t) v.lastGrainIndex].grainId;
        v.inGap = false;
        followSoundingGrain (v);
    }
    else if (v.inGap)
    {
        // Between grains, Weave takes the finished grain's length off its interval, while Chain
        // scales the gap by up to half either way. In Chain, density 0.25, length 1000, full
        // jitter and a random value of 0.75 give 1250 samples.
        const double length = v.lastGrainLength;
        const double j = jitter (v.controls);
        if (settings.mode == weave)
            v.nextLaunch = v.referenceTime + std::max (0.0, std::max (1.0, period (v.controls, length) * (1.0 + j * v.storedRandom * 0.49)) - length);
        else
            v.nextLaunch = v.referenceTime + (1.0 + j * (2.0 * v.storedRandom - 1.0) * 0.5) * length * std::max (0.0, gap (v.controls));
    }
}

void GrainScheduler::applySettings (const Settings& newSettings, double blockStart) noexcept
{
    if (newSettings == settings)
        return;

    // Both comparisons need the old settings, while retime below reads the new ones, so the
    // assignment stands between them. Tempo, sync and quantise changes only refresh the period.
    const bool timingKept = newSettings.mode == settings.mode && newSettings.single == settings.single;
    const bool singleChanged = newSettings.single != settings.single;
    settings = newSettings;

    for (auto& v : voices)
    {
        if (! v.active)
            continue;
        if (singleChanged)
            v.pendingSingle = false;
        retime (v);
        if (timingKept)
            continue;

        v.nextClockLaunch = infinity;
        v.lastGrainId = 0;
        v.lastGrainIndex = -1;
        v.inGap = false;
        // Due at once by default; this stands for a voice that has no grain in the ledger to
        // follow.
        v.nextLaunch = blockStart;
        if (! followsGrains())
            continue;

        if (settings.mode == weave)
            v.storedRandom = draw();

        // The highest grain id is taken as the voice's newest grain; id 0 marks an empty entry.
        int newest = -1;
        for (int i = 0; i < numGrainSlots; ++i)
        {
            const auto& entry = ledger[(size_t) i];
            if (entry.grainId != 0 && entry.voiceHandle == v.handle
                && (newest < 0 || entry.grainId > ledger[(size_t) newest].grainId))
                newest = i;
        }
        if (newest < 0)
            continue;

        v.lastGrainIndex = newest;
        v.lastGrainId = ledger[(size_t) newest].grainId;
        if (settings.mode == weave)
            v.referenceTime = (double) ledger[(size_t) newest].startSample;
        followSoundingGrain (v);
    }
}

// Weave counts on from its unchanged reference time, Chain from now. Chain with density 0.25 and
// length 1000 waits 2000 samples; from density 0.5 up it waits one grain length.
void GrainScheduler::rest (Voice& v, std::int64_t now) noexcept
{
    v.lastGrainId = 0;
    v.lastGrainIndex = -1;
    v.inGap = false;
    if (settings.mode == weave)
    {
        v.storedRandom = draw();
        v.nextLaunch = v.referenceTime + std::max (1.0, period (v.controls, v.grainLength) * (1.0 + jitter (v.controls) * v.storedRandom * 0.49));
    }
    else
    {
        v.nextLaunch = (double) now + std::max (1.0, (1.0 + std::max (0.0, gap (v.controls))) * v.grainLength);
    }
}

// An xorshift64* generator whose top 53 bits are scaled to [0, 1). The state must never be 0, or
// every later draw would be 0.
double GrainScheduler::draw() noexcept
{
    auto s = randomState;
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    randomState = s;
    return (double) ((s * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
}

// Character 0.25 passes half the time, and 0.5 or more passes every time. The certain cases return
// without using up a random number.
bool GrainScheduler::gatePasses (float character) noexcept
{
    const double p = std::min (2.0 * (double) character, 1.0);
    if (p >= 1.0)
        return true;
    if (p <= 0.0)
        return false;
    return p > draw();
}
} // namespace zorel::engine
