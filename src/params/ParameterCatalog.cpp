/*
 * Assembles the full list of host parameters with their IDs, names, ranges, defaults and value
 * texts. The public function makes one Builder and passes it through the group functions in turn;
 * each appends to the layout the Builder holds, which is then moved out to the caller. Because
 * parameters are only appended, the order of the calls and of the lines inside them is the host
 * order, so moving a line moves a parameter. Choice defaults are indices into their lists, so a
 * list and its default must change together.
 */
#include "params/ParameterCatalog.h"

#include "params/EffectOrder.h"
#include "params/ParameterFormatting.h"

namespace zorel::params
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Formatter = juce::String (*) (float);

// Shared by the layer shapes, which default to index 3 (Hann), and by zoruvezi_shape, which
// defaults to index 0 (OFF). Inserting an entry shifts what both defaults mean.
const juce::StringArray shapeChoices { "OFF", "Gaussian", "Falling Saw", "Hann", "Triangle", "Rising Saw" };
// Built during static initialisation, so the layout must not be requested from another file's
// static initialiser, where these arrays may still be empty.
const juce::StringArray syncRateChoices { "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32" };

// Gives 21 entries: the seven plain divisions, then the same seven dotted, then as triplets. The
// plain ones keep their index from syncRateChoices, so 3 is "1/4" in both lists, while 10 is
// "1/4D" and 17 is "1/4T".
juce::StringArray noteDivisionChoices()
{
    juce::StringArray choices (syncRateChoices);
    for (auto* suffix : { "D", "T" })
        for (const auto& division : syncRateChoices)
            choices.add (division + suffix);
    return choices;
}

// The index counts from zero and the shown number from one: label "Gain" with index 0 becomes
// "Material 1 Gain".
juce::String matName (const juce::String& label, int index)
{
    return "Material " + juce::String (index + 1) + " " + label;
}

// Adapts a one-argument formatter to the callback JUCE expects and ignores the maximum length the
// host passes. The formatter is a plain function pointer, so the lambda can hold a copy with no
// lifetime to manage.
juce::AudioParameterFloatAttributes floatAttributes (Formatter format)
{
    return juce::AudioParameterFloatAttributes().withStringFromValueFunction (
        [format] (float value, int) { return format (value); });
}

// Adds the matching parser, so that text goes both ways: 0.5 is shown as "50.0%", and typing that
// gives 0.5 again. Without it the typed 50 would be taken as the value itself.
juce::AudioParameterFloatAttributes percentAttributes()
{
    return floatAttributes (formatPercent).withValueFromStringFunction (
        [] (const juce::String& text) { return parsePercent (text); });
}

// A skew of 1 is linear; below 1 it gives more of the knob's travel to the low end. A step of 0
// means the value is not snapped.
juce::NormalisableRange<float> stepped (float start, float end, float step, float skew = 1.0f)
{
    return { start, end, step, skew };
}

// Owns the layout while the groups fill it. The unit, bool and choice helpers fix the version hint
// at 0, so a parameter that needs hint 1 has to go through addFloat or be added to the layout
// directly. The hint is part of the JUCE ParameterID and is set per parameter, not per group.
struct Builder
{
    Layout layout;

    // When no attributes are given, JUCE's default number text and parsing apply.
    void addFloat (const juce::String& id, int hint, const juce::String& name, juce::NormalisableRange<float> range,
                   float defaultValue, juce::AudioParameterFloatAttributes attributes = {})
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, hint }, name, range,
                                                                 defaultValue, attributes));
    }

    void addUnit (const juce::String& id, const juce::String& name, float defaultValue)
    {
        addFloat (id, 0, name, stepped (0.0f, 1.0f, 0.0001f), defaultValue);
    }

    void addBool (const juce::String& id, const juce::String& name, bool defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue));
    }

    void addChoice (const juce::String& id, const juce::String& name, const juce::StringArray& choices,
                    int defaultIndex, juce::AudioParameterChoiceAttributes attributes = {})
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices,
                                                                  defaultIndex, attributes));
    }
};

void addGlobals (Builder& b)
{
    b.addUnit ("material_selector", "Material Selector", 0.0f);
    b.addUnit ("material_randomness", "Material Randomness", 0.0f);

    const std::pair<const char*, const char*> macros[] = { { "zoruvezi_probe", "Probe Macro" },
                                                           { "zoruvezi_magnify", "Mag Macro" },
                                                           { "zoruvezi_fragment", "Fragment Macro" } };
    // These macros run both ways around zero, so the default of 0 sits at the middle of the knob
    // and is shown as "0.0%".
    for (const auto& [id, name] : macros)
        b.addFloat (id, 1, name, stepped (-1.0f, 1.0f, 0.0001f), 0.0f, floatAttributes (formatPercent));

    b.addFloat ("zoruvezi_pitch", 1, "Pitch Macro", stepped (-24.0f, 24.0f, 0.01f), 0.0f, floatAttributes (formatSemitones));
    // The default is the top of the range. With the mode and slope defaults below, the filter
    // starts as a fully open 24 dB low-pass, and it is switched off by default as well.
    b.addFloat ("fx_ladder_cutoff", 1, "FilterCutoff", cutoffRange(), 18000.0f, floatAttributes (formatHz));
    b.addUnit ("zoruvezi_density", "Density", 0.5f);
    b.addChoice ("spawn_sync_rate", "Spawn Sync Rate", syncRateChoices, 3);
    b.addFloat ("zoruvezi_width", 0, "Width", stepped (0.0f, 2.0f, 0.0001f), defaults::zoruveziWidth);
    b.addBool ("drone_mode", "Drone Mode", defaults::droneMode);
    b.addUnit ("zoruvezi_drift", "Drift", defaults::zoruveziDrift);
    b.addBool ("spawn_sync_mode", "Spawn Sync", defaults::spawnSyncMode);
    b.addBool ("fx_ladder_enabled", "FilterFilter", false);
    b.addUnit ("fx_ladder_resonance", "FilterResonance", 0.1f);
    // The skew puts a drive of about 3 at mid-travel: 0.5 to the power 1/0.55 is about 0.284, and
    // 1 + 7 * 0.284 is about 2.99.
    b.addFloat ("fx_ladder_drive", 0, "FilterDrive", stepped (1.0f, 8.0f, 0.0001f, 0.55f), 1.0f);
    b.addChoice ("fx_ladder_mode", "FilterMode", { "HP", "BP", "LP" }, 2);
    b.addChoice ("fx_ladder_slope", "FilterSlope", { "12 dB", "24 dB" }, 1);
    b.addBool ("fx_delay_enabled", "Delay", defaults::fxDelayEnabled);
    b.addChoice ("fx_delay_time_left", "Delay Time L", noteDivisionChoices(), defaults::fxDelayTimeLeft);
    b.addChoice ("fx_delay_time_right", "Delay Time R", noteDivisionChoices(), defaults::fxDelayTimeRight);
    b.addBool ("fx_delay_ping_pong", "Delay Ping Pong", false);
    b.addUnit ("fx_delay_feedback", "Delay Feedback", 0.35f);
    b.addFloat ("fx_delay_tone", 1, "Delay Tone", stepped (-1.0f, 1.0f, 0.01f), 0.0f);
    b.addUnit ("fx_delay_mix", "Delay Mix", defaults::fxDelayMix);
    b.addBool ("fx_space_enabled", "Space", defaults::fxSpaceEnabled);
    b.addUnit ("fx_space_size", "Space Size", 0.65f);
    b.addFloat ("fx_space_color", 1, "Space Color", stepped (-1.0f, 1.0f, 0.01f), 0.0f);
    b.addUnit ("fx_space_mix", "Space Mix", defaults::fxSpaceMix);
    // Values are linear amplitude, so the default of 1 is 0 dB, which gainRange places at three
    // quarters of the knob's travel.
    b.addFloat ("output_gain", 1, "Gain", gainRange(), 1.0f, floatAttributes (formatGainAmplitude));
}

void addLayers (Builder& b)
{
    // Each layer adds eight parameters here and six more in the second loop. The host therefore
    // sees the first eight of every layer before the shape of layer 1; merging the loops would
    // reorder the list.
    for (int i = 0; i < numLayers; ++i)
    {
        b.addFloat (materialRangeStart (i), 0, matName ("Start", i), stepped (0.0f, 1.0f, 0.0001f), defaults::materialRangeStart);
        b.addFloat (materialRangeEnd (i), 0, matName ("End", i), stepped (0.0f, 1.0f, 0.0001f), defaults::materialRangeEnd);
        b.addFloat (materialProbe (i), 0, matName ("Probe", i), stepped (0.0f, 1.0f, 0.0001f), defaults::materialProbe);
        b.addFloat (materialMagnify (i), 0, matName ("Magnify", i), stepped (0.0f, 1.0f, 0.0001f), defaults::materialMagnify);
        b.addFloat (materialGain (i), 1, matName ("Gain", i), gainRange(), 1.0f, floatAttributes (formatGainAmplitude));
        b.addFloat (materialTune (i), 1, matName ("Pitch", i), stepped (-24.0f, 24.0f, 0.01f), 0.0f, floatAttributes (formatSemitones));
        // The Builder has no integer helper, so this one is added straight to the layout, with its
        // hint written out.
        b.layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { materialRoot (i), 0 }, matName ("Root", i), 0, 127, 60));
        b.addChoice (materialPlayStyle (i), matName ("Play Style", i), { "One Shot", "Wrap Loop", "Ping Pong Loop" }, 1);
    }

    for (int i = 0; i < numLayers; ++i)
    {
        b.addChoice (materialShape (i), matName ("Shape", i), shapeChoices, 3);
        b.addFloat (materialFadeIn (i), 0, matName ("Fade In", i), stepped (0.0f, 1.0f, 0.0001f), defaults::materialFadeIn);
        b.addFloat (materialFadeOut (i), 0, matName ("Fade Out", i), stepped (0.0f, 1.0f, 0.0001f), defaults::materialFadeOut);
        b.addFloat (materialPan (i), 0, matName ("Pan", i), stepped (-1.0f, 1.0f, 0.01f), 0.0f, floatAttributes (formatPan));
        b.addChoice (materialDirection (i), matName ("Direction", i), { "FWD", "BACK" }, 0);
        // The default is the geometric mean of 5 and 5000, the square root of 25000, which
        // fragmentRange maps to the exact middle of the knob.
        b.addFloat (materialFragment (i), 1, matName ("Fragment", i), fragmentRange(), 158.11388f, floatAttributes (formatFragmentMs));
    }
}

void addSchedulerAndDynamics (Builder& b)
{
    // The stored value is a fraction from 0 to 1; only the text turns it into time, with 1 shown
    // as "500 ms".
    b.addFloat ("zoruvezi_fade_in", 0, "Zoruvezi Fade In", stepped (0.0f, 1.0f, 0.0001f), 0.0f, floatAttributes (formatZoruveziFade));
    b.addFloat ("zoruvezi_fade_out", 0, "Zoruvezi Fade Out", stepped (0.0f, 1.0f, 0.0001f), 0.0f, floatAttributes (formatZoruveziFade));
    b.addChoice ("zoruvezi_shape", "Zoruvezi Shape", shapeChoices, defaults::zoruveziShape);
    b.addChoice ("scheduler_mode", "Scheduler Mode", { "Clock", "Cloud", "Chain", "Weave" }, defaults::schedulerMode);
    b.addUnit ("scheduler_character", "Character", defaults::schedulerCharacter);
    b.addChoice ("scheduler_quantize", "Scheduler Quantize", { "Normal", "Dotted", "Triplet" }, 0);
    b.addFloat ("grain_cloud_x", 0, "Macro X", stepped (0.0f, 1.0f, 0.0001f), 0.5f, percentAttributes());
    b.addFloat ("grain_cloud_y", 0, "Macro Y", stepped (0.0f, 1.0f, 0.0001f), 0.5f, percentAttributes());
    b.addFloat ("zoruvezi_pan", 0, "Pan Macro", stepped (-1.0f, 1.0f, 0.0001f), 0.0f);

    b.addBool ("fx_limiter_enabled", "FX Compressor", false);
    b.addFloat ("fx_limiter_threshold", 1, "Compressor Threshold", stepped (-24.0f, 0.0f, 0.1f), -1.0f, floatAttributes (formatDecibels));
    b.addFloat ("fx_limiter_release", 1, "Compressor Release", limiterReleaseRange(), 100.0f, floatAttributes (formatMs));
    b.addFloat ("fx_limiter_ratio", 1, "Dynamics Ratio", stepped (1.0f, 20.0f, 0.1f), defaults::fxLimiterRatio, floatAttributes (formatRatio));
    // The zero step leaves the attack continuous, as a fixed step would be too coarse near 0.001
    // ms. The skew of 0.3 puts about 9.9 ms at mid-travel, close to the default.
    b.addFloat ("fx_limiter_attack", 1, "Dynamics Attack", stepped (0.001f, 100.0f, 0.0f, 0.3f), 10.0f, floatAttributes (formatMs));
    b.addBool ("fx_limiter_limit", "Dynamics Limit", defaults::fxLimiterLimit);
    b.addBool ("fx_delay_link", "Delay Link", defaults::fxDelayLink);
    // Both entries read the same and automation is off, yet the parameter still takes a place in
    // the list: removing it would shift the host index of every parameter after it.
    b.addChoice ("fx_compressor_model", "Compressor Model (legacy)", { "Original", "Original" }, 0,
                 juce::AudioParameterChoiceAttributes().withAutomatable (false));
    b.addFloat ("fx_compressor_input", 1, "Compressor Input", stepped (-24.0f, 24.0f, 0.1f), 0.0f, floatAttributes (formatDecibels));
    b.addBool ("fx_compressor_auto_gain", "Compressor Auto Gain", true);
    b.addBool ("output_limiter_enabled", "Output Limiter", defaults::outputLimiterEnabled);
    b.addFloat ("output_limiter_ceiling", 1, "Output Ceiling", stepped (-24.0f, 0.0f, 0.1f), defaults::outputLimiterCeilingDb, floatAttributes (formatDbfs));
    b.addChoice ("fx_filter_model", "Filter Model", { "Clean", "Dirty" }, defaults::fxFilterModel);
}

// Starting values for one EQ band; shelf is read only for the outer bands, since addEq creates no
// shelf switch for the middle one.
struct EqBandDefaults
{
    float frequency, gain, q;
    bool shelf, enabled;
};

// The table is sized by numEqBands but filled by hand. If that constant grew, the extra rows would
// be zeroed, and a frequency of 0 lies below the range's 20 Hz minimum.
constexpr EqBandDefaults eqBandDefaults[numEqBands] = { { 80.0f, 0.0f, 0.70710677f, true, true },
                                                        { 1000.0f, 0.0f, 1.0f, false, true },
                                                        { 8000.0f, 0.0f, 0.70710677f, true, true } };

void addEq (Builder& b)
{
    b.addBool ("fx_eq_enabled", "FX EQ", false);
    // The outer bands add four parameters each and the middle band three, so a parameter's place
    // cannot be computed as band times a fixed count.
    for (int band = 0; band < numEqBands; ++band)
    {
        const auto& d = eqBandDefaults[band];
        const juce::String prefix = "EQ " + juce::String (band + 1) + " ";
        b.addFloat (fxEqFrequency (band), 1, prefix + "Frequency", eqFrequencyRange(), d.frequency, floatAttributes (formatEqHz));
        b.addFloat (fxEqGain (band), 1, prefix + "Gain", stepped (-18.0f, 18.0f, 0.1f), d.gain, floatAttributes (formatDecibels));
        b.addFloat (fxEqQ (band), 1, prefix + "Q", eqQRange(), d.q, floatAttributes (formatQ));
        if (band != 1) // the middle band is always a peak
            b.addBool (fxEqShelf (band), prefix + "Shelf", d.shelf);
    }
    // The enable switches form a separate loop so that they follow the settings of every band in
    // host order.
    for (int band = 0; band < numEqBands; ++band)
        b.addBool (fxEqBandEnabled (band), "EQ " + juce::String (band + 1) + " Enabled", eqBandDefaults[band].enabled);
}

void addTail (Builder& b)
{
    // The value is an order code, not a quantity: the default 0 reads "Filter > EQ > Delay > Space
    // > Compressor", and neighbouring codes are simply different permutations. The upper bound
    // follows numEffectOrders, so each value decodes to a distinct order.
    b.layout.add (std::make_unique<juce::AudioParameterInt> (
        juce::ParameterID { "fx_chain_order", 1 }, "FX Order", 0, numEffectOrders - 1, 0,
        juce::AudioParameterIntAttributes().withStringFromValueFunction ([] (int v, int len) { return formatFxOrder (v, len); })));
    b.addBool ("fragment_unified", "Fragment Unified", defaults::fragmentUnified);
    b.addBool ("scheduler_single", "Scheduler Single", defaults::schedulerSingle);
    b.addFloat ("macro_1", 0, "Macro 1", stepped (0.0f, 1.0f, 0.0001f), 0.0f, percentAttributes());
    b.addFloat ("macro_2", 0, "Macro 2", stepped (0.0f, 1.0f, 0.0001f), 0.0f, percentAttributes());
    b.addBool ("fx_delay_sync", "Delay Sync", defaults::fxDelaySync);
    // On the logarithmic delayTimeRange the default of 500 ms sits at two thirds of the travel, as
    // log(100) / log(1000) is 2/3.
    b.addFloat ("fx_delay_time_left_ms", 1, "Delay Time L (ms)", delayTimeRange(), 500.0f, floatAttributes (formatMs));
    b.addFloat ("fx_delay_time_right_ms", 1, "Delay Time R (ms)", delayTimeRange(), 500.0f, floatAttributes (formatMs));
    b.addChoice ("fx_compressor_mode", "Compressor Mode", { "Peak", "Glue" }, 1);
    b.addFloat ("fx_space_duck", 1, "Space Duck", stepped (0.0f, 1.0f, 0.0001f), 0.0f, floatAttributes (formatWholePercent));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayoutFromCatalog()
{
    Builder b;
    addGlobals (b);
    addLayers (b);
    addSchedulerAndDynamics (b);
    addEq (b);
    addTail (b);
    // The layout owns its parameters through unique pointers and cannot be copied. As a member of
    // b it would not be moved implicitly, so the move has to be spelled out.
    return std::move (b.layout);
}
} // namespace zorel::params
