#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Value texts, the percent parser and the custom knob ranges of the parameter
// catalog. Only formatGainAmplitude and formatMidiNoteName are meant for the rest of
// the program; the others are the catalog's own and are declared here so they can
// be checked one by one.
namespace zorel::params
{
juce::String formatGainAmplitude (float linearGain);
juce::String formatMidiNoteName (int midiNote);

juce::String formatPercent (float value);
juce::String formatSemitones (float value);
juce::String formatHz (float value);
juce::String formatMs (float value);
juce::String formatZoruveziFade (float value);
juce::String formatPan (float value);
juce::String formatFragmentMs (float value);
juce::String formatDecibels (float value);
juce::String formatRatio (float value);
juce::String formatDbfs (float value);
juce::String formatEqHz (float value);
juce::String formatQ (float value);
juce::String formatWholePercent (float value);

float parsePercent (const juce::String& text);

juce::NormalisableRange<float> cutoffRange();
juce::NormalisableRange<float> gainRange();
juce::NormalisableRange<float> fragmentRange();
juce::NormalisableRange<float> limiterReleaseRange();
juce::NormalisableRange<float> eqFrequencyRange();
juce::NormalisableRange<float> eqQRange();
juce::NormalisableRange<float> delayTimeRange();
} // namespace zorel::params
