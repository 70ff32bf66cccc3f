#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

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

    // The material samples a read inside the bounds may touch: bounds past the
    // material's end read its last sample.
    struct ReadRange
    {
        int lo = 0;
        int hi = 0;
    };

    static float smoothstep (double x) noexcept;

    static ReadRange readRange (int materialSamples, double boundsStart, double length) noexcept
    {
        const int lo = (int) std::clamp (std::floor (boundsStart), 0.0, (double) (materialSamples - 1));
        const double span = std::ceil (length);
        const int count = span <= 0.0 ? 1 : (int) std::min ((double) (materialSamples - lo), span);
        return { lo, lo + count - 1 };
    }

    // Where `position` lies from the bounds' start, wrapped into [0, length).
    static double offsetInBounds (double boundsStart, double length, double position) noexcept
    {
        if (length <= 1.0)
            return 0.0;
        const double relative = position - boundsStart;
        if (relative >= 0.0 && relative < length)
            return relative;
        const double r = std::fmod (relative, length);
        return r < 0.0 ? r + length : r;
    }

    static float catmullRom (float y0, float y1, float y2, float y3, float f) noexcept
    {
        const float c1 = 0.5f * (y2 - y0);
        const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
        return ((c3 * f + c2) * f + c1) * f + y1;
    }

    // The four-point read at source sample `x`, every tap clamped into the range.
    static StereoSample readAt (const float* left, const float* right, ReadRange range, double x) noexcept
    {
        x = std::clamp (x, (double) range.lo, (double) range.hi);
        const int i = std::clamp ((int) std::floor (x), range.lo, range.hi);
        const float f = (float) (x - i);
        const int i0 = std::clamp (i - 1, range.lo, range.hi), i2 = std::clamp (i + 1, range.lo, range.hi),
                  i3 = std::clamp (i + 2, range.lo, range.hi);
        return { catmullRom (left[i0], left[i], left[i2], left[i3], f), catmullRom (right[i0], right[i], right[i2], right[i3], f) };
    }

    static double below (double x) noexcept { return std::nextafter (x, -std::numeric_limits<double>::infinity()); }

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
