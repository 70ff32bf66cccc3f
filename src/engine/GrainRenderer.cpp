/*
 * Computes what one grain contributes per output sample and moves its read position on. The loop
 * treatment and the movement share crossfadeLength, and must: a wrap skips exactly the stretch
 * that the crossfade has already blended in. Play style 1 wraps, 2 bounces between the bounds, and
 * 0 ends on leaving them. Only advance changes the grain; the other methods just read it.
 */
#include "engine/GrainRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorel::engine
{
// Does not clamp, so callers must pass 0 to 1; 0.25 gives 0.15625.
float GrainRenderer::smoothstep (double x) noexcept
{
    return (float) (x * x * (3.0 - 2.0 * x));
}

StereoSample GrainRenderer::read (const juce::AudioBuffer<float>& material, double boundsStart, double boundsLength, double position) noexcept
{
    const int samples = material.getNumSamples();
    const int channels = material.getNumChannels();
    // A broken position would become an out-of-range index below.
    if (samples <= 0 || channels <= 0 || ! std::isfinite (boundsStart) || ! std::isfinite (position))
        return {};

    // With 1.0 as the first argument, a NaN length also comes out as 1.
    const double length = std::max (1.0, boundsLength);
    const double r = offsetInBounds (boundsStart, length, position);
    return readAt (material.getReadPointer (0), material.getReadPointer (channels > 1 ? 1 : 0),
                   readRange (samples, boundsStart, length), boundsStart + r);
}

// A length of 200 gives 50 and anything from 384 up gives 96. A short loop needs more than 24
// samples, or it gets no crossfade at all.
double GrainRenderer::crossfadeLength (const domain::Grain& grain) noexcept
{
    const double length = std::max (1.0, grain.boundsLength);
    const double xf = grain.shortLoop ? (double) shortLoopCrossfade : std::min (0.25 * length, maxCrossfade);
    return xf >= 2.0 && length > xf ? xf : 0.0;
}

StereoSample GrainRenderer::applyLoopTreatment (const domain::Grain& grain, const juce::AudioBuffer<float>& material, StereoSample s) noexcept
{
    const double xf = crossfadeLength (grain);
    if (xf <= 0.0)
        return s;

    const double b0 = grain.boundsStart;
    const double length = std::max (1.0, grain.boundsLength);
    const double r = offsetInBounds (b0, length, grain.position);

    if (grain.playStyle == 1)
    {
        // Blend towards the sample the wrap will jump to, so the jump is seamless.
        double into = -1.0, from = 0.0;
        // Forward, the last xf samples blend into the first xf. With length 400 and xf 96, offset
        // 352 mixes in offset 48 at weight 0.5, and by offset 400 the sound has reached offset 96,
        // which is where advance lands.
        if (grain.direction > 0 && r >= length - xf)
        {
            into = r - (length - xf);
            from = b0 + into;
        }
        else if (grain.direction < 0 && r <= xf)
        {
            // The mirror image for backward play: the first xf samples blend into the last xf,
            // reaching offset length - xf as r gets to 0.
            into = xf - r;
            from = b0 + length - into;
        }
        if (into >= 0.0)
        {
            const auto s2 = read (material, b0, grain.boundsLength, from);
            const float w = smoothstep (std::clamp (into / xf, 0.0, 1.0));
            s.left += (s2.left - s.left) * w;
            s.right += (s2.right - s.right) * w;
        }
    }
    else if (grain.playStyle == 2)
    {
        // A bounce has no jump to hide, so the gain simply falls to zero towards whichever bound
        // is nearer.
        const double d = std::max (0.0, std::min (b0 + length - grain.position, grain.position - b0));
        if (d < xf)
        {
            const float w = smoothstep (std::clamp (d / xf, 0.0, 1.0));
            s.left *= w;
            s.right *= w;
        }
    }
    return s;
}

// With a planned length of 200, fades of 10 and 150 first become 100 and 150, then scale by 0.8 to
// 80 and 120. A fade of 0 stays off, and scaling may take a fade below the minimum.
GrainRenderer::Fades GrainRenderer::effectiveFades (const domain::Grain& grain) noexcept
{
    const double planned = std::max (1.0, grain.plannedLength);
    const double least = std::min (0.5 * planned, 128.0);
    Fades fades { grain.fadeIn > 0.0 ? std::max (least, grain.fadeIn) : 0.0,
                  grain.fadeOut > 0.0 ? std::max (least, grain.fadeOut) : 0.0 };
    if (fades.in + fades.out > planned)
    {
        const double scale = planned / (fades.in + fades.out);
        fades.in *= scale;
        fades.out *= scale;
    }
    return fades;
}

// The window table value is multiplied by the smaller of the two fade gains, not by their product.
// A release, marked by a level of 0 or more, can then only lower the result.
float GrainRenderer::envelope (const domain::Grain& grain, const dsp::WindowTables& windows) noexcept
{
    constexpr int last = dsp::WindowTables::tableSize - 1;
    const int shape = std::clamp (grain.windowShape, 0, dsp::WindowTables::numShapes - 1);
    const float position = grain.windowPosition > 0.0f ? std::min (grain.windowPosition, 1.0f) : 0.0f;
    const int index = std::clamp ((int) (position * (float) last), 0, last);
    const float window = windows.tables[(size_t) shape][(size_t) index];

    const double planned = std::max (1.0, grain.plannedLength);
    const auto fades = effectiveFades (grain);
    float u = 1.0f;
    if (fades.in > 0.0 && fades.in > grain.age)
        u = std::min (1.0f, smoothstep (std::clamp (grain.age / fades.in, 0.0, 1.0)));

    // A one-shot grain whose pitch moves is not fitted to its bounds and may reach
    // their edge before its planned end; its fade-out has to finish there, and
    // without a set fade-out it still gets the shortest one rather than a cut.
    const bool edgeBound = grain.playStyle == 0 && grain.pitchEvolves;
    const double fadeOut = fades.out > 0.0 ? fades.out : (edgeBound ? std::min (0.5 * planned, 128.0) : 0.0);
    if (fadeOut > 0.0)
    {
        // Counts the samples still to come after this one, so the last planned sample gets gain 0.
        // Infinity leaves the decision to the edge distance below.
        double remaining = fades.out > 0.0 ? std::max (0.0, planned - grain.age - 1.0) : std::numeric_limits<double>::infinity();
        if (edgeBound)
        {
            const bool forward = grain.direction > 0;
            const double distance = forward ? grain.boundsStart + grain.boundsLength - grain.position : grain.position - grain.boundsStart;
            // The end bound is exclusive and the start inclusive: with 100 samples left at speed
            // 2, forward play has 49 more steps inside, backward play 50. The floor on speed
            // prevents a division by zero.
            const double steps = distance / std::max (std::abs (grain.speed), 1e-6) - (forward ? 1.0 : 0.0);
            remaining = std::min (remaining, std::max (0.0, steps));
        }
        if (fadeOut > remaining)
            u = std::min (u, smoothstep (std::min (1.0, remaining / fadeOut)));
    }

    float env = window * u;
    if (grain.releaseLevel >= 0.0f)
    {
        const double r = std::clamp ((std::ceil (grain.length) - grain.age - 1.0) * grain.releaseRate, 0.0, 1.0);
        env = std::min (grain.releaseLevel * smoothstep (r), env);
    }
    return env;
}

bool GrainRenderer::advance (domain::Grain& grain) noexcept
{
    const double b0 = grain.boundsStart;
    const double length = std::max (1.0, grain.boundsLength);
    const double previous = grain.position - b0;
    grain.position += grain.direction * grain.speed;
    double r = grain.position - b0;
    const bool counting = grain.evolutionSlots != 0;

    if (! std::isfinite (r))
        return false;

    const bool inside = r >= 0.0 && r < length;
    // Landing exactly on the start has to turn here. Left to the next step, the bounce would begin
    // at a full cycle and no wrap would be counted.
    const bool bouncesOffStart = grain.playStyle == 2 && grain.direction < 0 && r == 0.0;
    if (! inside || bouncesOffStart)
    {
        if (grain.playStyle == 1)
        {
            // Wraps land beyond the part already blended in: with length 400 and xf 96, offset 401
            // goes to 97 and offset -1 to 303. k counts the loops skipped when a step is longer
            // than one.
            const double loopLength = length - crossfadeLength (grain);
            double k = 0.0;
            if (r >= length)
            {
                k = std::floor ((r - length) / loopLength) + 1.0;
                r -= k * loopLength;
            }
            else if (r < 0.0)
            {
                k = std::ceil (-r / loopLength);
                r += k * loopLength;
            }
            r = std::clamp (r, 0.0, below (length));
            if (counting)
                grain.wraps += (std::int64_t) k;
        }
        else if (grain.playStyle == 2)
        {
            // Unfold the bounce into a cycle of twice the length: the first half
            // runs forward, the second backward.
            const double cycle = 2.0 * length;
            // With length 100, offset 30 running backward unfolds to 170. A step of 50 reaches
            // 220, which folds to offset 20 running forward, and crossing 200 counts one wrap.
            const double unfolded = grain.direction > 0 ? previous : cycle - previous;
            const double travelled = unfolded + grain.speed;
            const double m = std::fmod (travelled, cycle);
            r = m > length ? cycle - m : m;
            grain.direction = m < length ? 1 : -1;
            if (counting)
                grain.wraps += (std::int64_t) (std::floor (travelled / length) - std::floor (unfolded / length));
        }
        else
        {
            return false;
        }
        grain.position = b0 + r;
    }

    // A bounce may land exactly on the end, and adding b0 may round up to it; the bounds exclude
    // their end, so step just below.
    if (grain.position >= b0 + length)
        grain.position = below (b0 + length);
    return true;
}
} // namespace zorel::engine
