#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "params/ParameterIds.h"

namespace zorel::params
{
// Builds the 161 host parameters in host order, as a flat list. Every call makes
// new parameter objects; the processor calls it once and hands them to its tree.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayoutFromCatalog();

namespace defaults
{
constexpr float zoruveziWidth = 1.0f;
constexpr bool droneMode = false;
constexpr float zoruveziDrift = 0.0f;
constexpr bool spawnSyncMode = false;
constexpr bool fxDelayEnabled = false;
constexpr int fxDelayTimeLeft = 3;
constexpr int fxDelayTimeRight = 3;
constexpr float fxDelayMix = 0.22f;
constexpr bool fxSpaceEnabled = false;
constexpr float fxSpaceMix = 0.25f;
constexpr float materialRangeStart = 0.0f;
constexpr float materialRangeEnd = 1.0f;
constexpr float materialProbe = 0.0f;
constexpr float materialMagnify = 0.0f;
constexpr float materialFadeIn = 0.0f;
constexpr float materialFadeOut = 0.0f;
constexpr int zoruveziShape = 0;
constexpr int schedulerMode = 0;
constexpr float schedulerCharacter = 0.5f;
constexpr float fxLimiterRatio = 4.0f;
constexpr bool fxLimiterLimit = false;
constexpr bool fxDelayLink = false;
constexpr bool outputLimiterEnabled = false;
constexpr float outputLimiterCeilingDb = -1.0f;
constexpr int fxFilterModel = 0;
constexpr bool fragmentUnified = false;
constexpr bool schedulerSingle = false;
constexpr bool fxDelaySync = true;
} // namespace defaults
} // namespace zorel::params
