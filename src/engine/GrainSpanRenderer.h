#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "domain/Grain.h"
#include "dsp/WindowTables.h"

namespace zorel::engine
{
// Runs one grain whose sound does not evolve over a span of output samples, adding
// it into the span's sums. What stays constant over the span (bounds, clamps,
// fades, loop crossfade, window table, gains) is worked out once; each sample
// reads, shapes and mixes. The arithmetic is GrainRenderer's, step for step.
struct GrainSpanRenderer
{
    struct Outcome
    {
        int rendered = 0;   // samples the grain sounded in, its last one included
        bool ended = false; // it ended on its last rendered sample
    };

    // A grain this renderer can run: no evolution, no fade of its layer, a finite
    // start and position.
    static bool canRun (const domain::Grain& grain) noexcept;

    // `material` is null when the grain's layer is silent or empty.
    static Outcome run (domain::Grain& grain, const juce::AudioBuffer<float>* material, const dsp::WindowTables& windows,
                        float* left, float* right, int count) noexcept;
};
} // namespace zorel::engine
