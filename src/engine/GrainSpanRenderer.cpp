#include "engine/GrainSpanRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "engine/GrainRenderer.h"

namespace zorel::engine
{
namespace
{
// The grain's material and bounds, fixed for the span.
struct Reader
{
    const float* left = nullptr;
    const float* right = nullptr;
    double start = 0.0;
    double length = 1.0;
    GrainRenderer::ReadRange range;

    Reader (const juce::AudioBuffer<float>& material, double boundsStart, double boundsLength) noexcept
        : start (boundsStart), length (std::max (1.0, boundsLength)),
          range (GrainRenderer::readRange (material.getNumSamples(), start, length))
    {
        left = material.getReadPointer (0);
        right = material.getReadPointer (material.getNumChannels() > 1 ? 1 : 0);
    }

    double offset (double position) const noexcept { return GrainRenderer::offsetInBounds (start, length, position); }
    StereoSample readOffset (double r) const noexcept { return GrainRenderer::readAt (left, right, range, start + r); }
};

// Four floats, lane by lane the same arithmetic as four scalars; the clear run
// below reads and interpolates both sides at once in the first two lanes.
using Lanes = float __attribute__ ((vector_size (16)));

// What a clear run holds constant: the read, the window and the move are all
// that act, the position stays short of `limit` in the direction it moves and
// the age short of `ageLimit`.
struct ClearRun
{
    const float* left = nullptr;
    const float* right = nullptr;
    const float* table = nullptr;
    double start = 0.0;
    double move = 0.0;
    double limit = 0.0;
    double ageLimit = 0.0;
    double grainLength = 0.0;
    double planned = 1.0;
    float leftAmplitude = 0.0f;
    float rightAmplitude = 0.0f;
};

struct ClearState
{
    double position = 0.0;
    double age = 0.0;
    float windowPosition = 0.0f;
    bool ended = false;
};

// Renders samples [n, count) while the run stays clear; returns the first sample
// it did not render. Step for step the arithmetic of the general sample.
template <bool forward>
int runClear (const ClearRun& c, ClearState& state, float* outLeft, float* outRight, int n, int count) noexcept
{
    constexpr int last = dsp::WindowTables::tableSize - 1;
    double position = state.position;
    double age = state.age;
    float windowPosition = state.windowPosition;
    const float p = windowPosition > 0.0f ? std::min (windowPosition, 1.0f) : 0.0f;
    int index = std::clamp ((int) (p * (float) last), 0, last);
    const Lanes amplitudes { c.leftAmplitude, c.rightAmplitude, 0.0f, 0.0f };

    while (n < count && (forward ? position <= c.limit : position >= c.limit) && age < c.ageLimit)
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
            state.ended = true;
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

    constexpr int last = dsp::WindowTables::tableSize - 1;
    const float* table = windows.tables[(size_t) std::clamp (g.windowShape, 0, dsp::WindowTables::numShapes - 1)].data();
    const double planned = std::max (1.0, g.plannedLength);
    const auto fades = GrainRenderer::effectiveFades (g);
    const double xf = GrainRenderer::crossfadeLength (g);
    const double b0 = g.boundsStart;
    const double length = std::max (1.0, g.boundsLength);
    const double end = b0 + length;
    const double belowEnd = GrainRenderer::below (end);
    const double loopLength = length - xf;
    const double lastAge = std::ceil (g.length);
    const int style = g.playStyle;
    const double speed = g.speed;
    const float leftAmplitude = g.leftAmplitude;
    const float rightAmplitude = g.rightAmplitude;
    const double grainLength = g.length;
    const double releaseStart = g.releaseStart;
    const double releaseRate = g.releaseRate;

    double position = g.position;
    double age = g.age;
    int direction = g.direction;
    float windowPosition = g.windowPosition;
    float releaseLevel = g.releaseLevel;

    const auto envelope = [&]() noexcept
    {
        const float p = windowPosition > 0.0f ? std::min (windowPosition, 1.0f) : 0.0f;
        const float window = table[std::clamp ((int) (p * (float) last), 0, last)];
        float u = 1.0f;
        if (fades.in > 0.0 && fades.in > age)
            u = std::min (1.0f, GrainRenderer::smoothstep (std::clamp (age / fades.in, 0.0, 1.0)));
        if (fades.out > 0.0)
        {
            const double remaining = std::max (0.0, planned - age - 1.0);
            if (fades.out > remaining)
                u = std::min (u, GrainRenderer::smoothstep (std::min (1.0, remaining / fades.out)));
        }
        float env = window * u;
        if (releaseLevel >= 0.0f)
        {
            const double r = std::clamp ((lastAge - age - 1.0) * releaseRate, 0.0, 1.0);
            env = std::min (releaseLevel * GrainRenderer::smoothstep (r), env);
        }
        return env;
    };

    std::optional<Reader> reader;
    if (material != nullptr)
        reader.emplace (*material, b0, g.boundsLength);

    // Where only the read, the window and the move act, samples go through a clear
    // run: while the position keeps clear of the bounds, the material's ends and the
    // loop's fades by more than one step, and the age is past the fade-in, before
    // the fade-out and short of a release. The margins leave rounding no say.
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double clearAgeLow = fades.in > 0.0 ? fades.in : -infinity;
    const double clearAgeHigh = std::min (fades.out > 0.0 ? planned - fades.out - 2.0 : infinity, releaseStart);
    double clearLow = infinity, clearHigh = -infinity;
    const auto findClearBounds = [&]() noexcept
    {
        clearLow = infinity;
        clearHigh = -infinity;
        if (! reader || length <= 1.0 || ! std::isfinite (speed) || releaseLevel >= 0.0f)
            return;
        const double step = std::abs (speed);
        double low = std::max (b0 + step, (double) reader->range.lo + 1.0) + 2.0;
        double high = std::min (end - step, (double) reader->range.hi - 1.0) - 2.0;
        if (xf > 0.0 && (style == 2 || (style == 1 && direction <= 0)))
            low = std::max (low, b0 + xf + 2.0);
        if (xf > 0.0 && (style == 2 || (style == 1 && direction > 0)))
            high = std::min (high, end - xf - 2.0);
        clearLow = low;
        clearHigh = high;
    };
    findClearBounds();

    Outcome outcome;
    for (int n = 0; n < count; ++n)
    {
        if (position >= clearLow && position <= clearHigh && age >= clearAgeLow && age < clearAgeHigh)
        {
            ClearRun run;
            run.left = reader->left;
            run.right = reader->right;
            run.table = table;
            run.start = b0;
            run.move = direction * speed;
            run.limit = run.move >= 0.0 ? clearHigh : clearLow;
            run.ageLimit = clearAgeHigh;
            run.grainLength = grainLength;
            run.planned = planned;
            run.leftAmplitude = leftAmplitude;
            run.rightAmplitude = rightAmplitude;
            ClearState state { position, age, windowPosition, false };
            n = run.move >= 0.0 ? runClear<true> (run, state, outLeft, outRight, n, count)
                                : runClear<false> (run, state, outLeft, outRight, n, count);
            position = state.position;
            age = state.age;
            windowPosition = state.windowPosition;
            outcome.rendered = n;
            if (state.ended)
            {
                outcome.ended = true;
                break;
            }
            if (n >= count)
                break;
        }

        StereoSample s;
        if (reader)
        {
            const double r = reader->offset (position);
            s = reader->readOffset (r);
            if (xf > 0.0)
            {
                if (style == 1)
                {
                    double into = -1.0, from = 0.0;
                    if (direction > 0 && r >= length - xf)
                    {
                        into = r - (length - xf);
                        from = b0 + into;
                    }
                    else if (direction < 0 && r <= xf)
                    {
                        into = xf - r;
                        from = b0 + length - into;
                    }
                    if (into >= 0.0)
                    {
                        const auto s2 = reader->readOffset (reader->offset (from));
                        const float w = GrainRenderer::smoothstep (std::clamp (into / xf, 0.0, 1.0));
                        s.left += (s2.left - s.left) * w;
                        s.right += (s2.right - s.right) * w;
                    }
                }
                else if (style == 2)
                {
                    const double d = std::max (0.0, std::min (end - position, position - b0));
                    if (d < xf)
                    {
                        const float w = GrainRenderer::smoothstep (std::clamp (d / xf, 0.0, 1.0));
                        s.left *= w;
                        s.right *= w;
                    }
                }
            }
        }

        if (releaseLevel < 0.0f && age >= releaseStart)
            releaseLevel = envelope();
        const float env = envelope();

        // The move of GrainRenderer::advance, for a grain that keeps no wrap count.
        bool ended = false;
        const double previous = position - b0;
        position += direction * speed;
        double r = position - b0;
        if (! std::isfinite (r))
        {
            ended = true;
        }
        else
        {
            const bool inside = r >= 0.0 && r < length;
            const bool bouncesOffStart = style == 2 && direction < 0 && r == 0.0;
            if (! inside || bouncesOffStart)
            {
                if (style == 1)
                {
                    if (r >= length)
                        r -= (std::floor ((r - length) / loopLength) + 1.0) * loopLength;
                    else if (r < 0.0)
                        r += std::ceil (-r / loopLength) * loopLength;
                    r = std::clamp (r, 0.0, GrainRenderer::below (length));
                }
                else if (style == 2)
                {
                    const double cycle = 2.0 * length;
                    const double unfolded = direction > 0 ? previous : cycle - previous;
                    const double m = std::fmod (unfolded + speed, cycle);
                    r = m > length ? cycle - m : m;
                    direction = m < length ? 1 : -1;
                }
                else
                {
                    ended = true;
                }
                if (! ended)
                    position = b0 + r;
            }
            if (! ended && position >= end)
                position = belowEnd;
        }
        if (! ended)
        {
            age += 1.0;
            ended = age >= grainLength;
        }

        outLeft[n] += s.left * leftAmplitude * env;
        outRight[n] += s.right * rightAmplitude * env;
        windowPosition = (float) std::clamp (age / planned, 0.0, 1.0);
        outcome.rendered = n + 1;
        if (ended)
        {
            outcome.ended = true;
            break;
        }
        findClearBounds();
    }

    g.position = position;
    g.age = age;
    g.direction = direction;
    g.windowPosition = windowPosition;
    g.releaseLevel = releaseLevel;
    return outcome;
}
} // namespace zorel::engine
