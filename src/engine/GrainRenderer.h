#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "domain/Grain.h"
#include "dsp/WindowTables.h"

namespace zorel::engine
{
struct StereoSample
{
    float left = 0.0f;
    float right = 0.0f;
};

// The per-sample arithmetic of one grain: reading its material, the loop
// treatment of its play style, its envelope and the movement of its read
// position. Pure functions of the grain record; the engine owns the pool.
struct GrainRenderer
{
    struct Fades
    {
        double in = 0.0;
        double out = 0.0;
    };

    static constexpr int shortLoopCrossfade = 24;
    static constexpr double maxCrossfade = 96.0;

    static float smoothstep (double x) noexcept;

    // Four-point (Catmull-Rom) read at `position`, wrapped into the bounds and
    // clamped to the material. A mono material gives the same sample on both sides.
    static StereoSample read (const juce::AudioBuffer<float>& material, double boundsStart, double boundsLength, double position) noexcept;

    // Crossfade or edge fades near the bounds' ends, for the sample read at the
    // grain's current position.
    static StereoSample applyLoopTreatment (const domain::Grain& grain, const juce::AudioBuffer<float>& material, StereoSample s) noexcept;

    // The loop crossfade length in samples, 0 when the bounds are too short for one.
    static double crossfadeLength (const domain::Grain& grain) noexcept;

    // Fades as they act: a set fade lasts at least min(half the grain, 128 samples),
    // and both shrink together when they would overlap.
    static Fades effectiveFades (const domain::Grain& grain) noexcept;

    static float envelope (const domain::Grain& grain, const dsp::WindowTables& windows) noexcept;

    // Moves the read position one output sample on: wraps, reflects or leaves the
    // bounds as the play style says. False when the grain has to end.
    static bool advance (domain::Grain& grain) noexcept;
};
} // namespace zorel::engine
