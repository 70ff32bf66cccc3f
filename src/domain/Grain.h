#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "domain/MaterialBank.h"
#include "domain/ModulationSnapshot.h"

namespace zorel::domain
{
inline constexpr int kNumEvolutionLanes = 4; // layer tune, layer pan, "zoruvezi_pitch", layer gain

// How one evolving source develops along one grain's life.
struct GrainEvolutionSlotState
{
    std::array<float, kNumEvolutionLanes> values {};
    std::array<float, kNumEvolutionLanes> previousValues {};
    std::array<float, kNumEvolutionLanes> nextValues {};
    std::array<int, kNumEvolutionLanes> nextLanes {};
    std::array<float, kNumEvolutionLanes> applied {};
    double phase = 0.0;        // shape: cycles; random: progress towards the next draw
    double progressTime = 0.0; // age at which the current random cycle began
    double lastTime = 0.0;     // age at the last evaluation
    double cycle = 0.0;        // samples per random cycle
    std::uint32_t generation = 0;
    std::int64_t wrapsAtStart = 0;
    bool started = false;
    bool linked = false;
    bool affectsGrain = false;
};

// One grain of the engine's pool. The asset reference keeps the material alive
// for as long as the grain sounds, whatever the bank does meanwhile.
struct Grain
{
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    // What rendering a sample reads or writes comes first, apart from the
    // evolution states and the launch record behind it.
    double position = 0.0; // fractional source sample being read
    double age = 0.0;
    double speed = 1.0;    // source samples per output sample; the direction is separate
    double boundsStart = 0.0;
    double boundsLength = 0.0;
    double length = 0.0;   // age at which the grain ends
    double plannedLength = 0.0;
    double releaseStart = infinity;
    double releaseRate = 0.0;
    double fadeIn = 0.0;
    double fadeOut = 0.0;
    float windowPosition = 0.0f;
    float releaseLevel = -1.0f; // below 0 while not releasing
    float leftAmplitude = 0.0f;
    float rightAmplitude = 0.0f;
    // Falls to 0 over a few milliseconds once the layer stops being playable; the
    // grain then runs on silent to its length.
    float layerLevel = 1.0f;
    float layerLevelFall = 0.0f; // per sample
    int direction = 1;     // +1 forward, -1 backward
    int playStyle = 0;     // 0 one-shot, 1 loop with crossfade, 2 loop with edge fades
    int windowShape = 3;
    int layer = -1;
    std::uint16_t evolutionSlots = 0; // bit s: slot s evolves this grain
    bool pitchEvolves = false;
    bool shortLoop = false;
    bool active = false;
    MaterialAsset::Ptr asset;

    std::uint64_t id = 0; // >= 1 once launched
    std::uint64_t voiceHandle = 0;
    int channel = 0;      // 0 for the drone voice
    double baseSpeed = 1.0;
    double sectionTime = 0.0;
    float gain = 0.0f;
    float velocity = 0.0f;
    float leftFactor = 1.0f;
    float rightFactor = 1.0f;

    std::int64_t wraps = 0;
    std::int64_t wrapsAtLastEvaluation = 0;
    std::array<float, kNumEvolutionLanes> evolutionBases {};
    std::array<float, kNumEvolutionLanes> displayBases {};
    double lifetime = 0.0;
    double baseRatio = 1.0;

    double ratio = 1.0;
    double ratioTarget = 1.0;
    float lastSemitones = 0.0f;
    double ratioStep = 0.0;
    float pan = 0.0f;
    float panTarget = 0.0f;
    float leftFactorTarget = 1.0f;
    float rightFactorTarget = 1.0f;
    float panStep = 0.0f;
    float leftFactorStep = 0.0f;
    float rightFactorStep = 0.0f;
    float gainFactor = 1.0f;
    float gainFactorTarget = 1.0f;
    float gainStep = 0.0f;
    float lastGain = 0.75f;
    int ratioSteps = 0;
    int gainSteps = 0;
    int panSteps = 0;

    std::array<GrainEvolutionSlotState, kNumModulators> evolutionStates {};
};
} // namespace zorel::domain
