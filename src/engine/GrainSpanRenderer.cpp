#include "engine/GrainSpanRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/GrainSpanState.h"

namespace zorel::engine
{
namespace
{
// Four floats, lane by lane the same arithmetic as four scalars; the clear run
// below reads and interpolates both sides at once in the first two lanes.
using Lanes = float __attribute__ ((vector_size (16)));

// Renders samples [n, count) while the run stays clear; returns the first sample
// it did not render. Step for step the arithmetic of the general sample.
int runClear (const GrainSpanState::ClearRun& c, GrainSpanState& state, bool& ended, float* outLeft, float* outRight,
              int n, int count) noexcept
{
    constexpr int last = dsp::WindowTables::tableSize - 1;
    double position = state.position;
    double age = state.age;
    float windowPosition = state.windowPosition;
    int index = state.windowIndex();
    const Lanes amplitudes { c.leftAmplitude, c.rightAmplitude, 0.0f, 0.0f };

    while (n < count && position >= c.low && position <= c.high && age < c.ageLimit)
    {
        const double x = c.start + (position - c.start);
        const int i = (int) x;
        const float f = (float) (x - i);
        Lanes l, r;
        std::memcpy (&l, c.left + i - 1, sizeof l);
        std::memcpy (&r, c.right + i - 1, sizeof r);
        const Lanes y0 = __builtin_shufflevector (l, r, 0, 4, 1, 5);
        const Lanes y2 = __builtin_shufflevector (l, r, 2, 6, 3, 7);
        const Lanes y1 = __builtin_shufflevector (y0, y0, 2, 3, 2, 3);
        const Lanes y3 = __builtin_shufflevector (y2, y2, 2, 3, 2, 3);
        const Lanes c1 = 0.5f * (y2 - y0);
        const Lanes c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const Lanes c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
        const Lanes sample = ((c3 * f + c2) * f + c1) * f + y1;
        const float env = c.table[index];
        position += c.move;
        age += 1.0;
        const Lanes mixed = sample * amplitudes * env;
        outLeft[n] += mixed[0];
        outRight[n] += mixed[1];
        windowPosition = (float) std::clamp (age / c.planned, 0.0, 1.0);
        ++n;
        if (age >= c.grainLength)
        {
            ended = true;
            break;
        }
        // In [0, 1] as the line above leaves it, so no clamp is needed.
        index = (int) (windowPosition * (float) last);
    }
    state.position = position;
    state.age = age;
    state.windowPosition = windowPosition;
    return n;
}
} // namespace

bool GrainSpanRenderer::canRun (const domain::Grain& g) noexcept
{
    return g.evolutionSlots == 0 && ! g.pitchEvolves && g.layerLevelFall == 0.0f && std::isfinite (g.boundsStart)
           && std::isfinite (g.position);
}

GrainSpanRenderer::Outcome GrainSpanRenderer::run (domain::Grain& g, const juce::AudioBuffer<float>* material,
                                                   const dsp::WindowTables& windows, float* outLeft, float* outRight,
                                                   int count) noexcept
{
    if (g.age >= g.length)
        return { 0, true };

    GrainSpanState state;
    state.begin (g, material, windows);
    Outcome outcome;
    for (int n = 0; n < count;)
    {
        bool ended = false;
        if (state.isClear())
            n = runClear (state.clearRun(), state, ended, outLeft, outRight, n, count);
        else
        {
            ended = state.step (outLeft[n], outRight[n]);
            ++n;
        }
        outcome.rendered = n;
        if (ended)
        {
            outcome.ended = true;
            break;
        }
    }
    state.end (g);
    return outcome;
}
} // namespace zorel::engine
