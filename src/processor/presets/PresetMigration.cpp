/*
 * Brings stored preset data of older layouts to the form used now. migrateSchema16 works on a
 * whole tree and goes by its version number, while applyLegacyValues works on the values by id and
 * infers their age from ids that are missing. orderEqBands then needs no age: it puts the three EQ
 * frequencies in range and in ascending order.
 */
#include <algorithm>

#include "params/ParameterIds.h"
#include "processor/presets/PresetState.h"
#include "processor/presets/PresetValidation.h"

namespace zorel::presetvalidation
{
juce::ValueTree migrateSchema16 (const juce::ValueTree& input)
{
    // A tree of any other kind or version is handed back as it is. Only version 16 is copied, so
    // the caller's tree is not changed.
    if (! input.hasType ("PARAMETERS") || readStoredInteger (input, "version", -1, -1) != 16)
        return input;

    auto copy = input.createCopy();
    auto unified = copy.getChildWithProperty ("id", "fragment_unified");
    if (! unified.isValid())
    {
        unified = juce::ValueTree ("PARAM", { { "id", "fragment_unified" } });
        copy.appendChild (unified, nullptr);
    }
    // Covers both the node just added and a stored one with a blank value; a value that is present
    // is kept.
    if (unified.getProperty ("value").toString().trim().isEmpty())
        unified.setProperty ("value", 0, nullptr);
    copy.setProperty ("version", presetStateVersion, nullptr);
    return copy;
}

void applyLegacyValues (StoredValues& values)
{
    const auto has = [&] (const char* id) { return values.find (id) != values.end(); };

    // Trees from before the filter had a model were voiced with the dirty one.
    if (! has ("fx_filter_model"))
        values["fx_filter_model"] = 1.0;

    // Before the compressor had a model, its limit switch was the output limiter.
    if (! has ("fx_compressor_model"))
    {
        values["fx_compressor_model"] = 0.0;
        values["fx_compressor_auto_gain"] = 0.0;
        // A stored output limiter setting takes precedence. Otherwise limit 1, limiter enabled 1
        // and threshold -3 become an output limiter switched on with ceiling -3, and the effect
        // limiter goes off; without a threshold the ceiling is -1. With the limiter off nothing
        // moves.
        if (! has ("output_limiter_enabled") && has ("fx_limiter_limit"))
        {
            const double enabled = values.try_emplace ("fx_limiter_enabled", 0.0).first->second;
            if (values["fx_limiter_limit"] > 0.5 && enabled > 0.5)
            {
                values["output_limiter_enabled"] = 1.0;
                const auto threshold = values.find ("fx_limiter_threshold");
                values["output_limiter_ceiling"] = threshold != values.end() ? threshold->second : -1.0;
                values["fx_limiter_enabled"] = 0.0;
            }
        }
    }

    values["fx_compressor_model"] = 0.0;
}

void orderEqBands (StoredValues& values)
{
    const float fallback[] = { 80.0f, 1000.0f, 8000.0f };
    float band[3];
    for (int i = 0; i < 3; ++i)
    {
        // A missing band takes its fallback and is written back below, so all three ids exist
        // afterwards.
        const auto found = values.find (params::fxEqFrequency (i));
        band[i] = found != values.end() ? static_cast<float> (found->second) : fallback[i];
    }

    // The middle band is settled first and bounds the other two, so 500, 200, 100 becomes 200,
    // 200, 200. The limits of 20 and 20000 hold for all three.
    const float mid = band[1] < 20.0f ? 20.0f : std::min (band[1], 20000.0f);
    const float low = band[0] < 20.0f ? 20.0f : std::min (band[0], mid);
    const float high = band[2] < mid ? mid : std::min (band[2], 20000.0f);
    values[params::fxEqFrequency (0)] = low;
    values[params::fxEqFrequency (1)] = mid;
    values[params::fxEqFrequency (2)] = high;
}
} // namespace zorel::presetvalidation
