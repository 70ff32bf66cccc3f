/*
 * Copies the cached layer, global and scheduler parameters into one plain record that can be used
 * without touching the atomics again. The record starts as the set of values for missing
 * parameters, then each read overwrites its field with the live value or puts the fallback back.
 * Switches and whole-number fields go through the shared conversions; the other parameters are
 * taken as raw floats. The filter, effect and output pointers of the cache are not read here.
 */
#include "processor/ParameterValuesReader.h"

namespace zorel
{
// Each load is relaxed and independent, so a change arriving midway can leave the record with some
// older and some newer values, though no single value is torn.
domain::ParameterValues readParameterValues (const ParameterPointerCache& p, double tempo) noexcept
{
    namespace conv = domain::parameterConversion;
    using P = ParameterPointerCache;
    const auto missing = domain::ParameterValues::whenMissing();
    const auto copy = [] (P::Pointer ptr, float fallback) { return P::read (ptr, fallback); };
    // The null test sits here and not in read(), because the fallback is already an integer and
    // must not pass through the float conversion.
    const auto truncate = [] (P::Pointer ptr, std::int32_t fallback) { return ptr != nullptr ? conv::truncate (ptr->load (std::memory_order_relaxed)) : fallback; };
    const auto flag = [] (P::Pointer ptr, bool fallback) { return ptr != nullptr ? conv::flag (ptr->load (std::memory_order_relaxed)) : fallback; };

    domain::ParameterValues v = missing;
    // Bounded by the record's layers; the cache arrays hold six entries, so the record must have
    // no more than that.
    for (size_t i = 0; i < v.layers.size(); ++i)
    {
        auto& l = v.layers[i];
        const auto& m = missing.layers[i];
        l.fragment = copy (p.fragment[i], m.fragment);
        l.fadeIn = copy (p.fadeIn[i], m.fadeIn);
        l.fadeOut = copy (p.fadeOut[i], m.fadeOut);
        l.pan = copy (p.pan[i], m.pan);
        l.direction = copy (p.direction[i], m.direction);
        l.shape = truncate (p.shape[i], m.shape);

        v.rangeStart[i] = copy (p.start[i], missing.rangeStart[i]);
        v.rangeEnd[i] = copy (p.end[i], missing.rangeEnd[i]);
        v.probe[i] = copy (p.probe[i], missing.probe[i]);
        v.magnify[i] = copy (p.magnify[i], missing.magnify[i]);
        v.gain[i] = copy (p.gain[i], missing.gain[i]);
        v.tune[i] = copy (p.tune[i], missing.tune[i]);
        v.root[i] = truncate (p.root[i], missing.root[i]);
        v.playStyle[i] = truncate (p.playStyle[i], missing.playStyle[i]);
    }

    v.materialSelector = copy (p.materialSelector, missing.materialSelector);
    v.materialRandomness = copy (p.materialRandomness, missing.materialRandomness);
    v.zoruveziProbe = copy (p.zoruveziProbe, missing.zoruveziProbe);
    v.zoruveziMagnify = copy (p.zoruveziMagnify, missing.zoruveziMagnify);
    v.zoruveziFragment = copy (p.zoruveziFragment, missing.zoruveziFragment);
    v.zoruveziPitch = copy (p.zoruveziPitch, missing.zoruveziPitch);
    v.zoruveziFadeIn = copy (p.zoruveziFadeIn, missing.zoruveziFadeIn);
    v.zoruveziFadeOut = copy (p.zoruveziFadeOut, missing.zoruveziFadeOut);
    v.zoruveziShape = truncate (p.zoruveziShape, missing.zoruveziShape);
    v.zoruveziPan = copy (p.zoruveziPan, missing.zoruveziPan);
    v.fragmentUnified = flag (p.fragmentUnified, missing.fragmentUnified);
    v.density = copy (p.zoruveziDensity, missing.density);
    v.character = copy (p.schedulerCharacter, missing.character);
    // Clamping keeps a stray value inside the mode range: -1 gives 0, and one above the maximum
    // gives the maximum. The fallback is taken as it stands.
    v.schedulerMode = p.schedulerMode != nullptr
                          ? conv::truncateClamped (p.schedulerMode->load (std::memory_order_relaxed), 0, conv::maxSchedulerMode)
                          : missing.schedulerMode;
    v.schedulerSingle = flag (p.schedulerSingle, missing.schedulerSingle);
    v.schedulerQuantize = p.schedulerQuantize != nullptr
                              ? conv::truncateClamped (p.schedulerQuantize->load (std::memory_order_relaxed), 0, conv::maxSchedulerQuantize)
                              : missing.schedulerQuantize;
    v.zoruveziWidth = copy (p.zoruveziWidth, missing.zoruveziWidth);
    v.zoruveziDrift = copy (p.zoruveziDrift, missing.zoruveziDrift);
    v.spawnSyncMode = flag (p.spawnSyncMode, missing.spawnSyncMode);
    v.spawnSyncRate = truncate (p.spawnSyncRate, missing.spawnSyncRate);
    // Tempo is the one input that comes from the caller and not from the cache.
    v.tempo = conv::tempo (tempo);
    v.droneMode = flag (p.droneMode, missing.droneMode);
    v.grainCloudX = copy (p.grainCloudX, missing.grainCloudX);
    v.grainCloudY = copy (p.grainCloudY, missing.grainCloudY);
    v.macro1 = copy (p.macro1, missing.macro1);
    v.macro2 = copy (p.macro2, missing.macro2);
    // Set even when both macro pointers are null; the macros then hold their fallbacks.
    v.hasMacroValues = true;
    return v;
}
} // namespace zorel
