#pragma once

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

namespace zorel
{
// Raw value pointers of every parameter the audio path reads, resolved once so the
// audio thread never does a string lookup. An entry is null when its identifier
// was not found; readers then use the parameter's default.
struct ParameterPointerCache
{
    using Pointer = const std::atomic<float>*;
    using LayerPointers = std::array<Pointer, 6>;
    using BandPointers = std::array<Pointer, 3>;

    LayerPointers start {}, end {}, probe {}, magnify {}, fragment {}, gain {}, tune {}, root {}, playStyle {}, shape {},
        fadeIn {}, fadeOut {}, pan {}, direction {};

    Pointer materialSelector {}, materialRandomness {}, droneMode {}, zoruveziProbe {}, zoruveziFragment {},
        fragmentUnified {}, zoruveziMagnify {}, zoruveziDensity {}, schedulerCharacter {}, schedulerMode {},
        schedulerSingle {}, schedulerQuantize {}, zoruveziWidth {}, zoruveziPan {}, grainCloudX {}, grainCloudY {},
        macro1 {}, macro2 {}, zoruveziDrift {}, zoruveziPitch {}, zoruveziFadeIn {}, zoruveziFadeOut {},
        zoruveziShape {}, spawnSyncMode {}, spawnSyncRate {};

    Pointer filterEnabled {}, filterCutoff {}, filterResonance {}, filterDrive {}, filterMode {}, filterSlope {},
        filterModel {}, eqEnabled {};

    BandPointers eqFrequency {}, eqGain {}, eqQ {}, eqShelf {}, eqBandEnabled {};

    Pointer delayEnabled {}, delayTimeLeft {}, delayTimeRight {}, delayLink {}, delaySync {}, delayTimeLeftMs {},
        delayTimeRightMs {}, delayPingPong {}, delayFeedback {}, delayTone {}, delayMix {};

    Pointer spaceEnabled {}, spaceSize {}, spaceColor {}, spaceMix {};

    Pointer compressorEnabled {}, compressorThreshold {}, compressorRelease {}, compressorRatio {}, compressorAttack {},
        compressorLimit {}, compressorInput {}, compressorAutoGain {}, compressorMode {};

    Pointer outputLimiterEnabled {}, outputLimiterCeiling {}, outputGain {}, fxChainOrder {};

    // The parameters of the effect modulation targets, in the effect-target table's order.
    std::array<Pointer, 42> extraFx {};

    // Looks every identifier up in the tree; a missing one is logged and left null.
    void resolve (juce::AudioProcessorValueTreeState& tree);

    static float read (Pointer p, float fallback) noexcept
    {
        return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
    }
};
} // namespace zorel
