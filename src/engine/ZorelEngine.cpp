/*
 * Sets up and clears the engine's state and turns the block-level source frames into width, pan
 * and effect modulation. Preparing fixes the sample rate and ramp length and ends in a reset,
 * which drops voices and grains and returns width and pan to their unmodulated parameters. The
 * global refresh then sums the routed contributions, hands two of the sums to ramps as new targets
 * and copies the rest for the effects; each advance of a ramp moves it one step.
 */
#include "engine/ZorelEngine.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "domain/TargetDescriptors.h"

namespace zorel::engine
{
namespace
{
constexpr int widthTarget = 71;
constexpr int panTarget = 70;

// Equal within one unit in the last place, so a value that only went through the
// mapping and back does not restart a ramp.
bool sameValue (float a, float b) noexcept
{
    if (a == b)
        return true;
    // Matching infinities have already passed as equal; anything else that is not finite counts as
    // changed.
    if (! std::isfinite (a) || ! std::isfinite (b))
        return false;
    const float difference = std::abs (a - b);
    // For values near 1 the tolerance is about 0.00000012; the FLT_MIN test covers values near
    // zero, where the relative one shrinks away.
    return difference <= FLT_MIN || difference <= std::max (std::abs (a), std::abs (b)) * 0x1.0p-23f;
}

// Targets 64-66 and 70-113 sit in the second routing word; 67-69 are evaluated
// per grain or per voice instead.
constexpr std::uint64_t globalTargetBits = [] {
    std::uint64_t bits = 0;
    for (int t = 64; t < domain::kNumModulationTargets; ++t)
        if (t < 67 || t > 69)
            bits |= std::uint64_t { 1 } << (t - 64);
    return bits;
}();
} // namespace

ZorelEngine::ZorelEngine()
{
    layerRandom.setSeedRandomly();
    publishMaterialBank();
}

ZorelEngine::~ZorelEngine() = default;

void ZorelEngine::prepare (double newSampleRate)
{
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 1.0 ? newSampleRate : 1.0;
    // The clock in seconds carries over a rate change: 2 seconds are sample 88200 at 44100 and
    // sample 96000 at 48000.
    sampleClock = std::llround (clockSeconds * sampleRate);
    scheduler.setSampleRate (sampleRate);
    scheduler.reset();

    // A ramp lasts 20 ms, so 960 steps at 48000; a rate below 50 gives 0, and retarget then jumps.
    const int rampLength = (int) std::floor (0.02 * sampleRate);
    for (auto* ramp : { &widthRamp, &panRamp })
    {
        ramp->length = rampLength;
        ramp->snapTo (ramp->target);
    }
    // Must follow the new sampleClock, which reset takes as the end of the tail.
    reset();
}

void ZorelEngine::reset()
{
    tailEnd = (double) sampleClock;
    tailSeconds.store (0.0, std::memory_order_relaxed);

    scheduler.reset();
    for (int i = 0; i < numGrains; ++i)
        if (grains[(size_t) i].active)
            endGrain (i);
    voices.clear();

    for (auto& channel : heldNoteCounts)
        channel.fill (0);
    keyState = {};
    publishKeyState();

    resetPublishedDisplays();
    widthRamp.snapTo (parameters.zoruveziWidth);
    panRamp.snapTo (parameters.zoruveziPan);
    resetModulationRuntime();

    fragmentUnifiedBefore = false;
    effectModulationValues.fill (0.0f);
    unifiedFragmentValues.fill (0.0f);
    launchTelemetry.reset();
}

void ZorelEngine::refreshGlobalModulation()
{
    std::array<float, domain::kNumGlobalModulationSlots> sums {};

    for (int slot = 0; slot < domain::kNumModulators; ++slot)
    {
        const auto& modulator = modulationSnapshot.modulators[(size_t) slot];
        const auto& config = modulator.config;
        if (! config.active || config.bypassed || config.evolution.enabled)
            continue;
        const auto& frame = modulationRuntime.lastFrames[(size_t) slot];
        // A frame computed for another generation of the configuration contributes nothing.
        if (! frame.isCurrentFor (config.generation))
            continue;

        // Each pass clears the lowest set bit, so only routed targets are visited: bits 2 and 7
        // give targets 66 and 71.
        for (auto bits = modulator.routed[1] & globalTargetBits; bits != 0; bits &= bits - 1)
        {
            const int target = 64 + std::countr_zero (bits);
            const int globalSlot = domain::targetDescriptors[(size_t) target].globalSlot;
            sums[(size_t) globalSlot] += modulator.contribution (target, frame.valueFor (target));
        }
    }

    // Sums 3 and 4 belong to pan and width and are left out, so from index 3 on an effect value
    // sits two places below its global slot.
    std::copy_n (sums.begin(), 3, effectModulationValues.begin());
    std::copy (sums.begin() + 5, sums.end(), effectModulationValues.begin() + 3);

    widthRamp.retarget (domain::targetDescriptors[widthTarget].mapping.evaluateModulation (parameters.zoruveziWidth, sums[4]));
    panRamp.retarget (domain::targetDescriptors[panTarget].mapping.evaluateModulation (parameters.zoruveziPan, sums[3]));
}

void ZorelEngine::publishKeyState() noexcept
{
    keyStateBuffer.publish (keyState);
}

keyStateRecord ZorelEngine::readKeyState() noexcept
{
    keyStateBuffer.take();
    return keyStateBuffer.readSlot();
}

void ZorelEngine::Ramp::snapTo (float value) noexcept
{
    current = target = value;
    stepsLeft = 0;
    increment = 0.0f;
}

void ZorelEngine::Ramp::retarget (float value) noexcept
{
    // The comparison is with the target, not the current value, so repeating a target lets a
    // running ramp finish undisturbed.
    if (sameValue (value, target))
        return;
    if (length <= 0)
    {
        snapTo (value);
        return;
    }
    target = value;
    stepsLeft = length;
    // Starting from the current value avoids a jump when a ramp is redirected midway.
    increment = (target - current) / (float) length;
}

float ZorelEngine::Ramp::advance() noexcept
{
    if (stepsLeft > 0)
    {
        --stepsLeft;
        // The last step assigns the target itself, so rounding in the added increments leaves no
        // offset.
        current = stepsLeft == 0 ? target : current + increment;
    }
    return current;
}
} // namespace zorel::engine
