/*
 * Builds the ID strings of the per-layer and per-band parameters, so that the catalog and any
 * other caller get the same spelling from one place. Each function only supplies a suffix; the two
 * private builders add the prefix and the number. The IDs are the keys by which JUCE's parameter
 * tree finds and restores values, so changing a suffix cuts existing states off from that
 * parameter.
 */
#include "params/ParameterIds.h"

namespace zorel::params
{
namespace
{
// Index 0 with suffix "gain" gives "material_1_gain". The index is not range-checked.
juce::String buildMaterialId (const char* suffix, int index)
{
    return "material_" + juce::String (index + 1) + "_" + suffix;
}

juce::String buildEqId (const char* suffix, int index)
{
    return "fx_eq_" + juce::String (index + 1) + "_" + suffix;
}
} // namespace

juce::String materialRangeStart (int index) { return buildMaterialId ("start", index); }
juce::String materialRangeEnd (int index) { return buildMaterialId ("end", index); }
juce::String materialProbe (int index) { return buildMaterialId ("probe", index); }
juce::String materialMagnify (int index) { return buildMaterialId ("magnify", index); }
juce::String materialGain (int index) { return buildMaterialId ("gain", index); }
// The catalog shows this parameter to the host as "Pitch"; only the ID says tune.
juce::String materialTune (int index) { return buildMaterialId ("tune", index); }
juce::String materialRoot (int index) { return buildMaterialId ("root", index); }
juce::String materialPlayStyle (int index) { return buildMaterialId ("play_style", index); }
juce::String materialShape (int index) { return buildMaterialId ("shape", index); }
juce::String materialFadeIn (int index) { return buildMaterialId ("fade_in", index); }
juce::String materialFadeOut (int index) { return buildMaterialId ("fade_out", index); }
juce::String materialPan (int index) { return buildMaterialId ("pan", index); }
juce::String materialDirection (int index) { return buildMaterialId ("direction", index); }
juce::String materialFragment (int index) { return buildMaterialId ("fragment", index); }

juce::String fxEqFrequency (int index) { return buildEqId ("frequency", index); }
juce::String fxEqGain (int index) { return buildEqId ("gain", index); }
juce::String fxEqQ (int index) { return buildEqId ("q", index); }
juce::String fxEqShelf (int index) { return buildEqId ("shelf", index); }
juce::String fxEqBandEnabled (int index) { return buildEqId ("enabled", index); }
} // namespace zorel::params
