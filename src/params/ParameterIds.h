#pragma once

#include <juce_core/juce_core.h>

// Identifier builders for per-layer and per-EQ-band parameters. Indices are 0-based
// and unchecked: an index outside 0-5 (layers) or 0-2 (bands) names no parameter.
namespace zorel::params
{
juce::String materialRangeStart (int index);
juce::String materialRangeEnd (int index);
juce::String materialProbe (int index);
juce::String materialMagnify (int index);
juce::String materialGain (int index);
juce::String materialTune (int index);
juce::String materialRoot (int index);
juce::String materialPlayStyle (int index);
juce::String materialShape (int index);
juce::String materialFadeIn (int index);
juce::String materialFadeOut (int index);
juce::String materialPan (int index);
juce::String materialDirection (int index);
juce::String materialFragment (int index);

juce::String fxEqFrequency (int index);
juce::String fxEqGain (int index);
juce::String fxEqQ (int index);
juce::String fxEqShelf (int index);
juce::String fxEqBandEnabled (int index);

constexpr int numLayers = 6;
constexpr int numEqBands = 3;
constexpr int numParameters = 161;
} // namespace zorel::params
