/*
 * Turns parameter identifiers into pointers to the value tree's atomic floats, so that later reads
 * need no string search. One pass fills the per-layer arrays, the single entries, the equaliser
 * bands and the extra effect targets through one shared lookup. The processor's constructor runs
 * it before any audio block; afterwards readers go through the pointers and supply a fallback for
 * a null one. The atomics belong to the tree, which must outlive the cache.
 */
#include "processor/ParameterPointerCache.h"

#include "domain/ExtraFxTargets.h"
#include "params/ParameterIds.h"

namespace zorel
{
// Writes plain, unsynchronised pointers and builds strings, so it must not run on the audio thread
// or while another thread reads the cache.
void ParameterPointerCache::resolve (juce::AudioProcessorValueTreeState& tree)
{
    // The result points at the tree's live value, not at a copy: a later parameter change shows
    // through it without another resolve.
    const auto lookup = [&tree] (const juce::String& id) -> Pointer
    {
        if (auto* p = tree.getRawParameterValue (id))
            return p;
        // A miss does not stop the pass; the remaining entries are still looked up.
        juce::Logger::writeToLog ("Missing parameter id during cache: " + id);
        return nullptr;
    };

    namespace ids = zorel::params;
    // The layer arrays hold six entries and are indexed unchecked, so numLayers must not exceed 6.
    for (int i = 0; i < ids::numLayers; ++i)
    {
        const auto l = (size_t) i;
        start[l] = lookup (ids::materialRangeStart (i));
        end[l] = lookup (ids::materialRangeEnd (i));
        probe[l] = lookup (ids::materialProbe (i));
        magnify[l] = lookup (ids::materialMagnify (i));
        fragment[l] = lookup (ids::materialFragment (i));
        gain[l] = lookup (ids::materialGain (i));
        tune[l] = lookup (ids::materialTune (i));
        root[l] = lookup (ids::materialRoot (i));
        playStyle[l] = lookup (ids::materialPlayStyle (i));
        shape[l] = lookup (ids::materialShape (i));
        fadeIn[l] = lookup (ids::materialFadeIn (i));
        fadeOut[l] = lookup (ids::materialFadeOut (i));
        pan[l] = lookup (ids::materialPan (i));
        direction[l] = lookup (ids::materialDirection (i));
    }

    // These literals must match the tree's identifiers exactly; a misspelt one still compiles and
    // shows only as a log line and a null entry.
    materialSelector = lookup ("material_selector");
    materialRandomness = lookup ("material_randomness");
    droneMode = lookup ("drone_mode");
    zoruveziProbe = lookup ("zoruvezi_probe");
    zoruveziFragment = lookup ("zoruvezi_fragment");
    fragmentUnified = lookup ("fragment_unified");
    zoruveziMagnify = lookup ("zoruvezi_magnify");
    zoruveziDensity = lookup ("zoruvezi_density");
    schedulerCharacter = lookup ("scheduler_character");
    schedulerMode = lookup ("scheduler_mode");
    schedulerSingle = lookup ("scheduler_single");
    schedulerQuantize = lookup ("scheduler_quantize");
    zoruveziPitch = lookup ("zoruvezi_pitch");
    zoruveziFadeIn = lookup ("zoruvezi_fade_in");
    zoruveziFadeOut = lookup ("zoruvezi_fade_out");
    zoruveziShape = lookup ("zoruvezi_shape");
    spawnSyncMode = lookup ("spawn_sync_mode");
    spawnSyncRate = lookup ("spawn_sync_rate");
    filterEnabled = lookup ("fx_ladder_enabled");
    filterCutoff = lookup ("fx_ladder_cutoff");
    filterResonance = lookup ("fx_ladder_resonance");
    filterDrive = lookup ("fx_ladder_drive");
    filterMode = lookup ("fx_ladder_mode");
    zoruveziWidth = lookup ("zoruvezi_width");
    zoruveziPan = lookup ("zoruvezi_pan");
    grainCloudX = lookup ("grain_cloud_x");
    grainCloudY = lookup ("grain_cloud_y");
    macro1 = lookup ("macro_1");
    macro2 = lookup ("macro_2");
    zoruveziDrift = lookup ("zoruvezi_drift");
    filterSlope = lookup ("fx_ladder_slope");
    filterModel = lookup ("fx_filter_model");
    eqEnabled = lookup ("fx_eq_enabled");
    fxChainOrder = lookup ("fx_chain_order");

    for (int b = 0; b < ids::numEqBands; ++b)
    {
        const auto band = (size_t) b;
        eqFrequency[band] = lookup (ids::fxEqFrequency (b));
        eqGain[band] = lookup (ids::fxEqGain (b));
        eqQ[band] = lookup (ids::fxEqQ (b));
        eqBandEnabled[band] = lookup (ids::fxEqBandEnabled (b));
        // eqShelf[1] therefore stays null without a log line, and reading it yields the caller's
        // fallback.
        if (b != 1) // the middle band is always a peak and has no shelf switch
            eqShelf[band] = lookup (ids::fxEqShelf (b));
    }

    delayEnabled = lookup ("fx_delay_enabled");
    delayTimeLeft = lookup ("fx_delay_time_left");
    delayTimeRight = lookup ("fx_delay_time_right");
    delayLink = lookup ("fx_delay_link");
    delaySync = lookup ("fx_delay_sync");
    delayTimeLeftMs = lookup ("fx_delay_time_left_ms");
    delayTimeRightMs = lookup ("fx_delay_time_right_ms");
    delayPingPong = lookup ("fx_delay_ping_pong");
    delayFeedback = lookup ("fx_delay_feedback");
    delayTone = lookup ("fx_delay_tone");
    delayMix = lookup ("fx_delay_mix");

    spaceEnabled = lookup ("fx_space_enabled");
    spaceSize = lookup ("fx_space_size");
    spaceColor = lookup ("fx_space_color");
    spaceMix = lookup ("fx_space_mix");

    // Six of these entries use fx_limiter identifiers and three use fx_compressor ones; the
    // separate output limiter below has its own output_limiter prefix.
    compressorEnabled = lookup ("fx_limiter_enabled");
    compressorThreshold = lookup ("fx_limiter_threshold");
    compressorRelease = lookup ("fx_limiter_release");
    compressorRatio = lookup ("fx_limiter_ratio");
    compressorAttack = lookup ("fx_limiter_attack");
    compressorLimit = lookup ("fx_limiter_limit");
    compressorInput = lookup ("fx_compressor_input");
    compressorAutoGain = lookup ("fx_compressor_auto_gain");
    compressorMode = lookup ("fx_compressor_mode");

    outputLimiterEnabled = lookup ("output_limiter_enabled");
    outputLimiterCeiling = lookup ("output_limiter_ceiling");
    outputGain = lookup ("output_gain");

    // A table that grows or shrinks without the array stops the build here; with both at 42, index
    // i below is in range for each and keeps the table's order.
    static_assert (std::tuple_size_v<decltype (extraFx)> == domain::kNumExtraFxTargets);
    for (size_t i = 0; i < extraFx.size(); ++i)
    {
        // The identifier is passed as pointer and length, so it needs no terminating zero.
        const auto id = domain::extraFxTargets[i].parameterId;
        extraFx[i] = lookup (juce::String (id.data(), id.size()));
    }
}
} // namespace zorel
