#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "domain/Grain.h"
#include "dsp/WindowTables.h"
#include "engine/GrainSpanRenderer.h"

namespace zorel::engine
{
// Runs several grains that GrainSpanRenderer can run side by side, one grain per
// vector lane, over a span of output samples. Each grain takes exactly the
// samples and the ways GrainSpanRenderer::run would give it: its clear samples go
// through the lanes, the others through its own general step. The double
// arithmetic of a lane (position, age, window position, read index) is the
// scalar's operation for operation; only the float read, interpolation and mix
// may round differently on the AVX2 path, which contracts them into FMAs. The
// grains are added into the sums in the order given, sample by sample.
struct GrainLanes
{
    // The SSE2 baseline (two grains at a time) always works; AVX2 with FMA (four)
    // is taken where the processor has it, unless ZOREL_BASELINE_SIMD is "1".
    enum class Path
    {
        baseline,
        avx2
    };

    static constexpr int maxWidth = 4;

    // Read once per process.
    static Path fastestPath() noexcept;
    static bool isAvailable (Path path) noexcept;
    static int width (Path path) noexcept { return path == Path::avx2 ? 4 : 2; }
    static const char* name (Path path) noexcept { return path == Path::avx2 ? "AVX2+FMA" : "SSE2 baseline"; }

    struct Member
    {
        domain::Grain* grain = nullptr;
        const juce::AudioBuffer<float>* material = nullptr; // with channels and samples
    };

    // Renders `members` (at most width(path)) over `count` samples; outcomes[k]
    // tells how members[k] fared, as GrainSpanRenderer::run would.
    static void run (Path path, const Member* members, int numMembers, const dsp::WindowTables& windows, float* left,
                     float* right, int count, GrainSpanRenderer::Outcome* outcomes) noexcept;
};
} // namespace zorel::engine
