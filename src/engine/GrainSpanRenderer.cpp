#include "engine/GrainSpanRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/GrainRenderer.h"

namespace zorel::engine
{
namespace
{
float catmullRom (float y0, float y1, float y2, float y3, float f) noexcept
{
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * f + c2) * f + c1) * f + y1;
}

double below (double x) noexcept
{
    return std::nextafter (x, -std::numeric_limits<double>::infinity());
}

// The grain's material and bounds, fixed for the span.
struct Reader
{
    const float* left = nullptr;
    const float* right = nullptr;
    double start = 0.0;
    double length = 1.0;
    int lo = 0;
    int hi = 0;

    Reader (const juce::AudioBuffer<float>& material, double boundsStart, double boundsLength) noexcept
        : start (boundsStart), length (std::max (1.0, boundsLength))
    {
        const int samples = material.getNumSamples();
        lo = (int) std::clamp (std::floor (start), 0.0, (double) (samples - 1));
        const double span = std::ceil (length);
        const int count = span <= 0.0 ? 1 : (int) std::min ((double) (samples - lo), span);
        hi = lo + count - 1;
        left = material.getReadPointer (0);
        right = material.getReadPointer (material.getNumChannels() > 1 ? 1 : 0);
    }

    double offset (double position) const noexcept
    {
        if (length <= 1.0)
            return 0.0;
        const double relative = position - start;
        if (relative >= 0.0 && relative < length)
            return relative;
        const double r = std::fmod (relative, length);
        return r < 0.0 ? r + length : r;
    }

    StereoSample readOffset (double r) const noexcept
    {
        const double x = std::clamp (start + r, (double) lo, (double) hi);
        const int i = std::clamp ((int) std::floor (x), lo, hi);
        const float f = (float) (x - i);
        const int i0 = std::clamp (i - 1, lo, hi), i2 = std::clamp (i + 1, lo, hi), i3 = std::clamp (i + 2, lo, hi);
        return { catmullRom (left[i0], left[i], left[i2], left[i3], f), catmullRom (right[i0], right[i], right[i2], right[i3], f) };
    }
};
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
    const double belowEnd = below (end);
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

    Outcome outcome;
    for (int n = 0; n < count; ++n)
    {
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
                    r = std::clamp (r, 0.0, below (length));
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
    }

    g.position = position;
    g.age = age;
    g.direction = direction;
    g.windowPosition = windowPosition;
    g.releaseLevel = releaseLevel;
    return outcome;
}
} // namespace zorel::engine
